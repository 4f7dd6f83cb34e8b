#pragma once

#include "firm/ArdoSettings.h"
#include "store/ServerSettings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace store {
class Database;
}

namespace firm {
class DataModules;
}

namespace shell {

class Shutdown;

// What the start-up and the shut-down show and ask. The program gives message boxes,
// the splash window, the login dialog and the main window; tests give a recorder.
class StartupUi
{
public:
    enum class Kind { Information, Warning, Error, Confirmation };

    virtual ~StartupUi() = default;

    // A message with an OK button.
    virtual void message(Kind kind, const QString &text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(Kind kind, const QString &text) = 0;
    // A start-up trace: called only when the program runs with "/debug".
    virtual void trace(const QString &text) = 0;

    // The splash window, its main text and its two progress labels.
    virtual void showSplash(const QString &mainText) = 0;
    virtual void splashProgress(const QString &moduleLabel, const QString &tableLabel) = 0;
    virtual void hideSplash() = 0;
    virtual void setWaitCursor(bool on) = 0;

    // The login dialog; true once a user is logged in (firm::session().currentUser).
    virtual bool runLogin(store::Database &db) = 0;
    // The main window: created before the login, shown (access levels applied) once the
    // tables are open, hidden at shut-down.
    virtual void createMainWindow(store::Database &db) = 0;
    virtual void showMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    // Moves the focus out of the control being edited, so that its value is written.
    virtual void leaveActiveControl() = 0;

    void information(const QString &text) { message(Kind::Information, text); }
    void warning(const QString &text) { message(Kind::Warning, text); }
    void error(const QString &text) { message(Kind::Error, text); }
};

// Whether a newer version is published, and installing it. Until the support server
// is reached, the program runs with NoUpdate.
class UpdateCheck
{
public:
    virtual ~UpdateCheck() = default;
    virtual bool isUpdateAvailable() = 0;
    // Downloads the update, checks it and starts it; false when any of it failed.
    virtual bool downloadAndStart() = 0;
    // What the user is told once downloadAndStart() succeeded; empty for nothing.
    virtual QString doneMessage() const { return {}; }
};

class NoUpdate : public UpdateCheck
{
public:
    bool isUpdateAvailable() override { return false; }
    bool downloadAndStart() override { return false; }
};

// The start of `ardo`, from the update check to the main window shown with every table
// open. run() goes through the steps in order; a step that ends the program shows its
// message and skips the rest. While it runs and until it is destroyed, store traces go
// to the "/debug" traces.
class Startup
{
public:
    enum class Outcome { Running, Ended };

    Startup(StartupUi &ui, const QString &programFolder, const QStringList &arguments,
            UpdateCheck *updates = nullptr);
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    Outcome run();

    // The restore tool shown by "/restore" once its two questions are answered, given the
    // data root and the engine settings of this workstation. Without one, the restore
    // mode only says it is unavailable.
    std::function<void(const QString &dataRoot, const store::ServerSettings &settings)> restoreTool;
    // 0 when the program ended normally (login cancelled, restore, update), 1 after a
    // fatal error.
    int exitCode() const { return m_exitCode; }

    const firm::ArdoSettings &settings() const { return m_settings; }
    QString dataRoot() const { return m_dataRoot; }
    QString documentManagerFolder() const { return m_documentManagerFolder; }
    // The document manager's menu entry stays disabled at every start.
    bool documentManagerEnabled() const { return false; }

    // Available once run() has reached them.
    store::Database *database() const { return m_db.get(); }
    firm::DataModules *dataModules() const { return m_modules.get(); }
    Shutdown *shutdown() const { return m_shutdown.get(); }

    // Shows `text` when the program runs with "/debug".
    void trace(const QString &text);

    // Messages of the start-up.
    static QString iniNotFoundMessage();
    static QString dataRootUnreachableMessage(const QString &dataRoot);
    static QString engineFailureMessage();
    static QString openTableFailureMessage(const QString &database, const QString &table,
                                           const QString &engineText);
    static QString updateQuestion();
    static QString updateFailedMessage();
    static QString restoreQuestion();
    static QString restoreWarning();
    static QString restoreUnavailableMessage();

private:
    Outcome end(int exitCode);
    void installTraceSink(bool on);
    bool checkForUpdate();
    void readSettings();
    bool reachDataRoot();
    void runRestoreMode();
    bool initialiseEngine();
    bool openTables();
    void readRunValues();
    bool loadPostalCodes();

    StartupUi &m_ui;
    QString m_programFolder;
    QStringList m_arguments;
    NoUpdate m_noUpdate;
    UpdateCheck *m_updates;
    firm::ArdoSettings m_settings;
    QString m_dataRoot;
    QString m_documentManagerFolder;
    bool m_terminateRequested = false;
    bool m_traceSinkInstalled = false;
    int m_exitCode = 0;
    std::unique_ptr<store::Database> m_db;
    std::unique_ptr<firm::DataModules> m_modules;
    std::unique_ptr<Shutdown> m_shutdown;
};

}  // namespace shell

// The start of ardo (settings file, data root, restore mode, traces, login, tables opened
// behind the splash window, values read once), its closing questions and closing, and the
// request that makes the other copies of the program close.

#include "firm/DataModules.h"
#include "firm/Session.h"
#include "shell/Shutdown.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/ui/SplashWindow.h"
#include "store/Database.h"
#include "store/PostalCodes.h"
#include "store/Table.h"
#include "store/Trace.h"
#include "support/TestFirm.h"

#include <QLabel>
#include <QtTest>

using shell::Shutdown;
using shell::Startup;
using shell::StartupUi;

namespace {

// Turns each kind into the lower-case word that RecordingUi puts in front of a message, so the
// tests can compare what the user saw as plain strings such as "warning: text".
QString kindName(StartupUi::Kind kind)
{
    switch (kind) {
    case StartupUi::Kind::Information:
        return QStringLiteral("information");
    case StartupUi::Kind::Warning:
        return QStringLiteral("warning");
    case StartupUi::Kind::Error:
        return QStringLiteral("error");
    case StartupUi::Kind::Confirmation:
        return QStringLiteral("confirmation");
    }
    // Reached only for a value outside the four enumerators; it gives an empty word so the
    // function returns on every path.
    return {};
}

// Records what the user would see, answers the questions from a script (Yes once the
// script is exhausted) and logs in without a dialog.
class RecordingUi : public StartupUi
{
public:
    // Plain messages are stored as "kind: text" and questions as "question kind: text", in the
    // order they were shown, so a test can compare the whole list at once.
    QStringList messages;   // "error: text", "question warning: text", …
    QStringList traces;
    // The tests compare this list in full, so it checks both which screens Startup and Shutdown
    // touch and the order they touch them in.
    QStringList steps;      // windows, splash, cursor, login, in order
    // Each module and table label pair passed to the splash is kept in order. A normal start ends
    // with an empty pair. Closing begins with an empty module and a waiting text.
    QList<QPair<QString, QString>> progress;
    // The answers are used front first, one for each question asked.
    QList<bool> answers;
    // When false, runLogin refuses, and Startup must end before any table opens.
    bool loginAccepted = true;

    void message(Kind kind, const QString &text) override { messages << kindName(kind) + QStringLiteral(": ") + text; }
    bool question(Kind kind, const QString &text) override
    {
        messages << QStringLiteral("question ") + kindName(kind) + QStringLiteral(": ") + text;
        // takeFirst removes the answer, so the next question gets the next one. For example,
        // {false, true} answers No, then Yes, then Yes for any later question, because an empty
        // list answers true.
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    void trace(const QString &text) override { traces << text; }
    void showSplash(const QString &mainText) override { steps << QStringLiteral("splash: ") + mainText; }
    void splashProgress(const QString &moduleLabel, const QString &tableLabel) override
    {
        progress << qMakePair(moduleLabel, tableLabel);
    }
    void hideSplash() override { steps << QStringLiteral("hide splash"); }
    void setWaitCursor(bool on) override { steps << (on ? QStringLiteral("wait cursor") : QStringLiteral("normal cursor")); }
    // An accepted login writes the user name into the shared session. The normal start test reads
    // it back from the database as "ADMIN".
    bool runLogin(store::Database &) override
    {
        steps << QStringLiteral("login");
        if (loginAccepted)
            firm::session().currentUser.userName = QStringLiteral("ADMIN");
        return loginAccepted;
    }
    void createMainWindow(store::Database &) override { steps << QStringLiteral("create main window"); }
    void showMainWindow() override { steps << QStringLiteral("show main window"); }
    void hideMainWindow() override { steps << QStringLiteral("hide main window"); }
    void leaveActiveControl() override { steps << QStringLiteral("leave control"); }
};

// An update check set by each test. installCalls counts the download attempts, so a test can show
// that an install is tried only after a Yes to the update question.
class ScriptedUpdate : public shell::UpdateCheck
{
public:
    bool available = false;
    bool installs = false;
    int installCalls = 0;
    bool isUpdateAvailable() override { return available; }
    bool downloadAndStart() override
    {
        ++installCalls;
        return installs;
    }
};

// Truncate replaces any earlier content. If the open fails, QVERIFY records the failure and
// returns from this helper only, so the calling test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The usual settings file of a firm whose data root is `root`.
QByteArray iniFor(const QString &root)
{
    // Uses CRLF line endings and adds the trailing slash after the root. For example, a root of
    // "/tmp/f" gives "Bases=/tmp/f/", an empty Serveur and an empty [FTP] section.
    return QStringLiteral("[Chemins]\r\nBases=%1/\r\nServeur=\r\n[FTP]\r\n").arg(root).toUtf8();
}

// Builds the exact form that RecordingUi::message stores for an Error kind.
QString errorLine(const QString &text) { return QStringLiteral("error: ") + text; }

}  // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test. It resets the process-wide session and the store's trace sink, so
    // the debug mode, user, data root or trace routing of one test do not carry into the next.
    void init()
    {
        firm::session() = firm::Session{};
        store::setTraceSink({});
    }

    // --- Settings file and data root -------------------------------------------------

    void settingsAndDataRootFailuresEndTheProgram_data()
    {
        QTest::addColumn<QString>("ini");            // %ROOT%: a firm; empty: no file
        QTest::addColumn<QStringList>("messages");   // %PROG%: the program folder
        QTest::addColumn<bool>("mainWindowCreated");

        // Expected when the settings file cannot give both keys. The marker row expects the
        // program folder followed by "/Erreur/" as the root that cannot be reached.
        const QString notFound = errorLine(Startup::iniNotFoundMessage());
        const QString markerUnreachable = errorLine(Startup::dataRootUnreachableMessage("%PROG%/Erreur/"));

        // Both keys read as the marker: the data root is the marker text, which the
        // next step cannot reach.
        QTest::newRow("no settings file") << QString() << QStringList{notFound, markerUnreachable} << false;
        QTest::newRow("Bases is the marker")
            << "[Chemins]\nBases=Erreur\nServeur=\\\\serveur\\ardane\n" << QStringList{notFound, markerUnreachable}
            << false;
        QTest::newRow("Bases missing")
            << "[Chemins]\nServeur=\n" << QStringList{notFound, markerUnreachable} << false;
        // A reachable data root: the program goes on until the main window exists, then ends.
        QTest::newRow("Serveur missing") << "[Chemins]\nBases=%ROOT%\n" << QStringList{notFound} << true;
        // Lower-case section and key names give the same result as the row above, so the keys are
        // matched without regard to case.
        QTest::newRow("Serveur is the marker")
            << "[chemins]\nbases=%ROOT%\nserveur=Erreur\n" << QStringList{notFound} << true;
        // The reported root has a trailing slash added to the Bases value.
        QTest::newRow("data root missing")
            << "[Chemins]\nBases=%PROG%/absent\nServeur=\n"
            << QStringList{errorLine(Startup::dataRootUnreachableMessage("%PROG%/absent/"))} << false;
        // The program folder exists but holds no firm, so the data root is reachable and start-up
        // stops at the engine step instead.
        QTest::newRow("folder that holds no firm")
            << "[Chemins]\nBases=%PROG%\nServeur=\n" << QStringList{errorLine(Startup::engineFailureMessage())}
            << false;
        // The workstation's [Base] section wins over the data root: a server that cannot be
        // reached stops the program at the engine step, whatever the firm's own tables.
        QTest::newRow("server of the workstation unreachable")
            << "[Chemins]\nBases=%ROOT%\nServeur=\n[Base]\nMoteur=PostgreSQL\nHote=%PROG%/aucun-serveur\nPort=1\n"
               "Nom=cabinet\nUtilisateur=ardane\n"
            << QStringList{errorLine(Startup::engineFailureMessage())} << false;
        // An engine name the program does not know fails at the same engine step as a server that
        // cannot be reached.
        QTest::newRow("unknown engine named by the workstation")
            << "[Chemins]\nBases=%ROOT%\nServeur=\n[Base]\nMoteur=Paradoxe\n"
            << QStringList{errorLine(Startup::engineFailureMessage())} << false;
    }
    void settingsAndDataRootFailuresEndTheProgram()
    {
        // A null ini means no file is written at all. An empty but non-null string would still
        // write an empty Ardo.ini.
        QFETCH(QString, ini);
        QFETCH(QStringList, messages);
        QFETCH(bool, mainWindowCreated);

        TestFirm firm;
        QTemporaryDir program;
        // %ROOT% and %PROG% are replaced in the file text, and %PROG% in the expected messages,
        // because the temporary paths are only known at run time.
        if (!ini.isNull())
            writeFile(program.filePath("Ardo.ini"),
                      QString(ini).replace("%ROOT%", firm.dataRoot()).replace("%PROG%", program.path()).toUtf8());
        messages.replaceInStrings("%PROG%", program.path());

        RecordingUi ui;
        // The constructor takes the UI, the program folder and the command-line arguments. No
        // update check is given here.
        Startup startup(ui, program.path(), {});
        // Every row ends with exit code 1, even the rows that get as far as creating the main
        // window, and none of them reaches the login.
        QCOMPARE(startup.run(), Startup::Outcome::Ended);
        QCOMPARE(startup.exitCode(), 1);
        QCOMPARE(ui.messages, messages);
        QCOMPARE(ui.steps.contains("create main window"), mainWindowCreated);
        QVERIFY(!ui.steps.contains("login"));
    }

    // The settings file name is in mixed case ("ardo.INI") and is still found. An empty Bases
    // makes the program folder, with a slash added, the data root, both in Startup and in the
    // session.
    void emptyBasesMakesTheProgramFolderTheDataRoot()
    {
        TestFirm firm;
        // The program sits in the firm's folder.
        writeFile(firm.dataRoot() + "/ardo.INI", "[Chemins]\nBases=\nServeur=\n");
        RecordingUi ui;
        Startup startup(ui, firm.dataRoot(), {});
        QCOMPARE(startup.run(), Startup::Outcome::Running);
        QCOMPARE(startup.dataRoot(), firm.dataRoot() + "/");
        QCOMPARE(firm::session().dataRoot, firm.dataRoot() + "/");
        QVERIFY(ui.messages.isEmpty());
    }

    // Reads the settings without starting anything. Port "abc" falls back to 21, and the missing
    // host takes the default. The password keeps its '=' and ';' because only the first '=' splits
    // the key from the value. A non-empty Bases is returned as the data root unchanged.
    void settingsFileGivesFtpAccountWithDefaults()
    {
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"),
                  "[Chemins]\r\nBases=/srv/ardane/\r\nServeur=\\\\nas\\ardane\r\nConnectLecteur=1\r\n"
                  "[FTP]\r\nUser=cabinet\r\nPassword=p=w;d\r\nPort=abc\r\n");
        const firm::ArdoSettings s = firm::ArdoSettings::read(program.path());
        QCOMPARE(s.bases, QStringLiteral("/srv/ardane/"));
        QCOMPARE(s.serveur, QStringLiteral("\\\\nas\\ardane"));
        QVERIFY(s.connectLecteur);
        QCOMPARE(s.ftpHost, firm::ArdoSettings::DefaultFtpHost);
        QCOMPARE(s.ftpPort, 21);
        QCOMPARE(s.ftpUser, QStringLiteral("cabinet"));
        QCOMPARE(s.ftpPassword, QStringLiteral("p=w;d"));
        QVERIFY(!s.isMissing());
        QCOMPARE(s.dataRoot(program.path()), QStringLiteral("/srv/ardane/"));
    }

    // The document manager's folder is read from GED/GED.ini under the program folder, but the
    // test expects the manager to stay disabled even so.
    void documentManagerStaysDisabled()
    {
        TestFirm firm;
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), iniFor(firm.dataRoot()));
        QVERIFY(QDir(program.path()).mkpath("GED"));
        writeFile(program.filePath("GED/GED.ini"), "[Chemins]\nBase=/srv/ged/\n");
        RecordingUi ui;
        Startup startup(ui, program.path(), {});
        QCOMPARE(startup.run(), Startup::Outcome::Running);
        QCOMPARE(startup.documentManagerFolder(), QStringLiteral("/srv/ged/"));
        QVERIFY(!startup.documentManagerEnabled());
    }

    // --- Update check and restore mode ----------------------------------------------

    void publishedUpdate_data()
    {
        // "declined" goes on with the start. "installed" ends. "install fails" shows an error and
        // also ends.
        QTest::addColumn<bool>("install");      // the answer to the question
        QTest::addColumn<bool>("installWorks");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("goesOn");

        const QString asked = "question confirmation: " + Startup::updateQuestion();
        QTest::newRow("declined") << false << false << QStringList{asked} << true;
        QTest::newRow("installed") << true << true << QStringList{asked} << false;
        QTest::newRow("install fails")
            << true << false << QStringList{asked, errorLine(Startup::updateFailedMessage())} << false;
    }
    void publishedUpdate()
    {
        QFETCH(bool, install);
        QFETCH(bool, installWorks);
        QFETCH(QStringList, messages);
        QFETCH(bool, goesOn);

        TestFirm firm;
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), iniFor(firm.dataRoot()));
        ScriptedUpdate update;
        update.available = true;
        update.installs = installWorks;
        RecordingUi ui;
        ui.answers = {install};
        // The fourth argument is the update check. It is asked before anything else, because an
        // ended run must leave steps empty.
        Startup startup(ui, program.path(), {}, &update);
        QCOMPARE(startup.run(), goesOn ? Startup::Outcome::Running : Startup::Outcome::Ended);
        QCOMPARE(ui.messages, messages);
        // The download is attempted only when the question is answered Yes.
        QCOMPARE(update.installCalls, install ? 1 : 0);
        if (!goesOn) {
            // An update that ends the start gives exit code 0, whether or not the install worked.
            QCOMPARE(startup.exitCode(), 0);
            QVERIFY(ui.steps.isEmpty());   // nothing opened
        }
    }

    void restoreModeNeverReachesTheLogin_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("messages");
        const QString asked = "question warning: " + Startup::restoreQuestion();
        // A confirmed restore shows a warning and then says restore is unavailable. Both rows end
        // with exit code 0.
        QTest::newRow("confirmed") << true
                                   << QStringList{asked, "warning: " + Startup::restoreWarning(),
                                                  "information: " + Startup::restoreUnavailableMessage()};
        QTest::newRow("declined") << false << QStringList{asked};
    }
    void restoreModeNeverReachesTheLogin()
    {
        QFETCH(bool, confirm);
        QFETCH(QStringList, messages);

        TestFirm firm;
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), iniFor(firm.dataRoot()));
        RecordingUi ui;
        ui.answers = {confirm};
        // The "/restore" argument switches to restore mode. No window, splash or login is touched,
        // and no database is left open.
        Startup startup(ui, program.path(), {"/restore"});
        QCOMPARE(startup.run(), Startup::Outcome::Ended);
        QCOMPARE(startup.exitCode(), 0);
        QCOMPARE(ui.messages, messages);
        QVERIFY(ui.steps.isEmpty());
        QVERIFY(!startup.database());
    }

    // The data root is checked before the restore question: a root that cannot be reached gives
    // only the error, and no question is asked.
    void restoreModeNeedsTheDataRoot()
    {
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), "[Chemins]\nBases=/absent/cabinet/\nServeur=\n");
        RecordingUi ui;
        Startup startup(ui, program.path(), {"/restore"});
        QCOMPARE(startup.run(), Startup::Outcome::Ended);
        QCOMPARE(ui.messages, QStringList{errorLine(Startup::dataRootUnreachableMessage("/absent/cabinet/"))});
    }

    // --- Traces -----------------------------------------------------------------------

    void debugShowsTraces_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("traced");
        // Only "/debug" in exactly this case, and only as the first argument, turns on traces.
        QTest::newRow("/debug") << QStringList{"/debug"} << true;
        QTest::newRow("compared with case") << QStringList{"/DEBUG"} << false;
        QTest::newRow("first argument only") << QStringList{"x", "/debug"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    void debugShowsTraces()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, traced);

        TestFirm firm;
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), iniFor(firm.dataRoot()));
        RecordingUi ui;
        {
            // The braces end the Startup's lifetime before the trace checks below, including the
            // store trace sent after start-up.
            Startup startup(ui, program.path(), arguments);
            QCOMPARE(startup.run(), Startup::Outcome::Running);
            QCOMPARE(firm::session().debugMode, traced);
        }
        QVERIFY(ui.messages.isEmpty());
        if (!traced) {
            QVERIFY(ui.traces.isEmpty());
            return;
        }
        // The first three traces come in a fixed order: debug mode, then the engine attempt, then
        // its success.
        QCOMPARE(ui.traces.value(0), QStringLiteral("Vous êtes en mode DEBUG"));
        QCOMPARE(ui.traces.value(1), QStringLiteral("Tentative de l'initialisation du moteur de données"));
        QCOMPARE(ui.traces.value(2), QStringLiteral("Initialisation du moteur de données réussie"));
        // The store's own traces show too: each alias re-created once, after the engine.
        QCOMPARE(ui.traces.count("Suppression de l'alias : clients"), 1);
        QVERIFY(ui.traces.indexOf("Suppression de l'alias : clients") > 2);
        // An archive alias points to a path resolved under the data root, which here is the firm
        // root with a slash added.
        QVERIFY(ui.traces.contains("Ajout de l'alias : archive_clients = PATH:"
                                   + store::DataRoot::resolve(firm.dataRoot() + "/", "archives/clients")));
        // Once start-up is over, store traces no longer reach the screens.
        const int count = int(ui.traces.size());
        // A store trace sent now must not add to the recorded list, so start-up no longer routes
        // the store's traces to the UI.
        store::trace("après");
        QCOMPARE(ui.traces.size(), count);
    }

    // An empty folder as data root makes the engine fail. With /debug, exactly three traces
    // appear, the last one carrying the engine's error number, and no store alias traces appear
    // because the engine never started.
    void engineFailureIsTraced()
    {
        QTemporaryDir program;
        QTemporaryDir empty;
        writeFile(program.filePath("Ardo.ini"), iniFor(empty.path()));
        RecordingUi ui;
        Startup startup(ui, program.path(), {"/debug"});
        QCOMPARE(startup.run(), Startup::Outcome::Ended);
        QCOMPARE(ui.messages, QStringList{errorLine(Startup::engineFailureMessage())});
        QCOMPARE(ui.traces.size(), 3);
        QVERIFY(ui.traces.at(2).startsWith("Erreur lors de l'initialisation du moteur de données, erreur n° "));
    }

    // --- Normal start -----------------------------------------------------------------

    void normalStartOpensEveryStartUpTableBehindTheSplash()
    {
        TestFirm firm;
        // Sets the cash account in the firm's configuration so the test can check that the value
        // is read into the session during start-up.
        firm.db().exec("UPDATE configuration.Configuration SET COMPTE_CAISSE = ?", {"53000000"});
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), iniFor(firm.dataRoot()));
        RecordingUi ui;
        Startup startup(ui, program.path(), {});
        QCOMPARE(startup.run(), Startup::Outcome::Running);
        QCOMPARE(startup.exitCode(), 0);
        QVERIFY(ui.messages.isEmpty());

        // The main window exists before the login; the tables open behind the splash,
        // which goes before the main window shows.
        QCOMPARE(ui.steps, (QStringList{"create main window", "login",
                                        "splash: Chargement de l'application en cours", "hide splash",
                                        "show main window"}));

        // The start-up modules are also the ones DataModules::current() returns.
        firm::DataModules *modules = startup.dataModules();
        QVERIFY(modules);
        QCOMPARE(firm::DataModules::current(), modules);
        int opened = 0;
        for (const firm::DataModule &m : modules->modules())
            for (const firm::DataModule::Component &c : m.components) {
                // A table is open after start only when both its module tag and its component tag
                // are 0. Every other table must still be closed.
                const bool startUp = m.tag == 0 && c.tag == 0;
                QVERIFY2(c.table->isOpen() == startUp, qPrintable(m.name + "." + c.name));
                opened += startUp;
            }
        // More than 50 tables open at start. configuration.NUM_COMPTE stays closed, and
        // archive_sinistres.SINISTRES is not registered at all, so table() returns null for it.
        QVERIFY(opened > 50);
        QVERIFY(modules->table("clients", "CLIENTS")->isOpen());
        QVERIFY(modules->table("archive_polices", "POLICES")->isOpen());
        QVERIFY(!modules->table("configuration", "NUM_COMPTE")->isOpen());
        QVERIFY(!modules->table("archive_sinistres", "SINISTRES"));

        // Module label, then each table; the login's module first, the on-demand ones never.
        const auto loginTable = qMakePair(QStringLiteral("DataModuleLogin..."), QStringLiteral("LOGIN..."));
        const auto clientsTable = qMakePair(QStringLiteral("DataModuleClients..."), QStringLiteral("CLIENTS..."));
        QVERIFY(ui.progress.contains(loginTable));
        QVERIFY(ui.progress.indexOf(loginTable) < ui.progress.indexOf(clientsTable));
        // No label of the Quiterm or GED modules, nor the NUM_COMPTE table, shows in the progress,
        // because those tables are not opened at start.
        for (const auto &p : ui.progress)
            QVERIFY2(!p.first.contains("Quiterm") && !p.first.contains("GED") && !p.second.contains("NUM_COMPTE"),
                     qPrintable(p.first + " " + p.second));
        // The last progress call passes two empty labels.
        QCOMPARE(ui.progress.last(), qMakePair(QString(), QString()));

        // These session values are read once at start: the cash account set above, the two journal
        // codes of the firm, the Clients mode and no maintenance running.
        QCOMPARE(firm::session().cashAccountNumber, QStringLiteral("53000000"));
        QCOMPARE(firm::session().odJournalCode, QStringLiteral("ODJOURNA"));
        QCOMPARE(firm::session().salesJournalCode, QStringLiteral("VENTEJOU"));
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Clients);
        QVERIFY(!firm::session().maintenanceInProgress);
        QVERIFY(modules->postalCodes().count() > 0);
        // The database takes its user name from the login, and a running start provides a
        // Shutdown.
        QCOMPARE(startup.database()->userName(), QStringLiteral("ADMIN"));
        QVERIFY(startup.shutdown());
    }

    // A refused login ends with exit code 0 right after the login step. No splash shows, no
    // modules are made and no message appears.
    void refusedLoginEndsBeforeAnyTableOpens()
    {
        TestFirm firm;
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), iniFor(firm.dataRoot()));
        RecordingUi ui;
        ui.loginAccepted = false;
        Startup startup(ui, program.path(), {});
        QCOMPARE(startup.run(), Startup::Outcome::Ended);
        QCOMPARE(startup.exitCode(), 0);
        QCOMPARE(ui.steps, (QStringList{"create main window", "login"}));
        QVERIFY(!startup.dataModules());
        QVERIFY(ui.messages.isEmpty());
    }

    // Dropping one table makes its open fail. The run ends with exit code 1 after exactly one
    // error, which names the table and is followed by the engine's own text. The splash is hidden,
    // but the main window is never shown.
    void tableThatCannotOpenEndsTheProgram()
    {
        TestFirm firm;
        firm.db().exec("DROP TABLE clients.PARRAIN");
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), iniFor(firm.dataRoot()));
        RecordingUi ui;
        Startup startup(ui, program.path(), {});
        QCOMPARE(startup.run(), Startup::Outcome::Ended);
        QCOMPARE(startup.exitCode(), 1);
        QCOMPARE(ui.messages.size(), 1);
        const QString prefix = errorLine("ERREUR IMPOSSIBLE D'OUVRIR LA TABLE clients.PARRAIN\n");
        QVERIFY2(ui.messages.first().startsWith(prefix), qPrintable(ui.messages.first()));
        QVERIFY(ui.messages.first().size() > prefix.size());   // the engine's text follows
        QVERIFY(!ui.steps.contains("show main window"));
        QVERIFY(ui.steps.contains("hide splash"));
        // Nothing after the failing table was opened.
        QVERIFY(!startup.dataModules()->table("polices", "POLICES")->isOpen());
    }

    // Appending one line to the postal code index makes its record count wrong, so start-up must
    // stop with the index mismatch error.
    void postalListMismatchEndsTheProgram()
    {
        TestFirm firm;
        const QString index = store::DataRoot::resolve(firm.dataRoot(), "tables/index_cp.lst");
        QFile f(index);
        QVERIFY(f.open(QIODevice::Append));
        f.write("0\n");
        f.close();
        QTemporaryDir program;
        writeFile(program.filePath("Ardo.ini"), iniFor(firm.dataRoot()));
        RecordingUi ui;
        Startup startup(ui, program.path(), {});
        QCOMPARE(startup.run(), Startup::Outcome::Ended);
        QCOMPARE(ui.messages, QStringList{errorLine(store::PostalCodes::indexMismatchMessage())});
        // The same error is also checked as literal text, so the wording the user sees is fixed.
        QCOMPARE(ui.messages.first(),
                 errorLine("Erreur fatale : l'indexe des codes postaux ne comporte pas le bon nombre "
                           "d'enregistrements"));
        QVERIFY(!ui.steps.contains("show main window"));
    }

    // --- Closing ------------------------------------------------------------------------

    void newPolicyWithoutReceipt_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QVariant>("receiptPolicy");   // invalid: no receipt at all
        QTest::addColumn<bool>("reminded");

        // A policy is reminded from the reference day up to ten days earlier, so 10 days is
        // reminded and 11 is not. A "resi" situation, even in lower case, is not reminded, while a
        // null situation is.
        QTest::newRow("today, no receipt") << 0 << "ENCO" << QVariant() << true;
        QTest::newRow("ten days ago") << 10 << "ENCO" << QVariant() << true;
        QTest::newRow("eleven days ago") << 11 << "ENCO" << QVariant() << false;
        QTest::newRow("terminated") << 1 << "resi" << QVariant() << false;
        QTest::newRow("no situation yet") << 1 << QString() << QVariant() << true;
        // A receipt whose policy number differs only in case still counts for the policy. A
        // receipt of another policy, or one with a null number, does not.
        QTest::newRow("receipt, other case") << 1 << "ENCO" << QVariant("an00042") << false;
        QTest::newRow("receipt of another policy") << 1 << "ENCO" << QVariant("AN00043") << true;
        // A receipt without policy number must not hide the new policy.
        QTest::newRow("receipt without policy") << 1 << "ENCO" << QVariant(QMetaType(QMetaType::QString)) << true;
    }
    void newPolicyWithoutReceipt()
    {
        QFETCH(int, daysAgo);
        QFETCH(QString, situation);
        QFETCH(QVariant, receiptPolicy);
        QFETCH(bool, reminded);

        TestFirm firm;
        store::Database &db = firm.db();
        // The reference day is passed to hasNewPoliciesWithoutReceipt, so the ten-day window is
        // counted from a fixed day and not from the clock.
        const QDate today(2024, 3, 15);
        db.exec("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (?, ?)", {7, "MARTIN"});
        // DATE_REALI is stored as ISO text, daysAgo days before the reference day. A null
        // situation is bound as a typed null string.
        db.exec("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, SITUATION, DATE_REALI) VALUES (?, ?, ?, ?)",
                {"AN00042", 7, situation.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(situation),
                 today.addDays(-daysAgo).toString(Qt::ISODate)});
        if (receiptPolicy.isValid())
            db.exec("INSERT INTO compta.COMPTA (NUM_POLICE, CODE) VALUES (?, ?)", {receiptPolicy, "QT"});
        QCOMPARE(Shutdown::hasNewPoliciesWithoutReceipt(db, today), reminded);
    }

    void closingQuestions_data()
    {
        QTest::addColumn<bool>("newPolicy");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("listShown");

        const QString remind = "question warning: " + Shutdown::newPoliciesQuestion();
        const QString quit = "question confirmation: " + Shutdown::quitQuestion();
        // With no new policy, only the quit question is asked. With one, the reminder comes first:
        // Yes shows the list and cancels the close without asking to quit, while No moves on to
        // the quit question, which decides the close.
        QTest::newRow("nothing new, quit") << false << QList<bool>{true} << QStringList{quit} << true << false;
        QTest::newRow("nothing new, stay") << false << QList<bool>{false} << QStringList{quit} << false << false;
        QTest::newRow("see the list") << true << QList<bool>{true} << QStringList{remind} << false << true;
        QTest::newRow("skip the list, quit")
            << true << QList<bool>{false, true} << QStringList{remind, quit} << true << false;
        QTest::newRow("skip the list, stay")
            << true << QList<bool>{false, false} << QStringList{remind, quit} << false << false;
    }
    void closingQuestions()
    {
        QFETCH(bool, newPolicy);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, closes);
        QFETCH(bool, listShown);

        TestFirm firm;
        store::Database &db = firm.db();
        if (newPolicy) {
            db.exec("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (?, ?)", {3, "DURAND"});
            db.exec("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, SITUATION, DATE_REALI) "
                    "VALUES (?, ?, ?, ?)",
                    {"AN00001", 3, "ENCO", QDate::currentDate().toString(Qt::ISODate)});
        }
        // Opens the start-up tables directly, without Startup. The tests expect openTables(0) to
        // return false here.
        firm::DataModules modules(db);
        QVERIFY(!modules.openTables(0));
        RecordingUi ui;
        ui.answers = answers;
        Shutdown shutdown(ui, db, modules);
        bool shown = false;
        // Replaces the list screen with a flag, so the test sees whether the list would have been
        // shown.
        shutdown.showNewPoliciesWithoutReceipt = [&] { shown = true; };

        QCOMPARE(shutdown.closeQuery(), closes);
        QCOMPARE(ui.messages, questions);
        QCOMPARE(shown, listShown);
        // The active control is left only when the close goes ahead.
        QCOMPARE(ui.steps.contains("leave control"), closes);
    }

    // Pending inserts are posted when closing is accepted, after the quit question. One table's
    // beforePost throws a refusal: the user gets an error naming that table's module and table,
    // and the other pending inserts are still written to the database.
    void pendingEditsArePostedWhenClosing()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        firm::DataModules modules(db);
        QVERIFY(!modules.openTables(0));

        store::Table *clients = modules.table("clients", "CLIENTS");
        clients->insert();
        clients->setValue("NUM_CLIENT", 12);
        clients->setValue("NOM", "LEROY");
        // A table whose hook refuses the post: the user is told, the others still post.
        store::Table *contacts = modules.table("codes", "CONTACT");
        contacts->beforePost = [](store::Table &) { throw store::refusal("refusé"); };
        contacts->insert();
        store::Table *family = modules.table("famille", "FAMILLE");
        family->insert();
        family->setValue("NUM_CLIENT", 12);
        family->setValue("NOM_AUTRE", "LEROY");

        RecordingUi ui;
        Shutdown shutdown(ui, db, modules);
        QVERIFY(shutdown.closeQuery());
        QCOMPARE(ui.messages, (QStringList{"question confirmation: " + Shutdown::quitQuestion(),
                                           errorLine("Impossible de mettre à jour la table DataModuleCodes.CONTACT")}));
        QCOMPARE(db.scalar("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = ?", {12}).toString(),
                 QStringLiteral("LEROY"));
        QCOMPARE(db.scalar("SELECT count(*) FROM famille.FAMILLE WHERE NUM_CLIENT = ?", {12}).toInt(), 1);
    }

    void closingClosesEveryTableBehindTheSplash()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        firm::DataModules modules(db);
        QVERIFY(!modules.openTables(0));
        RecordingUi ui;
        Shutdown shutdown(ui, db, modules);
        int otherCopiesAsked = 0;
        shutdown.closeOtherCopies = [&] { ++otherCopiesAsked; };

        // The recorded steps pin the order: hide the main window, set the wait cursor, show the
        // splash, close every table, hide the splash, restore the normal cursor. Other copies are
        // asked to close exactly once.
        shutdown.closeApplication();

        for (const firm::DataModule &m : modules.modules())
            for (const firm::DataModule::Component &c : m.components)
                QVERIFY2(!c.table->isOpen(), qPrintable(m.name + "." + c.name));
        QCOMPARE(ui.steps, (QStringList{"hide main window", "wait cursor", "splash: Fermeture de l'application",
                                        "hide splash", "normal cursor"}));
        // The first progress call has no module, only the waiting text. Later calls give the
        // database and the table in lower case.
        QCOMPARE(ui.progress.first(), qMakePair(QString(), QStringLiteral("Veuillez patienter...")));
        // Database, then table, in lower case.
        QVERIFY(ui.progress.contains(qMakePair(QStringLiteral("clients"), QStringLiteral("clients"))));
        QVERIFY(ui.progress.contains(qMakePair(QStringLiteral("configuration"), QStringLiteral("configuration"))));
        QCOMPARE(otherCopiesAsked, 1);

        // Maintenance opens them again, with their screens attached.
        modules.reopenTables(0);
        store::Table *clients = modules.table("clients", "CLIENTS");
        QVERIFY(clients->isOpen());
        QVERIFY(!clients->controlsDisabled());
        QVERIFY(!modules.table("configuration", "NUM_COMPTE")->isOpen());
    }

    // --- Other copies -------------------------------------------------------------------

    void otherCopyAskedToCloseRunsItsClosing()
    {
        QTemporaryDir dir;
        // Copies are matched by the path of their program file, so an empty file at a known path
        // is enough.
        const QString program = dir.filePath("ardo");
        writeFile(program, "");

        shell::SingleInstance running(program);
        int runningClosed = 0;
        running.onCloseRequested = [&] { ++runningClosed; };
        QVERIFY(running.listen());

        shell::SingleInstance closing(program);
        int closingClosed = 0;
        closing.onCloseRequested = [&] { ++closingClosed; };
        QVERIFY(closing.listen());

        // A copy of another program file is never reached.
        writeFile(dir.filePath("ardo2"), "");
        shell::SingleInstance other(dir.filePath("ardo2"));
        int otherClosed = 0;
        other.onCloseRequested = [&] { ++otherClosed; };
        QVERIFY(other.listen());

        // Two copies of the same program file listen. The call returns how many other copies
        // answered: the other one, never the asking copy itself, and never a copy of another
        // program file.
        QCOMPARE(closing.askOthersToClose(5000), 1);
        QCOMPARE(runningClosed, 1);
        QCOMPARE(closingClosed, 0);   // never itself
        QCOMPARE(otherClosed, 0);

        // A copy that stopped listening is not waited for.
        running.stopListening();
        QCOMPARE(closing.askOthersToClose(5000), 0);
        QCOMPARE(runningClosed, 1);

        // A companion program's copies are asked by their program file.
        QCOMPARE(shell::SingleInstance::askCopiesToClose(dir.filePath("ardo2"), 5000), 1);
        QCOMPARE(otherClosed, 1);
    }

    // --- Splash window ------------------------------------------------------------------

    void splashDotsBlink()
    {
        // Text and progress labels can be set before showing. While the splash is shown, the dots
        // timer runs every 500.
        shell::SplashWindow splash;
        splash.setMainText("Fermeture de l'application");
        splash.setProgress("clients", "polices");
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QCOMPARE(splash.mainLabel()->text(), QStringLiteral("Fermeture de l'application"));
        QCOMPARE(splash.moduleLabel()->text(), QStringLiteral("clients"));
        QCOMPARE(splash.tableLabel()->text(), QStringLiteral("polices"));
        QVERIFY(splash.dotsTimer()->isActive());
        QCOMPARE(splash.dotsTimer()->interval(), 500);

        QStringList seen;
        for (int i = 0; i < 5; ++i) {
            // Each advance moves the dots through ".", "..", "..." and back to empty, a cycle of
            // four, and hiding the splash stops the timer.
            splash.advanceDots();
            seen << splash.dotsLabel()->text();
        }
        QCOMPARE(seen, (QStringList{".", "..", "...", "", "."}));
        splash.hide();
        QVERIFY(!splash.dotsTimer()->isActive());
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because TestStartup, a Q_OBJECT, is declared in this .cpp file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

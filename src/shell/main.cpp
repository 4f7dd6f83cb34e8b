// ardo: the back-office program. Starts (settings, data root, login, tables behind the
// splash window), runs the main window's message loop, and closes every table on the way
// out, asking the other copies of the program to close as well.

#include "backup/ui/BackupScreen.h"
#include "backup/ui/MaintenanceProgressWindow.h"
#include "backup/ui/SupportScreens.h"
#include "clients/DataModuleClients.h"
#include "firm/DataModules.h"
#include "firm/Session.h"
#include "policies/ui/PoliciesWithoutReceiptDlg.h"
#include "shell/ServerUpdate.h"
#include "shell/Shutdown.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "shell/ui/ChangeUser.h"
#include "shell/ui/LoginDlg.h"
#include "shell/ui/ColourScheme.h"
#include "shell/ui/MainFormArdo.h"
#include "shell/ui/OptionsDlg.h"
#include "shell/ui/RestoreForm.h"
#include "shell/ui/StartupUiWidgets.h"
#include "shell/ui/UserAccountsDlg.h"
#include "store/LockWait.h"
#include "store/Sessions.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ardane"));
    QApplication::setApplicationVersion(QStringLiteral(ARDANE_VERSION));
    // While another workstation holds the tables, the wait shows as the wait cursor.
    store::setLockWaitObserver([](bool waiting) {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    const QString programFile = QCoreApplication::applicationFilePath();
    const QString programFolder = QCoreApplication::applicationDirPath();

    const firm::ArdoSettings settings = firm::ArdoSettings::read(programFolder);
    // The update published on the maker's web server, when the settings name one; its
    // download shows the maintenance progress window.
    shell::ServerUpdate updates(settings.updateAddress, settings.updatePublicKey, programFolder,
                                QStringLiteral(ARDANE_VERSION));
    std::unique_ptr<backup::ui::MaintenanceProgressWindow> downloadWindow;
    updates.progress = [&downloadWindow](qint64 done, qint64 total) {
        if (!downloadWindow) {
            downloadWindow = std::make_unique<backup::ui::MaintenanceProgressWindow>(
                nullptr, QStringLiteral("Téléchargement de la mise à jour"), QStringLiteral("Téléchargement en cours..."),
                QStringLiteral("Fichier : "), QStringLiteral("Actuel / Restant : "));
            downloadWindow->setName(QStringLiteral("maj.deb"));
            downloadWindow->show();
        }
        downloadWindow->setProgress(done, total);
        QCoreApplication::processEvents();
        const bool goOn = !downloadWindow->cancelRequested();
        if (total > 0 && done >= total)
            downloadWindow.reset();
        return goOn;
    };

    shell::StartupUiWidgets ui;
    shell::Startup startup(ui, programFolder, QCoreApplication::arguments().mid(1), &updates);
    ui.closeQuery = [&startup] {
        shell::Shutdown *shutdown = startup.shutdown();
        return !shutdown || shutdown->closeQuery();
    };
    // The support server's account, in memory for the run.
    {
        backup::ui::SupportSettings::current() = {{settings.ftpHost, settings.ftpPort, settings.ftpUser, settings.ftpPassword},
                                                  settings.iniPath.isEmpty()
                                                      ? QDir(programFolder).filePath(firm::ArdoSettings::FileName)
                                                      : settings.iniPath};
    }
    startup.restoreTool = [](const QString &dataRoot, const store::ServerSettings &server) {
        shell::runRestoreTool(dataRoot, server);
    };
    if (startup.run() == shell::Startup::Outcome::Ended)
        return startup.exitCode();

    store::Database &db = *startup.database();
    shell::Shutdown &shutdown = *startup.shutdown();
    shell::TMainFormArdo &mainWindow = *ui.mainWindow();
    // Listed by "ardo-admin who" and counted by the operations that need the data alone.
    const store::SessionRegistration sessionRegistration(db, QStringLiteral("ardo"),
                                                         firm::session().currentUser.userName);
    // The client file's cursors behind the record windows.
    clients::TDataModuleClients clientModule(db);
    try {
        clientModule.open();
        mainWindow.setClientModule(clientModule);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(&mainWindow, QStringLiteral("Ardane"), e.text());
    }
    // The user's colours on every window but the main one, now and as windows open.
    shell::installSchemeOnShownForms();
    shell::applyUserColourScheme(db);
    // The main window applies the new user's rights (and colours) once the login is done.
    mainWindow.onChangeUser = [&ui] {
        if (ui.loginDialog())
            ui.loginDialog()->exec();
    };
    mainWindow.onManageAccounts = [&db, &mainWindow] { shell::UserAccountsDlg::execute(db, &mainWindow); };
    mainWindow.onChangeWelcomeMessage = [&db, &mainWindow] { shell::changeWelcomeMessage(db, &mainWindow); };

    shutdown.showNewPoliciesWithoutReceipt = [&db, &mainWindow] {
        policies::ui::showNewPoliciesWithoutReceipt(db, &mainWindow, {});
    };

    // Another copy closing asks this one to close too: its edits are posted and its
    // tables closed before it quits, without a question.
    shell::SingleInstance instance(programFile);
    bool closedOnRequest = false;
    instance.onCloseRequested = [&] {
        if (closedOnRequest)
            return;
        closedOnRequest = true;
        ui.leaveActiveControl();
        mainWindow.releaseClientModule();
        shutdown.postPendingEdits();
        ui.hideMainWindow();
        startup.dataModules()->closeTables();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    };
    instance.listen();
    backup::ui::BackupScreen::closeOtherCopies = [&instance, &programFolder] {
        instance.askOthersToClose();
        shell::SingleInstance::askCopiesToClose(QDir(programFolder).filePath(QStringLiteral("vizezod")));
    };
    shutdown.closeOtherCopies = [&instance, &programFolder] {
        instance.stopListening();
        instance.askOthersToClose();
        shell::SingleInstance::askCopiesToClose(QDir(programFolder).filePath(QStringLiteral("vizezod")));
    };

    const int exitCode = app.exec();
    mainWindow.releaseClientModule();
    if (!closedOnRequest)
        shutdown.closeApplication();
    return exitCode;
}

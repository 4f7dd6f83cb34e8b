// ardo-admin: the administrator's command line. Each verb calls the routines the screens
// use; nothing here holds business logic of its own.

#include "admin/Commands.h"

#include "store/LockWait.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

int main(int argc, char *argv[])
{
    // Reports draw their text, which needs a graphical application (on the offscreen
    // platform without a display); the other verbs stay plain console programs.
    const bool drawing = argc > 1
                         && (qstrcmp(argv[1], "report") == 0 || qstrcmp(argv[1], "statement") == 0
                             || qstrcmp(argv[1], "deposit-slip") == 0);
    std::unique_ptr<QTemporaryDir> runtimeDir;   // outlives the application
    std::unique_ptr<QCoreApplication> app;
    if (drawing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Run from cron or a service, there is no session runtime folder and the graphical
        // application would warn about it on standard error: it gets a private one (owner
        // only), removed when the command ends.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtimeDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ardo-admin-XXXXXX"));
            if (runtimeDir->isValid())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("ardo-admin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ARDANE_VERSION));
    store::printLockWaitsOnTerminal();
    return admin::run(QCoreApplication::arguments().mid(1));
}

// vizezod: the palette of merge codes, beside the word processor while a template or a
// letter is written. One copy per user: a second start shows the first one's window.

#include "firm/ArdoSettings.h"
#include "shell/Startup.h"
#include "store/Database.h"
#include "store/ServerSettings.h"
#include "store/StoreError.h"
#include "vizezod/PaletteInstance.h"
#include "vizezod/PaletteWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vizezod"));
    QApplication::setApplicationVersion(QStringLiteral(ARDANE_VERSION));
    const QString title = QStringLiteral("Vizezod");

    vizezod::PaletteInstance instance(QCoreApplication::applicationFilePath());
    switch (instance.start()) {
    case vizezod::PaletteInstance::Start::OtherShown: return 0;
    case vizezod::PaletteInstance::Start::Failed:
        // Without the socket neither a second start nor `ardo` can reach this copy; the
        // palette still works.
        break;
    case vizezod::PaletteInstance::Start::First: break;
    }

    // The data root, found as `ardo` finds it.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const firm::ArdoSettings settings = firm::ArdoSettings::read(programFolder);
    if (settings.isMissing()) {
        QMessageBox::critical(nullptr, title, shell::Startup::iniNotFoundMessage());
        return 1;
    }
    const QString dataRoot = settings.dataRoot(programFolder);
    if (!QFileInfo(dataRoot).isDir()) {
        QMessageBox::critical(nullptr, title, shell::Startup::dataRootUnreachableMessage(dataRoot));
        return 1;
    }
    std::unique_ptr<store::Database> db;
    try {
        db = settings.namesEngine()
                 ? std::make_unique<store::Database>(dataRoot, store::ServerSettings::fromIni(settings.iniPath))
                 : std::make_unique<store::Database>(dataRoot);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(nullptr, title, e.text());
        return 1;
    }

    int exitCode = 0;
    {
        vizezod::TFormSignets palette(*db);
        instance.onShowRequested = [&palette] { palette.bringToFront(); };
        instance.onCloseRequested = [&palette] {
            palette.hide();
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        };
        QObject::connect(&palette, &vizezod::TFormSignets::closed, &app, &QCoreApplication::quit);
        palette.load();
        palette.show();
        palette.placeOnScreen();
        exitCode = app.exec();
    }
    return exitCode;
}

/*
 * Wires the backup and support menu entries of the main window to their screens. Each entry is
 * looked up by object name on the main form. A missing entry is skipped; a found one is enabled
 * and connected with the main form as parent and as the connection's context, so every connection
 * ends when the form is destroyed.
 */
#include "shell/ui/BackupWiring.h"

#include "backup/ui/BackupScreen.h"
#include "backup/ui/SupportScreens.h"
#include "store/Database.h"
#include "shell/ui/MainFormArdo.h"

#include <QAction>
#include <QKeySequence>

namespace shell {

void connectBackupCommands(TMainFormArdo &main)
{
    // The three backup entries open the same screen and differ only by the kind passed, so another
    // kind needs only another pair here.
    const std::pair<const char *, backup::BackupKind> entries[] = {{"backupTables", backup::BackupKind::Tables},
                                                                   {"backupArchives", backup::BackupKind::Archives},
                                                                   {"backupLetters", backup::BackupKind::Courriers}};
    // The lambda copies kind because the structured binding ends with each iteration. It holds
    // main by reference, which stays valid because main is the connection's context object.
    for (const auto &[name, kind] : entries) {
        QAction *action = main.action(QLatin1String(name));
        if (!action)
            continue;
        action->setEnabled(true);
        // The screen itself refuses anybody but an administrator.
        QObject::connect(action, &QAction::triggered, &main, [&main, kind = kind] {
            backup::ui::BackupScreen::SauvegardeData(&main, main.database(), kind);
        });
    }
    if (QAction *a = main.action(QStringLiteral("sendBackup"))) {
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, &main, [&main] {
            backup::ui::SupportCommands::sendBackup(&main, main.database().dataRoot());
        });
    }
    if (QAction *a = main.action(QStringLiteral("sendScreenCapture"))) {
        a->setEnabled(true);
        // Ctrl+Print Screen from any window of the program: the desktop keeps system-wide
        // keys for itself.
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Print));
        a->setShortcutContext(Qt::ApplicationShortcut);
        QObject::connect(a, &QAction::triggered, &main, [&main] { backup::ui::SupportCommands::sendScreenCapture(&main); });
    }
    if (QAction *a = main.action(QStringLiteral("ftpOptions"))) {
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, &main, [&main] {
            backup::ui::TFTPParametersDlg dialog(&main);
            dialog.exec();
        });
    }
}

}  // namespace shell

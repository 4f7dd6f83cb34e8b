/*
 * Enables the compaction entry and runs the compaction screen when it is chosen, giving it the
 * main window, the database and the backup screen's closeOtherCopies. The restructuring entry
 * stays disabled, and an entry whose name is not found is skipped.
 */
#include "shell/ui/MaintenanceWiring.h"

#include "backup/ui/BackupScreen.h"
#include "maintenance/ui/CompactionScreen.h"
#include "shell/ui/MainFormArdo.h"

#include <QAction>

namespace shell {

void connectMaintenanceCommands(TMainFormArdo &main)
{
    if (QAction *a = main.action(QStringLiteral("compactTables"))) {
        a->setEnabled(true);
        // The screen itself refuses anybody but an administrator.
        QObject::connect(a, &QAction::triggered, &main, [&main] {
            maintenance::ui::CompactionScreen::compactTables(&main, main.database(),
                                                             backup::ui::BackupScreen::closeOtherCopies);
        });
    }
    if (QAction *a = main.action(QStringLiteral("restructureTables")))
        a->setEnabled(false);
}

}  // namespace shell

/*
 * Enables the two due-notice entries of "Impression" and connects each one to the notice screen,
 * with the reminder flag set for the second. A user who may not read the accounts gets a warning
 * and no screen.
 */
#include "shell/ui/NoticeWiring.h"

#include "firm/Session.h"
#include "notices/ui/AvisEchDlg.h"
#include "shell/ui/MainFormArdo.h"

#include <QAction>
#include <QMessageBox>

namespace shell {

void connectNoticeCommands(TMainFormArdo &main)
{
    // One pass for each entry: false for the notices, true for the reminders. The flag is captured
    // by value, so each handler keeps its own.
    for (const bool reminder : {false, true}) {
        QAction *action = main.action(reminder ? QStringLiteral("dueNoticeReminders") : QStringLiteral("dueNotices"));
        if (!action)
            continue;
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &main, [&main, reminder] {
            // The notices read the receipts; filing them as letters is checked by the routine.
            if (!firm::session().currentUser.canReadAccounting()) {
                QMessageBox::warning(&main, QStringLiteral("Ardane"), QStringLiteral("Accès à la comptabilité interdit."));
                return;
            }
            notices::ui::openDueNotices(main.database(), &main, reminder);
        });
    }
}

}  // namespace shell

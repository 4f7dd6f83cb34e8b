/*
 * Enables the term invoicing action and, when a user who may read the accounts triggers it, opens
 * its screen on the main window's database, handing the screen a callback that shows a policy in
 * the main window.
 */
#include "shell/ui/TermWiring.h"

#include "firm/Session.h"
#include "shell/ui/MainFormArdo.h"
#include "terms/ui/QuittancementDlg.h"

#include <QAction>
#include <QMessageBox>

namespace shell {

void connectTermCommands(TMainFormArdo &main)
{
    QAction *termInvoicing = main.action(QStringLiteral("termInvoicing"));
    // Without the action nothing is enabled or connected.
    if (!termInvoicing)
        return;
    termInvoicing->setEnabled(true);
    QObject::connect(termInvoicing, &QAction::triggered, &main, [&main] {
        // The screen reads the accounts; its routines refuse every write without "Total".
        if (!firm::session().currentUser.canReadAccounting()) {
            QMessageBox::warning(&main, QStringLiteral("Ardane"), QStringLiteral("Accès à la comptabilité interdit."));
            return;
        }
        terms::ui::openTermInvoicing(main.database(), &main,
                                     [&main](const QString &policy) { main.showPolicy(policy); });
    });
}

}  // namespace shell

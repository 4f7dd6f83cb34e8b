/*
 * Enables the two statement actions of the main window and connects each to its screen. A missing
 * action is skipped. On each trigger the user's right to read the accounts is checked before the
 * screen opens on the main window's database.
 */
#include "shell/ui/StatementWiring.h"

#include "firm/Session.h"
#include "shell/ui/MainFormArdo.h"
#include "statements/ui/DepositSlipDialogs.h"
#include "statements/ui/StatementDialogs.h"

#include <QAction>
#include <QMessageBox>

namespace shell {

namespace {

void wire(TMainFormArdo &main, const char *actionName, void (*open)(store::Database &, QWidget *))
{
    QAction *action = main.action(QLatin1String(actionName));
    if (!action)
        return;
    action->setEnabled(true);
    // The connection's context is the main window, so the connection is dropped with it and the
    // captured reference never outlives it; `open` is a plain function pointer copied into the
    // lambda.
    QObject::connect(action, &QAction::triggered, &main, [&main, open] {
        // The screens read the accounts; their routines refuse every write without "Total".
        if (!firm::session().currentUser.canReadAccounting()) {
            QMessageBox::warning(&main, QStringLiteral("Ardane"), QStringLiteral("Accès à la comptabilité interdit."));
            return;
        }
        open(main.database(), &main);
    });
}

}  // namespace

void connectStatementCommands(TMainFormArdo &main)
{
    wire(main, "insurerStatements", &statements::ui::openInsurerStatements);
    wire(main, "depositSlips", &statements::ui::openDepositSlips);
}

}  // namespace shell

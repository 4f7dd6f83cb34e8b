/*
 * Wires the general ledger's menu entries to their screens, with a rights check at each click.
 * connectLedgerCommands looks up each entry by name and hands it to wire(). wire() enables the
 * entry and connects a lambda that reads the session's current user when the entry is triggered.
 * That lambda either shows a refusal or runs the screen's opener. The check reads firm::session()
 * at click time, so a change of user after the wiring is taken into account without wiring again.
 */
#include "shell/ui/LedgerWiring.h"

#include "firm/Session.h"
#include "ledger/ui/ChartOfAccountsDlg.h"
#include "ledger/ui/CompaniesDlg.h"
#include "ledger/ui/LedgerOperations.h"
#include "ledger/ui/LedgerPrintDlg.h"
#include "shell/ui/MainFormArdo.h"

#include <QAction>
#include <QMessageBox>
#include <functional>

namespace shell {

namespace {

// Read entries need canReadAccounting(); Write entries need canWriteAccounting(). Each Need also
// picks its own refusal message.
enum class Need { Read, Write };

// Enables the entry and opens its screen for a user whose accounting rights allow it; the
// routines check the rights again.
void wire(TMainFormArdo &main, const char *name, Need need, std::function<void()> open)
{
    QAction *action = main.action(QString::fromLatin1(name));
    // An entry absent from the menu tree is skipped silently: it stays as the menu builder left
    // it, and no connection is made.
    if (!action)
        return;
    action->setEnabled(true);
    // `open` is moved into the lambda, which keeps it for the life of the connection; `main` is
    // captured by reference and must outlive the action.
    QObject::connect(action, &QAction::triggered, &main, [&main, need, open = std::move(open)] {
        // Read at each trigger rather than at wiring time, so the rights of whoever is logged in
        // at that moment decide.
        const firm::CurrentUser &user = firm::session().currentUser;
        if (need == Need::Read ? !user.canReadAccounting() : !user.canWriteAccounting()) {
            QMessageBox::warning(&main, QStringLiteral("Ardane"),
                                 need == Need::Read ? QStringLiteral("Accès à la comptabilité interdit.")
                                                    : QStringLiteral("Vos droits d'accès à la comptabilité ne permettent pas "
                                                                     "cette opération."));
            return;
        }
        // Reached only when the check above passed; the opened routines check the rights again on
        // their side.
        open();
    });
}

}  // namespace

void connectLedgerCommands(TMainFormArdo &main)
{
    // The lambdas below capture `db` and `main` by reference, so both must outlive the main
    // window's actions.
    store::Database &db = main.database();
    wire(main, "chartOfAccounts", Need::Read, [&] { ledger::openChartOfAccounts(db, &main); });
    // The four statements share one screen, told apart only by their StatementMode.
    const std::pair<const char *, ledger::StatementMode> statements[] = {
        {"trialBalance", ledger::StatementMode::Balance},
        {"generalLedger", ledger::StatementMode::GeneralLedger},
        {"generalJournal", ledger::StatementMode::GeneralJournal},
        {"summaryGeneralJournal", ledger::StatementMode::SyntheticJournal},
    };
    // `mode = mode` copies the binding's value into each lambda, so each entry keeps its own mode
    // after this function and the local array have ended.
    for (const auto &[name, mode] : statements)
        wire(main, name, Need::Read, [&db, &main, mode = mode] { ledger::openLedgerPrinting(db, mode, &main); });
    wire(main, "cancelEntry", Need::Write, [&] { ledger::runEntryCancellation(db, &main); });
    wire(main, "yearEndClosing", Need::Write, [&] { ledger::runYearClosing(db, &main); });
    // The FEC export dialog is built on the stack and run modally, so it is destroyed as soon as
    // exec() returns.
    wire(main, "fecExport", Need::Read, [&] {
        ledger::TExportFecDlg dialog(db, &main);
        dialog.exec();
    });
    wire(main, "companies", Need::Read, [&] { ledger::openCompanies(db, &main); });
}

}  // namespace shell

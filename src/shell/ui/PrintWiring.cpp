/*
 * Wires the "Impression" menu actions of the main window to the client and policy sheet dialogs
 * and to the business lists. The sheet commands all go through one lookup, which checks the active
 * mode and the user's access and then finds or makes that mode's dialog. Each dialog gets a
 * callback that reads the number of the record in front at the moment it is called. Each list
 * command first checks the accounting right when its list reads the accounts.
 */
#include "shell/ui/PrintWiring.h"

#include "clients/DataModuleClients.h"
#include "clients/ui/ClientPage.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "printing/ui/PrinterSetup.h"
#include "sheets/BusinessLists.h"
#include "sheets/ui/ImpressionDlg.h"
#include "sheets/ui/ImprTablesDlg.h"
#include "shell/ui/MainFormArdo.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QAction>
#include <QMessageBox>

namespace shell {

namespace {

// The number of the record the window shows, its pending change written first.
QString currentRecord(TMainFormArdo &main, sheets::SheetKind kind)
{
    // The client table is only used while the client window exists, and the policy table only
    // while the policy module exists; otherwise the result is empty.
    store::Table *table = nullptr;
    if (kind == sheets::SheetKind::Client && main.clientsChild())
        table = &main.clientsChild()->module().clients();
    else if (kind == sheets::SheetKind::Policy && main.policyModule())
        table = &main.policyModule()->polices();
    // A closed or empty table has no current record, so the dialog gets an empty number rather
    // than a read from no row.
    if (!table || !table->isOpen() || table->isEmpty())
        return {};
    try {
        table->checkBrowse();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(&main, QStringLiteral("Ardane"), e.text());
        return {};
    }
    return table->text(kind == sheets::SheetKind::Client ? QStringLiteral("NUM_CLIENT") : QStringLiteral("NUM_POLICE")).trimmed();
}

// The sheet of the window in front: the client sheet in the client mode, the policy sheet
// in the policy mode, none in any other. The dialogs are made once and keep their state.
sheets::ui::TImprTablesDlg *sheetDialog(TMainFormArdo &main)
{
    // The mode, not the window that has focus, decides which sheet is meant.
    const firm::ActiveMode mode = firm::session().activeMode;
    const bool client = mode == firm::ActiveMode::Clients;
    if (!client && mode != firm::ActiveMode::Policies)
        return nullptr;
    const firm::CurrentUser &user = firm::session().currentUser;
    // The check runs on every command, so a user with no access is refused even when the dialog
    // already exists.
    if ((client ? user.clients : user.policies) == firm::AccessLevel::None) {
        QMessageBox::warning(&main, QStringLiteral("Ardane"), QStringLiteral("Accès interdit."));
        return nullptr;
    }
    const QString name = client ? QStringLiteral("TImprTablesClientDlg") : QStringLiteral("TImprTablesPoliceDlg");
    // The lookup is by object name among the main window's children, so a dialog made by an
    // earlier call is found again here instead of being made twice.
    if (auto *dlg = main.findChild<sheets::ui::TImprTablesDlg *>(name))
        return dlg;
    const sheets::SheetKind kind = client ? sheets::SheetKind::Client : sheets::SheetKind::Policy;
    // Main is taken by reference and kind by value, so each call of the callback reads the record
    // in front at that moment and not the one in front when the dialog was made.
    auto current = [&main, kind] { return currentRecord(main, kind); };
    if (client)
        return new sheets::ui::TImprTablesClientDlg(main.database(), current, &main);
    return new sheets::ui::TImprTablesPoliceDlg(main.database(), current, &main);
}

// Lists over the accounts need the right to read them.
bool readsAccounts(sheets::ListKind kind)
{
    using K = sheets::ListKind;
    // Only these three lists skip the accounting check; every other kind, including any added
    // later, needs it.
    return kind != K::NewBusiness && kind != K::Terminated && kind != K::FileNumbers;
}

}  // namespace

void connectPrintCommands(TMainFormArdo &main)
{
    // An action the window does not have is skipped without a message; an action it has is
    // enabled, whatever state it had before.
    const auto wire = [&main](const char *objectName, auto handler) {
        QAction *a = main.action(QString::fromLatin1(objectName));
        if (!a)
            return;
        a->setEnabled(true);
        // Main is the context of the connection, so the handler is disconnected once the main
        // window is gone.
        QObject::connect(a, &QAction::triggered, &main, handler);
    };
    wire("sheetTables", [&main] {
        if (auto *dlg = sheetDialog(main))
            dlg->exec();
    });
    wire("sheetPreview", [&main] {
        if (auto *dlg = sheetDialog(main))
            dlg->InfoClientPolice(sheets::ui::SheetOutput::Preview);
    });
    wire("sheetPrint", [&main] {
        if (auto *dlg = sheetDialog(main))
            dlg->InfoClientPolice(sheets::ui::SheetOutput::Print);
    });
    wire("sheetPrinterSetup", [&main] {
        // The dialog is asked for only so that its mode and access checks run, which may make the
        // dialog as a side effect.
        if (sheetDialog(main))
            printing::showPrinterSetup(&main);
    });
    for (const sheets::ListKindInfo &info : sheets::listKinds()) {
        // The kind is copied on each pass so that each handler keeps its own list and not the last
        // one of the loop.
        const sheets::ListKind kind = info.kind;
        wire(info.action, [&main, kind] {
            if (readsAccounts(kind) && !firm::session().currentUser.canReadAccounting()) {
                QMessageBox::warning(&main, QStringLiteral("Ardane"), QStringLiteral("Accès à la comptabilité interdit."));
                return;
            }
            sheets::ui::openBusinessList(main.database(), kind, &main);
        });
    }
}

}  // namespace shell

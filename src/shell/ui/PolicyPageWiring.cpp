/*
 * Fills the policy page's command table with lambdas that open the receipt, deposit, settlement,
 * claim, archive and letter dialogs, enables the guarantee-list menu entry, and lets the client
 * window ask for a new policy. A new policy made from the client window goes through
 * createPolicyFromClientWindow: it saves the client's pending entries, creates the policy,
 * switches to the policies mode, shows the policy and asks the page for its fraction warning. The
 * lambdas hold references to the window and its database, so both must outlive the policy page.
 */
#include "shell/ui/PolicyPageWiring.h"

#include "claims/Claims.h"
#include "archives/ui/TGestionArchivesDlg.h"
#include "clients/DataModuleClients.h"
#include "clients/ui/ClientPage.h"
#include "controls/DataControl.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "policies/ui/PolicyCommands.h"
#include "policies/ui/PolicyDialogs.h"
#include "policies/ui/PolicyPages.h"
#include "policies/ui/PolicyPage.h"
#include "receipts/ui/DepositDlg.h"
#include "receipts/ui/ReceiptDlg.h"
#include "receipts/ui/SettlementDlg.h"
#include "shell/ui/LetterWiring.h"
#include "shell/ui/MainFormArdo.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QAction>

namespace shell {

namespace {

// Null when the window has no policies child or when that child is of another type.
policies::ui::TMDIChildPolices *policyPage(TMainFormArdo &window)
{
    return qobject_cast<policies::ui::TMDIChildPolices *>(window.policiesChild());
}

}  // namespace

// Returns the created policy number, or an empty string when nothing was created or the policy
// module or page is missing.
QString createPolicyFromClientWindow(TMainFormArdo &window, int clientNumber)
{
    policies::TDataModulePolices *module = window.policyModule();
    auto *page = policyPage(window);
    if (!module || !page)
        return {};
    // The client window's pending entries are written before the creation command runs, so the
    // command sees what was typed.
    if (TMDIChildClients *clients = window.clientsChild())
        controls::writePendingEntries(clients);
    const QString created = policies::ui::createPolicyCommand(
        window.database(), policies::ui::CreationOrigin::ClientScreen, clientNumber, {}, nullptr, &window, true);
    // A refused mode change still returns the new number; the policy is then created but not
    // shown.
    if (created.isEmpty() || !window.changeMode(firm::ActiveMode::Policies))
        return created;
    // A store error while showing the policy is reported, and the fraction warning is still
    // requested.
    try {
        module->showPolicy(created, true);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    page->requestFractionWarning();
    return created;
}

void wirePolicyPages(TMainFormArdo &window)
{
    if (auto *page = policyPage(window)) {
        store::Database &db = window.database();
        QWidget *parent = &window;
        policies::ui::PolicyPageCommands &c = page->pages()->commands;
        c.newReceipt = [&db, parent](const QString &policy, bool withAmounts) {
            return receipts::ui::newReceiptForPolicy(db, policy, withAmounts, parent);
        };
        c.openReceipt = [&db, parent](int n) { return receipts::ui::openReceipt(db, n, parent); };
        c.deleteReceipt = [&db, parent](int n) { return receipts::ui::deleteReceiptCommand(db, n, parent); };
        c.openHistoryReceipt = [&db, parent](int n) { return receipts::ui::openHistoryReceipt(db, n, parent); };
        c.deleteHistoryReceipt = [&db, parent](int n) { return receipts::ui::deleteHistoryReceiptCommand(db, n, parent); };
        c.newSettlement = [&db, parent](int client) { return receipts::ui::runSettlementDialog(db, client, parent); };
        c.newDeposit = [&db, parent](int client, const QString &policy) {
            return receipts::ui::newDepositDialog(db, client, policy, parent);
        };
        c.openDeposit = [&db, parent](int n) { return receipts::ui::openDepositDialog(db, n, parent); };
        c.deleteDeposit = [&db, parent](int n) { return receipts::ui::deleteDepositWithQuestion(db, n, parent); };
        c.newClaim = [&window](const QString &policy) { window.createClaim(policy); };
        c.openClaim = [&window](const QString &claim) { window.openClaimNumber(claim); };
        // Yields false without asking anything when no serial is found for the claim number.
        c.deleteClaim = [&window, &db](const QString &claim) {
            const std::optional<int> serial = claims::claimSerialOf(db, claim);
            return serial && window.deleteClaimWithQuestion(*serial, claim);
        };
        c.deletePolicy = [&db, parent](const QString &p) {
            return archives::ui::archivePolicyCommand(db, p, archives::ArchiveType::Deleted, parent);
        };
        wirePolicyLetters(db, c, parent);
    }

    // Beside the family default guarantees: the guarantee list with the families of each.
    if (QAction *entry = window.action(QStringLiteral("familyGuaranteeList")); entry && !entry->property("wired").toBool()) {
        entry->setProperty("wired", true);
        entry->setEnabled(true);
        QObject::connect(entry, &QAction::triggered, &window, [&window] {
            try {
                policies::ui::TGarFamProdDlg dialog(window.database(), &window);
                dialog.exec();
            } catch (const store::StoreError &e) {
                controls::showErrorBox(e.text());
            }
        });
    }

    TMDIChildClients *clients = window.clientsChild();
    if (clients && window.policyModule()) {
        QObject::connect(clients, &TMDIChildClients::newPolicyRequested, &window, [&window, clients] {
            store::Table &current = clients->module().clients();
            // A closed or empty client table leaves no current client, so no policy is created.
            if (!current.isOpen() || current.isEmpty())
                return;
            createPolicyFromClientWindow(window, current.integer(QStringLiteral("NUM_CLIENT")));
        });
    }
}

}  // namespace shell

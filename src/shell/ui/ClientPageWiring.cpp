#include "shell/ui/ClientPageWiring.h"

#include "archives/ui/TGestionArchivesDlg.h"
#include "clients/ui/ClientLowerPages.h"
#include "claims/Claims.h"
#include "clients/ui/ClientPage.h"
#include "policies/DataModulePolices.h"
#include "policies/ui/PolicyDialogs.h"
#include "receipts/ui/AccountViewDlg.h"
#include "receipts/ui/DepositDlg.h"
#include "receipts/ui/ReceiptDlg.h"
#include "shell/ui/LetterWiring.h"
#include "receipts/ui/SettlementDlg.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QMessageBox>
#include <QPointer>
#include <QSqlQuery>

namespace shell {

void wireClientPages(TMainFormArdo &main)
{
    clients::ui::TMDIChildClients *child = main.clientsChild();
    if (!child)
        return;
    store::Database &db = main.database();
    clients::ui::ClientLowerPages *pages = child->lowerPages();
    QWidget *parent = child;

    // The receipts' and deposits' own commands ask their questions, refuse what may not
    // be done and tell the outcome; the pages read their rows again afterwards.
    clients::ui::ClientPageRequests &requests = pages->requests;
    requests.newReceipt = [&db, parent](int client) { receipts::ui::newReceiptForClient(db, client, parent); };
    wireClientLetters(db, requests, parent);
    requests.openReceipt = [&db, parent](int receipt) { receipts::ui::openReceipt(db, receipt, parent); };
    requests.deleteReceipt = [&db, parent](int receipt) { receipts::ui::deleteReceiptCommand(db, receipt, parent); };
    requests.openHistoryReceipt = [&db, parent](int receipt) {
        receipts::ui::openHistoryReceipt(db, receipt, parent);
    };
    requests.deleteHistoryReceipt = [&db, parent](int receipt) {
        receipts::ui::deleteHistoryReceiptCommand(db, receipt, parent);
    };
    requests.newSettlement = [&db, parent](int client) { receipts::ui::runSettlementDialog(db, client, parent); };
    // "?" of a settlement line: the receipts it paid, by the numbers its NSQ lists.
    requests.openSettlement = [&db, parent](int line) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT DATE_REGL, NSQ FROM compta.PAIEMENT WHERE NUM_SERIE = ?"), {line});
        if (!q.next())
            return;
        policies::ui::TQitRegDlg dialog(db, store::dateTimeFromStorage(q.value(0)), q.value(1).toString(), parent);
        dialog.exec();
    };
    requests.newDeposit = [&db, parent](int client) { receipts::ui::newDepositDialog(db, client, QString(), parent); };
    requests.openDeposit = [&db, parent](int deposit) { receipts::ui::openDepositDialog(db, deposit, parent); };
    requests.deleteDeposit = [&db, parent](int deposit) {
        receipts::ui::deleteDepositWithQuestion(db, deposit, parent);
    };
    requests.showAccount = [&db, parent](int client) { receipts::openClientAccountView(db, client, parent); };
    // The claims: the claim mode on the claim; "-" deletes only a claim of the client shown.
    requests.openClaim = [&main](int claim) { main.openClaim(claim); };
    requests.deleteClaim = [&main, &db, pages](int claim) {
        const std::optional<QString> number = claims::claimOfClient(db, pages->clientNumber(), claim);
        if (!number) {
            QMessageBox::information(&main, QStringLiteral("Ardane"), claims::noClaimToDeleteMessage());
            return;
        }
        main.deleteClaimWithQuestion(claim, QString::number(claim));
    };
    requests.deletePolicy = [&db, parent](const QString &policy) {
        archives::ui::archivePolicyCommand(db, policy, archives::ArchiveType::Deleted, parent);
    };
    pages->updateButtons();

    QObject::connect(child, &clients::ui::TMDIChildClients::policyRequested, &main, &TMainFormArdo::showPolicy);
    // The policies carry the client's second names: the policy window reads them again.
    QPointer<TMainFormArdo> window(&main);
    QObject::connect(child, &clients::ui::TMDIChildClients::secondNamesChanged, &main, [window] {
        policies::TDataModulePolices *module = window ? window->policyModule() : nullptr;
        if (!module || !module->polices().isOpen())
            return;
        try {
            module->polices().refresh();
        } catch (const store::StoreError &) {
            // A pending edit of the policy window could not be written; the window shows
            // its own error when the user goes back to it.
        }
    });
}

}  // namespace shell

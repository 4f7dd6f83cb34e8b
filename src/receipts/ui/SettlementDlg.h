#pragma once

#include "receipts/ReceiptSearch.h"
#include "receipts/Settlement.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace store {
class Database;
}
namespace ledger::ui {
class TFrameSelJBqe;
}

namespace receipts::ui {

// "Nouveau règlement": a client's payment matched against its open receipts. Each change
// of a receipt's choice ("ChoiRèg": "", "R", "A") is written at once; the figures are
// recomputed on every change; "Valider" asks the settlement's questions one by one and
// records the whole settlement through receipts::settle().
class SettlementDlg : public QDialog
{
    Q_OBJECT

public:
    SettlementDlg(store::Database &db, int clientNumber, QWidget *parent = nullptr);

    // The request the dialog's fields make, without answers.
    SettlementRequest request() const;
    // Reads the client's receipts and deposits again and recomputes.
    void reload();
    void recompute();

    // The settlement of another client: its number, payer lines and remark, its receipts
    // and deposits. What was typed for the payment (date, amount, means, journal) stays;
    // the new client's own receipts leave the other clients' selection. Refused (a
    // store::StoreError) for an unknown client, the dialog unchanged.
    void loadClient(int clientNumber);
    int clientNumber() const { return m_client.number; }
    // The receipt found by "Recherche": its client's settlement is loaded and its row
    // made current. False (and the message shown) when its account is no client's.
    bool showFoundReceipt(const FoundReceipt &receipt);
    // The NUM_SERIE of the current row of the receipts grid, 0 when none.
    int currentReceipt() const;

    // The settlement of the last "Valider" that went through.
    const SettlementResult &result() const { return m_result; }

    // The controls, for the tests and the screens that open it.
    QLineEdit *dateEdit() const { return m_date; }
    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *amountEdit() const { return m_amount; }
    QComboBox *meansCombo() const { return m_means; }
    QLineEdit *payerEdit() const { return m_payer; }
    QLineEdit *payer2Edit() const { return m_payer2; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QLineEdit *bankTextEdit() const { return m_bankText; }
    QRadioButton *receiptButton() const { return m_receipt; }
    QRadioButton *payOutButton() const { return m_payOut; }
    ledger::ui::TFrameSelJBqe *journalFrame() const { return m_journal; }
    QTableWidget *receiptGrid() const { return m_receipts; }
    QTableWidget *depositGrid() const { return m_deposits; }
    QLabel *totalRemainingLabel() const { return m_totalRemaining; }
    QLabel *differenceLabel() const { return m_difference; }
    QLabel *shareLabel() const { return m_share; }
    QLabel *othersTotalLabel() const { return m_othersTotal; }
    QGroupBox *othersGroup() const { return m_othersGroup; }
    QPushButton *validateButton() const { return m_validate; }
    QPushButton *searchButton() const { return m_search; }

    // Sets the choice of the receipt in row `row` of the grid (written at once).
    void setChoice(int row, const QString &choice);
    // Ticks or unticks the deposit in row `row`.
    void selectDeposit(int row, bool selected);
    // The other clients' receipts chosen for this payment.
    QList<int> otherReceipts() const { return m_others; }
    void setOtherReceipts(const QList<int> &receipts);

    // "Valider": true when the settlement was recorded.
    bool validate();

Q_SIGNALS:
    // A receipt was chosen in "Recherche": the screens behind make its client, policy and
    // receipt current.
    void receiptChosen(int clientNumber, const QString &policy, int receipt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSearch();
    void showClientFields();
    void fillReceipts();
    void fillDeposits();
    void showOthersCount();
    void openOthers();
    void cancelOthers();

    store::Database &m_db;
    ClientParty m_client;
    std::vector<SettlementReceipt> m_clientReceipts;
    std::vector<SettlementDeposit> m_clientDeposits;
    QList<int> m_others;
    SettlementResult m_result;
    bool m_filling = false;

    QLineEdit *m_clientNumber = nullptr;
    QLineEdit *m_date = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_means = nullptr;
    QLineEdit *m_payer = nullptr;
    QLineEdit *m_payer2 = nullptr;
    QLineEdit *m_remark = nullptr;
    QLineEdit *m_bankText = nullptr;
    QRadioButton *m_receipt = nullptr;
    QRadioButton *m_payOut = nullptr;
    ledger::ui::TFrameSelJBqe *m_journal = nullptr;
    QTableWidget *m_receipts = nullptr;
    QTableWidget *m_deposits = nullptr;
    QLabel *m_totalRemaining = nullptr;
    QLabel *m_difference = nullptr;
    QLabel *m_share = nullptr;
    QLabel *m_othersTotal = nullptr;
    QGroupBox *m_othersGroup = nullptr;
    QPushButton *m_validate = nullptr;
    QPushButton *m_search = nullptr;
};

// "Règlements de quittances d'autres clients": the receipts of another client ("N° client :",
// "Voir les qit de ce client"), added to the selection one by one or by policy number.
class OtherClientsReceiptsDlg : public QDialog
{
    Q_OBJECT

public:
    OtherClientsReceiptsDlg(store::Database &db, int currentClient, const QList<int> &selection,
                             QWidget *parent = nullptr);

    QList<int> selection() const { return m_selection; }

    QLineEdit *clientEdit() const { return m_client; }
    QTableWidget *listedGrid() const { return m_listed; }
    QTableWidget *selectionGrid() const { return m_selected; }

    // The buttons' actions, each with its messages.
    void showClientReceipts();              // "Voir les qit de ce client"
    void addListedReceipt();                // "Ajout qit sél. au règlement"
    void addPolicyReceipt(const QString &policy);  // "Ajout direct police", the number typed
    void removeSelectedReceipt();           // "Suppr qit sél."
    void removeAllReceipts();               // "Tout suppr."

private:
    void fillSelection();

    store::Database &m_db;
    int m_currentClient = 0;
    QList<int> m_selection;
    std::vector<SettlementReceipt> m_listedRows;
    QLineEdit *m_client = nullptr;
    QTableWidget *m_listed = nullptr;
    QTableWidget *m_selected = nullptr;
};

// Opens "Nouveau règlement" for the client (the "+" of the payments page of the client and
// policy screens). True when a settlement was recorded; "Règlement effectué." is shown then.
bool runSettlementDialog(store::Database &db, int clientNumber, QWidget *parent = nullptr);

}  // namespace receipts::ui

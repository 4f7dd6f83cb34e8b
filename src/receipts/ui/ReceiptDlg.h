#pragma once

#include "receipts/Receipts.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace store {
class Database;
}

namespace ledger::ui {
class TFrameSelJBqe;
}

namespace receipts::ui {

// The receipt dialog, on one receipt of COMPTA (new or open) or of COMPTAR (history).
//
// Fields: "N° quittance" (read only), "N° police", "Code" ("CPT", "QT"), "Compagnie",
// "Echéance", "Total Cie", "Frais dossier", "Frais quit.", "Pollicitation", "Total Cbt",
// and three fields whose caption follows the mode: "Confié" / "NSB", "Reste dû" /
// "Réglé à Cie", "Commissions" / "Date règl.", and "Situation" / "Commissions". Amounts
// show with two decimals; an amount that is not edited keeps its stored value exactly.
//
// "Valider" runs the checks and questions of the receipt, then writes it in one event;
// "Annuler" deletes a new receipt and leaves an existing one as it was. "Eclatement
// Manuel", "Mettre en Histo" and "Passer en Perte ou Profit" act on an open receipt; the
// deposit panel creates a deposit with the receipt.
class TQitDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { New, Open, History };

    // Refused (store::StoreError) when the receipt is not in the book of the mode.
    TQitDlg(store::Database &db, int receiptNumber, Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    int receiptNumber() const { return m_number; }
    // The number of the deposit "Valider" created, 0 without one.
    int createdDeposit() const { return m_createdDeposit; }

    QLineEdit *numberEdit() const { return m_numSerie; }
    QLineEdit *policyEdit() const { return m_police; }
    QComboBox *codeCombo() const { return m_code; }
    QLineEdit *companyEdit() const { return m_cie; }
    QLineEdit *dueEdit() const { return m_echeance; }
    QLineEdit *premiumEdit() const { return m_totalCie; }
    QLineEdit *fileFeesEdit() const { return m_fraisDossier; }
    QLineEdit *receiptFeesEdit() const { return m_fraisQuit; }
    QLineEdit *pollicitationEdit() const { return m_pollicitation; }
    QLineEdit *totalEdit() const { return m_totalCbt; }
    QLineEdit *entrustedEdit() const { return m_confieNsb; }
    QLineEdit *remainingEdit() const { return m_resteDu; }
    QLineEdit *commissionEdit() const { return m_ciosDateRegl; }
    QLineEdit *situationEdit() const { return m_situation; }
    QPushButton *validerButton() const { return m_valider; }
    QPushButton *annulerButton() const { return m_annuler; }
    QPushButton *splitButton() const { return m_eclatement; }
    QPushButton *historyButton() const { return m_histo; }
    QPushButton *writeOffButton() const { return m_perteProfit; }
    QPushButton *letterButton() const { return m_courrier; }
    QRadioButton *noDepositRadio() const { return m_pasAcompte; }
    QRadioButton *depositRadio() const { return m_acompte; }
    QGroupBox *depositPanel() const { return m_depositPanel; }
    QLineEdit *depositDateEdit() const { return m_dateAcompte; }
    QLineEdit *depositAmountEdit() const { return m_montantAcompte; }
    QLineEdit *depositBankTextEdit() const { return m_chqBanq; }
    ledger::ui::TFrameSelJBqe *journalFrame() const { return m_journal; }

Q_SIGNALS:
    // "@": the letter dialog on this receipt.
    void letterRequested(int receiptNumber);

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void showValues();
    void recomputeTotal();
    ReceiptValues valuesFromFields() const;
    store::Money amountOf(QLineEdit *edit) const;
    void setAmount(QLineEdit *edit, store::Money amount);
    void validerClicked();
    void eclatementClicked();
    void histoClicked();
    void perteProfitClicked();
    bool askLastIssueDate(QDate *date);
    void reread();
    bool checkDateField(QLineEdit *edit);

    store::Database &m_db;
    int m_number = 0;
    Mode m_mode;
    ReceiptBook m_book;
    ReceiptValues m_values;
    int m_createdDeposit = 0;
    bool m_warningShown = false;
    QObject *m_lastWarned = nullptr;

    QLineEdit *m_numSerie = nullptr;
    QLineEdit *m_police = nullptr;
    QComboBox *m_code = nullptr;
    QLineEdit *m_cie = nullptr;
    QLineEdit *m_echeance = nullptr;
    QLineEdit *m_totalCie = nullptr;
    QLineEdit *m_fraisDossier = nullptr;
    QLineEdit *m_fraisQuit = nullptr;
    QLineEdit *m_pollicitation = nullptr;
    QLineEdit *m_totalCbt = nullptr;
    QLineEdit *m_confieNsb = nullptr;
    QLineEdit *m_resteDu = nullptr;
    QLineEdit *m_ciosDateRegl = nullptr;
    QLineEdit *m_situation = nullptr;
    QLabel *m_confieLabel = nullptr;
    QLabel *m_resteLabel = nullptr;
    QLabel *m_ciosLabel = nullptr;
    QLabel *m_situationLabel = nullptr;
    QPushButton *m_valider = nullptr;
    QPushButton *m_annuler = nullptr;
    QPushButton *m_eclatement = nullptr;
    QPushButton *m_histo = nullptr;
    QPushButton *m_perteProfit = nullptr;
    QPushButton *m_courrier = nullptr;
    QRadioButton *m_pasAcompte = nullptr;
    QRadioButton *m_acompte = nullptr;
    QGroupBox *m_depositPanel = nullptr;
    QLineEdit *m_dateAcompte = nullptr;
    QLineEdit *m_montantAcompte = nullptr;
    QLineEdit *m_chqBanq = nullptr;
    ledger::ui::TFrameSelJBqe *m_journal = nullptr;
};

// The receipt commands of the client and policy screens. Each returns what it did; the
// refusals and questions are shown in the program's message dialogs.

// "+" of a policy's receipts: a new receipt with the policy's defaults (with amounts for
// a policy just created) and the dialog in new mode. Returns the receipt's number, 0 when
// the dialog was cancelled (the receipt is then gone).
int newReceiptForPolicy(store::Database &db, const QString &policy, bool withAmounts, QWidget *parent = nullptr);

// "+" of a client's receipts: "Impossible de créer une nouvelle quittance : le client n'a
// pas de police !" when the client has none; otherwise the list of its policies (titled
// "Quittance", the first selected, a double click accepts), then a new receipt without
// amounts. Returns the receipt's number, 0 when nothing was created.
int newReceiptForClient(store::Database &db, int clientNumber, QWidget *parent = nullptr);

// Opens an open receipt ("?" or a double click) or a history one. True when "Valider"
// (or a button that closes the dialog after acting) was used.
bool openReceipt(store::Database &db, int receiptNumber, QWidget *parent = nullptr);
bool openHistoryReceipt(store::Database &db, int receiptNumber, QWidget *parent = nullptr);

// "-" of the receipts page: asks "Êtes-vous sûr de vouloir supprimer la quittance N ?",
// then deletes it, or shows why it cannot be. True when it was deleted.
bool deleteReceiptCommand(store::Database &db, int receiptNumber, QWidget *parent = nullptr);
bool deleteHistoryReceiptCommand(store::Database &db, int receiptNumber, QWidget *parent = nullptr);

}  // namespace receipts::ui

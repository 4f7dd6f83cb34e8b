#pragma once

#include "receipts/Deposits.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace store {
class Database;
}
namespace ledger::ui {
class TFrameSelJBqe;
}

namespace receipts::ui {

// The deposit dialog: "Nouvel Acompte" (a new deposit, posted on "Ok") or "Visualisation
// Acompte" (an available deposit: "Rembousement", "Passer en Perte && Profits",
// "Transférer à un autre client").
class DepositDlg : public QDialog
{
    Q_OBJECT

public:
    // A new deposit of the client; `policy` is the current policy on the policy screen.
    DepositDlg(store::Database &db, int clientNumber, const QString &policy, QWidget *parent = nullptr);
    // An existing deposit (it must be available: see openDepositDialog()).
    DepositDlg(store::Database &db, const DepositRecord &deposit, QWidget *parent = nullptr);

    bool isNew() const { return m_deposit.number == 0; }

    QLineEdit *accountEdit() const { return m_account; }
    QLineEdit *dateEdit() const { return m_date; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *policyEdit() const { return m_policy; }
    QLineEdit *bankTextEdit() const { return m_bankText; }
    ledger::ui::TFrameSelJBqe *journalFrame() const { return m_journal; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *writeOffButton() const { return m_writeOff; }
    QPushButton *transferButton() const { return m_transfer; }

    // The buttons' actions; true when something was written (the dialog then closes).
    bool postNew();        // "Ok" of a new deposit
    bool refund();         // "Rembousement"
    bool writeOff();       // "Passer en Perte && Profits"
    bool transfer();       // "Transférer à un autre client"

private:
    void build();

    store::Database &m_db;
    int m_clientNumber = 0;
    DepositRecord m_deposit;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_date = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_policy = nullptr;
    QLineEdit *m_bankText = nullptr;
    ledger::ui::TFrameSelJBqe *m_journal = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_writeOff = nullptr;
    QPushButton *m_transfer = nullptr;
};

// The deposits of a client on its account page ("Acomptes"): every deposit, latest first
// ("Date règ.", "Montant", "N° police", "Situation", "Chq banq", "Numéro"), with "+" (new),
// "-" (delete) and "?" (open; a double click does the same).
class DepositList : public QWidget
{
    Q_OBJECT

public:
    explicit DepositList(store::Database &db, QWidget *parent = nullptr);

    // The client shown, and the current policy when the policy screen is in front.
    void setClient(int clientNumber, const QString &policy = {});
    void refresh();

    QTableWidget *grid() const { return m_grid; }
    int currentDeposit() const;
    void selectDeposit(int number);

    void addDeposit();       // "+"
    void deleteDeposit();    // "-"
    void openDeposit();      // "?"

Q_SIGNALS:
    // A deposit was posted, used or deleted: the account totals shown may have moved.
    void depositsChanged();

private:
    store::Database &m_db;
    int m_clientNumber = 0;
    QString m_policy;
    QTableWidget *m_grid = nullptr;
};

// The entry points of the account pages.
// "+": "Nouvel Acompte" for the client. True when a deposit was posted.
bool newDepositDialog(store::Database &db, int clientNumber, const QString &policy, QWidget *parent = nullptr);
// "?" or a double click: "Acompte introuvable !" or "Acompte non disponible !" when it
// cannot be opened, otherwise "Visualisation Acompte". True when the deposit was used.
bool openDepositDialog(store::Database &db, int depositNumber, QWidget *parent = nullptr);
// "-": asks, then deletes a used deposit (an available one is refused with its reason).
bool deleteDepositWithQuestion(store::Database &db, int depositNumber, QWidget *parent = nullptr);

}  // namespace receipts::ui

#pragma once

#include "receipts/AccountView.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace store {
class Database;
class Table;
}

namespace receipts {

// "Visualisation des comptes..." of the main menu: the view, created once and kept for
// later openings.
void openAccountView(store::Database &db, QWidget *parent);
// "Visualiser les Mvts du compte" of the client screen: the view on the client's account.
void openClientAccountView(store::Database &db, int clientNumber, QWidget *parent);

namespace ui {

// "Visualisation des comptes": an account of the chart with its totals, a navigator and
// the order "Tri" (number or name); its lines ("Ecritures du compte"); and the search
// "Recherche" by number, name, value date or amount, whose results ("Résultats de la
// recherche") lead to their line. It only reads.
class AccountViewDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AccountViewDlg(store::Database &db, QWidget *parent = nullptr);
    ~AccountViewDlg() override;

    // Finds an account as the search by number (or name) does; false when the chart is
    // empty.
    bool searchAccount(AccountOrder order, const QString &text);
    QString currentAccount() const;

    store::Table &chart() const { return *m_chart; }
    QComboBox *orderCombo() const { return m_order; }
    QLabel *accountLabel() const { return m_account; }
    QLabel *debitLabel() const { return m_debit; }
    QLabel *creditLabel() const { return m_credit; }
    QLabel *balanceLabel() const { return m_balance; }
    QTableWidget *linesGrid() const { return m_lines; }
    QTableWidget *resultsGrid() const { return m_results; }
    QRadioButton *byNumberRadio() const { return m_byNumber; }
    QRadioButton *byNameRadio() const { return m_byName; }
    QRadioButton *byDateRadio() const { return m_byDate; }
    QRadioButton *byAmountRadio() const { return m_byAmount; }
    QLineEdit *searchEdit() const { return m_search; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *marginEdit() const { return m_margin; }
    QPushButton *searchButton() const { return m_searchButton; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *firstButton() const { return m_first; }
    QPushButton *priorButton() const { return m_prior; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *lastButton() const { return m_last; }

    // Reads the chart and the account shown again (their totals and lines may have
    // changed since the view was last open), staying on the same account.
    void refresh();

    // Makes the line of that result row's account current and selects it.
    void chooseResult(int row);

public Q_SLOTS:
    void done(int result) override;

private:
    void build();
    void setOrder(AccountOrder order);
    void showAccount();
    void updateSearchButton();
    void runSearch();
    void showResults(const QList<AccountLine> &lines, bool withDifference);

    store::Database &m_db;
    std::unique_ptr<store::Table> m_chart;
    QComboBox *m_order = nullptr;
    QLabel *m_account = nullptr;
    QLabel *m_debit = nullptr;
    QLabel *m_credit = nullptr;
    QLabel *m_balance = nullptr;
    QTableWidget *m_lines = nullptr;
    QTableWidget *m_results = nullptr;
    QRadioButton *m_byNumber = nullptr;
    QRadioButton *m_byName = nullptr;
    QRadioButton *m_byDate = nullptr;
    QRadioButton *m_byAmount = nullptr;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_margin = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_prior = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_last = nullptr;
};

}  // namespace ui
}  // namespace receipts

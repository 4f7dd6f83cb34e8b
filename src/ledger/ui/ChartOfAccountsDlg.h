#pragma once

#include "receipts/Accounts.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace store {
class Database;
}

namespace ledger {

// The accounts of the chart in one of its four orders.
class ChartModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Order { Number, Lib1, Lib2, Balance };

    explicit ChartModel(store::Database &db, QObject *parent = nullptr);

    void reload();
    void setOrder(Order order);
    Order order() const { return m_order; }
    const receipts::Account &account(int row) const { return m_accounts.at(std::size_t(row)); }
    int rowOf(const QString &number) const;
    // The first row whose sort field begins with `typed` (case ignored); -1 when none.
    int locate(const QString &typed) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    store::Database &m_db;
    Order m_order = Order::Number;
    std::vector<receipts::Account> m_accounts;
};

// "Plan Comptable": the accounts, their detail (labels typed, amounts read only: they are
// the sums of the lines), the orders and key search, and the chart's operations.
class TPlanComptable : public QDialog
{
    Q_OBJECT

public:
    explicit TPlanComptable(store::Database &db, QWidget *parent = nullptr);

    ChartModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QLineEdit *searchEdit() const { return m_search; }
    QLineEdit *lib1Edit() const { return m_lib1; }
    QLineEdit *lib2Edit() const { return m_lib2; }
    QLabel *debitLabel() const { return m_debit; }
    QLabel *creditLabel() const { return m_credit; }
    QPushButton *numberButton() const { return m_number; }
    QString currentAccount() const;
    void selectAccount(const QString &number);

    void createAccount();
    void renumberAccount();
    void deleteAccount();
    void recompute();

private:
    void refresh(const QString &keep = {});
    void showCurrent();
    void storeLabels();

    store::Database &m_db;
    ChartModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QButtonGroup *m_orders = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_number = nullptr;
    QLabel *m_serial = nullptr;
    QLineEdit *m_lib1 = nullptr;
    QLineEdit *m_lib2 = nullptr;
    QLabel *m_debit = nullptr;
    QLabel *m_credit = nullptr;
    QLabel *m_balance = nullptr;
};

// "Paramétres Plan Comptable": one row per posting parameter with its account's figures and
// a drop-down of the accounts that are not a client's; each change is confirmed.
class TParamPlanComptable : public QDialog
{
    Q_OBJECT

public:
    explicit TParamPlanComptable(store::Database &db, QWidget *parent = nullptr);

    QComboBox *combo(int row) const { return m_combos.at(std::size_t(row)); }
    QLabel *figures(int row) const { return m_figures.at(std::size_t(row)); }

private:
    void changed(int row);
    void showFigures(int row);

    store::Database &m_db;
    std::vector<QComboBox *> m_combos;
    std::vector<QLabel *> m_figures;
    std::vector<QString> m_current;
};

// "Impression Plan Comptable": "du", "au", "Exclure les comptes 411xxxxx".
class TImprPlanComptable : public QDialog
{
    Q_OBJECT

public:
    explicit TImprPlanComptable(store::Database &db, QWidget *parent = nullptr);

    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QCheckBox *excludeBox() const { return m_exclude; }

private:
    store::Database &m_db;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QCheckBox *m_exclude = nullptr;
};

void openChartOfAccounts(store::Database &db, QWidget *parent);

}  // namespace ledger

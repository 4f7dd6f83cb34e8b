#pragma once

#include "statements/DepositSlips.h"
#include "statements/ui/StatementDialogs.h"

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;

namespace store {
class Database;
}

namespace statements::ui {

// The waiting payments of an account, as the deposit screen's grid shows them.
class WaitingPaymentsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setPayments(std::vector<WaitingPayment> payments);
    const std::vector<WaitingPayment> &payments() const { return m_payments; }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<WaitingPayment> m_payments;
};

// "Remise des chèques": "A Remettre" with its date, or "Différer".
class TFormImpRemiseCheques : public QDialog
{
    Q_OBJECT
public:
    explicit TFormImpRemiseCheques(QWidget *parent = nullptr);
    SlipMode mode() const;
    QDate date() const;   // the date typed for "A Remettre", today for "Différer"

private:
    void accept() override;
    QRadioButton *m_deposit;
    QRadioButton *m_deferred;
    QLineEdit *m_date;
};

// "Ancienne remise": the former slips of an account, by number and date.
class TOldRemiseDlg : public QDialog
{
    Q_OBJECT
public:
    TOldRemiseDlg(store::Database &db, const QString &account, const ReportOutput &output, QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }

private:
    store::Database &m_db;
    QString m_account;
    ReportOutput m_output;
    std::vector<FormerSlip> m_slips;
    QTableWidget *m_table;
};

// "Remise de chèques / espèces".
class TRemiseCheques : public QDialog
{
    Q_OBJECT
public:
    explicit TRemiseCheques(store::Database &db, QWidget *parent = nullptr);
    ReportOutput output = ReportOutput::standard();
    // Asks the user what to print ("A Remettre" or "Différer", and the date); tests
    // answer here instead of the dialog.
    std::function<bool(SlipMode *, QDate *)> askSlip;

    QString account() const;
    void showAccount(int index);
    void refresh();
    // "Aperçu" and "Imprimer et Valider".
    void previewSlip();
    void printAndValidate();
    QLabel *toDepositLabel() const { return m_toDeposit; }
    QLabel *deferredLabel() const { return m_deferred; }
    QTableView *grid() const { return m_grid; }

private:
    store::Database &m_db;
    std::vector<SlipAccount> m_accounts;
    int m_index = -1;
    QLabel *m_number;
    QLabel *m_names;
    QLabel *m_toDeposit;
    QLabel *m_deferred;
    WaitingPaymentsModel *m_model;
    QTableView *m_grid;
};

void openDepositSlips(store::Database &db, QWidget *parent);

}  // namespace statements::ui

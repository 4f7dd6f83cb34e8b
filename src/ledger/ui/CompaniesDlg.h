#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>
#include <vector>

class QPushButton;
class QTableView;

namespace store {
class Database;
}

namespace ledger {

// The companies (CIES) as the list shows them; a cell typed is stored through the company
// routines at once (a code or an account carries the accounts and their lines with it).
class CompaniesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Code, Label, ImpqtCode, Account, Account2, Broker, ColumnCount };

    explicit CompaniesModel(store::Database &db, QObject *parent = nullptr);

    void reload();
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    QString codeAt(int row) const;
    int rowOf(const QString &code) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    // A code was changed; `looked` once its label or an account was edited after it.
    void codeChanged(const QString &code);
    void detailEdited();

private:
    store::Database &m_db;
    bool m_editable = false;
    std::vector<QStringList> m_rows;
};

// "Liste des compagnies": the companies, read only until "Activer
// Insertion/Suppression/Modification"; "+" and "-" then add and delete; "Contacts..." opens
// the current company's contacts; closing while a new code has not been looked at asks
// first.
class TCiesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TCiesDlg(store::Database &db, QWidget *parent = nullptr);

    CompaniesModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QPushButton *editSwitch() const { return m_switch; }
    QPushButton *insertButton() const { return m_insert; }
    QPushButton *deleteButton() const { return m_delete; }
    bool codeChangePending() const { return m_pending; }

    void done(int result) override;

private:
    void insertCompany();
    void deleteCompany();

    store::Database &m_db;
    CompaniesModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_switch = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_delete = nullptr;
    bool m_pending = false;
};

void openCompanies(store::Database &db, QWidget *parent);

}  // namespace ledger

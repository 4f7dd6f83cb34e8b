/*
 * Shows the company table codes_cab.CIES as a grid that stays read only until the switch button
 * turns editing on. CompaniesModel keeps every row as trimmed strings, and setData passes an
 * edited cell to the company routine for its column and then reloads the whole list. TCiesDlg
 * keeps a pending flag: a code change sets it, and a later label or account edit clears it. While
 * the flag is set, closing asks first. Every StoreError from loading, storing, adding or deleting
 * is shown in an error box, and the dialog stays open.
 */
#include "ledger/ui/CompaniesDlg.h"

#include "controls/NeoDlg.h"
#include "ledger/CompanyAccounts.h"
#include "reference/ui/ListDialogs.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ledger {

namespace {

using controls::NeoDlgType;
using controls::NeoMessageDlg;

// An error box with a single OK button. Callers go on after it returns, so a failed store never
// closes anything.
void sayError(const QString &text)
{
    NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

}  // namespace

CompaniesModel::CompaniesModel(store::Database &db, QObject *parent)
    : QAbstractTableModel(parent), m_db(db)
{
}

// The selected columns are in the same order as the Column enum, so a column index is both a list
// position and a model column. ORDER BY CODE keeps the rows sorted by code, which means a changed
// code can move its row.
void CompaniesModel::reload()
{
    beginResetModel();
    m_rows.clear();
    m_db.forEachRow(QStringLiteral("SELECT CODE, LIBELLE, CODE_IMPQT, NUM_COMPTE, NUM_COMPTE2, NUM_COURTIER FROM codes_cab.CIES ORDER BY CODE"),
                    {}, [this](const QVector<QVariant> &r) {
                        QStringList row;
                        for (const QVariant &v : r)
                            row << v.toString().trimmed();
                        m_rows.push_back(row);
                    });
    endResetModel();
}

// Gives an empty string for any row outside the list, for example -1 when the grid has no current
// row. Callers take empty to mean no company.
QString CompaniesModel::codeAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].at(Code) : QString();
}

// A linear search that ignores case. It returns -1 when nothing matches, and selectRow(-1) then
// leaves no row selected.
int CompaniesModel::rowOf(const QString &code) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].at(Code).compare(code, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int CompaniesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int CompaniesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CompaniesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.at(std::size_t(index.row())).at(index.column());
}

QVariant CompaniesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The titles follow the Column enum order and must be kept in step with the query in reload.
    static const char *const titles[] = {"Code", "Libellé", "Code IMPQT", "N° compte", "N° compte2", "N° courtier"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(titles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CompaniesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Once editing is on, every column can be edited, the code included.
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

// The typed text is trimmed and compared with the stored cell, so text that is unchanged or
// differs only by spaces returns false and writes nothing. A Code edit emits codeChanged with the
// code that changeCompanyCode returns. Label and account edits emit detailEdited. The IMPQT and
// broker columns emit nothing. When a StoreError occurs the list is not reloaded, so the cell
// shows its old value again.
bool CompaniesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_editable)
        return false;
    const QString code = codeAt(index.row());
    const QString typed = value.toString().trimmed();
    if (typed == m_rows[std::size_t(index.row())].at(index.column()))
        return false;
    QString keep = code;
    try {
        switch (index.column()) {
        case Code:
            keep = changeCompanyCode(m_db, code, typed);
            Q_EMIT codeChanged(keep);
            break;
        case Label:
            changeCompanyLabel(m_db, code, typed);
            Q_EMIT detailEdited();
            break;
        case Account:
        case Account2:
            changeCompanyAccount(m_db, code, index.column() == Account2, typed);
            Q_EMIT detailEdited();
            break;
        case ImpqtCode:
            storeCompanyDetail(m_db, code, QStringLiteral("CODE_IMPQT"), typed);
            break;
        case Broker:
            storeCompanyDetail(m_db, code, QStringLiteral("NUM_COURTIER"), typed);
            break;
        }
    } catch (const store::StoreError &e) {
        sayError(e.text());
        return false;
    }
    reload();
    return true;
}

TCiesDlg::TCiesDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("CiesDlg"));
    setWindowTitle(QStringLiteral("Liste des compagnies"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_insert = new QPushButton(QStringLiteral("+"), this);
    m_insert->setObjectName(QStringLiteral("ButtonInserer"));
    m_delete = new QPushButton(QStringLiteral("-"), this);
    m_delete->setObjectName(QStringLiteral("ButtonSupprimer"));
    m_switch = new QPushButton(QStringLiteral("Activer Insertion/Suppression/Modification"), this);
    m_switch->setObjectName(QStringLiteral("ButtonActiver"));
    auto *contacts = new QPushButton(QStringLiteral("Contacts..."), this);
    contacts->setObjectName(QStringLiteral("ButtonContacts"));
    // Insert and delete stay disabled until the switch is pressed.
    for (QPushButton *b : {m_insert, m_delete})
        b->setEnabled(false);
    top->addWidget(m_insert);
    top->addWidget(m_delete);
    top->addStretch();
    top->addWidget(m_switch);
    top->addWidget(contacts);
    layout->addLayout(top);
    m_model = new CompaniesModel(db, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GrilleCies"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(CompaniesModel::Label, QHeaderView::Stretch);
    m_grid->setWordWrap(false);
    // Tall enough for about nine rows at the default row height.
    m_grid->setMinimumHeight(m_grid->verticalHeader()->defaultSectionSize() * 9);
    layout->addWidget(m_grid, 1);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    layout->addWidget(close, 0, Qt::AlignRight);

    // If loading fails, the error is shown and the dialog still opens with an empty list.
    try {
        m_model->reload();
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
    m_grid->selectRow(0);
    // Editing can only be turned on; nothing here turns it off again.
    connect(m_switch, &QPushButton::clicked, this, [this] {
        m_model->setEditable(true);
        m_insert->setEnabled(true);
        m_delete->setEnabled(true);
        NeoMessageDlg(QStringLiteral("Information"), editingEnabledMessage(), {QStringLiteral("OK")}, NeoDlgType::Information, 0, 0);
    });
    // The reload inside setData can move the renamed company, so its row is looked up again by
    // code.
    connect(m_model, &CompaniesModel::codeChanged, this, [this](const QString &code) {
        m_pending = true;
        m_grid->selectRow(m_model->rowOf(code));
    });
    connect(m_model, &CompaniesModel::detailEdited, this, [this] { m_pending = false; });
    connect(contacts, &QPushButton::clicked, this, [this] {
        reference::showCompanyContacts(m_db, this, m_model->codeAt(m_grid->currentIndex().row()));
    });
    connect(m_insert, &QPushButton::clicked, this, &TCiesDlg::insertCompany);
    connect(m_delete, &QPushButton::clicked, this, &TCiesDlg::deleteCompany);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 380);
    // Stops Enter, pressed while a cell is being typed, from also pressing a button.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
}

void TCiesDlg::insertCompany()
{
    QString code;
    // InputQuery returns false when the user cancels, and then nothing is added. The company is
    // created with an empty label.
    if (!controls::InputQuery(this, QStringLiteral("InputCodeCie"), QStringLiteral("Nouvelle compagnie"),
                              QStringLiteral("Code de la compagnie (5 caractères au plus)"), code))
        return;
    try {
        addCompany(m_db, code, QString());
        m_model->reload();
        m_grid->selectRow(m_model->rowOf(code.trimmed()));
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
}

void TCiesDlg::deleteCompany()
{
    const QString code = m_model->codeAt(m_grid->currentIndex().row());
    // Nothing happens when there is no current row. Only "Oui", the button at index 0, goes on to
    // delete.
    if (code.isEmpty()
        || NeoMessageDlg(QStringLiteral("Confirmation"), QStringLiteral("Voulez-vous supprimer l'enregistrement sélectionné ?"),
                         {QStringLiteral("Oui"), QStringLiteral("Non")}, NeoDlgType::Confirmation, 1, 1)
               != 0)
        return;
    try {
        ledger::deleteCompany(m_db, code);
        m_model->reload();
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
}

void TCiesDlg::done(int result)
{
    // A cell being typed is stored before the list closes (its editor loses the focus).
    m_grid->setFocus();
    // The focus change just above can commit a code edit and set m_pending before this test. Only
    // "Oui" at index 0 lets the dialog close.
    if (m_pending
        && NeoMessageDlg(QStringLiteral("Attention"), pendingCodeQuestion(), {QStringLiteral("Oui"), QStringLiteral("Non")},
                         NeoDlgType::Warning, 1, 1)
               != 0)
        return;
    QDialog::done(result);
}

void openCompanies(store::Database &db, QWidget *parent)
{
    TCiesDlg dialog(db, parent);
    dialog.exec();
}

}  // namespace ledger

/*
 * Chart-of-accounts dialogs built on Qt. ChartModel reads every NCOMPTE row into receipts::Account
 * values, sorts them by the chosen order and serves seven display columns. TPlanComptable shows
 * the model in a grid with a search box and a detail panel for the current row. Its buttons call
 * the ledger functions (create, renumber, delete, recompute, store labels), then reload the model
 * and select an account again by its number. TParamPlanComptable gives each posting parameter a
 * combo of accounts, and TImprPlanComptable builds the chart report for preview or printing. Store
 * errors are caught and shown in a message box rather than passed on.
 */
#include "ledger/ui/ChartOfAccountsDlg.h"

#include "controls/NeoDlg.h"
#include "ledger/ChartOfAccounts.h"
#include "ledger/LedgerStatements.h"
#include "printing/ui/ReportPreview.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace ledger {

namespace {

using controls::NeoDlgType;
using controls::NeoMessageDlg;

// Message boxes with a single OK button; the box's return value is not used.
void sayError(const QString &text)
{
    NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

void sayInformation(const QString &text)
{
    NeoMessageDlg(QStringLiteral("Information"), text, {QStringLiteral("OK")}, NeoDlgType::Information, 0, 0);
}

// True only when the first button, "Oui", is the answer.
bool askYesNo(const QString &text, NeoDlgType type = NeoDlgType::Confirmation)
{
    return NeoMessageDlg(QStringLiteral("Confirmation"), text, {QStringLiteral("Oui"), QStringLiteral("Non")}, type, 1, 1) == 0;
}

// Typed letters become capitals, the cursor staying where it was.
void upperCaseAsTyped(QLineEdit *edit)
{
    // textEdited fires only on the user's edits, not on setText, so rewriting the text here does
    // not call this again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &t) {
        const int at = edit->cursorPosition();
        edit->setText(t.toUpper());
        // setText moves the cursor to the end; putting it back lets the user type in the middle of
        // the text.
        edit->setCursorPosition(at);
    });
}

// Every amount in these dialogs is shown with two decimals.
QString amount(store::Money m) { return m.toString(2); }

}  // namespace

// ---------------------------------------------------------------------------------------

ChartModel::ChartModel(store::Database &db, QObject *parent)
    : QAbstractTableModel(parent), m_db(db)
{
}

void ChartModel::reload()
{
    // A full model reset: rows are replaced wholesale, so any selection on the view is lost and
    // must be set again by the caller.
    beginResetModel();
    m_accounts.clear();
    m_db.forEachRow(QStringLiteral("SELECT NUM_SERIE, NUM_COMPTE, NUM_CLIENT, LIB1, LIB2, DEBIT, CREDIT FROM compta.NCOMPTE"), {},
                    [this](const QVector<QVariant> &r) {
                        receipts::Account a;
                        a.serial = r.at(0).toInt();
                        a.number = r.at(1).toString().trimmed();
                        a.clientNumber = r.at(2).toInt();
                        a.lib1 = r.at(3).toString().trimmed();
                        a.lib2 = r.at(4).toString().trimmed();
                        a.debit = receipts::moneyOf(r.at(5));
                        a.credit = receipts::moneyOf(r.at(6));
                        m_accounts.push_back(a);
                    });
    // The order is copied into the comparator so it is read once for the whole sort.
    const Order order = m_order;
    // stable_sort keeps the query's order among equal keys. Order Balance puts -50 before 0 before
    // 20; Number, and any tie-breaking, uses a case-sensitive text comparison of the numbers.
    std::stable_sort(m_accounts.begin(), m_accounts.end(), [order](const receipts::Account &a, const receipts::Account &b) {
        switch (order) {
        case Order::Lib1: return a.lib1.compare(b.lib1, Qt::CaseInsensitive) < 0;
        case Order::Lib2: return a.lib2.compare(b.lib2, Qt::CaseInsensitive) < 0;
        case Order::Balance: return a.balance() < b.balance();
        case Order::Number: break;
        }
        return a.number < b.number;
    });
    endResetModel();
}

void ChartModel::setOrder(Order order)
{
    m_order = order;
    reload();
}

// A case-insensitive linear search that returns -1 when the number is absent; selectAccount then
// falls back to row 0.
int ChartModel::rowOf(const QString &number) const
{
    for (std::size_t i = 0; i < m_accounts.size(); ++i)
        if (m_accounts[i].number.compare(number, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Returns the first sorted row whose key for the current order starts with the typed text. With
// order Balance, typing "-1" finds the first balance whose two-decimal text starts with "-1".
// Empty text gives -1, so clearing the search keeps the selection.
int ChartModel::locate(const QString &typed) const
{
    if (typed.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_accounts.size(); ++i) {
        const receipts::Account &a = m_accounts[i];
        const QString key = m_order == Order::Lib1   ? a.lib1
                            : m_order == Order::Lib2 ? a.lib2
                            : m_order == Order::Balance ? a.balance().toString(2)
                                                        : a.number;
        if (key.startsWith(typed, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

// A flat table: only the invisible root has rows or columns.
int ChartModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_accounts.size()); }
int ChartModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 7; }

QVariant ChartModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const receipts::Account &a = m_accounts.at(std::size_t(index.row()));
    // The money columns 4 to 6 are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= 4)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The columns follow the order of the titles in headerData.
    switch (index.column()) {
    case 0: return a.number;
    case 1: return a.serial;
    case 2: return a.lib1;
    case 3: return a.lib2;
    case 4: return amount(a.debit);
    case 5: return amount(a.credit);
    case 6: return amount(a.balance());
    }
    return {};
}

QVariant ChartModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Titles in column order; any other section, orientation or role falls back to the base class.
    static const char *const titles[] = {"N° Compte", "N° Série", "Libellé 1", "Libellé 2", "Débit", "Crédit", "Solde"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7)
        return QString::fromUtf8(titles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------------------

TPlanComptable::TPlanComptable(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("PlanComptable"));
    auto *layout = new QVBoxLayout(this);

    auto *orderRow = new QHBoxLayout;
    m_orders = new QButtonGroup(this);
    const char *const orders[] = {"N° Compte", "Libellé 1", "Libellé 2", "Solde"};
    // Button ids 0 to 3 are cast to ChartModel::Order when clicked, so the captions must follow
    // that enum's order.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(orders[i]), this);
        b->setObjectName(QStringLiteral("RadioOrdre%1").arg(i));
        m_orders->addButton(b, i);
        orderRow->addWidget(b);
    }
    m_orders->button(0)->setChecked(true);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("EditRecherche"));
    orderRow->addWidget(m_search, 1);
    layout->addLayout(orderRow);

    m_model = new ChartModel(db, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GrillePlanComptable"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_grid->setWordWrap(false);
    // Leaves room for about eleven rows at the default row height.
    m_grid->setMinimumHeight(m_grid->verticalHeader()->defaultSectionSize() * 11);
    layout->addWidget(m_grid, 1);

    auto *detail = new QGroupBox(this);
    auto *grid = new QGridLayout(detail);
    // The account number is shown on a button; clicking it starts renumbering.
    m_number = new QPushButton(detail);
    m_number->setObjectName(QStringLiteral("ButtonNumCompte"));
    m_number->setToolTip(QStringLiteral("Cliquer pour modifier le N° de compte"));
    m_serial = new QLabel(detail);
    m_lib1 = new QLineEdit(detail);
    m_lib1->setObjectName(QStringLiteral("EditLib1"));
    // Both labels are limited to 60 characters and turned to capitals as typed.
    m_lib1->setMaxLength(60);
    m_lib2 = new QLineEdit(detail);
    m_lib2->setObjectName(QStringLiteral("EditLib2"));
    m_lib2->setMaxLength(60);
    upperCaseAsTyped(m_lib1);
    upperCaseAsTyped(m_lib2);
    m_debit = new QLabel(detail);
    m_debit->setObjectName(QStringLiteral("LabelDebit"));
    m_credit = new QLabel(detail);
    m_credit->setObjectName(QStringLiteral("LabelCredit"));
    m_balance = new QLabel(detail);
    grid->addWidget(new QLabel(QStringLiteral("N° Compte"), detail), 0, 0);
    grid->addWidget(m_number, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("N° Série"), detail), 0, 2);
    grid->addWidget(m_serial, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Libellé 1"), detail), 1, 0);
    grid->addWidget(m_lib1, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Libellé 2"), detail), 2, 0);
    grid->addWidget(m_lib2, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Débit"), detail), 3, 0);
    grid->addWidget(m_debit, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Crédit"), detail), 3, 2);
    grid->addWidget(m_credit, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("Solde"), detail), 4, 0);
    grid->addWidget(m_balance, 4, 1);
    layout->addWidget(detail);

    auto *buttons = new QHBoxLayout;
    // The positions in `b` are used by the connections below: 0 create, 1 delete, 2 print, 3
    // parameters, 4 recompute, 5 close.
    const std::pair<const char *, const char *> captions[] = {
        {"ButtonCreation", "Creation d'un Compte"}, {"ButtonSuppression", "Suppression d'un Compte"},
        {"ButtonApercu", "Aperçu / Imprimer"},      {"ButtonParametres", "Paramétres"},
        {"ButtonRecalcul", "Recalculer Solde"},     {"ButtonFermer", "Fermer"}};
    std::vector<QPushButton *> b;
    for (const auto &[name, caption] : captions) {
        auto *button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
        b.push_back(button);
    }
    layout->addLayout(buttons);

    connect(m_orders, &QButtonGroup::idClicked, this, [this](int id) {
        // The current account is kept across the re-sort and selected again in its new row; the
        // search is then cleared for the new key.
        const QString keep = currentAccount();
        m_model->setOrder(ChartModel::Order(id));
        selectAccount(keep);
        m_search->clear();
        m_search->setFocus();
    });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &typed) {
        // Only a match moves the selection; text that matches nothing leaves it where it was.
        if (const int row = m_model->locate(typed); row >= 0)
            m_grid->selectRow(row);
    });
    connect(m_number, &QPushButton::clicked, this, &TPlanComptable::renumberAccount);
    // Leaving either label stores both; storeLabels skips the write when nothing changed.
    connect(m_lib1, &QLineEdit::editingFinished, this, &TPlanComptable::storeLabels);
    connect(m_lib2, &QLineEdit::editingFinished, this, &TPlanComptable::storeLabels);
    connect(b[0], &QPushButton::clicked, this, &TPlanComptable::createAccount);
    connect(b[1], &QPushButton::clicked, this, &TPlanComptable::deleteAccount);
    connect(b[2], &QPushButton::clicked, this, [this] {
        TImprPlanComptable dialog(m_db, this);
        dialog.exec();
    });
    connect(b[3], &QPushButton::clicked, this, [this] {
        TParamPlanComptable dialog(m_db, this);
        dialog.exec();
    });
    connect(b[4], &QPushButton::clicked, this, &TPlanComptable::recompute);
    connect(b[5], &QPushButton::clicked, this, &QDialog::reject);
    // Loads and selects row 0 before currentRowChanged is connected; selectAccount fills the panel
    // itself through showCurrent.
    refresh();
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrent(); });
    resize(900, 560);
    // Return in a label stores it; it must not press a button.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
}

QString TPlanComptable::currentAccount() const
{
    const int row = m_grid->currentIndex().row();
    // Empty when there is no current row, which makes the actions below do nothing.
    return row >= 0 && row < m_model->rowCount() ? m_model->account(row).number : QString();
}

void TPlanComptable::selectAccount(const QString &number)
{
    const int row = m_model->rowOf(number);
    // With an empty model, selectRow(0) selects nothing and showCurrent clears the panel.
    m_grid->selectRow(row >= 0 ? row : 0);
    showCurrent();
}

void TPlanComptable::refresh(const QString &keep)
{
    // A load error is shown, but the reselection still runs on whatever the model holds.
    try {
        m_model->reload();
        setWindowTitle(chartCaption(m_model->rowCount()));
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
    selectAccount(keep);
}

void TPlanComptable::showCurrent()
{
    const int row = m_grid->currentIndex().row();
    const bool any = row >= 0 && row < m_model->rowCount();
    // With no row, a default Account fills the panel and the editable widgets are disabled.
    const receipts::Account a = any ? m_model->account(row) : receipts::Account{};
    m_number->setText(a.number);
    m_serial->setText(any ? QString::number(a.serial) : QString());
    m_lib1->setText(a.lib1);
    m_lib2->setText(a.lib2);
    m_debit->setText(amount(a.debit));
    m_credit->setText(amount(a.credit));
    m_balance->setText(amount(a.balance()));
    for (QWidget *w : {static_cast<QWidget *>(m_number), static_cast<QWidget *>(m_lib1), static_cast<QWidget *>(m_lib2)})
        w->setEnabled(any);
}

void TPlanComptable::storeLabels()
{
    const QString number = currentAccount();
    if (number.isEmpty())
        return;
    // The loaded labels are already trimmed, so comparing the trimmed edits skips the write when
    // focus merely leaves an unchanged field.
    const receipts::Account &a = m_model->account(m_grid->currentIndex().row());
    if (a.lib1 == m_lib1->text().trimmed() && a.lib2 == m_lib2->text().trimmed())
        return;
    try {
        storeAccountLabels(m_db, number, m_lib1->text(), m_lib2->text());
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
    // Refreshes even after an error, so the fields show what is actually stored.
    refresh(number);
}

void TPlanComptable::createAccount()
{
    if (!askYesNo(QStringLiteral("Etes-vous sûre de vouloir créer un compte ?")))
        return;
    QString typed;
    if (!controls::InputQuery(this, QStringLiteral("InputNumCompte"), QStringLiteral("N° Compte"),
                              QStringLiteral("Entrez le N° de Compte à créer\n(maximum 8 caractéres)"), typed))
        return;
    try {
        // createChartAccount asks any further questions through the callback and returns an empty
        // number when nothing was created; the model is then left as it is.
        const QString created = createChartAccount(m_db, typed, [](const QString &q) { return askYesNo(q); });
        if (!created.isEmpty())
            refresh(created);
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
}

void TPlanComptable::renumberAccount()
{
    const QString number = currentAccount();
    if (number.isEmpty())
        return;
    // An account with a balance is refused before any question is asked.
    if (!m_model->account(m_grid->currentIndex().row()).balance().isZero()) {
        sayError(renumberBalanceMessage());
        return;
    }
    if (!askYesNo(QStringLiteral("Etes-vous sûre de vouloir modifier ce compte ?")))
        return;
    QString typed = number;
    if (!controls::InputQuery(this, QStringLiteral("InputNumCompte"), QStringLiteral("N° Compte"),
                              QStringLiteral("Entrez le N° de Compte à créer\n(maximum 8 caractéres)"), typed))
        return;
    try {
        const QString renumbered = ledger::renumberAccount(m_db, number, typed, [](const QString &q) { return askYesNo(q); });
        // An empty result keeps the old number selected.
        refresh(renumbered.isEmpty() ? number : renumbered);
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
}

void TPlanComptable::deleteAccount()
{
    const QString number = currentAccount();
    if (number.isEmpty() || !askYesNo(QStringLiteral("Voulez-vous supprimer l'enregistrement sélectionné ?")))
        return;
    try {
        deleteChartAccount(m_db, number);
        // Called without a number, so row 0 is selected after the deletion.
        refresh();
        sayInformation(deletedMessage());
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
}

void TPlanComptable::recompute()
{
    // Proceeds only on "Oui" (button 0).
    if (NeoMessageDlg(QStringLiteral("Attention"), recomputeWarning(), {QStringLiteral("Oui"), QStringLiteral("Non")},
                      NeoDlgType::Warning, 1, 1)
        != 0)
        return;
    try {
        recomputeBalances(m_db);
        refresh(currentAccount());
        sayInformation(recomputeDoneMessage());
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
}

// ---------------------------------------------------------------------------------------

TParamPlanComptable::TParamPlanComptable(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("ParamPlanComptable"));
    setWindowTitle(QStringLiteral("Paramétres Plan Comptable"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("N° Plan Comptable"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Libellé  Débit  Crédit  Solde"), this), 0, 2);
    QList<std::pair<QString, QString>> accounts;
    try {
        // Client accounts (those starting with "411") are not offered. If the read fails, the
        // combos hold only their empty choice and any current value.
        db.forEachRow(QStringLiteral("SELECT NUM_COMPTE, LIB1 FROM compta.NCOMPTE WHERE SUBSTR(NUM_COMPTE, 1, 3) <> '411'"
                                     " ORDER BY NUM_COMPTE"),
                      {}, [&](const QVector<QVariant> &r) { accounts.append({r.at(0).toString().trimmed(), r.at(1).toString().trimmed()}); });
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
    int row = 1;
    // One grid row per posting parameter; grid row 0 holds the headings, so parameter `index` sits
    // on row index + 1, and the vectors below are filled in that same order.
    for (const PostingParameter &p : postingParameters()) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("Combo") + p.field);
        // The empty first choice stands for no account.
        combo->addItem(QString(), QString());
        for (const auto &[number, label] : std::as_const(accounts))
            combo->addItem(number + QStringLiteral("  ") + label, number);
        QString current;
        try {
            current = postingParameterAccount(db, p.field);
        } catch (const store::StoreError &) {
            // Shown empty: the setting row is missing.
        }
        int at = combo->findData(current);
        // A current account that is not in the list (a 411 account, or one missing from the chart)
        // gets its own item, so it is shown rather than left blank.
        if (at < 0 && !current.isEmpty()) {
            combo->addItem(current, current);
            at = combo->count() - 1;
        }
        // When current is empty, `at` is -1 and the empty choice is selected.
        combo->setCurrentIndex(std::max(at, 0));
        auto *figures = new QLabel(this);
        grid->addWidget(new QLabel(p.label, this), row, 0);
        grid->addWidget(combo, row, 1);
        grid->addWidget(figures, row, 2);
        m_combos.push_back(combo);
        m_figures.push_back(figures);
        m_current.push_back(current);
        const int index = row - 1;
        showFigures(index);
        connect(combo, &QComboBox::activated, this, [this, index] { changed(index); });
        ++row;
    }
    layout->addLayout(grid);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TParamPlanComptable::showFigures(int row)
{
    // Blank when the account is not found or is empty.
    const std::optional<receipts::Account> a = receipts::findAccount(m_db, m_current[std::size_t(row)]);
    m_figures[std::size_t(row)]->setText(a ? QStringLiteral("%1   %2   %3   %4")
                                                 .arg(a->lib1, amount(a->debit), amount(a->credit), amount(a->balance()))
                                           : QString());
}

void TParamPlanComptable::changed(int row)
{
    QComboBox *combo = m_combos[std::size_t(row)];
    const QString chosen = combo->currentData().toString();
    const QString former = m_current[std::size_t(row)];
    // activated also fires when the same item is picked again; that case changes nothing.
    if (chosen == former)
        return;
    const PostingParameter &p = postingParameters()[std::size_t(row)];
    const std::optional<receipts::Account> oldAccount = receipts::findAccount(m_db, former);
    const std::optional<receipts::Account> newAccount = receipts::findAccount(m_db, chosen);
    // The account's label comes from the chart, so the question shows what each choice is.
    const bool yes = askYesNo(postingParameterQuestion(p.label, former, oldAccount ? oldAccount->lib1 : QString(), chosen,
                                                      newAccount ? newAccount->lib1 : QString()));
    try {
        if (yes) {
            setPostingParameter(m_db, p.field, chosen);
            m_current[std::size_t(row)] = chosen;
        }
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
    // Setting the combo back to m_current undoes the choice when the answer was "Non" or the write
    // failed.
    combo->setCurrentIndex(std::max(combo->findData(m_current[std::size_t(row)]), 0));
    showFigures(row);
}

// ---------------------------------------------------------------------------------------

TImprPlanComptable::TImprPlanComptable(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("ImprPlanComptable"));
    setWindowTitle(QStringLiteral("Impression Plan Comptable"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_from = new QLineEdit(this);
    m_from->setObjectName(QStringLiteral("EditDu"));
    m_to = new QLineEdit(this);
    m_to->setObjectName(QStringLiteral("EditAu"));
    for (QLineEdit *e : {m_from, m_to}) {
        // Bounds are limited to 8 characters and turned to capitals; an empty bound leaves that
        // end of the range open.
        e->setMaxLength(8);
        upperCaseAsTyped(e);
    }
    form->addRow(QStringLiteral("du"), m_from);
    form->addRow(QStringLiteral("au"), m_to);
    layout->addLayout(form);
    m_exclude = new QCheckBox(QStringLiteral("Exclure les comptes 411xxxxx"), this);
    m_exclude->setObjectName(QStringLiteral("CheckExclure411"));
    layout->addWidget(m_exclude);
    auto *buttons = new QHBoxLayout;
    auto *preview = new QPushButton(QStringLiteral("Aperçu"), this);
    auto *print = new QPushButton(QStringLiteral("Imprimer"), this);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    for (QPushButton *b : {preview, print, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The report is built fresh on each click from the current fields and lives until the preview
    // or print returns.
    const auto report = [this] { return chartReport(m_db, m_from->text(), m_to->text(), m_exclude->isChecked()); };
    connect(preview, &QPushButton::clicked, this, [this, report] {
        try {
            auto r = report();
            printing::previewReport(*r, this);
        } catch (const store::StoreError &e) {
            sayError(e.text());
        }
    });
    connect(print, &QPushButton::clicked, this, [this, report] {
        try {
            auto r = report();
            printing::printReport(*r, this);
        } catch (const store::StoreError &e) {
            sayError(e.text());
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void openChartOfAccounts(store::Database &db, QWidget *parent)
{
    // Modal: returns when the dialog is closed.
    TPlanComptable dialog(db, parent);
    dialog.exec();
}

}  // namespace ledger

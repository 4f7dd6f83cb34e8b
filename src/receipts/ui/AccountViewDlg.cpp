/*
 * Shows one account of the chart at a time from the compta NCOMPTE table: its label, debit, credit
 * and balance, and its lines in a grid. The Tri combo switches the table's index between account
 * number and name without leaving the current account. A search by number or name moves the chart
 * itself. A search by value date or by amount fills a separate results grid, and choosing a result
 * row moves to that row's account and selects the matching line by its serial. The free functions
 * at the end keep one dialog alive between openings. The amount margin is read for the session
 * user when the dialog is built and saved again when it closes.
 */
#include "receipts/ui/AccountViewDlg.h"

#include "controls/EditMask.h"
#include "firm/Session.h"
#include "ledger/ui/JournalDialogs.h"
#include "receipts/Accounts.h"
#include "receipts/ui/GridCells.h"
#include "store/Database.h"
#include "store/Table.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace receipts {

using store::Money;

namespace ui {

namespace {

using controls::DateMask;

// The column count comes from the header list. The grid is read only, selects a whole single row,
// hides row numbers and uses 20-pixel rows.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    return grid;
}

// Zero is shown blank so a line's unused side stays empty: a debit of 0 and a credit of 12.5 show
// as "" and 12.5 with two decimals.
QString amountText(Money m) { return m.isZero() ? QString() : m.toString(2); }

// The masked text is read back through displayText() and parseMaskedDate by updateSearchButton and
// runSearch.
QLineEdit *makeDateEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setInputMask(controls::qtInputMask(DateMask));
    e->setFixedWidth(90);
    return e;
}

}  // namespace

// The chart must exist before build(), whose navigation lambdas use it. build() must run before
// showAccount(), which fills the labels and grid that build() creates.
AccountViewDlg::AccountViewDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("AccountViewDlg"));
    setWindowTitle(QStringLiteral("Visualisation des comptes"));
    m_chart = std::make_unique<store::Table>(db, QStringLiteral("compta"), QStringLiteral("NCOMPTE"));
    m_chart->setIndexName(QStringLiteral("ORD_NUM_COMPTE"));
    m_chart->open();
    build();
    m_chart->first();
    showAccount();
}

// Defaulted here rather than in the header so that the unique_ptr destroys store::Table where that
// type is complete; the header only declares it.
AccountViewDlg::~AccountViewDlg() = default;

// Stacks four boxes: account, lines, search and results. Only the two grids get stretch, so
// resizing the dialog grows them.
void AccountViewDlg::build()
{
    auto *outer = new QVBoxLayout(this);

    // The account.
    auto *accountBox = new QGroupBox(QStringLiteral("Compte"), this);
    auto *a = new QGridLayout(accountBox);
    m_account = new QLabel(accountBox);
    m_account->setObjectName(QStringLiteral("LabelCompte"));
    m_account->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_account->font();
    bold.setBold(true);
    m_account->setFont(bold);
    m_debit = new QLabel(accountBox);
    m_debit->setObjectName(QStringLiteral("LabelDebit"));
    m_credit = new QLabel(accountBox);
    m_credit->setObjectName(QStringLiteral("LabelCredit"));
    m_balance = new QLabel(accountBox);
    m_balance->setObjectName(QStringLiteral("LabelSolde"));
    a->addWidget(m_account, 0, 0, 1, 6);
    a->addWidget(new QLabel(QStringLiteral("Débit"), accountBox), 1, 0);
    a->addWidget(m_debit, 1, 1);
    a->addWidget(new QLabel(QStringLiteral("Crédit"), accountBox), 1, 2);
    a->addWidget(m_credit, 1, 3);
    a->addWidget(new QLabel(QStringLiteral("Solde"), accountBox), 1, 4);
    a->addWidget(m_balance, 1, 5);
    auto *nav = new QHBoxLayout;
    // Each button is 36 pixels wide, and the caption is a symbol with a tooltip for its meaning.
    const auto navButton = [&](const char *name, const QString &caption, const QString &tip) {
        auto *b = new QPushButton(caption, accountBox);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setFixedWidth(36);
        nav->addWidget(b);
        return b;
    };
    m_first = navButton("ButtonPremier", QStringLiteral("|<"), QStringLiteral("Premier"));
    m_prior = navButton("ButtonPrecedent", QStringLiteral("<"), QStringLiteral("Précédent"));
    m_next = navButton("ButtonSuivant", QStringLiteral(">"), QStringLiteral("Suivant"));
    m_last = navButton("ButtonDernier", QStringLiteral(">|"), QStringLiteral("Dernier"));
    nav->addSpacing(16);
    nav->addWidget(new QLabel(QStringLiteral("Tri"), accountBox));
    m_order = new QComboBox(accountBox);
    m_order->setObjectName(QStringLiteral("ComboTri"));
    m_order->addItems({QStringLiteral("N° Compte"), QStringLiteral("Nom")});
    nav->addWidget(m_order);
    nav->addStretch();
    a->addLayout(nav, 2, 0, 1, 6);
    outer->addWidget(accountBox);

    // Each button moves the chart's cursor first and then redraws, because showAccount reads
    // whatever row is current.
    connect(m_first, &QPushButton::clicked, this, [this] { m_chart->first(); showAccount(); });
    connect(m_prior, &QPushButton::clicked, this, [this] { m_chart->prior(); showAccount(); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_chart->next(); showAccount(); });
    connect(m_last, &QPushButton::clicked, this, [this] { m_chart->last(); showAccount(); });
    // Index 1 is "Nom". Every other index means ordering by number.
    connect(m_order, &QComboBox::currentIndexChanged, this,
            [this](int index) { setOrder(index == 1 ? AccountOrder::ByName : AccountOrder::ByNumber); });

    // Its lines.
    auto *linesBox = new QGroupBox(QStringLiteral("Ecritures du compte"), this);
    auto *l = new QVBoxLayout(linesBox);
    m_lines = makeGrid(linesBox, "GridEcritures",
                       {QStringLiteral("Date"), QStringLiteral("Débit"), QStringLiteral("Crédit"), QStringLiteral("Libellé"),
                        QStringLiteral("Payeur"), QStringLiteral("Sit"), QStringLiteral("Moyen"), QStringLiteral("Valid"),
                        QStringLiteral("Date valid"), QStringLiteral("Remis"), QStringLiteral("Date remis")});
    l->addWidget(m_lines);
    outer->addWidget(linesBox, 1);

    // The search.
    auto *searchBox = new QGroupBox(QStringLiteral("Recherche"), this);
    auto *s = new QGridLayout(searchBox);
    m_byNumber = new QRadioButton(QStringLiteral("N° Compte"), searchBox);
    m_byNumber->setObjectName(QStringLiteral("RadioNumCompte"));
    m_byName = new QRadioButton(QStringLiteral("Nom"), searchBox);
    m_byName->setObjectName(QStringLiteral("RadioNom"));
    m_byDate = new QRadioButton(QStringLiteral("Date règ."), searchBox);
    m_byDate->setObjectName(QStringLiteral("RadioDate"));
    m_byAmount = new QRadioButton(QStringLiteral("Montant"), searchBox);
    m_byAmount->setObjectName(QStringLiteral("RadioMontant"));
    m_byNumber->setChecked(true);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("EditRecherche"));
    m_search->setMaxLength(8);
    m_from = makeDateEdit(searchBox, "EditDu");
    m_to = makeDateEdit(searchBox, "EditAu");
    m_amount = new QLineEdit(searchBox);
    m_amount->setObjectName(QStringLiteral("EditMontant"));
    m_amount->setFixedWidth(100);
    m_margin = new QLineEdit(searchBox);
    m_margin->setObjectName(QStringLiteral("EditMarge"));
    m_margin->setFixedWidth(60);
    // The margin starts from the value stored for the session user's number. done() writes it
    // back.
    m_margin->setText(amountSearchMargin(m_db, firm::session().currentUser.userNumber).toString(2));
    m_searchButton = new QPushButton(QStringLiteral("Rechercher"), searchBox);
    m_searchButton->setObjectName(QStringLiteral("ButtonRechercher"));
    s->addWidget(m_byNumber, 0, 0);
    s->addWidget(m_byName, 0, 1);
    s->addWidget(m_search, 0, 2, 1, 4);
    s->addWidget(m_byDate, 1, 0);
    s->addWidget(new QLabel(QStringLiteral("du"), searchBox), 1, 1, Qt::AlignRight);
    s->addWidget(m_from, 1, 2);
    s->addWidget(new QLabel(QStringLiteral("au"), searchBox), 1, 3, Qt::AlignRight);
    s->addWidget(m_to, 1, 4);
    s->addWidget(m_byAmount, 2, 0);
    s->addWidget(m_amount, 2, 2);
    s->addWidget(new QLabel(QStringLiteral("+ ou -"), searchBox), 2, 3, Qt::AlignRight);
    auto *marginRow = new QHBoxLayout;
    marginRow->addWidget(m_margin);
    marginRow->addWidget(new QLabel(QStringLiteral("%"), searchBox));
    marginRow->addStretch();
    s->addLayout(marginRow, 2, 4);
    s->addWidget(m_searchButton, 0, 6);
    s->setColumnStretch(5, 1);
    outer->addWidget(searchBox);

    auto *resultsBox = new QGroupBox(QStringLiteral("Résultats de la recherche"), this);
    auto *r = new QVBoxLayout(resultsBox);
    m_results = makeGrid(resultsBox, "GridResultats",
                         {QStringLiteral("N° ligne"), QStringLiteral("N° Compte"), QStringLiteral("Date"),
                          QStringLiteral("Débit"), QStringLiteral("Crédit"), QStringLiteral("Libellé"),
                          QStringLiteral("Moyen"), QStringLiteral("Sit"), QStringLiteral("Valid"),
                          QStringLiteral("Ecart")});
    r->addWidget(m_results);
    auto *resultButtons = new QHBoxLayout;
    resultButtons->addStretch();
    m_choose = new QPushButton(QStringLiteral("OK"), resultsBox);
    m_choose->setObjectName(QStringLiteral("ButtonOK"));
    auto *close = new QPushButton(QStringLiteral("Fermer"), resultsBox);
    close->setObjectName(QStringLiteral("ButtonFermer"));
    resultButtons->addWidget(m_choose);
    resultButtons->addWidget(close);
    r->addLayout(resultButtons);
    outer->addWidget(resultsBox, 1);

    // One edit serves both number and name: a name allows 60 characters, every other choice 8. The
    // button state is recomputed because what counts as complete depends on the checked radio.
    for (QRadioButton *radio : {m_byNumber, m_byName, m_byDate, m_byAmount})
        connect(radio, &QRadioButton::toggled, this, [this] {
            m_search->setMaxLength(m_byName->isChecked() ? 60 : 8);
            updateSearchButton();
        });
    for (QLineEdit *e : {m_search, m_from, m_to, m_amount, m_margin})
        connect(e, &QLineEdit::textChanged, this, &AccountViewDlg::updateSearchButton);
    // Enter in the search box runs the search. runSearch returns at once while the button is
    // disabled, so an incomplete entry does nothing.
    connect(m_search, &QLineEdit::returnPressed, this, &AccountViewDlg::runSearch);
    connect(m_searchButton, &QPushButton::clicked, this, &AccountViewDlg::runSearch);
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseResult(m_results->currentRow()); });
    connect(m_results, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseResult(row); });
    // Closing goes through accept(), which reaches the done() override that saves the margin.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Enter belongs to the search box: no button of the view takes it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    updateSearchButton();
    resize(900, 700);
}

// The bookmark is taken before the index changes so the same account stays current. A negative
// bookmark, or one the new order cannot reach, falls back to the first account. The blocker keeps
// the combo's index change from calling setOrder again.
void AccountViewDlg::setOrder(AccountOrder order)
{
    const qint64 keep = m_chart->bookmark();
    m_chart->setIndexName(order == AccountOrder::ByName ? QStringLiteral("ORD_LIB1") : QStringLiteral("ORD_NUM_COMPTE"));
    if (keep < 0 || !m_chart->gotoBookmark(keep))
        m_chart->first();
    const QSignalBlocker block(m_order);
    m_order->setCurrentIndex(order == AccountOrder::ByName ? 1 : 0);
}

// Empty when the chart has no row; otherwise the number without surrounding spaces.
QString AccountViewDlg::currentAccount() const
{
    return m_chart->isEmpty() ? QString() : m_chart->text(QStringLiteral("NUM_COMPTE")).trimmed();
}

// The order is switched first, so a failed lookup leaves the view on the account that was current,
// or on the first one. Only a serial above 0 moves the chart. The result is true even when nothing
// matched, as long as the chart has rows.
bool AccountViewDlg::searchAccount(AccountOrder order, const QString &text)
{
    setOrder(order);
    const int serial = findAccountSerial(m_db, order, text);
    if (serial > 0)
        m_chart->locate(QStringLiteral("NUM_SERIE"), serial);
    showAccount();
    return !m_chart->isEmpty();
}

void AccountViewDlg::refresh()
{
    m_chart->refresh();
    showAccount();
}

// The lines grid is emptied first, so an empty chart leaves labels and grid blank. The balance is
// debit minus credit: 150.00 and 40.00 give 110.00.
void AccountViewDlg::showAccount()
{
    m_lines->setRowCount(0);
    if (m_chart->isEmpty()) {
        m_account->clear();
        m_debit->clear();
        m_credit->clear();
        m_balance->clear();
        return;
    }
    const store::Table &t = *m_chart;
    m_account->setText(QStringList{t.text(QStringLiteral("NUM_COMPTE")), t.text(QStringLiteral("LIB1")),
                                   t.text(QStringLiteral("LIB2"))}
                           .join(QStringLiteral("   ")));
    const Money debit = moneyOf(t.value(QStringLiteral("DEBIT")));
    const Money credit = moneyOf(t.value(QStringLiteral("CREDIT")));
    m_debit->setText(debit.toString(2));
    m_credit->setText(credit.toString(2));
    m_balance->setText((debit - credit).toString(2));

    const QList<AccountLine> lines = accountLines(m_db, t.text(QStringLiteral("NUM_COMPTE")));
    m_lines->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const AccountLine &line = lines.at(row);
        const QStringList texts{dayText(line.valueDate), amountText(line.debit), amountText(line.credit), line.label,
                                line.payer, line.kind, line.means, line.validated, dayText(line.validatedAt),
                                line.remitted, dayText(line.remittedAt)};
        for (int column = 0; column < texts.size(); ++column)
            m_lines->setItem(row, column, cell(texts.at(column), column == 1 || column == 2));
        // Each line's serial is kept on its first cell so chooseResult can find the line again
        // after a search.
        m_lines->item(row, 0)->setData(Qt::UserRole, line.serial);
    }
    m_lines->resizeColumnsToContents();
}

// Number and name need non-blank text; dates need both bounds valid through the mask; amount needs
// both edits filled. The amount and margin are only parsed in runSearch.
void AccountViewDlg::updateSearchButton()
{
    bool ready = false;
    if (m_byNumber->isChecked() || m_byName->isChecked())
        ready = !m_search->text().trimmed().isEmpty();
    else if (m_byDate->isChecked())
        ready = controls::parseMaskedDate(m_from->displayText()).isValid()
                && controls::parseMaskedDate(m_to->displayText()).isValid();
    else
        ready = !m_amount->text().trimmed().isEmpty() && !m_margin->text().trimmed().isEmpty();
    m_searchButton->setEnabled(ready);
}

// A number or name search moves the chart and leaves the results grid as it was. A date search
// fills results without the Ecart column.
void AccountViewDlg::runSearch()
{
    if (!m_searchButton->isEnabled())
        return;
    if (m_byNumber->isChecked() || m_byName->isChecked()) {
        searchAccount(m_byName->isChecked() ? AccountOrder::ByName : AccountOrder::ByNumber, m_search->text());
        return;
    }
    if (m_byDate->isChecked()) {
        showResults(linesBetween(m_db, controls::parseMaskedDate(m_from->displayText()),
                                 controls::parseMaskedDate(m_to->displayText())),
                    false);
        return;
    }
    // A decimal comma becomes a point before parsing, so "12,50" is read as 12.50.
    const QString amountText = QString(m_amount->text().trimmed()).replace(QLatin1Char(','), QLatin1Char('.'));
    const QString marginText = QString(m_margin->text().trimmed()).replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<Money> amount = Money::parse(amountText);
    const std::optional<Money> margin = Money::parse(marginText);
    // Text that does not parse, or a negative margin, stops with a message and leaves the previous
    // results.
    if (!amount || !margin || margin->isNegative()) {
        ledger::ui::showError(this, QStringLiteral("Montant ou marge incorrect."));
        return;
    }
    showResults(linesNearAmount(m_db, *amount, *margin), true);
}

// Column 9 (Ecart) is hidden and left blank for date results. The first row is preselected so OK
// works without a click.
void AccountViewDlg::showResults(const QList<AccountLine> &lines, bool withDifference)
{
    m_results->setRowCount(int(lines.size()));
    m_results->setColumnHidden(9, !withDifference);
    for (int row = 0; row < lines.size(); ++row) {
        const AccountLine &line = lines.at(row);
        const QStringList texts{QString::number(line.serial), line.account, dayText(line.valueDate),
                                amountText(line.debit), amountText(line.credit), line.label, line.means, line.kind,
                                line.validated, withDifference ? line.difference.toString(2) : QString()};
        for (int column = 0; column < texts.size(); ++column)
            m_results->setItem(row, column, cell(texts.at(column), column == 3 || column == 4 || column == 9));
        m_results->item(row, 0)->setData(Qt::UserRole, line.serial);
    }
    m_results->resizeColumnsToContents();
    if (!lines.isEmpty())
        m_results->selectRow(0);
}

// A row of -1, which currentRow() gives when nothing is selected, or any row out of range is
// ignored.
void AccountViewDlg::chooseResult(int row)
{
    if (row < 0 || row >= m_results->rowCount())
        return;
    const int serial = m_results->item(row, 0)->data(Qt::UserRole).toInt();
    const QString account = m_results->item(row, 1)->text();
    // The account is found by its number as shown in the result. If none of its lines has the
    // result's serial, the account is shown with no line selected.
    searchAccount(AccountOrder::ByNumber, account);
    for (int r = 0; r < m_lines->rowCount(); ++r)
        if (m_lines->item(r, 0)->data(Qt::UserRole).toInt() == serial) {
            m_lines->selectRow(r);
            m_lines->scrollToItem(m_lines->item(r, 0));
            break;
        }
}

// Runs for every way of closing, since QDialog routes accept and reject through done(). A margin
// that does not parse or is negative is not saved.
void AccountViewDlg::done(int result)
{
    const QString marginText = QString(m_margin->text().trimmed()).replace(QLatin1Char(','), QLatin1Char('.'));
    if (const std::optional<Money> margin = Money::parse(marginText); margin && !margin->isNegative()) {
        try {
            saveAmountSearchMargin(m_db, firm::session().currentUser.userNumber, *margin);
        } catch (const store::StoreError &) {
            // The margin is a convenience: a failure to keep it does not stop the closing.
        }
    }
    QDialog::done(result);
}

}  // namespace ui

namespace {

// The view, kept from one opening to the next while its parent and database live.
ui::AccountViewDlg *keptView(store::Database &db, QWidget *parent)
{
    // One view serves the whole process. QPointer becomes null if the dialog is destroyed with its
    // parent, and the next call then builds a new one.
    static QPointer<ui::AccountViewDlg> view;
    static store::Database *viewDb = nullptr;
    if (view && (viewDb != &db || view->parentWidget() != parent)) {
        // A different database or parent replaces the view. deleteLater lets the old dialog be
        // destroyed from the event loop.
        view->deleteLater();
        view = nullptr;
    }
    if (!view) {
        view = new ui::AccountViewDlg(db, parent);
        viewDb = &db;
    }
    return view;
}

}  // namespace

void openAccountView(store::Database &db, QWidget *parent)
{
    // Refused before the window opens, not only by the menu that leads here.
    requireAccountingRead();
    // Because the view is reused, the search entries and results of the previous opening are still
    // there.
    ui::AccountViewDlg *view = keptView(db, parent);
    view->refresh();
    view->exec();
}

// Opens the same kept view, switched to number order and placed on the account clientAccount gives
// for the client, without the refresh openAccountView does.
void openClientAccountView(store::Database &db, int clientNumber, QWidget *parent)
{
    // Refused before the window opens, not only by the menu that leads here.
    requireAccountingRead();
    ui::AccountViewDlg *view = keptView(db, parent);
    view->searchAccount(AccountOrder::ByNumber, clientAccount(clientNumber));
    view->exec();
}

}  // namespace receipts

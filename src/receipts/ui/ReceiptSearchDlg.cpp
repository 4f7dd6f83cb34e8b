/*
 * Finds receipts either by an amount within a percentage margin or by a client, policy or serial
 * number typed in one box. The radio buttons decide which inputs are enabled, and updateInputs
 * enables the search button only when the active inputs hold text. runSearch can be reached from
 * the button or from Enter in any box, and it refills m_found. Amount results are listed for the
 * user to pick by double click or OK, while a match of the other kinds is chosen at once. choose
 * stores the receipt in m_chosen and accepts, and done saves a valid margin for the current user
 * on any close.
 */
#include "receipts/ui/ReceiptSearchDlg.h"

#include "firm/Session.h"
#include "ledger/ui/JournalDialogs.h"
#include "receipts/AmountSearch.h"
#include "receipts/ui/GridCells.h"
#include "store/StoreError.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace receipts::ui {

using ledger::ui::showError;
using ledger::ui::showInformation;
using store::Money;

namespace {

// A number typed with "." or "," as decimal separator.
std::optional<Money> typedAmount(const QLineEdit *edit)
{
    // The text is trimmed and every comma becomes a dot before parsing, so "12,50" and " 12.50 "
    // read alike. Whatever Money::parse refuses comes back as an empty optional, which callers
    // treat as a wrong entry.
    return Money::parse(QString(edit->text().trimmed()).replace(QLatin1Char(','), QLatin1Char('.')));
}

}  // namespace

// m_db is held by reference, so the database must outlive the dialog.
ReceiptSearchDlg::ReceiptSearchDlg(store::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Recherche"));
    setObjectName(QStringLiteral("ReceiptSearchDlg"));
    auto *outer = new QVBoxLayout(this);

    auto *searchBox = new QGroupBox(QStringLiteral("Recherche de quittance"), this);
    auto *s = new QGridLayout(searchBox);
    m_byAmount = new QRadioButton(QStringLiteral("Montant"), searchBox);
    m_byAmount->setObjectName(QStringLiteral("RadioMontant"));
    m_byClient = new QRadioButton(QStringLiteral("N° client"), searchBox);
    m_byClient->setObjectName(QStringLiteral("RadioNumClient"));
    m_byPolicy = new QRadioButton(QStringLiteral("N° police"), searchBox);
    m_byPolicy->setObjectName(QStringLiteral("RadioNumPolice"));
    m_bySerial = new QRadioButton(QStringLiteral("N° série"), searchBox);
    m_bySerial->setObjectName(QStringLiteral("RadioNumSerie"));
    // Amount search is the starting mode. updateInputs at the end of the constructor applies its
    // enabling.
    m_byAmount->setChecked(true);

    m_amount = new QLineEdit(searchBox);
    m_amount->setObjectName(QStringLiteral("EditMontant"));
    m_amount->setFixedWidth(100);
    m_margin = new QLineEdit(searchBox);
    m_margin->setObjectName(QStringLiteral("EditMarge"));
    m_margin->setFixedWidth(60);
    // The margin starts from the value stored for the session's current user, shown with two
    // decimals. done writes it back.
    m_margin->setText(amountSearchMargin(m_db, firm::session().currentUser.userNumber).toString(2));
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("EditRecherche"));
    m_search->setMaxLength(20);
    m_searchButton = new QPushButton(QStringLiteral("Rechercher"), searchBox);
    m_searchButton->setObjectName(QStringLiteral("ButtonRechercher"));

    s->addWidget(m_byAmount, 0, 0);
    s->addWidget(m_amount, 0, 1);
    s->addWidget(new QLabel(QStringLiteral("+ ou -"), searchBox), 0, 2, Qt::AlignRight);
    auto *marginRow = new QHBoxLayout;
    marginRow->addWidget(m_margin);
    marginRow->addWidget(new QLabel(QStringLiteral("%"), searchBox));
    marginRow->addStretch();
    s->addLayout(marginRow, 0, 3);
    auto *others = new QHBoxLayout;
    others->addWidget(m_byClient);
    others->addWidget(m_byPolicy);
    others->addWidget(m_bySerial);
    s->addLayout(others, 1, 0, 1, 2);
    s->addWidget(m_search, 1, 2, 1, 2);
    // The button sits in column 5 and column 4 takes the spare width, so the button stays at the
    // right edge whatever the dialog's width.
    s->addWidget(m_searchButton, 0, 5);
    s->setColumnStretch(4, 1);
    outer->addWidget(searchBox);

    // The eight columns match the eight texts runSearch puts in each row. Columns 5 to 7 hold
    // amounts.
    m_results = new QTableWidget(0, 8, this);
    m_results->setObjectName(QStringLiteral("GridResultats"));
    m_results->setHorizontalHeaderLabels({QStringLiteral("N° série"), QStringLiteral("N° compte"),
                                          QStringLiteral("N° police"), QStringLiteral("Nom"),
                                          QStringLiteral("Echéance"), QStringLiteral("Montant"),
                                          QStringLiteral("Reste dû"), QStringLiteral("Ecart")});
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->verticalHeader()->hide();
    m_results->horizontalHeader()->setStretchLastSection(true);
    outer->addWidget(m_results, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("ButtonFermer"));
    buttons->addWidget(ok);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    // Every toggle and every edit re-runs updateInputs. Enter in any box calls runSearch directly,
    // which then applies the button's enabled state itself.
    for (QRadioButton *radio : {m_byAmount, m_byClient, m_byPolicy, m_bySerial})
        connect(radio, &QRadioButton::toggled, this, &ReceiptSearchDlg::updateInputs);
    for (QLineEdit *e : {m_amount, m_margin, m_search}) {
        connect(e, &QLineEdit::textChanged, this, &ReceiptSearchDlg::updateInputs);
        connect(e, &QLineEdit::returnPressed, this, &ReceiptSearchDlg::runSearch);
    }
    connect(m_searchButton, &QPushButton::clicked, this, &ReceiptSearchDlg::runSearch);
    // Both the double click and OK go through chooseRow, which checks the row. With no current
    // row, currentRow is -1, so OK then does nothing.
    connect(m_results, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseRow(row); });
    connect(ok, &QPushButton::clicked, this, [this] { chooseRow(m_results->currentRow()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter belongs to the search boxes: no button takes it.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // In the starting state the amount box is empty, so the search button starts disabled even
    // though the margin box is filled.
    updateInputs();
    resize(820, 480);
}

void ReceiptSearchDlg::updateInputs()
{
    const bool byAmount = m_byAmount->isChecked();
    m_amount->setEnabled(byAmount);
    m_margin->setEnabled(byAmount);
    m_search->setEnabled(!byAmount);
    // Blanks count as empty because of the trimming. For example, with amount "100" and margin "
    // ", the button stays disabled.
    m_searchButton->setEnabled(byAmount ? !m_amount->text().trimmed().isEmpty() && !m_margin->text().trimmed().isEmpty()
                                        : !m_search->text().trimmed().isEmpty());
}

void ReceiptSearchDlg::runSearch()
{
    // Enter in a box bypasses the button, so the same rule is checked here.
    if (!m_searchButton->isEnabled())
        return;
    // Old results are cleared before any query. An error or an empty result then leaves an empty
    // grid, and chooseRow has no row to choose.
    m_found.clear();
    m_results->setRowCount(0);
    try {
        if (m_byAmount->isChecked()) {
            const std::optional<Money> amount = typedAmount(m_amount);
            const std::optional<Money> margin = typedAmount(m_margin);
            // A negative margin is refused. A zero margin is accepted.
            if (!amount || !margin || margin->isNegative()) {
                showError(this, QStringLiteral("Montant ou marge incorrect."));
                return;
            }
            m_found = openReceiptsNearAmount(m_db, *amount, *margin);
        } else if (m_byPolicy->isChecked()) {
            // The policy text is passed as typed, without the trimming the numeric searches get.
            m_found = openReceiptsOfPolicy(m_db, m_search->text());
        } else {
            // A text that is no number finds nothing.
            bool ok = false;
            // For example, " 42 " gives 42, while "42a" fails. m_found then stays empty and the
            // not-found message is shown.
            const int number = m_search->text().trimmed().toInt(&ok);
            if (ok)
                m_found = m_byClient->isChecked() ? openReceiptsOfClient(m_db, number) : openReceiptOfNumber(m_db, number);
        }
    } catch (const store::StoreError &e) {
        showError(this, e.text());
        return;
    }
    if (m_found.isEmpty()) {
        showInformation(this, noReceiptFoundMessage());
        return;
    }
    // For client, policy and serial searches, the first match is chosen and the dialog accepted
    // without filling the grid.
    if (!m_byAmount->isChecked()) {
        choose(m_found.first());
        return;
    }
    m_results->setRowCount(int(m_found.size()));
    for (int row = 0; row < m_found.size(); ++row) {
        const FoundReceipt &r = m_found.at(row);
        // The order matches the headers: the last text is the receipt's distance, shown under
        // "Ecart".
        const QStringList texts{QString::number(r.number), r.account, r.policy, r.name,
                                r.dueDate.toString(QStringLiteral("dd/MM/yyyy")), r.total.toString(2),
                                r.remaining.toString(2), r.distance.toString(2)};
        for (int column = 0; column < texts.size(); ++column)
            m_results->setItem(row, column, cell(texts.at(column), column >= 5));
    }
    m_results->resizeColumnsToContents();
    // The first row is made current so that OK works without a click.
    m_results->selectRow(0);
}

void ReceiptSearchDlg::chooseRow(int row)
{
    // The list shows the last amount search; a row outside it chooses nothing.
    if (row < 0 || row >= m_found.size() || row >= m_results->rowCount())
        return;
    choose(m_found.at(row));
}

void ReceiptSearchDlg::choose(const FoundReceipt &receipt)
{
    // m_chosen is set before accept so that chosen() already holds it once exec returns.
    m_chosen = receipt;
    accept();
}

void ReceiptSearchDlg::done(int result)
{
    // QDialog routes accept and reject through done, so a valid margin is saved on OK, Fermer,
    // Escape or a choice.
    if (const std::optional<Money> margin = typedAmount(m_margin); margin && !margin->isNegative()) {
        try {
            saveAmountSearchMargin(m_db, firm::session().currentUser.userNumber, *margin);
        } catch (const store::StoreError &) {
            // The margin is a convenience: a failure to keep it does not stop the closing.
        }
    }
    // The base call comes after saving, so the margin is written before the dialog finishes.
    QDialog::done(result);
}

}  // namespace receipts::ui

/*
 * The receipt search dialog: the constructor lays out four radio criteria with their boxes, a
 * results table and two buttons, then wires them. Checking a criterion clears and disables every
 * box, enables only that criterion's own, and rechecks whether "Rechercher" may be pressed; typing
 * in any box but the margin rechecks it too. runSearch calls the one lookup matching the checked
 * radio, keeps its list in m_found, and fill copies that list into the table row for row, so a
 * table row index is an index into m_found. chooseRow relies on that to find the row's account and
 * hand its client to clientChosen.
 */
#include "receipts/ui/ReceiptLookupDlg.h"

#include "firm/Session.h"
#include "receipts/AmountSearch.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace receipts::ui {

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

void showMessage(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Information, s("Recherche"), message, QMessageBox::Ok, parent);
    box.exec();
}

// An amount or a margin as typed, "." or "," as decimal separator.
std::optional<store::Money> amountOf(const QString &text)
{
    // Every comma becomes a dot before parsing, so "12,5" and "12.5" read the same; text
    // Money::parse rejects gives an empty optional, which runSearch reports as an invalid amount.
    return store::Money::parse(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

QDate dateOf(const QString &text)
{
    // A day that does not exist in the calendar gives an invalid QDate here, which runSearch
    // reports as "Date non valide".
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

bool dateFilled(const QLineEdit *edit)
{
    // The mask shows each untyped position as '_', so a box is filled only when all eight digits
    // are typed.
    return edit->hasAcceptableInput() && !edit->text().contains(QLatin1Char('_'));
}

}  // namespace

ReceiptLookupDlg::ReceiptLookupDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("RechercheQuittanceDlg"));
    setWindowTitle(s("Recherche"));
    resize(780, 460);

    auto *layout = new QVBoxLayout(this);
    auto *criteria = new QGridLayout;
    criteria->setHorizontalSpacing(8);
    m_byClient = new QRadioButton(s("N° Client"), this);
    m_byName = new QRadioButton(s("Nom"), this);
    m_byDate = new QRadioButton(s("Date éch."), this);
    m_byAmount = new QRadioButton(s("Montant"), this);
    m_byClient->setObjectName(QStringLiteral("RadioNumClient"));
    m_byName->setObjectName(QStringLiteral("RadioNom"));
    m_byDate->setObjectName(QStringLiteral("RadioDateEch"));
    m_byAmount->setObjectName(QStringLiteral("RadioMontant"));

    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    // The amount may be negative and takes at most one separator; the margin's pattern below has
    // no minus, so a negative margin cannot be typed.
    const QRegularExpression decimal(QStringLiteral("-?[0-9]*([.,][0-9]*)?"));
    m_client = new QLineEdit(this);
    m_client->setObjectName(QStringLiteral("EditNumClient"));
    m_client->setMaxLength(8);
    m_client->setFixedWidth(90);
    m_client->setValidator(new QRegularExpressionValidator(digits, m_client));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EditNom"));
    m_from = new QLineEdit(this);
    m_from->setObjectName(QStringLiteral("EditDateDebut"));
    m_to = new QLineEdit(this);
    m_to->setObjectName(QStringLiteral("EditDateFin"));
    // Both period boxes share the same mask, with '_' as the blank character that dateFilled looks
    // for.
    for (QLineEdit *date : {m_from, m_to}) {
        date->setInputMask(QStringLiteral("99/99/9999;_"));
        date->setFixedWidth(90);
    }
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("EditMontant"));
    m_amount->setFixedWidth(110);
    m_amount->setValidator(new QRegularExpressionValidator(decimal, m_amount));
    m_margin = new QLineEdit(this);
    m_margin->setObjectName(QStringLiteral("EditMarge"));
    m_margin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")),
                                                           m_margin));
    m_margin->setFixedWidth(60);

    criteria->addWidget(m_byClient, 0, 0);
    criteria->addWidget(m_client, 0, 1, Qt::AlignLeft);
    criteria->addWidget(m_byName, 1, 0);
    criteria->addWidget(m_name, 1, 1, 1, 3);
    criteria->addWidget(m_byDate, 2, 0);
    auto *dates = new QHBoxLayout;
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(s("au"), this));
    dates->addWidget(m_to);
    dates->addStretch();
    criteria->addLayout(dates, 2, 1, 1, 3);
    criteria->addWidget(m_byAmount, 3, 0);
    criteria->addWidget(m_amount, 3, 1, Qt::AlignLeft);
    criteria->addWidget(new QLabel(s("Marge (%)"), this), 3, 2, Qt::AlignRight);
    criteria->addWidget(m_margin, 3, 3);
    criteria->setColumnStretch(1, 1);
    layout->addLayout(criteria);

    // Eleven columns; their order must match the cells list built in fill.
    m_grid = new QTableWidget(0, 11, this);
    m_grid->setObjectName(QStringLiteral("GridQuittances"));
    m_grid->setHorizontalHeaderLabels({s("Nom"), s("Prénom"), s("Num Police"), s("Cie"), s("Num Compte"), s("Total Cie"),
                                       s("Tot Débit"), s("Net Client"), s("Net Cie"), s("Sit"), s("Echéance")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_search = new QPushButton(s("Rechercher"), this);
    m_search->setObjectName(QStringLiteral("ButtonRechercher"));
    // Enter runs the search; "Fermer" is not auto-default, so Enter never closes the dialog.
    m_search->setDefault(true);
    auto *close = new QPushButton(s("Fermer"), this);
    close->setObjectName(QStringLiteral("ButtonFermer"));
    close->setAutoDefault(false);
    buttons->addWidget(m_search);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Only the newly checked radio acts: the radio that loses its check also emits toggled, with
    // false, and is ignored, so each choice clears the boxes once.
    for (QRadioButton *b : {m_byClient, m_byName, m_byDate, m_byAmount})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                criterionChosen();
        });
    // The margin is left out because it never decides whether a search can start.
    for (QLineEdit *e : {m_client, m_name, m_from, m_to, m_amount})
        connect(e, &QLineEdit::textChanged, this, &ReceiptLookupDlg::updateSearchButton);
    connect(m_search, &QPushButton::clicked, this, &ReceiptLookupDlg::runSearch);
    connect(close, &QPushButton::clicked, this, &ReceiptLookupDlg::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseRow(row); });

    m_byClient->setChecked(true);
    // Applies the criterion state directly, so the boxes match the checked radio whether or not
    // setChecked emitted toggled.
    criterionChosen();
    // Opened with the user's margin; a criterion chosen afterwards sets 0.10.
    try {
        // The user's margin is shown with two decimals; it replaces the 0.10 that criterionChosen
        // just set, and the box stays disabled until "Montant" is chosen.
        m_margin->setText(amountSearchMargin(m_db, firm::session().currentUser.userNumber).toString(2));
    } catch (const store::StoreError &) {
        // No option row for this user: the margin of a new criterion stands.
    }
}

void ReceiptLookupDlg::criterionChosen()
{
    for (QLineEdit *e : {m_client, m_name, m_from, m_to, m_amount, m_margin}) {
        e->clear();
        e->setEnabled(false);
    }
    // Set for every criterion, so switching to "Montant" always starts from 0.10, even after the
    // user's margin was shown.
    m_margin->setText(QStringLiteral("0.10"));
    // The radios are exclusive, so the final else is the "Montant" criterion.
    if (m_byClient->isChecked())
        m_client->setEnabled(true);
    else if (m_byName->isChecked())
        m_name->setEnabled(true);
    else if (m_byDate->isChecked()) {
        m_from->setEnabled(true);
        m_to->setEnabled(true);
    } else {
        m_amount->setEnabled(true);
        m_margin->setEnabled(true);
    }
    updateSearchButton();
}

void ReceiptLookupDlg::updateSearchButton()
{
    // Looks at the boxes, not the radios: criterionChosen empties them all and only the checked
    // criterion's boxes can be typed in. A name of spaces alone does not count, and a period needs
    // both dates complete.
    const bool ready = !m_client->text().isEmpty() || !m_name->text().trimmed().isEmpty()
        || !m_amount->text().isEmpty() || (dateFilled(m_from) && dateFilled(m_to));
    m_search->setEnabled(ready);
}

bool ReceiptLookupDlg::runSearch()
{
    QList<ListedReceipt> found;
    QString problem;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on every way out of this block, including the early return and a
        // caught StoreError, and before any message box appears.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            if (m_byClient->isChecked()) {
                bool ok = false;
                const int number = m_client->text().toInt(&ok);
                // Only an empty box fails here, since eight digits always fit an int; the result
                // is false with no message and the previous results stay.
                if (!ok)
                    return false;
                found = receiptsOfClientAccount(m_db, number);
            } else if (m_byName->isChecked()) {
                found = receiptsByName(m_db, m_name->text());
            } else if (m_byDate->isChecked()) {
                const QDate from = dateOf(m_from->text());
                const QDate to = dateOf(m_to->text());
                if (!from.isValid() || !to.isValid())
                    problem = s("Date non valide");
                else
                    found = receiptsDueBetween(m_db, qMin(from, to), qMax(from, to));
            } else {
                const std::optional<store::Money> amount = amountOf(m_amount->text());
                const std::optional<store::Money> margin =
                    amountOf(m_margin->text().isEmpty() ? QStringLiteral("0") : m_margin->text());
                if (!amount || !margin)
                    problem = s("Montant non valide");
                else
                    found = receiptsNearAmount(m_db, *amount, *margin);
            }
        } catch (const store::StoreError &e) {
            // A store error is shown in the same "Recherche" message box as the invalid input
            // messages.
            problem = e.text();
        }
    }
    if (!problem.isEmpty()) {
        showMessage(this, problem);
        return false;
    }
    // m_found and the table change only after a search without a problem; a failed search leaves
    // the last results in place.
    m_found = found;
    fill();
    return true;
}

void ReceiptLookupDlg::fill()
{
    // Resizing drops rows left by a longer previous result; each cell then gets a new item that
    // replaces the old one.
    m_grid->setRowCount(int(m_found.size()));
    for (int row = 0; row < m_found.size(); ++row) {
        const ListedReceipt &r = m_found.at(row);
        const QStringList cells = {r.lib1,
                                   r.lib2,
                                   r.policy,
                                   r.company,
                                   r.account,
                                   r.totalCie.toString(2),
                                   r.totDebit.toString(2),
                                   r.netClient.toString(2),
                                   r.netCie.toString(2),
                                   r.situation,
                                   r.dueDate.toString(QStringLiteral("dd/MM/yyyy"))};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            // Columns 5 to 8 are the four amounts, right-aligned so their decimals line up.
            if (column >= 5 && column <= 8)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(row, column, item);
        }
    }
    m_grid->resizeColumnsToContents();
}

void ReceiptLookupDlg::chooseRow(int row)
{
    // A row index outside m_found is ignored.
    if (row < 0 || row >= m_found.size())
        return;
    // An empty result means the account is not a client's, so nothing is handed on and the dialog
    // stays open.
    const std::optional<int> client = clientOfAccount(m_found.at(row).account);
    if (!client) {
        showMessage(this, s("Cette quittance n'est pas sur le compte d'un client."));
        return;
    }
    // The dialog is accepted first and the callback runs after; clientChosen may be unset, so it
    // is tested before the call.
    accept();
    if (clientChosen)
        clientChosen(*client);
}

}  // namespace receipts::ui

/*
 * Records one client's payment. The dialog shows the payment fields, the client's receipts each
 * with a settlement-choice combo, the client's available deposits with tick boxes, and a count of
 * other clients' receipts added to the payment. Each change to the amount, direction, choices or
 * ticks runs recompute, which builds a SettlementRequest from the widgets and has
 * computeSettlement fill the totals and enable Valider. reload re-reads receipts and deposits
 * while m_filling keeps the grids' signals from recomputing midway. Validation calls settle in a
 * loop, asks each question it returns and retries with the answers. OtherClientsReceiptsDlg edits
 * the list of other clients' receipt numbers.
 */
#include "receipts/ui/SettlementDlg.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "ledger/ui/JournalDialogs.h"
#include "receipts/Accounts.h"
#include "receipts/Receipts.h"
#include "receipts/ui/CreationDlgs.h"
#include "receipts/ui/GridCells.h"
#include "receipts/ui/ReceiptSearchDlg.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/StoreError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace receipts::ui {

using ledger::ui::askYesNo;
using ledger::ui::showError;
using ledger::ui::showInformation;
using store::Money;

namespace {

using controls::DateMask;

// The column count comes from the headers. One whole row is selected at a time, and no row numbers
// are shown.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QLabel *figureLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumWidth(90);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// There are two layouts. Without paid: account, policy, due date, total, situation, remaining,
// which are six columns. With paid: number, account, policy, due date, total, remaining,
// situation, paid, which are eight columns and match GridSelection.
void fillReceiptRow(QTableWidget *grid, int row, const SettlementReceipt &r, bool withPaid)
{
    int c = 0;
    if (withPaid)
        grid->setItem(row, c++, cell(QString::number(r.number)));
    grid->setItem(row, c++, cell(r.account));
    grid->setItem(row, c++, cell(r.policy));
    grid->setItem(row, c++, cell(dayText(r.dueDate)));
    grid->setItem(row, c++, amountCell(r.total));
    if (withPaid) {
        grid->setItem(row, c++, amountCell(r.remaining));
        grid->setItem(row, c++, cell(r.situation));
        grid->setItem(row, c++, amountCell(r.paid));
    } else {
        grid->setItem(row, c++, cell(r.situation));
        grid->setItem(row, c++, amountCell(r.remaining));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------

SettlementDlg::SettlementDlg(store::Database &db, int clientNumber, QWidget *parent)
    : QDialog(parent), m_db(db), m_client(clientByNumber(db, clientNumber))
{
    setWindowTitle(QStringLiteral("Nouveau règlement"));
    setObjectName(QStringLiteral("SettlementDlg"));
    auto *outer = new QVBoxLayout(this);

    // The payment.
    auto *top = new QHBoxLayout;
    auto *left = new QFormLayout;
    m_clientNumber = new QLineEdit(this);
    m_clientNumber->setObjectName(QStringLiteral("EditNumClient"));
    m_clientNumber->setReadOnly(true);
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("EditDate"));
    // The date box is masked and starts at today. The event filter lets eventFilter check it on
    // focus-out.
    m_date->setInputMask(controls::qtInputMask(DateMask));
    m_date->setText(dayText(QDate::currentDate()));
    m_date->installEventFilter(this);
    m_code = new QLineEdit(QStringLiteral("REC"), this);
    m_code->setObjectName(QStringLiteral("EditCode"));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("EditMontant"));
    m_means = new QComboBox(this);
    m_means->setObjectName(QStringLiteral("ComboMoyen"));
    // The leading empty item means no means of payment is chosen until the user picks one.
    m_means->addItem(QString());
    m_means->addItems(meansOfPayment());
    left->addRow(QStringLiteral("N° Client"), m_clientNumber);
    left->addRow(QStringLiteral("Date"), m_date);
    left->addRow(QStringLiteral("Code"), m_code);
    left->addRow(QStringLiteral("Montant"), m_amount);
    left->addRow(QStringLiteral("Moyen"), m_means);
    auto *direction = new QHBoxLayout;
    m_receipt = new QRadioButton(QStringLiteral("Encaissement"), this);
    m_receipt->setObjectName(QStringLiteral("RadioEncaissement"));
    m_payOut = new QRadioButton(QStringLiteral("Décaissement"), this);
    m_payOut->setObjectName(QStringLiteral("RadioDecaissement"));
    m_receipt->setChecked(true);
    direction->addWidget(m_receipt);
    direction->addWidget(m_payOut);
    left->addRow(QString(), direction);

    auto *right = new QFormLayout;
    m_payer = new QLineEdit(this);
    m_payer->setObjectName(QStringLiteral("EditPayeur"));
    m_payer2 = new QLineEdit(this);
    m_payer2->setObjectName(QStringLiteral("EditPayeur2"));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("EditObs"));
    m_bankText = new QLineEdit(this);
    m_bankText->setObjectName(QStringLiteral("EditBanqueCheque"));
    m_journal = new ledger::ui::TFrameSelJBqe(db, this);
    right->addRow(QStringLiteral("Payeur"), m_payer);
    right->addRow(QString(), m_payer2);
    right->addRow(QStringLiteral("Obs."), m_remark);
    right->addRow(QStringLiteral("Banque/ chèque client"), m_bankText);
    right->addRow(QString(), m_journal);
    top->addLayout(left);
    top->addLayout(right);
    outer->addLayout(top);

    // The client's receipts.
    auto *receiptsBox = new QGroupBox(QStringLiteral("Quittances du client"), this);
    auto *receiptsLayout = new QVBoxLayout(receiptsBox);
    m_receipts = makeGrid(receiptsBox, "GridQuittances",
                          {QStringLiteral("N° compte"), QStringLiteral("N° police"), QStringLiteral("Echéance"),
                           QStringLiteral("Montant"), QStringLiteral("Situation"), QStringLiteral("Reste dû"),
                           QStringLiteral("ChoiRèg")});
    // The policy column takes the spare width instead of the last column, which holds the choice
    // combos.
    m_receipts->horizontalHeader()->setStretchLastSection(false);
    m_receipts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    receiptsLayout->addWidget(m_receipts);
    auto *receiptButtons = new QHBoxLayout;
    auto *allR = new QPushButton(QStringLiteral("Tout en R"), receiptsBox);
    allR->setObjectName(QStringLiteral("ButtonToutEnR"));
    auto *reset = new QPushButton(QStringLiteral("Tout réinit"), receiptsBox);
    reset->setObjectName(QStringLiteral("ButtonToutReinit"));
    receiptButtons->addWidget(allR);
    receiptButtons->addWidget(reset);
    receiptButtons->addStretch();
    receiptButtons->addWidget(new QLabel(QStringLiteral("Tot. restes dûs"), receiptsBox));
    m_totalRemaining = figureLabel(receiptsBox, "LabelTotRestesDus");
    receiptButtons->addWidget(m_totalRemaining);
    receiptButtons->addWidget(new QLabel(QStringLiteral("Différence"), receiptsBox));
    m_difference = figureLabel(receiptsBox, "LabelDifference");
    receiptButtons->addWidget(m_difference);
    receiptButtons->addWidget(new QLabel(QStringLiteral("acompte pour"), receiptsBox));
    m_share = figureLabel(receiptsBox, "LabelPartAcompte");
    receiptButtons->addWidget(m_share);
    receiptButtons->addWidget(new QLabel(QStringLiteral("chaque qit en A"), receiptsBox));
    receiptsLayout->addLayout(receiptButtons);
    outer->addWidget(receiptsBox, 2);

    // Deposits and the other clients' receipts.
    auto *bottom = new QHBoxLayout;
    auto *depositsBox = new QGroupBox(QStringLiteral("Acomptes du client"), this);
    auto *depositsLayout = new QVBoxLayout(depositsBox);
    m_deposits = makeGrid(depositsBox, "GridAcomptes",
                          {QStringLiteral("Sél"), QStringLiteral("Date"), QStringLiteral("Montant"),
                           QStringLiteral("N° police"), QStringLiteral("Chq banq"), QStringLiteral("Numéro")});
    depositsLayout->addWidget(m_deposits);
    bottom->addWidget(depositsBox, 3);

    m_othersGroup = new QGroupBox(this);
    m_othersGroup->setObjectName(QStringLiteral("GroupAutresClients"));
    auto *othersLayout = new QFormLayout(m_othersGroup);
    m_othersTotal = figureLabel(m_othersGroup, "LabelTotalAutres");
    othersLayout->addRow(QStringLiteral("Total restes dûs :"), m_othersTotal);
    auto *details = new QPushButton(QStringLiteral("Détails"), m_othersGroup);
    details->setObjectName(QStringLiteral("ButtonDetails"));
    auto *cancelOthers = new QPushButton(QStringLiteral("Tout Annuler"), m_othersGroup);
    cancelOthers->setObjectName(QStringLiteral("ButtonToutAnnuler"));
    auto *othersButtons = new QHBoxLayout;
    othersButtons->addWidget(details);
    othersButtons->addWidget(cancelOthers);
    othersLayout->addRow(othersButtons);
    bottom->addWidget(m_othersGroup, 2);
    outer->addLayout(bottom, 1);

    auto *buttons = new QHBoxLayout;
    m_search = new QPushButton(QStringLiteral("Recherche"), this);
    m_search->setObjectName(QStringLiteral("ButtonRecherche"));
    buttons->addWidget(m_search);
    buttons->addStretch();
    m_validate = new QPushButton(QStringLiteral("Valider"), this);
    m_validate->setObjectName(QStringLiteral("ButtonValider"));
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    buttons->addWidget(m_validate);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    connect(m_amount, &QLineEdit::textChanged, this, &SettlementDlg::recompute);
    connect(m_receipt, &QRadioButton::toggled, this, &SettlementDlg::recompute);
    // Both buttons write every receipt choice of the client's account to the store. reload then
    // re-reads them so the combos show the new values.
    connect(allR, &QPushButton::clicked, this, [this] {
        setAllSettlementChoices(m_db, m_client.account, receipt_situation::Paid);
        reload();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        setAllSettlementChoices(m_db, m_client.account, QString());
        reload();
    });
    // Only tick changes in column 0 count, and changes made while reload fills the grid are
    // ignored through m_filling.
    connect(m_deposits, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == 0)
            recompute();
    });
    connect(details, &QPushButton::clicked, this, &SettlementDlg::openOthers);
    connect(cancelOthers, &QPushButton::clicked, this, &SettlementDlg::cancelOthers);
    // The confirmation appears only after validate succeeded and the dialog was accepted.
    connect(m_validate, &QPushButton::clicked, this, [this] {
        if (!validate())
            return;
        accept();
        showInformation(this, QStringLiteral("Règlement effectué."));
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_search, &QPushButton::clicked, this, &SettlementDlg::openSearch);

    resize(980, 640);
    // reload ends with recompute, so the figures and the Valider state are set before the dialog
    // shows.
    showClientFields();
    reload();
}

void SettlementDlg::showClientFields()
{
    m_clientNumber->setText(QString::number(m_client.number));
    m_payer->setText(m_client.nom);
    m_payer2->setText(m_client.prenom);
    m_remark->setText(defaultSettlementRemark(m_client.number, m_client.nom, m_client.prenom));
}

void SettlementDlg::loadClient(int clientNumber)
{
    // Read first: an unknown client leaves the dialog as it was.
    m_client = clientByNumber(m_db, clientNumber);
    // The deposits ticked were the previous client's; the new client's own receipts are
    // in its grid now, not among the other clients'.
    m_clientDeposits.clear();
    m_deposits->setRowCount(0);
    const std::vector<SettlementReceipt> own = settlementReceipts(m_db, m_client.account);
    // For example, if m_others holds 501 and 502 and the new client owns 502, only 501 stays.
    m_others.erase(std::remove_if(m_others.begin(), m_others.end(),
                                  [&own](int number) {
                                      return std::any_of(own.begin(), own.end(), [number](const SettlementReceipt &r) {
                                          return r.number == number;
                                      });
                                  }),
                   m_others.end());
    showClientFields();
    reload();
}

int SettlementDlg::currentReceipt() const
{
    // Gives 0 when no row is current or the row lies past the loaded receipts.
    const int row = m_receipts->currentRow();
    if (row < 0 || row >= int(m_clientReceipts.size()))
        return 0;
    return m_clientReceipts[size_t(row)].number;
}

bool SettlementDlg::showFoundReceipt(const FoundReceipt &receipt)
{
    // A return of 0 means no client owns the receipt's account.
    const int client = clientOfAccount(m_db, receipt.account);
    if (client == 0) {
        showError(this, QStringLiteral("Le compte %1 de la quittance n° %2 n'est celui d'aucun client.")
                            .arg(receipt.account)
                            .arg(receipt.number));
        return false;
    }
    try {
        // A StoreError from loading the client is shown, and the search counts as not applied.
        loadClient(client);
    } catch (const store::StoreError &e) {
        showError(this, e.text());
        return false;
    }
    // If the found receipt is not among the client's settlement receipts, no row is selected, but
    // the client is still loaded and the signal still sent.
    for (int row = 0; row < int(m_clientReceipts.size()); ++row)
        if (m_clientReceipts[size_t(row)].number == receipt.number) {
            m_receipts->selectRow(row);
            m_receipts->scrollToItem(m_receipts->item(row, 0));
            break;
        }
    emit receiptChosen(client, receipt.policy, receipt.number);
    return true;
}

void SettlementDlg::openSearch()
{
    ReceiptSearchDlg search(m_db, this);
    // Nothing happens unless the search was accepted with a chosen receipt.
    if (search.exec() != QDialog::Accepted || !search.chosen())
        return;
    showFoundReceipt(*search.chosen());
}

bool SettlementDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The date box as every date box: left with a text that is no date, it says so, keeps
    // the text and takes the focus back. An untouched mask is no date yet, and "Valider"
    // refuses it.
    if (watched == m_date && event->type() == QEvent::FocusOut && isVisible()) {
        // Losing focus to another window or to a popup is not counted as leaving the box, so only
        // moves inside the dialog are checked. isVisible keeps the check out of hiding or closing.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && !controls::maskedTextIsEmpty(m_date->displayText())
            && !controls::parseMaskedDate(m_date->displayText()).isValid()) {
            // The message and the refocus wait for the event loop, so they happen after the focus
            // change has finished instead of inside it.
            QTimer::singleShot(0, this, [this] {
                showError(this, QStringLiteral("Date non valide"));
                // The message box has just closed: the dialog comes back to the front.
                activateWindow();
                m_date->setFocus(Qt::OtherFocusReason);
            });
        }
    }
    // The event is not consumed: focus leaves normally and is taken back afterwards.
    return QDialog::eventFilter(watched, event);
}

void SettlementDlg::reload()
{
    m_clientReceipts = settlementReceipts(m_db, m_client.account);
    // Ticks are collected by deposit number before the list is replaced, because the re-read can
    // reorder rows. For example, deposit 77 ticked at row 2 and found at row 0 afterwards stays
    // ticked, and a deposit that is no longer available loses its tick.
    QList<int> ticked;
    for (int row = 0; row < m_deposits->rowCount(); ++row)
        if (m_deposits->item(row, 0)->checkState() == Qt::Checked)
            ticked << m_clientDeposits[size_t(row)].number;
    m_clientDeposits = availableDeposits(m_db, m_client.account);
    // While m_filling is set, the combos' handlers and the tick handler neither write to the store
    // nor recompute.
    m_filling = true;
    fillReceipts();
    fillDeposits();
    for (int row = 0; row < m_deposits->rowCount(); ++row)
        if (ticked.contains(m_clientDeposits[size_t(row)].number))
            m_deposits->item(row, 0)->setCheckState(Qt::Checked);
    m_filling = false;
    showOthersCount();
    // One recompute after the fill replaces the many the fill would otherwise trigger.
    recompute();
}

void SettlementDlg::fillReceipts()
{
    m_receipts->setRowCount(int(m_clientReceipts.size()));
    for (int row = 0; row < int(m_clientReceipts.size()); ++row) {
        const SettlementReceipt &r = m_clientReceipts[size_t(row)];
        fillReceiptRow(m_receipts, row, r, false);
        auto *choice = new QComboBox(m_receipts);
        choice->setObjectName(QStringLiteral("ChoixReg%1").arg(r.number));
        choice->addItems({QString(), receipt_situation::Paid, receipt_situation::DepositShare});
        // The stored choice is upper-cased to match the items. A text found nowhere gives -1,
        // which std::max turns into the blank item.
        choice->setCurrentIndex(std::max(0, int(choice->findText(r.choice.toUpper()))));
        // The receipt number is captured by value per row. A user change is written to the store
        // at once, and a store error is shown.
        connect(choice, &QComboBox::currentTextChanged, this, [this, number = r.number](const QString &text) {
            if (m_filling)
                return;
            try {
                setSettlementChoice(m_db, number, text);
            } catch (const store::StoreError &e) {
                showError(this, e.text());
            }
            // The in-memory copy is updated too, so request() sees the new choice without a
            // reload.
            for (SettlementReceipt &receipt : m_clientReceipts)
                if (receipt.number == number)
                    receipt.choice = text;
            recompute();
        });
        m_receipts->setCellWidget(row, 6, choice);
    }
    m_receipts->resizeColumnsToContents();
}

void SettlementDlg::fillDeposits()
{
    m_deposits->setRowCount(int(m_clientDeposits.size()));
    for (int row = 0; row < int(m_clientDeposits.size()); ++row) {
        const SettlementDeposit &d = m_clientDeposits[size_t(row)];
        auto *tick = new QTableWidgetItem;
        // The tick is checkable but not editable, and starts unchecked. reload re-ticks the ones
        // that were kept.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(Qt::Unchecked);
        m_deposits->setItem(row, 0, tick);
        m_deposits->setItem(row, 1, cell(dayText(d.date)));
        m_deposits->setItem(row, 2, amountCell(d.amount));
        m_deposits->setItem(row, 3, cell(d.policy));
        m_deposits->setItem(row, 4, cell(d.bankText));
        m_deposits->setItem(row, 5, cell(QString::number(d.number)));
    }
    m_deposits->resizeColumnsToContents();
}

void SettlementDlg::setChoice(int row, const QString &choice)
{
    // The change goes through the combo, so its handler writes the choice to the store and
    // recomputes. A choice not among the items selects the blank one.
    if (auto *combo = qobject_cast<QComboBox *>(m_receipts->cellWidget(row, 6)))
        combo->setCurrentIndex(std::max(0, int(combo->findText(choice))));
}

void SettlementDlg::selectDeposit(int row, bool selected)
{
    // Changing the check state emits itemChanged on column 0, which runs recompute through the
    // constructor's connection.
    m_deposits->item(row, 0)->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
}

void SettlementDlg::setOtherReceipts(const QList<int> &receipts)
{
    // The title count and the figures follow the new list.
    m_others = receipts;
    showOthersCount();
    recompute();
}

void SettlementDlg::showOthersCount()
{
    m_othersGroup->setTitle(QStringLiteral("Quittances d'autres clients : ") + QString::number(m_others.size()));
}

SettlementRequest SettlementDlg::request() const
{
    SettlementRequest r;
    r.clientNumber = m_client.number;
    // An unreadable or empty amount counts as zero, and the sign is dropped, so "-50" gives 50.
    // The direction comes from the radio buttons instead.
    r.amount = store::readEnteredAmount(m_amount->text()).amount.value_or(Money()).abs();
    r.direction = m_payOut->isChecked() ? SettlementDirection::PayOut : SettlementDirection::Receipt;
    r.means = m_means->currentText();
    r.journal = m_journal->journalAccount();
    // The date can be invalid, for example with an untouched mask. It is passed on as is.
    r.date = controls::parseMaskedDate(m_date->displayText());
    r.code = m_code->text().trimmed();
    r.payer = m_payer->text();
    r.payer2 = m_payer2->text();
    r.remark = m_remark->text();
    r.bankText = m_bankText->text();
    // Receipts with a blank or other choice go into neither list.
    for (const SettlementReceipt &receipt : m_clientReceipts) {
        if (isLetter(receipt.choice, receipt_situation::Paid))
            r.paidReceipts << receipt.number;
        else if (isLetter(receipt.choice, receipt_situation::DepositShare))
            r.sharedReceipts << receipt.number;
    }
    // Other clients' receipts are always counted as paid receipts.
    r.paidReceipts << m_others;
    for (int row = 0; row < m_deposits->rowCount(); ++row)
        if (m_deposits->item(row, 0)->checkState() == Qt::Checked)
            r.deposits << m_clientDeposits[size_t(row)].number;
    return r;
}

void SettlementDlg::recompute()
{
    if (m_filling)
        return;
    try {
        // computeSettlement may throw a StoreError, which the catch below handles.
        const SettlementFigures f = computeSettlement(m_db, request());
        m_totalRemaining->setText(f.totalRemaining.toString(2));
        m_difference->setText(f.difference.toString(2));
        m_share->setText(f.shareText);
        m_othersTotal->setText(f.otherClientsRemaining.toString(2));
        m_validate->setEnabled(f.canValidate);
    } catch (const store::StoreError &e) {
        // A receipt or deposit changed meanwhile: nothing can be validated until reloaded.
        m_difference->setText(QString());
        m_share->setText(QString());
        m_validate->setEnabled(false);
        m_validate->setToolTip(e.text());
    }
}

bool SettlementDlg::validate()
{
    // An empty amount passes this check. Otherwise an unreadable text gets a generic message and
    // any other failure gets the reader's own error text.
    if (const store::EnteredAmount amount = store::readEnteredAmount(m_amount->text());
        !m_amount->text().trimmed().isEmpty() && !amount) {
        showError(this, amount.unreadable ? QStringLiteral("Montant non valide") : amount.error);
        return false;
    }
    SettlementRequest req = request();
    // The question helpers are built once and reused on each pass.
    const PostingQuestions questions = postingQuestions(this);
    // Each pass calls settle with the answers gathered so far. A Question outcome adds one answer
    // and loops, and every other outcome leaves the function.
    for (;;) {
        SettlementOutcome o;
        try {
            o = settle(m_db, req, questions);
        } catch (const store::StoreError &e) {
            showError(this, e.text());
            // The store changed under the dialog, so the grids and figures are re-read.
            reload();
            return false;
        }
        switch (o.status) {
        case SettlementOutcome::Done: m_result = o.result; return true;
        case SettlementOutcome::Cancelled: return false;
        case SettlementOutcome::Refused:
            // A missing means of payment gets a warning dialog. Other refusals get the usual
            // error.
            if (o.message == missingMeansMessage())
                controls::NeoMessageDlg(QStringLiteral("Avertissement"), o.message, {QStringLiteral("OK")},
                                        controls::NeoDlgType::Warning, 0, 0);
            else
                showError(this, o.message);
            return false;
        case SettlementOutcome::Question: break;
        }
        const SettlementQuestion &q = o.question;
        // The future-date question is a plain yes or no. Its answer is stored and settle is asked
        // again.
        if (q.kind == SettlementQuestionKind::FutureDate) {
            req.answers.futureAsV = askYesNo(this, q.text);
            continue;
        }
        // The last button is taken as cancel. For example, with buttons Profit, Deposit and
        // Cancel, index 2 cancels, and so does a closed dialog returning a negative index.
        const int cancelIndex = int(q.buttons.size()) - 1;
        const int chosen = controls::NeoMessageDlg(q.caption, q.text, q.buttons, controls::NeoDlgType::Confirmation, 0,
                                                   cancelIndex);
        if (chosen < 0 || chosen == cancelIndex)
            return false;
        // The difference the user answered about is sent back with the answer.
        req.answers.answeredDifference = q.difference;
        switch (q.kind) {
        case SettlementQuestionKind::NewDeposit:
        case SettlementQuestionKind::Shares: req.answers.excess = ExcessChoice::Deposit; break;
        case SettlementQuestionKind::ProfitOrDeposit:
            // The first button means profit. Any other non-cancel button means deposit.
            req.answers.excess = chosen == 0 ? ExcessChoice::Profit : ExcessChoice::Deposit;
            break;
        case SettlementQuestionKind::Equal: req.answers.acceptEqual = true; break;
        case SettlementQuestionKind::Loss: req.answers.acceptLoss = true; break;
        case SettlementQuestionKind::FutureDate: break;
        }
    }
}

void SettlementDlg::openOthers()
{
    // The other-clients dialog works on a copy of m_others.
    OtherClientsReceiptsDlg dlg(m_db, m_client.number, m_others, this);
    dlg.exec();
    // The selection is taken however the dialog closed, Fermer or Escape alike.
    setOtherReceipts(dlg.selection());
}

void SettlementDlg::cancelOthers()
{
    // Nothing happens when the list is already empty or the user declines.
    if (m_others.isEmpty()
        || !askYesNo(this, QStringLiteral("Confirmez-vous la désélection des quittances des autres clients ?")))
        return;
    setOtherReceipts({});
}

// ---------------------------------------------------------------------------------------

OtherClientsReceiptsDlg::OtherClientsReceiptsDlg(store::Database &db, int currentClient, const QList<int> &selection,
                                                   QWidget *parent)
    : QDialog(parent), m_db(db), m_currentClient(currentClient), m_selection(selection)
{
    setWindowTitle(QStringLiteral("Règlements de quittances d'autres clients"));
    setObjectName(QStringLiteral("OtherClientsReceiptsDlg"));
    auto *outer = new QVBoxLayout(this);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("N° client :"), this));
    m_client = new QLineEdit(this);
    m_client->setObjectName(QStringLiteral("EditNumClient"));
    search->addWidget(m_client);
    auto *show = new QPushButton(QStringLiteral("Voir les qit de ce client"), this);
    show->setObjectName(QStringLiteral("ButtonVoir"));
    search->addWidget(show);
    search->addStretch();
    outer->addLayout(search);

    // The six columns match fillReceiptRow without paid.
    m_listed = makeGrid(this, "GridQuittancesClient",
                        {QStringLiteral("N° compte"), QStringLiteral("N° police"), QStringLiteral("Echéance"),
                         QStringLiteral("Montant"), QStringLiteral("Situation"), QStringLiteral("Reste dû")});
    outer->addWidget(m_listed);
    auto *addButtons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Ajout qit sél. au règlement"), this);
    add->setObjectName(QStringLiteral("ButtonAjoutQit"));
    auto *addPolicy = new QPushButton(QStringLiteral("Ajout direct police"), this);
    addPolicy->setObjectName(QStringLiteral("ButtonAjoutPolice"));
    addButtons->addWidget(add);
    addButtons->addWidget(addPolicy);
    addButtons->addStretch();
    outer->addLayout(addButtons);

    // The eight columns match fillReceiptRow with paid. Column 0 holds the receipt number, which
    // removeSelectedReceipt reads back.
    m_selected = makeGrid(this, "GridSelection",
                          {QStringLiteral("N° série"), QStringLiteral("N° compte"), QStringLiteral("N° police"),
                           QStringLiteral("Echéance"), QStringLiteral("Montant"), QStringLiteral("Reste dû"),
                           QStringLiteral("Situation"), QStringLiteral("Payé")});
    outer->addWidget(m_selected);
    auto *removeButtons = new QHBoxLayout;
    auto *remove = new QPushButton(QStringLiteral("Suppr qit sél."), this);
    remove->setObjectName(QStringLiteral("ButtonSupprQit"));
    auto *removeAll = new QPushButton(QStringLiteral("Tout suppr."), this);
    removeAll->setObjectName(QStringLiteral("ButtonToutSuppr"));
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("ButtonFermer"));
    removeButtons->addWidget(remove);
    removeButtons->addWidget(removeAll);
    removeButtons->addStretch();
    removeButtons->addWidget(close);
    outer->addLayout(removeButtons);

    connect(show, &QPushButton::clicked, this, &OtherClientsReceiptsDlg::showClientReceipts);
    connect(m_client, &QLineEdit::returnPressed, this, &OtherClientsReceiptsDlg::showClientReceipts);
    connect(add, &QPushButton::clicked, this, &OtherClientsReceiptsDlg::addListedReceipt);
    connect(m_listed, &QTableWidget::cellDoubleClicked, this, &OtherClientsReceiptsDlg::addListedReceipt);
    connect(addPolicy, &QPushButton::clicked, this, [this] {
        QString policy;
        // The receipt is added only when the input box is confirmed.
        if (controls::InputQuery(this, QStringLiteral("InputPolice"), QStringLiteral("Ajout de quittance"),
                                 QStringLiteral("Entrez le n° de police"), policy))
            addPolicyReceipt(policy);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Removal needs a current row and a confirmation.
        if (m_selected->currentRow() >= 0
            && askYesNo(this, QStringLiteral("Confirmez-vous la désélection de cette quittance de la liste ?")))
            removeSelectedReceipt();
    });
    connect(removeAll, &QPushButton::clicked, this, [this] {
        if (!m_selection.isEmpty()
            && askYesNo(this, QStringLiteral("Confirmez-vous la désélection des quittances de la liste ?")))
            removeAllReceipts();
    });
    // Fermer accepts, but the caller reads the selection either way.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(820, 560);
    // The first fill also drops numbers that findSettlementReceipt no longer finds.
    fillSelection();
}

void OtherClientsReceiptsDlg::showClientReceipts()
{
    bool ok = false;
    // Only a positive number that is not the current client is accepted.
    const int number = m_client->text().trimmed().toInt(&ok);
    if (!ok || number <= 0) {
        showError(this, QStringLiteral("Numéro de client non valide"));
        return;
    }
    if (number == m_currentClient) {
        showError(this, QStringLiteral("Ce n'est pas un \"autre\" client mais le client actuel !"));
        return;
    }
    // The listed rows are kept so that addListedReceipt can map the grid's current row to a
    // receipt number.
    m_listedRows = unsplitReceipts(m_db, clientAccount(number));
    m_listed->setRowCount(int(m_listedRows.size()));
    for (int row = 0; row < int(m_listedRows.size()); ++row)
        fillReceiptRow(m_listed, row, m_listedRows[size_t(row)], false);
    m_listed->resizeColumnsToContents();
    if (m_listedRows.empty())
        showInformation(this, QStringLiteral("Aucune quittance pour ce client !"));
    else
        m_listed->selectRow(0);
}

void OtherClientsReceiptsDlg::addListedReceipt()
{
    const int row = m_listed->currentRow();
    if (row < 0 || row >= int(m_listedRows.size()))
        return;
    const int number = m_listedRows[size_t(row)].number;
    // A number already selected is ignored without a message, but the grid is still refilled.
    if (!m_selection.contains(number))
        m_selection << number;
    fillSelection();
}

void OtherClientsReceiptsDlg::addPolicyReceipt(const QString &policy)
{
    int number = 0;
    try {
        // A StoreError from the policy lookup is shown and nothing is added.
        number = latestUnsplitReceiptOfPolicy(m_db, policy);
    } catch (const store::StoreError &e) {
        showError(this, e.text());
        return;
    }
    // A duplicate here is refused with a message, unlike a duplicate added from the list.
    if (m_selection.contains(number)) {
        showError(this, QStringLiteral("Cette quittance est déjà dans la sélection !"));
        return;
    }
    m_selection << number;
    fillSelection();
}

void OtherClientsReceiptsDlg::removeSelectedReceipt()
{
    const int row = m_selected->currentRow();
    if (row < 0)
        return;
    // The number is read from the grid's column 0 because the grid is sorted by account while
    // m_selection keeps its own order.
    m_selection.removeAll(m_selected->item(row, 0)->text().toInt());
    fillSelection();
}

void OtherClientsReceiptsDlg::removeAllReceipts()
{
    m_selection.clear();
    fillSelection();
}

void OtherClientsReceiptsDlg::fillSelection()
{
    // Kept by client account, as the settlement reads them.
    std::vector<SettlementReceipt> rows;
    // Numbers with no receipt found are dropped, so selection() returns only receipts that exist.
    // For example, with [12, 40] where 40 is not found, the selection becomes [12].
    QList<int> kept;
    for (int number : m_selection)
        if (const std::optional<SettlementReceipt> r = findSettlementReceipt(m_db, number)) {
            rows.push_back(*r);
            kept << number;
        }
    m_selection = kept;
    // The sort is stable, so receipts of one account keep their selection order. Only the display
    // is sorted, not m_selection.
    std::stable_sort(rows.begin(), rows.end(), [](const SettlementReceipt &a, const SettlementReceipt &b) {
        return store::compareFrench(a.account, b.account) < 0;
    });
    m_selected->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row)
        fillReceiptRow(m_selected, row, rows[size_t(row)], true);
    m_selected->resizeColumnsToContents();
}

// ---------------------------------------------------------------------------------------

bool runSettlementDialog(store::Database &db, int clientNumber, QWidget *parent)
{
    try {
        // Construction already reads the store, so a StoreError from building or running the
        // dialog is shown on the parent and the call returns false.
        SettlementDlg dlg(db, clientNumber, parent);
        return dlg.exec() == QDialog::Accepted;
    } catch (const store::StoreError &e) {
        showError(parent, e.text());
        return false;
    }
}

}  // namespace receipts::ui

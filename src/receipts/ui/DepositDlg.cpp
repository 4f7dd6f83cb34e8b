/*
 * Implements the deposit dialog, the client's deposit list and the free functions that open them.
 * DepositDlg lays out its widgets in build() and is then set up by one of two constructors. The
 * new-deposit form posts through postNew(). The view form of a stored deposit offers refund,
 * write-off and transfer. Each action returns true only when the store accepted the write, and
 * only then does its button lambda close the dialog. Every store write goes through posted(),
 * which turns a StoreError into an error box. DepositList reads the selected deposit number back
 * from its last column, emits depositsChanged when a dialog reports a change, and rebuilds its
 * rows after every action.
 */
#include "receipts/ui/DepositDlg.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "ledger/ui/JournalDialogs.h"
#include "receipts/Accounts.h"
#include "receipts/ui/GridCells.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace receipts::ui {

using ledger::ui::askYesNo;
using ledger::ui::showError;
using ledger::ui::showInformation;
using store::Money;

namespace {

using controls::DateMask;

// Runs a posting and shows its refusal; true when it went through.
template <typename F>
bool posted(QWidget *parent, F &&action)
{
    // Only StoreError is caught here; any other exception propagates to the caller, and nothing
    // already written before the throw is undone.
    try {
        action();
        return true;
    } catch (const store::StoreError &e) {
        showError(parent, e.text());
        return false;
    }
}

}  // namespace

// New-deposit form: m_deposit stays default-constructed until postNew() stores the number returned
// by the posting.
DepositDlg::DepositDlg(store::Database &db, int clientNumber, const QString &policy, QWidget *parent)
    : QDialog(parent), m_db(db), m_clientNumber(clientNumber)
{
    build();
    setWindowTitle(QStringLiteral("Nouvel Acompte"));
    // A StoreError thrown by this lookup leaves the constructor; newDepositDialog() catches it and
    // shows its text.
    m_account->setText(clientByNumber(db, clientNumber).account);
    m_date->setText(dayText(QDate::currentDate()));
    m_policy->setText(policy);
    m_journal->setCash(true);
    // Write-off and transfer act on a stored deposit, and a new one has none yet.
    m_writeOff->setEnabled(false);
    m_transfer->setEnabled(false);
    // A refused or invalid posting returns false, so the dialog stays open with what was typed.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (postNew())
            accept();
    });
}

// View form of a stored deposit: the fields only display the record, and the Ok button becomes the
// refund action.
DepositDlg::DepositDlg(store::Database &db, const DepositRecord &deposit, QWidget *parent)
    : QDialog(parent), m_db(db), m_deposit(deposit)
{
    build();
    setWindowTitle(QStringLiteral("Visualisation Acompte"));
    m_account->setText(deposit.account);
    m_amount->setText(deposit.amount.toString(2));
    m_bankText->setText(deposit.bankText);
    m_date->setText(dayText(deposit.date));
    m_policy->setText(deposit.policy);
    // The account edit is already read-only from build(), so it is not listed here.
    for (QLineEdit *e : {m_date, m_amount, m_policy, m_bankText})
        e->setReadOnly(true);
    // The journal choice is read only by postNew(); refund() gets its bank from the store instead.
    m_journal->hide();
    m_ok->setText(QStringLiteral("Rembousement"));
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (refund())
            accept();
    });
}

// Shared by both constructors and called before they fill any field, because every widget pointer
// is created here.
void DepositDlg::build()
{
    setObjectName(QStringLiteral("DepositDlg"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("EditNumCompte"));
    m_account->setReadOnly(true);
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("EditDateReg"));
    m_date->setInputMask(controls::qtInputMask(DateMask));
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("EditMontant"));
    m_policy = new QLineEdit(this);
    m_policy->setObjectName(QStringLiteral("EditNumPolice"));
    m_bankText = new QLineEdit(this);
    m_bankText->setObjectName(QStringLiteral("EditChqBanq"));
    form->addRow(QStringLiteral("Num Compte"), m_account);
    form->addRow(QStringLiteral("Date règ."), m_date);
    form->addRow(QStringLiteral("Montant"), m_amount);
    form->addRow(QStringLiteral("N° Police"), m_policy);
    form->addRow(QStringLiteral("Chq banq."), m_bankText);
    outer->addLayout(form);
    // Relies on m_db, which the constructor's initialiser list sets before build() runs.
    m_journal = new ledger::ui::TFrameSelJBqe(m_db, this);
    outer->addWidget(m_journal);

    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    m_writeOff = new QPushButton(QStringLiteral("Passer en Perte && Profits"), this);
    m_writeOff->setObjectName(QStringLiteral("ButtonPerteProfit"));
    m_transfer = new QPushButton(QStringLiteral("Transférer à un autre client"), this);
    m_transfer->setObjectName(QStringLiteral("ButtonTransfert"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_writeOff);
    buttons->addWidget(m_transfer);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // As with Ok, the dialog closes only when the action returns true.
    connect(m_writeOff, &QPushButton::clicked, this, [this] {
        if (writeOff())
            accept();
    });
    connect(m_transfer, &QPushButton::clicked, this, [this] {
        if (transfer())
            accept();
    });
}

// Checks run in order (date, amount, journal account), and the first failure shows its message and
// returns false before anything is written.
bool DepositDlg::postNew()
{
    const QDate date = controls::parseMaskedDate(m_date->displayText());
    if (!date.isValid()) {
        showError(this, QStringLiteral("Date non valide"));
        return false;
    }
    const store::EnteredAmount entered = store::readEnteredAmount(m_amount->text());
    if (!entered) {
        // An unreadable text gets the generic message; any other rejection shows the reason
        // supplied by readEnteredAmount().
        showError(this, entered.unreadable ? QStringLiteral("Montant non valide") : entered.error);
        return false;
    }
    const std::optional<Money> amount = entered.amount;
    const QString journal = m_journal->journalAccount().trimmed();
    // An empty or unknown journal account is refused with the same message, built from the trimmed
    // text.
    if (journal.isEmpty() || !accountExists(m_db, journal)) {
        showError(this, unknownAccountMessage(journal));
        return false;
    }
    NewDeposit d;
    d.clientNumber = m_clientNumber;
    d.amount = *amount;
    d.date = date;
    d.policy = m_policy->text().trimmed();
    d.bankText = m_bankText->text();
    d.journal = journal;
    // m_deposit.number is set only when postNewDeposit() returns; if it throws, posted() shows the
    // refusal and the number keeps its value.
    return posted(this, [&] { m_deposit.number = postNewDeposit(m_db, d).deposit; });
}

bool DepositDlg::refund()
{
    // Declining the question writes nothing and keeps the dialog open.
    if (!askYesNo(this, depositRefundQuestion()))
        return false;
    QString bank;
    // A failed bank lookup is shown and aborts the refund.
    if (!posted(this, [&] { bank = depositBank(m_db, m_deposit.number); }))
        return false;
    // An empty bank means the deposit's accounting entries were not found, so the user is asked
    // for a bank account number, with a default prefilled; cancelling aborts.
    if (bank.isEmpty()) {
        bank = QStringLiteral("51200001");
        if (!controls::InputQuery(this, QStringLiteral("InputBanque"), QStringLiteral("Attention ! Ecritures comptable introuvables !"),
                                  QStringLiteral("Numéro de banque"), bank))
            return false;
    }
    // The bank is trimmed whether it came from the store or from the prompt.
    return posted(this, [&] { refundDeposit(m_db, m_deposit.number, bank.trimmed()); });
}

bool DepositDlg::writeOff()
{
    // The question is built from the deposit's amount before anything is written.
    if (!askYesNo(this, depositWriteOffQuestion(m_deposit.amount)))
        return false;
    if (!posted(this, [&] { writeOffAvailableDeposit(m_db, m_deposit.number); }))
        return false;
    // The confirmation appears only after the write succeeded.
    showInformation(this, QStringLiteral("Opération terminée"));
    return true;
}

bool DepositDlg::transfer()
{
    // A negative deposit is refused before any prompt.
    if (m_deposit.amount.isNegative()) {
        showError(this, QStringLiteral("Acompte négatif, transfert impossible !"));
        return false;
    }
    QString typed;
    if (!controls::InputQuery(this, QStringLiteral("InputClient"), QStringLiteral("Numéro du client déstinataire"),
                              QStringLiteral("Num client"), typed))
        return false;
    // An empty optional means the typed text is not a usable client number.
    const std::optional<int> number = typedClientNumber(typed);
    if (!number) {
        showError(this, invalidClientNumberMessage());
        return false;
    }
    ClientParty target;
    // A client that cannot be read is reported through posted() and stops the transfer.
    if (!posted(this, [&] { target = clientByNumber(m_db, *number); }))
        return false;
    // Declining the question shows "Transfert annulé" and returns false, so nothing is written and
    // the dialog stays open.
    if (!askYesNo(this, depositTransferQuestion(target))) {
        showError(this, QStringLiteral("Transfert annulé"));
        return false;
    }
    if (!posted(this, [&] { transferDeposit(m_db, m_deposit.number, target.number); }))
        return false;
    showInformation(this, QStringLiteral("Transfert terminé"));
    return true;
}

// ---------------------------------------------------------------------------------------

DepositList::DepositList(store::Database &db, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    // The three buttons come from a table of caption, object name and member function; each click
    // calls its member directly.
    setObjectName(QStringLiteral("DepositList"));
    auto *outer = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    const struct {
        const char *caption;
        const char *name;
        void (DepositList::*action)();
    } actions[] = {{"+", "ButtonNouvAcompte", &DepositList::addDeposit},
                   {"-", "ButtonSupprAcompte", &DepositList::deleteDeposit},
                   {"?", "ButtonVoirAcompte", &DepositList::openDeposit}};
    for (const auto &a : actions) {
        auto *b = new QPushButton(QString::fromUtf8(a.caption), this);
        b->setObjectName(QLatin1String(a.name));
        b->setFixedWidth(32);
        connect(b, &QPushButton::clicked, this, a.action);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    outer->addLayout(buttons);
    // Six columns; column 5 holds the deposit number that currentDeposit() and selectDeposit()
    // read back.
    m_grid = new QTableWidget(0, 6, this);
    m_grid->setObjectName(QStringLiteral("GridAcomptes"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Date règ."), QStringLiteral("Montant"), QStringLiteral("N° police"),
                                       QStringLiteral("Situation"), QStringLiteral("Chq banq"), QStringLiteral("Numéro")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The items are plain, editable QTableWidgetItems, so the grid itself blocks editing.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    outer->addWidget(m_grid);
    // Qt drops the row and column arguments, so a double click runs the same code as "?".
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &DepositList::openDeposit);
}

void DepositList::setClient(int clientNumber, const QString &policy)
{
    // The policy is kept for addDeposit(), which passes it to the new-deposit dialog.
    m_clientNumber = clientNumber;
    m_policy = policy;
    refresh();
}

void DepositList::refresh()
{
    // Read before the rows are replaced, so an action's refresh keeps the same deposit selected
    // when it is still listed.
    const int keep = currentDeposit();
    // A client number of 0 or less yields an empty list, which clears the grid.
    const std::vector<DepositRecord> list =
        m_clientNumber > 0 ? clientDepositList(m_db, clientAccount(m_clientNumber)) : std::vector<DepositRecord>{};
    m_grid->setRowCount(int(list.size()));
    for (int row = 0; row < int(list.size()); ++row) {
        const DepositRecord &d = list[size_t(row)];
        const QStringList values{dayText(d.date), d.amount.toString(2), d.policy, d.situation, d.bankText,
                                 QString::number(d.number)};
        for (int c = 0; c < values.size(); ++c) {
            auto *item = new QTableWidgetItem(values.at(c));
            if (c == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(row, c, item);
        }
    }
    // Without a kept number the first row is selected. A kept number that is no longer listed
    // leaves the selection to the grid.
    if (keep > 0)
        selectDeposit(keep);
    else if (!list.empty())
        m_grid->selectRow(0);
}

int DepositList::currentDeposit() const
{
    // No current row, or no item in the number column, gives 0, which every action treats as no
    // selection.
    const int row = m_grid->currentRow();
    if (row < 0 || !m_grid->item(row, 5))
        return 0;
    return m_grid->item(row, 5)->text().toInt();
}

void DepositList::selectDeposit(int number)
{
    // Compares the number column as integers; when no row matches, the selection is left as it
    // was.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (m_grid->item(row, 5)->text().toInt() == number)
            m_grid->selectRow(row);
}

void DepositList::addDeposit()
{
    // Without a client there is no account to post to, so nothing happens.
    if (m_clientNumber <= 0)
        return;
    if (newDepositDialog(m_db, m_clientNumber, m_policy, this))
        Q_EMIT depositsChanged();
    // The grid is rebuilt whether or not a deposit was posted.
    refresh();
}

void DepositList::deleteDeposit()
{
    // With no selection the deletion is skipped, but the grid is still refreshed.
    if (const int number = currentDeposit(); number > 0 && deleteDepositWithQuestion(m_db, number, this))
        Q_EMIT depositsChanged();
    refresh();
}

void DepositList::openDeposit()
{
    if (const int number = currentDeposit(); number > 0 && openDepositDialog(m_db, number, this))
        Q_EMIT depositsChanged();
    refresh();
}

// ---------------------------------------------------------------------------------------

bool newDepositDialog(store::Database &db, int clientNumber, const QString &policy, QWidget *parent)
{
    try {
        // A StoreError from constructing or running the dialog is shown here and counts as nothing
        // posted.
        DepositDlg dlg(db, clientNumber, policy, parent);
        return dlg.exec() == QDialog::Accepted;
    } catch (const store::StoreError &e) {
        showError(parent, e.text());
        return false;
    }
}

bool openDepositDialog(store::Database &db, int depositNumber, QWidget *parent)
{
    // depositOpening() decides whether the record exists and is still available, before any dialog
    // is built.
    switch (depositOpening(db, depositNumber)) {
    case DepositOpening::NotFound: showError(parent, depositNotFoundMessage()); return false;
    case DepositOpening::NotAvailable: showInformation(parent, depositNotAvailableMessage()); return false;
    case DepositOpening::Open: break;
    }
    // findDeposit() is dereferenced only after depositOpening() returned Open.
    DepositDlg dlg(db, *findDeposit(db, depositNumber), parent);
    return dlg.exec() == QDialog::Accepted;
}

bool deleteDepositWithQuestion(store::Database &db, int depositNumber, QWidget *parent)
{
    if (!askYesNo(parent, depositDeleteQuestion(depositNumber)))
        return false;
    // Nothing is deleted unless the user confirms; a refusal is shown and returns false.
    return posted(parent, [&] { deleteDeposit(db, depositNumber); });
}

}  // namespace receipts::ui

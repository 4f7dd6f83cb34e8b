/*
 * Dialogs for depositing waiting cheques and cash on a bank account. WaitingPaymentsModel feeds
 * the main grid of TRemiseCheques, which steps through the slip accounts, shows the to-deposit and
 * deferred counts and totals, and lists each account's waiting payments. Preview and print both
 * first ask TFormImpRemiseCheques for a mode and date, then build the slip report. After printing,
 * only a deposit slip is offered for validation through validateSlip. TOldRemiseDlg lists the
 * account's former slips for preview or reprint. StoreError exceptions are turned into message
 * boxes at each entry point.
 */
#include "statements/ui/DepositSlipDialogs.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "statements/StatementReports.h"
#include "statements/ui/DialogParts.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace statements::ui {

namespace {

// A one-button box; the chosen button is not read, since OK is the only answer.
void messageBox(const QString &caption, const QString &text, controls::NeoDlgType type)
{
    controls::NeoMessageDlg(caption, text, {QStringLiteral("OK")}, type, 0, 0);
}

// Day first with a four-digit year, the same form the masked date field starts with.
QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// A full reset rather than row insertions because the whole list is replaced; views drop their
// selection and reread every row.
void WaitingPaymentsModel::setPayments(std::vector<WaitingPayment> payments)
{
    beginResetModel();
    m_payments = std::move(payments);
    endResetModel();
}

int WaitingPaymentsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_payments.size());
}

int WaitingPaymentsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 7; }

QVariant WaitingPaymentsModel::data(const QModelIndex &index, int role) const
{
    // Guards against an index left over from before the last reset.
    if (!index.isValid() || index.row() >= int(m_payments.size()))
        return {};
    const WaitingPayment &p = m_payments[size_t(index.row())];
    // Checked before the DisplayRole filter so the alignment role still gets an answer; only the
    // amount column is right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() == 3)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return p.serial;
    // Each name is trimmed and joined, and the outer trim drops the lone space when one side is
    // empty, e.g. "DUPONT" and "" give "DUPONT".
    case 1: return (p.payer.trimmed() + QLatin1Char(' ') + p.payer2.trimmed()).trimmed();
    case 2: return p.bankText;
    case 3: return p.amount.toString(2);
    case 4: return p.obs;
    case 5: return dateText(p.valueDate);
    case 6: return p.remitted;
    default: return {};
    }
}

// Only horizontal display captions are given; captions.value yields an empty string for a section
// beyond the seven.
QVariant WaitingPaymentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList captions{QStringLiteral("Série"),     QStringLiteral("Nom tireur"),
                                      QStringLiteral("N° Chèque"), QStringLiteral("Montant"),
                                      QStringLiteral("N° et Nom client"), QStringLiteral("Date Enc."),
                                      QStringLiteral("Sit")};
    return captions.value(section);
}

// ---------------------------------------------------------------------------------------

TFormImpRemiseCheques::TFormImpRemiseCheques(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormImpRemiseCheques"));
    setWindowTitle(QStringLiteral("Remise des chèques"));
    m_deposit = new QRadioButton(QStringLiteral("A Remettre"), this);
    m_deposit->setObjectName(QStringLiteral("deposit"));
    m_deposit->setChecked(true);
    m_deferred = new QRadioButton(QStringLiteral("Différer"), this);
    m_deferred->setObjectName(QStringLiteral("deferred"));
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setInputMask(controls::qtInputMask(controls::DateMask));
    m_date->setText(dateText(QDate::currentDate()));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_deposit, 0, 0);
    layout->addWidget(m_date, 0, 1);
    layout->addWidget(m_deferred, 1, 0);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // toggled fires on both check and uncheck, so the date field is editable only while "A
    // Remettre" is chosen.
    connect(m_deposit, &QRadioButton::toggled, m_date, &QWidget::setEnabled);
    // Goes to the overridden accept so the date is checked before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormImpRemiseCheques::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SlipMode TFormImpRemiseCheques::mode() const { return m_deposit->isChecked() ? SlipMode::Deposit : SlipMode::Deferred; }

// A deferred list ignores the typed date and always takes today.
QDate TFormImpRemiseCheques::date() const
{
    return mode() == SlipMode::Deposit ? controls::parseMaskedDate(m_date->text()) : QDate::currentDate();
}

void TFormImpRemiseCheques::accept()
{
    // Only a deposit can give an invalid date, since the deferred mode returns today; after the
    // message the dialog stays open for correction.
    if (!date().isValid()) {
        messageBox(windowTitle(), QStringLiteral("Date incorrecte"), controls::NeoDlgType::Error);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

TOldRemiseDlg::TOldRemiseDlg(store::Database &db, const QString &account, const ReportOutput &output, QWidget *parent)
    : QDialog(parent), m_db(db), m_account(account), m_output(output)
{
    setObjectName(QStringLiteral("TOldRemiseDlg"));
    setWindowTitle(QStringLiteral("Ancienne remise"));
    // Read once here; the table does not follow later changes while the dialog is open.
    m_slips = formerSlips(db, account);
    m_table = new QTableWidget(int(m_slips.size()), 4, this);
    m_table->setObjectName(QStringLiteral("slips"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("N° remise"), QStringLiteral("Date"), QStringLiteral("Montant"), QStringLiteral("Nombre")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    for (int i = 0; i < int(m_slips.size()); ++i) {
        const FormerSlip &s = m_slips[size_t(i)];
        // A slip whose number is not above zero shows an empty number cell.
        m_table->setItem(i, 0, new QTableWidgetItem(s.number > 0 ? QString::number(s.number) : QString()));
        m_table->setItem(i, 1, new QTableWidgetItem(dateText(s.date)));
        // Three decimals here, where the waiting grid shows two.
        m_table->setItem(i, 2, new QTableWidgetItem(s.total.toString(3)));
        m_table->setItem(i, 3, new QTableWidgetItem(QString::number(s.count)));
    }
    // Gives Aperçu and Imprimer a current row without a click.
    if (!m_slips.empty())
        m_table->selectRow(0);
    auto *preview = button(this, QStringLiteral("Aperçu"), "preview");
    auto *print = button(this, QStringLiteral("Imprimer"), "print");
    auto *close = button(this, QStringLiteral("Fermer"), "close");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    auto *row = new QHBoxLayout;
    row->addWidget(preview);
    row->addWidget(print);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    // Shared by both buttons. It does nothing without a valid current row, and rebuilds the report
    // from the selected slip on every click.
    const auto showSlip = [this](bool previewOnly) {
        const int r = m_table->currentRow();
        if (r < 0 || r >= int(m_slips.size()))
            return;
        std::unique_ptr<DepositSlipReport> report = formerSlipReport(m_db, m_account, m_slips[size_t(r)]);
        if (previewOnly)
            m_output.preview(*report, this);
        else
            m_output.printCopies(*report, slipCopies(), this);
    };
    connect(preview, &QPushButton::clicked, this, [showSlip] { showSlip(true); });
    connect(print, &QPushButton::clicked, this, [showSlip] { showSlip(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------

TRemiseCheques::TRemiseCheques(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TRemiseCheques"));
    setWindowTitle(QStringLiteral("Remise de chèques / espèces"));
    // A replaceable member. This default runs the slip dialog modally and writes mode and date
    // only when it was accepted, returning false on cancel so callers stop.
    askSlip = [this](SlipMode *mode, QDate *date) {
        TFormImpRemiseCheques dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *mode = dialog.mode();
        *date = dialog.date();
        return true;
    };
    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("account"));
    m_names = new QLabel(this);
    m_names->setObjectName(QStringLiteral("names"));
    m_toDeposit = new QLabel(this);
    m_toDeposit->setObjectName(QStringLiteral("toDeposit"));
    m_deferred = new QLabel(this);
    m_deferred->setObjectName(QStringLiteral("deferred"));
    m_model = new WaitingPaymentsModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are one font height plus six pixels, and the grid is kept tall enough for thirteen of
    // them.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setMinimumHeight(m_grid->verticalHeader()->defaultSectionSize() * 13 + 4);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *nav = new QHBoxLayout;
    // The record buttons read the count and current index lazily through the lambdas, so they
    // follow m_accounts and m_index, and they move through showAccount.
    addRecordButtons(
        this, nav, [this] { return int(m_accounts.size()); }, [this] { return m_index; }, [this](int index) { showAccount(index); });
    nav->addWidget(m_number);
    nav->addWidget(m_names, 1);
    auto *preview = button(this, QStringLiteral("Aperçu"), "preview");
    auto *print = button(this, QStringLiteral("Imprimer et Valider"), "printAndValidate");
    auto *setup = button(this, QStringLiteral("Configuration"), "setup");
    auto *old = button(this, QStringLiteral("Voir une ancienne remise"), "former");
    auto *close = button(this, QStringLiteral("Fermer"), "close");
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nav);
    layout->addWidget(m_toDeposit);
    layout->addWidget(m_deferred);
    layout->addWidget(m_grid);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {preview, print, setup, old})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(preview, &QPushButton::clicked, this, &TRemiseCheques::previewSlip);
    connect(print, &QPushButton::clicked, this, &TRemiseCheques::printAndValidate);
    connect(setup, &QPushButton::clicked, this, [this] { output.setUpPrinter(this); });
    connect(old, &QPushButton::clicked, this, [this] {
        // Opened on the current account, or on an empty account string when none is selected.
        TOldRemiseDlg dialog(m_db, account(), output, this);
        dialog.exec();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 520);

    // Starts on the default slip account when it is listed; otherwise on the first. With
    // duplicates, the last match wins. With no accounts, -1 leaves the grid empty and disabled.
    m_accounts = slipAccounts(db);
    const QString start = defaultSlipAccount(db);
    int index = 0;
    for (int i = 0; i < int(m_accounts.size()); ++i)
        if (m_accounts[size_t(i)].number == start)
            index = i;
    showAccount(m_accounts.empty() ? -1 : index);
}

// Relies on showAccount keeping any non-negative m_index within m_accounts.
QString TRemiseCheques::account() const { return m_index < 0 ? QString() : m_accounts[size_t(m_index)].number; }

void TRemiseCheques::showAccount(int index)
{
    // Any out-of-range index becomes -1, which clears both labels and the grid.
    m_index = index >= 0 && index < int(m_accounts.size()) ? index : -1;
    if (m_index >= 0) {
        const SlipAccount &a = m_accounts[size_t(m_index)];
        m_number->setText(a.number);
        m_names->setText((a.lib1.trimmed() + QLatin1Char(' ') + a.lib2.trimmed()).trimmed());
    } else {
        m_number->clear();
        m_names->clear();
    }
    refresh();
}

void TRemiseCheques::refresh()
{
    // Without an account the grid is emptied and disabled before any database read.
    if (m_index < 0) {
        m_model->setPayments({});
        m_grid->setEnabled(false);
        return;
    }
    // Counts as of today. Each label shows its caption, the total with two decimals, then the
    // count, e.g. "… 150.00 : 3".
    const WaitingCounts c = waitingCounts(m_db, account(), QDate::currentDate());
    m_toDeposit->setText(toDepositCaption() + c.toDepositTotal.toString(2) + QStringLiteral(" : ")
                         + QString::number(c.toDeposit));
    m_deferred->setText(deferredCaption() + c.deferredTotal.toString(2) + QStringLiteral(" : ")
                        + QString::number(c.deferred));
    m_model->setPayments(waitingPayments(m_db, account()));
    // Disabled when nothing waits in either group.
    m_grid->setEnabled(c.toDeposit > 0 || c.deferred > 0);
}

void TRemiseCheques::previewSlip()
{
    SlipMode mode = SlipMode::Deposit;
    QDate date;
    // Nothing happens without an account or when the slip dialog is cancelled.
    if (m_index < 0 || !askSlip(&mode, &date))
        return;
    // A StoreError from building the report is shown as information, and the main dialog stays
    // open.
    try {
        std::unique_ptr<DepositSlipReport> report = depositSlipReport(m_db, account(), mode, date);
        output.preview(*report, this);
    } catch (const store::StoreError &e) {
        messageBox(windowTitle(), e.text(), controls::NeoDlgType::Information);
    }
}

void TRemiseCheques::printAndValidate()
{
    SlipMode mode = SlipMode::Deposit;
    QDate date;
    if (m_index < 0 || !askSlip(&mode, &date))
        return;
    try {
        std::unique_ptr<DepositSlipReport> report = depositSlipReport(m_db, account(), mode, date);
        // The question comes only once the slip was printed; a deferred list is never
        // validated.
        if (!output.printCopies(*report, slipCopies(), this) || mode != SlipMode::Deposit)
            return;
        // Button 0 is "Oui"; any other result leaves the printed slip unvalidated.
        if (controls::NeoMessageDlg(QStringLiteral("Confirmation"), validationQuestion(),
                                    {QStringLiteral("Oui"), QStringLiteral("Non")}, controls::NeoDlgType::Confirmation, 0,
                                    1)
            != 0)
            return;
        // Validates exactly the line numbers the printed report carried, at the slip date, with
        // today as the second date.
        validateSlip(m_db, account(), date, report->lineNumbers(), QDate::currentDate());
    } catch (const store::StoreError &e) {
        messageBox(windowTitle(), e.text(), controls::NeoDlgType::Information);
    }
    // Reached after validation or a caught error; the early returns above skip the refresh because
    // nothing was validated.
    refresh();
}

// Catches errors thrown while the dialog reads its accounts and counts at construction; errors in
// its own buttons are caught inside it.
void openDepositSlips(store::Database &db, QWidget *parent)
{
    try {
        TRemiseCheques dialog(db, parent);
        dialog.exec();
    } catch (const store::StoreError &e) {
        messageBox(QStringLiteral("Remise de chèques / espèces"), e.text(), controls::NeoDlgType::Error);
    }
}

}  // namespace statements::ui

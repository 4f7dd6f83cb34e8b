/*
 * Builds the insurer statement screens: a main list of payable receipts, a selection dialog where
 * a statement is assembled and settled, and a browser of settled statements. It also builds the
 * small dialogs these open for a date, cheques, manual receipt numbers and printing.
 * StatementLinesModel feeds the grids, and sortButtons hands the chosen order back to each screen
 * through a callback. Settling runs in a fixed order: check the lines against a company, ask for
 * the date, confirm a negative amount, collect cheques when the amount is nonzero, reserve a
 * number, print, then settle. Printing and previewing go through a ReportOutput, whose standard()
 * form forwards to the printing library.
 */
#include "statements/ui/StatementDialogs.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "printing/ui/PrinterSetup.h"
#include "printing/ui/ReportPreview.h"
#include "reference/CodeTables.h"
#include "statements/StatementReports.h"
#include "statements/ui/DialogParts.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace statements::ui {

using store::Money;

namespace {

// Most refusals in this file are reported through this one-button error box, and its result is
// ignored.
void errorBox(const QString &caption, const QString &text)
{
    controls::NeoMessageDlg(caption, text, {QStringLiteral("Ok")}, controls::NeoDlgType::Error, 0, 0);
}

// Prefilled in dd/MM/yyyy under the date input mask; callers read the text back through
// controls::parseMaskedDate and check isValid() on the result.
QLineEdit *dateEdit(QWidget *parent, const QDate &date, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setInputMask(controls::qtInputMask(controls::DateMask));
    e->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
    return e;
}

// Row height is the font height plus 6 pixels. The minimum height leaves room for visibleRows
// rows, one extra row and 4 pixels, so with a 14-pixel font and 17 rows it is 20 * 18 + 4 = 364.
QTableView *gridOf(QWidget *parent, QAbstractItemModel *model, int visibleRows)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    grid->setMinimumHeight(grid->verticalHeader()->defaultSectionSize() * (visibleRows + 1) + 4);
    // Default column width is the text width of a sample date, so dd/MM/yyyy values fit, and the
    // last column takes any remaining width.
    grid->horizontalHeader()->setDefaultSectionSize(grid->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")));
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QString totalsText(const StatementTotals &t)
{
    // The first arg() fills %1 to %3 with the three amounts at two decimals, so the second arg()
    // fills %4 with the receipt count.
    return QStringLiteral("Totaux : %1   %2   %3      %4 quittances")
        .arg(t.premium.toString(2), t.commission.toString(2), t.net.toString(2))
        .arg(t.count);
}

// "Liste des quittances à régler": the summary or the detail.
class TImprListeQitARegDlg : public QDialog
{
public:
    // Chooses between the summary and the detail report of payable receipts. The report is built
    // anew on each click from whichever radio button is checked at that moment.
    TImprListeQitARegDlg(store::Database &db, const ReportOutput &output, QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("TImprListeQitARegDlg"));
        setWindowTitle(QStringLiteral("Liste des quittances à régler"));
        auto *summary = new QRadioButton(QStringLiteral("Synthétique"), this);
        summary->setObjectName(QStringLiteral("summary"));
        summary->setChecked(true);
        auto *detail = new QRadioButton(QStringLiteral("Détaillé"), this);
        detail->setObjectName(QStringLiteral("detail"));
        auto *preview = button(this, QStringLiteral("Aperçu"), "preview");
        auto *print = button(this, QStringLiteral("Imprimer"), "print");
        auto *setup = button(this, QStringLiteral("Configuration"), "setup");
        auto *close = button(this, QStringLiteral("Fermer"), "close");
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(summary);
        layout->addWidget(detail);
        auto *row = new QHBoxLayout;
        for (QPushButton *b : {preview, print, setup, close})
            row->addWidget(b);
        layout->addLayout(row);
        // Captures the database reference and the radio button pointer, so the report type is
        // decided at click time, not at construction.
        const auto report = [&db, summary]() -> std::unique_ptr<printing::Report> {
            if (summary->isChecked())
                return std::make_unique<PayableSummaryReport>(db);
            return std::make_unique<PayableDetailReport>(db);
        };
        // [=] copies `output` (the referenced ReportOutput) and the report factory into each
        // lambda, so the connections keep working after the caller's ReportOutput goes away.
        connect(preview, &QPushButton::clicked, this, [=, this] { output.preview(*report(), this); });
        // Prints with a list of one empty copy label, whereas the statement print dialog passes
        // statementCopies().
        connect(print, &QPushButton::clicked, this, [=, this] { output.printCopies(*report(), {QString()}, this); });
        connect(setup, &QPushButton::clicked, this, [=, this] { output.setUpPrinter(this); });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    }
};

}  // namespace

// Default output: preview and printer setup go straight to the printing library, and printCopies
// forwards the copies list together with copyParameter().
ReportOutput ReportOutput::standard()
{
    ReportOutput o;
    o.preview = [](printing::Report &r, QWidget *parent) { printing::previewReport(r, parent); };
    o.printCopies = [](printing::Report &r, const QStringList &copies, QWidget *parent) {
        return printing::printReportCopies(r, parent, copyParameter(), copies);
    };
    o.setUpPrinter = [](QWidget *parent) { printing::showPrinterSetup(parent); };
    return o;
}

// ---------------------------------------------------------------------------------------

StatementLinesModel::StatementLinesModel(bool withTicks, QObject *parent)
    : QAbstractTableModel(parent), m_withTicks(withTicks)
{
}

// Swapping the lines inside a model reset makes views drop their selection and reruns modelReset
// listeners, such as the selection dialog's totals.
void StatementLinesModel::setLines(std::vector<StatementLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

// An empty reset. Callers use it after editing lines in place through lines(), which the model
// cannot observe, so that views repaint and modelReset listeners run again.
void StatementLinesModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int StatementLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int StatementLinesModel::columnCount(const QModelIndex &parent) const
{
    // Without ticks, one column fewer is reported, which hides the final column. The header
    // captions end with "Suppr", the tick column.
    return parent.isValid() ? 0 : (m_withTicks ? ColumnCount : ColumnCount - 1);
}

QVariant StatementLinesModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end of m_lines give an empty value rather than indexing out of range.
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const StatementLine &l = m_lines[size_t(index.row())];
    if (role == Qt::CheckStateRole && index.column() == Ticked)
        return l.ticked ? Qt::Checked : Qt::Unchecked;
    // Right alignment covers the money columns, Premium through Net inclusive.
    if (role == Qt::TextAlignmentRole && index.column() >= Premium && index.column() <= Net)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Roles other than display, check state on the tick column and alignment on money columns
    // yield nothing.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Serial: return l.number;
    case Policy: return l.policy;
    case Code: return l.code;
    case Company: return l.company;
    case Due: return l.dueDate.toString(QStringLiteral("dd/MM/yyyy"));
    case Entrusted: return l.entrusted;
    case Nom: return l.lib1;
    case Prenom: return l.lib2;
    case Premium: return l.premium.toString(2);
    case Commission: return l.commission.toString(2);
    case Net: return l.net.toString(2);
    // paidOn carries a date and a time; only the date part is shown.
    case PaidOn: return l.paidOn.date().toString(QStringLiteral("dd/MM/yyyy"));
    default: return {};
    }
}

QVariant StatementLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList captions{QStringLiteral("N° Série"), QStringLiteral("N° Police"), QStringLiteral("Code"),
                                      QStringLiteral("Cie"),      QStringLiteral("Echéance"),  QStringLiteral("Conf"),
                                      QStringLiteral("Nom"),      QStringLiteral("Prénom"),    QStringLiteral("Total Cie"),
                                      QStringLiteral("Cios"),     QStringLiteral("Net à règ"), QStringLiteral("Date Regl."),
                                      QStringLiteral("Suppr")};
    // QStringList::value gives an empty string for a section outside the list, so an unexpected
    // column gets a blank header instead of failing.
    return captions.value(section);
}

Qt::ItemFlags StatementLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the tick column, and only in tick mode, lets the user check a box.
    if (m_withTicks && index.column() == Ticked)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool StatementLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Refuses every edit except a check-state change on the tick column of an existing row of a
    // model built with ticks.
    if (!m_withTicks || role != Qt::CheckStateRole || index.column() != Ticked || index.row() >= int(m_lines.size()))
        return false;
    // Stored as a bool, so a partially checked value counts as unticked.
    m_lines[size_t(index.row())].ticked = value.toInt() == Qt::Checked;
    // Only dataChanged is emitted, not a reset, so listeners that wait for modelReset are not
    // rerun by a single checkbox click.
    emit dataChanged(index, index, {role});
    return true;
}

// A bar of five sort buttons. Each click hands its StatementOrder to `sort`, and the caller
// decides what sorting means: re-sorting in memory, reloading, or showing again.
QWidget *sortButtons(QWidget *parent, const std::function<void(StatementOrder)> &sort)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char *caption;
        const char *name;
        StatementOrder order;
    } orders[] = {{"N° Série", "sortSerial", StatementOrder::Serial},
                  {"N° Police", "sortPolicy", StatementOrder::Policy},
                  {"Echéance", "sortDue", StatementOrder::DueDate},
                  {"Nom", "sortName", StatementOrder::Name},
                  {"Date Regl.", "sortPaidOn", StatementOrder::PaidOn}};
    for (const auto &o : orders) {
        // fromUtf8 rather than fromLatin1 because captions such as "N° Série" hold non-ASCII
        // characters.
        QPushButton *b = button(bar, QString::fromUtf8(o.caption), o.name);
        const StatementOrder order = o.order;
        QObject::connect(b, &QPushButton::clicked, bar, [sort, order] { sort(order); });
        row->addWidget(b);
    }
    row->addStretch();
    return bar;
}

// ---------------------------------------------------------------------------------------

TDateBordDlg::TDateBordDlg(QWidget *parent)
    : QDialog(parent)
{
    // Asks for the statement date, prefilled with today.
    setObjectName(QStringLiteral("TDateBordDlg"));
    setWindowTitle(QStringLiteral("Date du bordereau"));
    m_edit = dateEdit(this, QDate::currentDate(), "date");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Date du bordereau :"), this));
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDateBordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QDate TDateBordDlg::date() const { return controls::parseMaskedDate(m_edit->text()); }

void TDateBordDlg::accept()
{
    // Keeps the dialog open on an unreadable date, so exec() returns Accepted only when date() is
    // valid.
    if (!date().isValid()) {
        errorBox(QStringLiteral("Date du bordereau"), QStringLiteral("Date incorrecte"));
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

TChequesBordCieDlg::TChequesBordCieDlg(store::Database &db, Money amount, QWidget *parent)
    : QDialog(parent), m_loop(amount)
{
    // Collects, one at a time, the cheques that pay the given amount. m_loop judges each entry and
    // reports the current position, the remaining sum and completion.
    setObjectName(QStringLiteral("TChequesBordCieDlg"));
    setWindowTitle(QStringLiteral("Chèques"));
    m_amountLabel = new QLabel(this);
    m_numberLabel = new QLabel(this);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    m_bank = new QComboBox(this);
    m_bank->setObjectName(QStringLiteral("bank"));
    // The blank first entry lets the bank be left empty.
    m_bank->addItem(QString());
    m_bank->addItems(chequeBanks(db));
    const int preset = m_bank->findText(defaultChequeBank(db));
    // findText gives -1 when the default bank is not listed, and index 0 is the blank entry. Both
    // cases leave the blank selected.
    m_bank->setCurrentIndex(preset > 0 ? preset : 0);
    auto *ok = button(this, QStringLiteral("OK"), "ok");
    // Every button from `button` has autoDefault off, so Enter presses OK only.
    ok->setDefault(true);
    auto *cancel = button(this, QStringLiteral("Annuler"), "cancel");
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_amountLabel, 0, 0);
    grid->addWidget(m_amount, 0, 1);
    grid->addWidget(m_numberLabel, 1, 0);
    grid->addWidget(m_number, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Banque"), this), 2, 0);
    grid->addWidget(m_bank, 2, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    grid->addLayout(row, 3, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &TChequesBordCieDlg::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    showPosition();
}

// Captions follow the cheque position, and the amount field is prefilled with what m_loop says
// remains. Accepting the prefilled sum as it stands therefore covers the rest in one cheque. The
// number field starts as "INCONNU".
void TChequesBordCieDlg::showPosition()
{
    m_amountLabel->setText(chequeAmountCaption(m_loop.position()));
    m_numberLabel->setText(chequeNumberCaption(m_loop.position()));
    m_amount->setText(m_loop.remaining().toString(2));
    m_number->setText(QStringLiteral("INCONNU"));
}

void TChequesBordCieDlg::ok()
{
    // A text that does not parse as money is refused before m_loop sees it.
    const std::optional<Money> amount = Money::parse(m_amount->text().trimmed());
    if (!amount) {
        errorBox(QStringLiteral("Saisie chèque"), QStringLiteral("Montant incorrect : %1").arg(m_amount->text()));
        return;
    }
    // enter() returns a refusal text, or an empty one when the cheque is taken.
    if (const QString why = m_loop.enter({*amount, m_number->text(), m_bank->currentText()}); !why.isEmpty()) {
        errorBox(QStringLiteral("Saisie chèque"), why);
        return;
    }
    // The dialog closes once m_loop is complete; otherwise the fields are refreshed for the next
    // cheque.
    if (m_loop.isComplete())
        accept();
    else
        showPosition();
}

// ---------------------------------------------------------------------------------------

TImprBordereauDlg::TImprBordereauDlg(printing::Report &report, bool withContinue, const ReportOutput &output,
                                     QWidget *parent)
    : QDialog(parent), m_report(report), m_output(output)
{
    // m_report is held by reference, so the report passed in must outlive this dialog. With
    // withContinue, "Continuer" is the only button that accepts and the cancel button reads
    // "Annuler" instead of "Fermer".
    setObjectName(QStringLiteral("TImprBordereauDlg"));
    setWindowTitle(QStringLiteral("Impression du bordereau"));
    auto *preview = button(this, QStringLiteral("Aperçu"), "preview");
    auto *print = button(this, QStringLiteral("Imprimer"), "print");
    auto *setup = button(this, QStringLiteral("Configuration"), "setup");
    auto *row = new QHBoxLayout(this);
    for (QPushButton *b : {preview, print, setup})
        row->addWidget(b);
    if (withContinue) {
        auto *go = button(this, QStringLiteral("Continuer"), "continue");
        row->addWidget(go);
        connect(go, &QPushButton::clicked, this, &QDialog::accept);
    }
    auto *cancel = button(this, withContinue ? QStringLiteral("Annuler") : QStringLiteral("Fermer"), "cancel");
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(preview, &QPushButton::clicked, this, [this] {
        // Preview first sets the copy parameter to the first entry of statementCopies(), while
        // printing passes the whole list to printCopies.
        m_report.parameters().set(copyParameter(), statementCopies().front());
        m_output.preview(m_report, this);
    });
    connect(print, &QPushButton::clicked, this, [this] { m_output.printCopies(m_report, statementCopies(), this); });
    connect(setup, &QPushButton::clicked, this, [this] { m_output.setUpPrinter(this); });
}

// ---------------------------------------------------------------------------------------

TAjoutManQitBordCieDlg::TAjoutManQitBordCieDlg(store::Database &db, const std::vector<StatementLine> &selected,
                                               QString chosenCompany, QWidget *parent)
    : QDialog(parent), m_db(db), m_selected(selected), m_company(std::move(chosenCompany))
{
    // Collects receipt serial numbers typed one at a time. m_numbers and the list rows stay in the
    // same order, so a row index also locates its number.
    setObjectName(QStringLiteral("TAjoutManQitBordCieDlg"));
    setWindowTitle(QStringLiteral("Sélection manuelle de quittances"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_serial = new QLineEdit(this);
    m_serial->setObjectName(QStringLiteral("serial"));
    auto *add = button(this, QStringLiteral("Ajouter"), "add");
    auto *remove = button(this, QStringLiteral("Supprimer"), "remove");
    auto *validate = button(this, QStringLiteral("Valider"), "validate");
    auto *cancel = button(this, QStringLiteral("Annuler"), "cancel");
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_list, 0, 0, 4, 1);
    layout->addWidget(new QLabel(QStringLiteral("N° de série :"), this), 0, 1);
    layout->addWidget(m_serial, 0, 2);
    layout->addWidget(add, 1, 1);
    layout->addWidget(remove, 1, 2);
    layout->addWidget(validate, 3, 1);
    layout->addWidget(cancel, 3, 2);
    connect(add, &QPushButton::clicked, this, &TAjoutManQitBordCieDlg::add);
    // Enter in the serial field adds the number, like the "Ajouter" button.
    connect(m_serial, &QLineEdit::returnPressed, this, &TAjoutManQitBordCieDlg::add);
    connect(remove, &QPushButton::clicked, this, &TAjoutManQitBordCieDlg::remove);
    connect(validate, &QPushButton::clicked, this, &TAjoutManQitBordCieDlg::validate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAjoutManQitBordCieDlg::add()
{
    bool ok = false;
    const int number = m_serial->text().trimmed().toInt(&ok);
    // Non-numeric or non-positive input gets the "not among settled receipts" message without
    // asking the store. Otherwise manualAdditionRefusal judges the number against those already
    // listed, the selected lines and the company, and an empty answer means it is accepted.
    const QString why = ok && number > 0 ? manualAdditionRefusal(m_db, number, m_numbers, m_selected, m_company)
                                         : QStringLiteral("Ce numéro de série ne figure pas parmi les quittances réglées.");
    if (!why.isEmpty()) {
        errorBox(QStringLiteral("Sélection de quittance"), why);
        return;
    }
    m_numbers << number;
    m_list->addItem(QString::number(number));
    // Clearing the field after a successful add readies it for the next number.
    m_serial->clear();
}

void TAjoutManQitBordCieDlg::remove()
{
    const int row = m_list->currentRow();
    // With no current row (-1), nothing is removed.
    if (row < 0)
        return;
    // takeItem detaches the item without deleting it, so it is deleted here, and the same row
    // leaves m_numbers to keep the two in step.
    delete m_list->takeItem(row);
    m_numbers.removeAt(row);
}

void TAjoutManQitBordCieDlg::validate()
{
    // An empty list is refused, so an Accepted result always carries at least one number.
    if (m_numbers.isEmpty()) {
        errorBox(QStringLiteral("Sélection de quittance"), emptyManualListMessage());
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------

TChoixTypeQitBordCieDlg::TChoixTypeQitBordCieDlg(store::Database &db, QWidget *parent)
    : QDialog(parent)
{
    // Offers two modes: picking receipts by hand, or selecting by company with a due-date range, a
    // latest payment date and a receipt kind. The due range defaults to one year back up to today.
    setObjectName(QStringLiteral("TChoixTypeQitBordCieDlg"));
    setWindowTitle(QStringLiteral("Choix du type de quittance"));
    const QDate today = QDate::currentDate();
    auto *group = new QGroupBox(QStringLiteral("Bordereaux compagnie"), this);
    m_byReceipt = new QRadioButton(QStringLiteral("Par quittance"), group);
    m_byReceipt->setObjectName(QStringLiteral("byReceipt"));
    m_byReceipt->setChecked(true);
    m_byCompany = new QRadioButton(QStringLiteral("Par compagnie"), group);
    m_byCompany->setObjectName(QStringLiteral("byCompany"));
    m_company = new QComboBox(this);
    m_company->setObjectName(QStringLiteral("company"));
    // Only the company codes fill the box; the code text is what choice() returns.
    for (const reference::CodeAndLabel &c : reference::companyList(db))
        m_company->addItem(c.code);
    m_dueFrom = dateEdit(this, today.addYears(-1), "dueFrom");
    m_dueTo = dateEdit(this, today, "dueTo");
    m_paidUntil = dateEdit(this, today, "paidUntil");
    m_term = new QRadioButton(QStringLiteral("terme"), this);
    m_cash = new QRadioButton(QStringLiteral("comptant"), this);
    m_any = new QRadioButton(QStringLiteral("tout type"), this);
    m_term->setObjectName(QStringLiteral("term"));
    m_cash->setObjectName(QStringLiteral("cash"));
    m_any->setObjectName(QStringLiteral("any"));
    // "tout type" is preselected, so choice() yields ReceiptKind::Any unless the user picks
    // another kind.
    m_any->setChecked(true);
    auto *kinds = new QWidget(this);
    auto *kindRow = new QHBoxLayout(kinds);
    for (QRadioButton *r : {m_term, m_cash, m_any})
        kindRow->addWidget(r);
    auto *g = new QVBoxLayout(group);
    g->addWidget(m_byReceipt);
    g->addWidget(m_byCompany);
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Compagnie"), this), 0, 0);
    form->addWidget(m_company, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Echéance min"), this), 1, 0);
    form->addWidget(m_dueFrom, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Echéance max"), this), 2, 0);
    form->addWidget(m_dueTo, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Date règ. max"), this), 3, 0);
    form->addWidget(m_paidUntil, 3, 1);
    form->addWidget(new QLabel(QStringLiteral("Type de quittancement :"), this), 4, 0);
    form->addWidget(kinds, 4, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The company criteria are enabled only while "Par compagnie" is checked. The direct call sets
    // the initial state, disabled because "Par quittance" starts checked.
    const auto follow = [this] {
        for (QWidget *w : std::initializer_list<QWidget *>{m_company, m_dueFrom, m_dueTo, m_paidUntil, m_term, m_cash, m_any})
            w->setEnabled(m_byCompany->isChecked());
    };
    // toggled fires on both checking and unchecking "Par compagnie", which covers every switch
    // between the two exclusive buttons.
    connect(m_byCompany, &QRadioButton::toggled, this, follow);
    follow();
    connect(buttons, &QDialogButtonBox::accepted, this, &TChoixTypeQitBordCieDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TChoixTypeQitBordCieDlg::byCompany() const { return m_byCompany->isChecked(); }

CompanyChoice TChoixTypeQitBordCieDlg::choice() const
{
    CompanyChoice c;
    c.company = m_company->currentText();
    c.dueFrom = controls::parseMaskedDate(m_dueFrom->text());
    c.dueTo = controls::parseMaskedDate(m_dueTo->text());
    c.paidUntil = controls::parseMaskedDate(m_paidUntil->text());
    c.kind = m_term->isChecked() ? ReceiptKind::Term : m_cash->isChecked() ? ReceiptKind::Cash : ReceiptKind::Any;
    return c;
}

void TChoixTypeQitBordCieDlg::accept()
{
    // Criteria are checked only in company mode. A blank company is reported before any bad date.
    if (byCompany()) {
        const CompanyChoice c = choice();
        if (c.company.trimmed().isEmpty() || !c.dueFrom.isValid() || !c.dueTo.isValid() || !c.paidUntil.isValid()) {
            errorBox(windowTitle(), c.company.trimmed().isEmpty() ? QStringLiteral("Choisissez une compagnie.")
                                                                  : QStringLiteral("Date incorrecte"));
            return;
        }
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

TBordereauxCieSelDlg::TBordereauxCieSelDlg(store::Database &db, std::vector<StatementLine> lines, QString chosenCompany,
                                           const ReportOutput &output, QWidget *parent)
    : QDialog(parent), m_db(db), m_company(std::move(chosenCompany)), m_output(output)
{
    // The statement being assembled. Lines start in serial order, can be ticked and removed, can
    // be added by hand, and are then settled together.
    setObjectName(QStringLiteral("TBordereauxCieSelDlg"));
    setWindowTitle(QStringLiteral("Bordereaux compagnie sélectionnés"));
    // Built with ticks, so the last column holds the checkboxes.
    m_model = new StatementLinesModel(true, this);
    sortStatementLines(lines, StatementOrder::Serial);
    m_model->setLines(std::move(lines));
    m_grid = gridOf(this, m_model, 17);
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("totals"));
    auto *all = button(this, QStringLiteral("tous"), "all");
    auto *none = button(this, QStringLiteral("aucun"), "none");
    auto *remove = button(this, QStringLiteral("Retirer les quittances cochées"), "removeTicked");
    auto *add = button(this, QStringLiteral("Ajout manuel de quittance"), "addManually");
    auto *settle = button(this, QStringLiteral("Régler ce bordereau"), "settle");
    auto *cancel = button(this, QStringLiteral("Annuler"), "cancel");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sortButtons(this, [this](StatementOrder order) {
        // Sorts a copy of the current lines and resets the model with it. Tick states live in the
        // lines, so they survive the sort.
        std::vector<StatementLine> sorted = m_model->lines();
        sortStatementLines(sorted, order);
        m_model->setLines(std::move(sorted));
    }));
    layout->addWidget(m_grid);
    layout->addWidget(m_totals);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {all, none, remove, add, settle, cancel})
        row->addWidget(b);
    layout->addLayout(row);
    // Sets tick flags in place through lines(), then refresh() resets the model so the grid
    // repaints and showTotals runs.
    const auto tickAll = [this](bool tick) {
        for (StatementLine &l : m_model->lines())
            l.ticked = tick;
        m_model->refresh();
    };
    connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
    connect(remove, &QPushButton::clicked, this, &TBordereauxCieSelDlg::removeTicked);
    connect(add, &QPushButton::clicked, this, &TBordereauxCieSelDlg::addManually);
    connect(settle, &QPushButton::clicked, this, &TBordereauxCieSelDlg::settle);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Totals are recomputed on each model reset: sort, removal, manual addition and tick-all.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TBordereauxCieSelDlg::showTotals);
    showTotals();
}

void TBordereauxCieSelDlg::showTotals() { m_totals->setText(totalsText(totalsOf(m_model->lines()))); }

void TBordereauxCieSelDlg::removeTicked()
{
    // Only "Oui" (button 0) goes on; any other result keeps the list untouched.
    if (controls::NeoMessageDlg(QStringLiteral("Bordereaux compagnie"),
                                QStringLiteral("Confirmez-vous le retrait des quittances cochées de cette liste ?"),
                                {QStringLiteral("Oui"), QStringLiteral("Annuler")}, controls::NeoDlgType::Confirmation, 0, 1)
        != 0)
        return;
    // Rebuilds the list from the unticked lines. With nothing ticked, the content is unchanged but
    // the model is still reset.
    std::vector<StatementLine> kept;
    for (const StatementLine &l : m_model->lines())
        if (!l.ticked)
            kept.push_back(l);
    m_model->setLines(std::move(kept));
}

void TBordereauxCieSelDlg::addManually()
{
    // The current lines and company are passed on so that manualAdditionRefusal can judge each
    // number against them.
    TAjoutManQitBordCieDlg dialog(m_db, m_model->lines(), m_company, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<StatementLine> lines = m_model->lines();
    // Numbers for which payableReceipt finds no line are skipped without a message.
    for (int number : dialog.numbers())
        if (const std::optional<StatementLine> l = payableReceipt(m_db, number))
            lines.push_back(*l);
    m_model->setLines(std::move(lines));
}

void TBordereauxCieSelDlg::settle()
{
    const QString caption = QStringLiteral("Bordereaux Cie");
    const std::vector<StatementLine> &lines = m_model->lines();
    // With no lines there is nothing to settle and the click does nothing.
    if (lines.empty())
        return;
    const QModelIndex current = m_grid->currentIndex();
    // The company comes from the current grid row, or the first line when no row is current.
    // statementLinesRefusal then checks the whole list against that company's code.
    const StatementLine &head = lines[size_t(current.isValid() ? current.row() : 0)];
    // A StoreError anywhere below ends in an error box and leaves this dialog open.
    try {
        const StatementCompany company = statementCompany(m_db, head.company);
        if (const QString why = statementLinesRefusal(lines, company.code); !why.isEmpty()) {
            errorBox(caption, why);
            return;
        }
        TDateBordDlg dateDialog(this);
        if (dateDialog.exec() != QDialog::Accepted)
            return;
        const QDate date = dateDialog.date();
        const Money amount = totalsOf(lines).amountToPay();
        // An empty question means the amount needs no confirmation. Otherwise settling goes on
        // only if the answer is "Oui" (button 0).
        if (const QString question = negativeAmountQuestion(amount); !question.isEmpty())
            if (controls::NeoMessageDlg(caption, question, {QStringLiteral("Oui"), QStringLiteral("Non")},
                                        controls::NeoDlgType::Warning, 1, 1)
                != 0)
                return;
        std::vector<Cheque> cheques;
        // Cheques are collected only when there is something to pay, so a zero amount settles with
        // an empty cheque list.
        if (!amount.isZero()) {
            TChequesBordCieDlg chequeDialog(m_db, amount, this);
            if (chequeDialog.exec() != QDialog::Accepted)
                return;
            cheques = chequeDialog.cheques();
            checkCheques(m_db, cheques, amount);
        }

        // The number is reserved before printing so that the printed statement can carry it.
        const int number = reserveStatementNumber(m_db, date);
        StatementReport report(m_db, {number, date, company, cheques}, lines, false);
        TImprBordereauDlg print(report, true, m_output, this);
        bool settled = false;
        // Once printing starts, leaving the print dialog without "Continuer", or a StoreError from
        // printing or settling, releases the reserved number again.
        try {
            if (print.exec() == QDialog::Accepted) {
                // settleStatement runs only when the print dialog was left through "Continuer".
                settleStatement(m_db, {number, date, company.code, lines, cheques});
                settled = true;
            }
        } catch (const store::StoreError &) {
            releaseStatementNumber(m_db, number);
            // Rethrown after the release so that the outer handler shows the error text.
            throw;
        }
        if (!settled) {
            releaseStatementNumber(m_db, number);
            return;
        }
    } catch (const store::StoreError &e) {
        errorBox(caption, e.text());
        return;
    }
    // accept() hides this dialog first. The caller's exec() returns only after the completion
    // message is dismissed and settle() returns.
    accept();
    controls::NeoMessageDlg(caption, settlementDoneMessage(), {QStringLiteral("Ok")}, controls::NeoDlgType::Information,
                            0, 0);
}

// ---------------------------------------------------------------------------------------

TBordereauxCieDlg::TBordereauxCieDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    // The main screen: payable receipts in m_order, reloaded from the store after each sort click
    // and after each statement session.
    setObjectName(QStringLiteral("TBordereauxCieDlg"));
    setWindowTitle(QStringLiteral("Bordereaux Compagnie"));
    // Without ticks, the checkbox column is hidden.
    m_model = new StatementLinesModel(false, this);
    m_grid = gridOf(this, m_model, 17);
    auto *list = button(this, QStringLiteral("Liste quittances"), "printList");
    auto *make = button(this, QStringLiteral("Bordereaux Cies"), "makeStatement");
    auto *settled = button(this, QStringLiteral("Quittances réglées"), "settledStatements");
    auto *close = button(this, QStringLiteral("Fermer"), "close");
    auto *layout = new QVBoxLayout(this);
    // Sorting here reloads from the store in the new order rather than re-sorting in memory.
    layout->addWidget(sortButtons(this, [this](StatementOrder order) {
        m_order = order;
        reload();
    }));
    layout->addWidget(m_grid);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {list, make, settled})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(list, &QPushButton::clicked, this, &TBordereauxCieDlg::printList);
    connect(make, &QPushButton::clicked, this, &TBordereauxCieDlg::makeStatement);
    connect(settled, &QPushButton::clicked, this, &TBordereauxCieDlg::settledStatements);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The first reload runs in the constructor, so a StoreError from it escapes the constructor.
    resize(1100, 560);
    reload();
}

void TBordereauxCieDlg::reload() { m_model->setLines(payableReceipts(m_db, m_order)); }

void TBordereauxCieDlg::printList()
{
    // `output` is handed down to each report dialog this screen opens, so one replacement of it
    // reaches them all.
    TImprListeQitARegDlg dialog(m_db, output, this);
    dialog.exec();
}

void TBordereauxCieDlg::makeStatement()
{
    TChoixTypeQitBordCieDlg choice(m_db, this);
    if (choice.exec() != QDialog::Accepted)
        return;
    std::vector<StatementLine> lines;
    QString company;
    // By company, the criteria fetch the lines and the company is kept for later manual additions.
    // By receipt, the company stays empty.
    if (choice.byCompany()) {
        company = choice.choice().company;
        lines = chooseByCompany(m_db, choice.choice());
    } else {
        // `lines` is still empty here, so numbers are judged with no prior selection and no
        // company.
        TAjoutManQitBordCieDlg manual(m_db, lines, QString(), this);
        if (manual.exec() != QDialog::Accepted)
            return;
        for (int number : manual.numbers())
            if (const std::optional<StatementLine> l = payableReceipt(m_db, number))
                lines.push_back(*l);
    }
    TBordereauxCieSelDlg selection(m_db, std::move(lines), company, output, this);
    // The list reloads after the selection dialog closes, whether or not a statement was settled.
    selection.exec();
    reload();
}

void TBordereauxCieDlg::settledStatements()
{
    TBdxReglesDlg dialog(m_db, output, this);
    dialog.exec();
}

// ---------------------------------------------------------------------------------------

TBdxReglesDlg::TBdxReglesDlg(store::Database &db, const ReportOutput &output, QWidget *parent)
    : QDialog(parent), m_db(db), m_output(output)
{
    // Browses settled statements one at a time. The record buttons and the number search set
    // m_index, and show() loads that statement's lines in m_order.
    setObjectName(QStringLiteral("TBdxReglesDlg"));
    setWindowTitle(QStringLiteral("Bordereaux Réglés"));
    m_model = new StatementLinesModel(false, this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("totals"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    // Digits only; an empty field still passes and later fails toInt, which ends in "Bordereau non
    // trouvé".
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_number));
    auto *nav = new QHBoxLayout;
    // Navigation works on indexes into m_statements. With 3 statements, ">|" asks for index 2 and
    // ">" from 2 stays at 2.
    addRecordButtons(
        this, nav, [this] { return int(m_statements.size()); }, [this] { return m_index; }, [this](int index) { show(index); });
    nav->addWidget(m_title, 1);
    nav->addWidget(new QLabel(QStringLiteral("Numéro :"), this));
    nav->addWidget(m_number);
    auto *find = button(this, QStringLiteral("Chercher"), "search");
    nav->addWidget(find);
    auto *grid = gridOf(this, m_model, 17);
    auto *previewList = button(this, QStringLiteral("Aperçu  Listing"), "previewListing");
    auto *printList = button(this, QStringLiteral("Imprimer Listing"), "printListing");
    auto *reprint = button(this, QStringLiteral("Imprimer Bordereaux"), "reprint");
    auto *close = button(this, QStringLiteral("Fermer"), "close");
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nav);
    // A sort click shows the current statement again in the new order. With no statement shown,
    // show(-1) keeps the empty state.
    layout->addWidget(sortButtons(this, [this](StatementOrder order) {
        m_order = order;
        show(m_index);
    }));
    layout->addWidget(grid);
    layout->addWidget(m_totals);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {previewList, printList, reprint})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(find, &QPushButton::clicked, this, &TBdxReglesDlg::search);
    connect(m_number, &QLineEdit::returnPressed, this, &TBdxReglesDlg::search);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Does nothing when no statement is shown; otherwise it builds the listing of the shown
    // statement in m_order.
    const auto listing = [this](bool preview) {
        if (m_index < 0)
            return;
        SettledReceiptsReport report(m_db, m_statements[size_t(m_index)], m_order);
        if (preview)
            m_output.preview(report, this);
        else
            m_output.printCopies(report, {QString()}, this);
    };
    connect(previewList, &QPushButton::clicked, this, [listing] { listing(true); });
    connect(printList, &QPushButton::clicked, this, [listing] { listing(false); });
    // Rebuilds the statement report from the store by number and reopens the print dialog without
    // "Continuer", so this path never settles anything.
    connect(reprint, &QPushButton::clicked, this, [this] {
        if (m_index < 0)
            return;
        try {
            std::unique_ptr<StatementReport> report = statementReprint(m_db, currentNumber());
            TImprBordereauDlg dialog(*report, false, m_output, this);
            dialog.exec();
        } catch (const store::StoreError &e) {
            errorBox(windowTitle(), e.text());
        }
    });
    resize(1100, 560);
    // Loads the list once and opens on the last entry. With no statements, show(-1) leaves the
    // empty state.
    m_statements = statements::settledStatements(m_db);
    show(int(m_statements.size()) - 1);
}

// 0 stands for no statement shown.
int TBdxReglesDlg::currentNumber() const { return m_index < 0 ? 0 : m_statements[size_t(m_index)].number; }

void TBdxReglesDlg::show(int index)
{
    // Any index outside the list clears the title, lines and totals and sets m_index to -1, which
    // the listing and reprint buttons check.
    if (index < 0 || index >= int(m_statements.size())) {
        m_index = -1;
        m_title->clear();
        m_model->setLines({});
        m_totals->clear();
        return;
    }
    m_index = index;
    const SettledStatement &s = m_statements[size_t(index)];
    m_title->setText(QStringLiteral("Bordereaux n° %1 du %2").arg(s.number).arg(s.date.toString(QStringLiteral("dd/MM/yyyy"))));
    m_model->setLines(settledLines(m_db, s.number, m_order));
    m_totals->setText(totalsText(totalsOf(m_model->lines())));
}

bool TBdxReglesDlg::goTo(int number)
{
    // A linear scan over the list loaded at construction; the first statement with that number is
    // shown.
    for (size_t i = 0; i < m_statements.size(); ++i)
        if (m_statements[i].number == number) {
            show(int(i));
            return true;
        }
    return false;
}

void TBdxReglesDlg::search()
{
    bool ok = false;
    const int number = m_number->text().toInt(&ok);
    // Empty or non-numeric text, or a number missing from the loaded list, gives "Bordereau non
    // trouvé". The list is not reloaded, so only statements present when the dialog opened can be
    // found.
    if (!ok || !goTo(number))
        controls::NeoMessageDlg(windowTitle(), QStringLiteral("Bordereau non trouvé"), {QStringLiteral("OK")},
                                controls::NeoDlgType::Information, 0, 0);
}

void openInsurerStatements(store::Database &db, QWidget *parent)
{
    // A StoreError escaping the main screen, including its first reload in the constructor, is
    // shown in an error box instead of propagating to the caller.
    try {
        TBordereauxCieDlg dialog(db, parent);
        dialog.exec();
    } catch (const store::StoreError &e) {
        errorBox(QStringLiteral("Bordereaux Compagnie"), e.text());
    }
}

}  // namespace statements::ui

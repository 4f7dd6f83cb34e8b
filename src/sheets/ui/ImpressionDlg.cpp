/*
 * Builds the "Impression" dialog for one business list kind: the constructor reads
 * listKindInfo(kind) to decide which optional controls exist (period, account, introducer, term
 * boxes, company list), and every control that is not shown keeps a null pointer. request() and
 * updateButtons() test those pointers to know which fields apply. Each of the four output buttons
 * goes through reportToPrint(), which turns the controls into a ListRequest, checks it with
 * requestError() and builds a new BusinessListReport before previewing, printing or writing it.
 * The company ticks decide whether the output buttons are enabled.
 */
#include "sheets/ui/ImpressionDlg.h"

#include "controls/EditMask.h"
#include "printing/ReportCsv.h"
#include "printing/ReportRenderer.h"
#include "printing/ui/PrinterSetup.h"
#include "printing/ui/ReportPreview.h"
#include "store/StoreError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace sheets::ui {

namespace {

// Makes a date field with the shared date mask; an invalid date leaves the text unset, so the
// field starts blank under the mask, and a valid one is shown as dd/MM/yyyy.
QLineEdit *dateEdit(const QDate &date, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setInputMask(controls::qtInputMask(controls::DateMask));
    if (date.isValid())
        e->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
    return e;
}

}  // namespace

TImpressionDlg::TImpressionDlg(store::Database &db, ListKind kind, QWidget *parent, const QDate &today)
    : QDialog(parent), m_db(db), m_kind(kind)
{
    const ListKindInfo &info = listKindInfo(kind);
    setWindowTitle(QStringLiteral("Impression"));
    setObjectName(QStringLiteral("TImpressionDlg"));
    auto *outer = new QVBoxLayout(this);
    m_title = new QLabel(QString::fromUtf8(info.title), this);
    m_title->setObjectName(QStringLiteral("lbTitre"));
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 2);
    m_title->setFont(f);
    outer->addWidget(m_title);

    auto *form = new QFormLayout;
    outer->addLayout(form);
    // The two date fields are always created together, so request() reads m_to whenever m_from
    // exists.
    if (info.period != PeriodDefault::None) {
        m_from = dateEdit(defaultFrom(kind, today), this);
        m_to = dateEdit(defaultTo(kind, today), this);
        auto *period = new QHBoxLayout;
        period->addWidget(m_from);
        period->addWidget(new QLabel(QStringLiteral("au"), this));
        period->addWidget(m_to);
        form->addRow(QStringLiteral("du"), period);
        for (QLineEdit *e : {m_from, m_to})
            connect(e, &QLineEdit::editingFinished, this, [this, e] {
                // Warns only when the text is neither blank under the mask nor a valid date, and
                // only while the dialog is visible, so an empty field never triggers the message.
                if (!controls::maskedTextIsEmpty(e->displayText()) && !controls::parseMaskedDate(e->displayText()).isValid()
                    && isVisible())
                    QMessageBox::warning(this, QStringLiteral("Impression"), QStringLiteral("Date non valide"));
            });
    }
    if (info.usesAccount) {
        m_account = new QLineEdit(this);
        m_account->setMaxLength(8);
        form->addRow(QStringLiteral("Num Compte"), m_account);
    }
    if (info.usesIntroducer) {
        m_introducers = new QComboBox(this);
        // "Tous" carries an empty string as its data, which request() copies into r.introducer;
        // every other entry carries its introducer code.
        m_introducers->addItem(QStringLiteral("Tous"), QString());
        for (const Introducer &i : introducerChoices(db))
            m_introducers->addItem(QStringLiteral("(%1) %2").arg(i.code, i.label), i.code);
        form->addRow(QStringLiteral("Apporteur"), m_introducers);
    }
    if (info.usesTermBoxes) {
        m_ignoreMonthly = new QCheckBox(QStringLiteral("Ignorer les Mensuels"), this);
        m_ignoreDirectDebit = new QCheckBox(QStringLiteral("Ignorer les Prélèvements"), this);
        // Both term boxes start ticked.
        m_ignoreMonthly->setChecked(true);
        m_ignoreDirectDebit->setChecked(true);
        outer->addWidget(m_ignoreMonthly);
        outer->addWidget(m_ignoreDirectDebit);
    }
    if (info.usesCompanies) {
        m_companies = new QListWidget(this);
        m_companies->setObjectName(QStringLiteral("companies"));
        // Three columns of codes, read row by row.
        m_companies->setFlow(QListView::LeftToRight);
        m_companies->setWrapping(true);
        m_companies->setResizeMode(QListView::Adjust);
        // With 110-pixel cells and a minimum width of 3 * 110 + 30 = 360 pixels, three codes fit
        // on each row before wrapping.
        m_companies->setGridSize(QSize(110, 22));
        m_companies->setMinimumWidth(3 * 110 + 30);
        for (const QString &code : companyChoices(db)) {
            auto *item = new QListWidgetItem(code, m_companies);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Every company starts ticked, so by default request() sets no company filter and the
            // output buttons start enabled.
            item->setCheckState(Qt::Checked);
        }
        outer->addWidget(m_companies);
        auto *tick = new QHBoxLayout;
        auto *all = new QPushButton(QStringLiteral("Toutes"), this);
        auto *none = new QPushButton(QStringLiteral("Aucune"), this);
        tick->addWidget(all);
        tick->addWidget(none);
        tick->addStretch();
        outer->addLayout(tick);
        connect(all, &QPushButton::clicked, this, [this] { setAllCompanies(true); });
        connect(none, &QPushButton::clicked, this, [this] { setAllCompanies(false); });
        // Ticking or unticking any company fires itemChanged, so the output buttons follow the
        // ticks without an extra call.
        connect(m_companies, &QListWidget::itemChanged, this, [this] { updateButtons(); });
    }

    auto *buttons = new QHBoxLayout;
    m_preview = new QPushButton(QStringLiteral("Apercu"), this);
    m_print = new QPushButton(QStringLiteral("Imprimer"), this);
    m_pdf = new QPushButton(QStringLiteral("PDF..."), this);
    m_csv = new QPushButton(QStringLiteral("CSV..."), this);
    auto *setup = new QPushButton(QStringLiteral("Configuration"), this);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    for (QPushButton *b : {m_preview, m_print, m_pdf, m_csv, setup, close})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    connect(m_preview, &QPushButton::clicked, this, [this] { preview(); });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_pdf, &QPushButton::clicked, this, [this] {
        // The proposed file name is the kind's report name plus the extension; an empty path means
        // the user cancelled, and nothing is written.
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer en PDF"),
                                                          QString::fromLatin1(listKindInfo(m_kind).reportName) + QStringLiteral(".pdf"),
                                                          QStringLiteral("PDF (*.pdf)"));
        if (!path.isEmpty())
            writePdf(path);
    });
    connect(m_csv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer en CSV"),
                                                          QString::fromLatin1(listKindInfo(m_kind).reportName) + QStringLiteral(".csv"),
                                                          QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty())
            writeCsv(path);
    });
    connect(setup, &QPushButton::clicked, this, [this] { printing::showPrinterSetup(this); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Run once at the end so that the buttons match the initial ticks, including the case of a
    // company list with no entries.
    updateButtons();
}

void TImpressionDlg::setAllCompanies(bool ticked)
{
    // Each setCheckState also fires itemChanged and with it updateButtons(); the final call below
    // covers an empty list.
    for (int i = 0; i < m_companies->count(); ++i)
        m_companies->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    updateButtons();
}

void TImpressionDlg::updateButtons()
{
    // Without a company list the buttons are always enabled; with one, the loop stops at the first
    // ticked item, and an empty or fully unticked list disables them.
    bool any = true;
    if (m_companies) {
        any = false;
        for (int i = 0; i < m_companies->count() && !any; ++i)
            any = m_companies->item(i)->checkState() == Qt::Checked;
    }
    for (QPushButton *b : {m_preview, m_print, m_pdf, m_csv})
        if (b)
            b->setEnabled(any);
}

// Reads only the controls that exist for this kind; the fields of absent controls keep the
// ListRequest defaults.
ListRequest TImpressionDlg::request(QString *error) const
{
    ListRequest r;
    r.kind = m_kind;
    if (m_from) {
        r.from = controls::parseMaskedDate(m_from->displayText());
        r.to = controls::parseMaskedDate(m_to->displayText());
    }
    if (m_account)
        r.account = m_account->text().trimmed();
    if (m_introducers)
        r.introducer = m_introducers->currentData().toString();
    if (m_ignoreMonthly) {
        r.ignoreMonthly = m_ignoreMonthly->isChecked();
        r.ignoreDirectDebit = m_ignoreDirectDebit->isChecked();
    }
    if (m_companies) {
        QStringList ticked;
        for (int i = 0; i < m_companies->count(); ++i)
            if (m_companies->item(i)->checkState() == Qt::Checked)
                ticked << m_companies->item(i)->text();
        // Every company ticked: no filter, so that a receipt of a company in no list still prints.
        if (ticked.size() < m_companies->count() || m_companies->count() == 0)
            r.companies = ticked;
        // A list with no entries gives nothing to filter by, so the empty list assigned just above
        // is cleared again.
        if (m_companies->count() == 0)
            r.companies.reset();
    }
    // requestError() returns an empty string when the request can run; reportToPrint() relies on
    // that emptiness.
    if (error)
        *error = requestError(r);
    return r;
}

// Steps run in this order: validate the controls, build the report, check that it has rows; each
// failure shows its own message and gives null.
std::unique_ptr<BusinessListReport> TImpressionDlg::reportToPrint()
{
    QString error;
    const ListRequest r = request(&error);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Impression"), error);
        return nullptr;
    }
    try {
        auto report = std::make_unique<BusinessListReport>(m_db, r);
        // A valid request can still select nothing; the user is told, and no empty report is
        // output.
        if (!report->hasRows()) {
            QMessageBox::information(this, QStringLiteral("Impression"),
                                     QStringLiteral("Aucune donnée à imprimer sur cette période"));
            return nullptr;
        }
        return report;
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, QStringLiteral("Impression"), e.text());
    }
    return nullptr;
}

bool TImpressionDlg::preview()
{
    std::unique_ptr<BusinessListReport> report = reportToPrint();
    if (!report)
        return false;
    printing::previewReport(*report, this);
    return true;
}

bool TImpressionDlg::print()
{
    std::unique_ptr<BusinessListReport> report = reportToPrint();
    // The && short-circuits, so printReport() is never called on a null report, and the result is
    // whatever printReport() returns.
    return report && printing::printReport(*report, this);
}

bool TImpressionDlg::writePdf(const QString &path)
{
    std::unique_ptr<BusinessListReport> report = reportToPrint();
    if (!report)
        return false;
    try {
        // A StoreError thrown while writing is shown and gives false; the same pattern is repeated
        // in writeCsv().
        printing::renderToPdf(*report, path);
        return true;
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, QStringLiteral("Impression"), e.text());
    }
    return false;
}

bool TImpressionDlg::writeCsv(const QString &path)
{
    std::unique_ptr<BusinessListReport> report = reportToPrint();
    if (!report)
        return false;
    try {
        printing::writeReportCsv(*report, path);
        return true;
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, QStringLiteral("Impression"), e.text());
    }
    return false;
}

void openBusinessList(store::Database &db, ListKind kind, QWidget *parent)
{
    // The dialog lives on the stack and is modal, so it is destroyed as soon as exec() returns.
    TImpressionDlg dlg(db, kind, parent);
    dlg.exec();
}

}  // namespace sheets::ui

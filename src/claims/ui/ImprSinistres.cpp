/*
 * Lets the user print the claim list for a period and a set of companies. The constructor builds
 * the period boxes, fills the company checklist from companiesForClaimList and wires the buttons.
 * "Aperçu", "Imprimer" and "PDF..." all go through run(). run() checks the companies and dates,
 * builds a ClaimListReport and hands it to the matching hook. updateButtons follows every check
 * change, so those three buttons are enabled only while an enabled company is checked.
 */
#include "claims/ui/ImprSinistres.h"

#include "claims/ClaimReports.h"
#include "controls/DataControl.h"
#include "printing/ui/PrinterSetup.h"
#include "printing/ui/ReportPreview.h"
#include "store/StoreError.h"

#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace claims::ui {

namespace {

// The same format fills the default period and parses it back in run(), so the two cannot drift
// apart.
const QString DateFormat = QStringLiteral("dd/MM/yyyy");

// The caption is read as UTF-8 because captions carry accents such as "Aperçu", while the object
// name is plain Latin-1.
QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

TImprSinistres::TImprSinistres(store::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TImprSinistres"));
    setWindowTitle(QStringLiteral("Impression Sinistres"));
    auto *layout = new QVBoxLayout(this);
    auto *dates = new QHBoxLayout;
    m_from = new QLineEdit(this);
    m_from->setObjectName(QStringLiteral("EditDu"));
    m_to = new QLineEdit(this);
    m_to->setObjectName(QStringLiteral("EditAu"));
    // The mask lets only digits be typed and shows blanks as '_'. A half-typed date such as
    // "12/__/____" therefore fails to parse in run().
    for (QLineEdit *e : {m_from, m_to})
        e->setInputMask(QStringLiteral("99/99/9999;_"));
    // The default period starts thirty days before today and ends today.
    m_from->setText(QDate::currentDate().addDays(-30).toString(DateFormat));
    m_to->setText(QDate::currentDate().toString(DateFormat));
    dates->addWidget(new QLabel(QStringLiteral("du"), this));
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("au"), this));
    dates->addWidget(m_to);
    dates->addStretch();
    layout->addLayout(dates);

    layout->addWidget(new QLabel(QStringLiteral("Compagnies à prendre en compte :"), this));
    m_companies = new QListWidget(this);
    m_companies->setObjectName(QStringLiteral("CheckListCompagnies"));
    // Four columns, filled column by column.
    m_companies->setFlow(QListView::TopToBottom);
    m_companies->setWrapping(true);
    m_companies->setResizeMode(QListView::Adjust);
    m_companies->setGridSize(QSize(150, 20));
    layout->addWidget(m_companies, 1);
    // If the company list cannot be read, the error is shown and the dialog still opens with
    // whatever was listed; updateButtons at the end then keeps the output buttons disabled.
    try {
        for (const CompanyChoice &c : companiesForClaimList(db)) {
            auto *item = new QListWidgetItem(c.code, m_companies);
            item->setToolTip(c.label);
            // checkedCompanies returns this stored code, not the displayed text.
            item->setData(Qt::UserRole, c.code);
            if (c.claims > 0) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
            } else {
                // Without ItemIsEnabled, neither the user nor checkAll can toggle the item, and
                // checkedCompanies skips it.
                item->setFlags(Qt::ItemIsUserCheckable);   // greyed
                item->setCheckState(Qt::Unchecked);
            }
        }
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    auto *selection = new QHBoxLayout;
    QPushButton *all = button(this, "ButtonToutSel", "Tout sél.");
    QPushButton *none = button(this, "ButtonToutDesel", "Tout désel.");
    m_group = new QCheckBox(QStringLiteral("Grouper par Compagnie"), this);
    m_group->setObjectName(QStringLiteral("CheckBoxGrouper"));
    selection->addWidget(all);
    selection->addWidget(none);
    selection->addStretch();
    selection->addWidget(m_group);
    layout->addLayout(selection);

    auto *actions = new QHBoxLayout;
    m_preview = button(this, "ButtonApercu", "Aperçu");
    m_print = button(this, "ButtonImprimer", "Imprimer");
    m_pdf = button(this, "ButtonPdf", "PDF...");
    QPushButton *setup = button(this, "ButtonConfiguration", "Configuration");
    QPushButton *close = button(this, "ButtonFermer", "Fermer");
    for (QPushButton *b : {m_preview, m_print, m_pdf, setup, close})
        actions->addWidget(b);
    layout->addLayout(actions);

    // These default hooks are what the buttons run unless replaced. savePdf reads the grouping box
    // when it saves, so the proposed file name follows the choice made at that moment.
    preview = [this](ClaimListReport &r) { printing::previewReport(r, this); };
    print = [this](ClaimListReport &r) { printing::printReport(r, this); };
    savePdf = [this](ClaimListReport &r) {
        printing::saveReportAsPdf(r, this, ClaimListReport::reportName(m_group->isChecked()) + QStringLiteral(".pdf"));
    };
    connect(all, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { checkAll(false); });
    // itemChanged fires on every check toggle, including those made by checkAll, so the buttons
    // follow each change.
    connect(m_companies, &QListWidget::itemChanged, this, &TImprSinistres::updateButtons);
    connect(m_preview, &QPushButton::clicked, this, [this] { run(preview); });
    connect(m_print, &QPushButton::clicked, this, [this] { run(print); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { run(savePdf); });
    connect(setup, &QPushButton::clicked, this, [this] { printing::showPrinterSetup(this); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // This runs once the list is filled, so the buttons start disabled when no company has a
    // claim.
    updateButtons();
    resize(640, 360);
}

QStringList TImprSinistres::checkedCompanies() const
{
    QStringList codes;
    for (int i = 0; i < m_companies->count(); ++i) {
        const QListWidgetItem *item = m_companies->item(i);
        if ((item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked)
            codes << item->data(Qt::UserRole).toString();
    }
    return codes;
}

void TImprSinistres::checkAll(bool checked)
{
    for (int i = 0; i < m_companies->count(); ++i)
        if (QListWidgetItem *item = m_companies->item(i); item->flags() & Qt::ItemIsEnabled)
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    updateButtons();
}

void TImprSinistres::updateButtons()
{
    const bool some = !checkedCompanies().isEmpty();
    for (QPushButton *b : {m_preview, m_print, m_pdf})
        b->setEnabled(some);
}

void TImprSinistres::run(const std::function<void(ClaimListReport &)> &output)
{
    const QStringList companies = checkedCompanies();
    // This guards against reaching run() with nothing checked or with a hook left empty.
    if (companies.isEmpty() || !output)
        return;
    // A blank '_' left by the mask, or a day that does not exist, makes the date invalid.
    const QDate from = QDate::fromString(m_from->text(), DateFormat);
    const QDate to = QDate::fromString(m_to->text(), DateFormat);
    if (!from.isValid() || !to.isValid()) {
        controls::showErrorBox(QStringLiteral("Date non valide"));
        (from.isValid() ? m_to : m_from)->setFocus();
        return;
    }
    try {
        // Store errors raised while the report is being built end up in the catch below.
        ClaimListReport report(m_db, from, to, companies, m_group->isChecked());
        // An empty report shows the no-claim message and never reaches the hook.
        if (report.isEmpty()) {
            QMessageBox::information(this, windowTitle(), noClaimInPeriodMessage());
            return;
        }
        output(report);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
}

}  // namespace claims::ui

/*
 * Prints, previews or saves as PDF the lines of one journal over a date range. Journals appear as
 * a checkable list whose items carry their account; onItemChanged keeps at most one ticked, and
 * m_ticking guards against the itemChanged signals its own unticking raises. Each output button
 * asks reportForChoice for a JournalReport built from the ticked journal and the two parsed dates,
 * and passes it to the printing module only when it is not null. openJournalPrinting checks the
 * read permission before the dialog is built.
 */
#include "ledger/ui/JournalPrintDlg.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "ledger/JournalEntries.h"
#include "ledger/JournalReport.h"
#include "printing/ui/ReportPreview.h"
#include "receipts/Accounts.h"
#include "store/StoreError.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledger {

namespace {

using controls::DateMask;

// The date mask comes from DateMask; from() and to() parse the text back with parseMaskedDate.
QLineEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setInputMask(controls::qtInputMask(DateMask));
    return edit;
}

// An Error type gets the "Erreur" caption; any other type gets "Information".
void say(const QString &text, controls::NeoDlgType type)
{
    controls::NeoMessageDlg(type == controls::NeoDlgType::Error ? QStringLiteral("Erreur") : QStringLiteral("Information"),
                            text, {QStringLiteral("OK")}, type, 0, 0);
}

}  // namespace

TImpJournauxBanque::TImpJournauxBanque(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("ImpJournauxBanque"));
    setWindowTitle(QStringLiteral("Impression Journaux"));

    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Journaux à prendre en compte"), this);
    auto *boxLayout = new QVBoxLayout(box);
    m_journals = new QListWidget(box);
    m_journals->setObjectName(QStringLiteral("ListeJournaux"));
    boxLayout->addWidget(m_journals);
    layout->addWidget(box);

    auto *period = new QHBoxLayout;
    m_from = dateEdit(this, "EditDu");
    m_to = dateEdit(this, "EditAu");
    period->addWidget(new QLabel(QStringLiteral("du"), this));
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("au"), this));
    period->addWidget(m_to);
    period->addStretch();
    layout->addLayout(period);

    auto *buttons = new QHBoxLayout;
    m_preview = new QPushButton(QStringLiteral("Aperçu"), this);
    m_print = new QPushButton(QStringLiteral("Imprimer"), this);
    m_pdf = new QPushButton(QStringLiteral("PDF..."), this);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    for (QPushButton *b : {m_preview, m_print, m_pdf, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Reading inside the try means a store error still opens the dialog, with the journals listed
    // so far.
    try {
        for (const Journal &j : journals(m_db)) {
            // Shows "account – lib1", or the account alone when lib1 is blank; the account is kept
            // in UserRole so chosenJournal does not depend on the label.
            auto *item = new QListWidgetItem(j.lib1.trimmed().isEmpty() ? j.account : j.account + QStringLiteral(" – ") + j.lib1.trimmed(),
                                             m_journals);
            item->setData(Qt::UserRole, j.account);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // count() is 1 only just after the first item is added, so only the first journal
            // starts ticked. These calls run before the itemChanged connection exists, so
            // onItemChanged is not triggered.
            item->setCheckState(m_journals->count() == 1 ? Qt::Checked : Qt::Unchecked);
        }
    } catch (const store::StoreError &e) {
        say(e.text(), controls::NeoDlgType::Error);
    }
    // Both ends of the period start at today.
    setPeriod(QDate::currentDate(), QDate::currentDate());

    connect(m_journals, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *item) { onItemChanged(m_journals->row(item)); });
    connect(m_preview, &QPushButton::clicked, this, &TImpJournauxBanque::preview);
    connect(m_print, &QPushButton::clicked, this, &TImpJournauxBanque::print);
    connect(m_pdf, &QPushButton::clicked, this, &TImpJournauxBanque::savePdf);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// One journal at a time: ticking one unticks the one ticked before.
void TImpJournauxBanque::onItemChanged(int row)
{
    // Unticks are ignored, so unticking the only ticked item leaves none. m_ticking is set because
    // each setCheckState below emits itemChanged and re-enters this method.
    if (m_ticking || m_journals->item(row)->checkState() != Qt::Checked)
        return;
    m_ticking = true;
    for (int i = 0; i < m_journals->count(); ++i)
        if (i != row)
            m_journals->item(i)->setCheckState(Qt::Unchecked);
    m_ticking = false;
}

QString TImpJournauxBanque::chosenJournal() const
{
    // Returns the first ticked item's account; at most one should be ticked.
    for (int i = 0; i < m_journals->count(); ++i)
        if (m_journals->item(i)->checkState() == Qt::Checked)
            return m_journals->item(i)->data(Qt::UserRole).toString();
    return {};
}

void TImpJournauxBanque::chooseJournal(const QString &account)
{
    // Matched exactly on the stored account. Ticking an item triggers onItemChanged, which unticks
    // the rest.
    for (int i = 0; i < m_journals->count(); ++i)
        if (m_journals->item(i)->data(Qt::UserRole).toString() == account)
            m_journals->item(i)->setCheckState(Qt::Checked);
}

QDate TImpJournauxBanque::from() const { return controls::parseMaskedDate(m_from->text()); }
QDate TImpJournauxBanque::to() const { return controls::parseMaskedDate(m_to->text()); }

void TImpJournauxBanque::setPeriod(const QDate &from, const QDate &to)
{
    // Both dates are written as dd/MM/yyyy into the masked edits.
    m_from->setText(from.toString(QStringLiteral("dd/MM/yyyy")));
    m_to->setText(to.toString(QStringLiteral("dd/MM/yyyy")));
}

std::unique_ptr<JournalReport> TImpJournauxBanque::reportForChoice()
{
    // The checks run in order: a ticked journal, then two valid dates, then a report with at least
    // one line. The first failure shows its message and returns null.
    const QString journal = chosenJournal();
    if (journal.isEmpty()) {
        say(QStringLiteral("Veuillez sélectionner un journal."), controls::NeoDlgType::Information);
        return nullptr;
    }
    if (!from().isValid() || !to().isValid()) {
        say(QStringLiteral("Date non valide"), controls::NeoDlgType::Error);
        return nullptr;
    }
    try {
        auto report = std::make_unique<JournalReport>(m_db, journal, from(), to());
        // A period with no line gives noEntriesMessage and no report, so nothing is previewed,
        // printed or saved.
        if (report->lineCount() == 0) {
            say(noEntriesMessage(), controls::NeoDlgType::Information);
            return nullptr;
        }
        return report;
    } catch (const store::StoreError &e) {
        say(e.text(), controls::NeoDlgType::Error);
    }
    return nullptr;
}

void TImpJournauxBanque::preview()
{
    if (std::unique_ptr<JournalReport> report = reportForChoice())
        printing::previewReport(*report, this);
}

void TImpJournauxBanque::print()
{
    if (std::unique_ptr<JournalReport> report = reportForChoice())
        printing::printReport(*report, this);
}

// The proposed name joins the journal account and the end date as yyyy-MM-dd.
void TImpJournauxBanque::savePdf()
{
    if (std::unique_ptr<JournalReport> report = reportForChoice())
        printing::saveReportAsPdf(*report, this,
                                  QStringLiteral("Journal %1 %2.pdf")
                                      .arg(chosenJournal(), to().toString(QStringLiteral("yyyy-MM-dd"))));
}

// The permission check runs first; the dialog is modal and destroyed on return.
void openJournalPrinting(store::Database &db, QWidget *parent)
{
    // Refused before the window opens, not only by the menu that leads here.
    receipts::requireAccountingRead();
    TImpJournauxBanque dialog(db, parent);
    dialog.exec();
}

}  // namespace ledger

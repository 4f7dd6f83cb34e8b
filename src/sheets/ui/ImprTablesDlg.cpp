/*
 * Prints the client or policy sheet from a dialog: one check box per section, a choice between the
 * current record and the marked ones, and the two print options. request() gathers these widgets
 * into a SheetRequest each time one is needed. The current record's number is not stored; it is
 * asked of the callback given at construction, so the dialog always follows the screen that opened
 * it. applyScope() counts the records again whenever the scope is toggled and whenever the dialog
 * is shown, and enables Preview, Print and PDF only when something would print. InfoClientPolice()
 * checks the request once more, logs an event, then hands a SheetReport to the preview, the
 * printer or a PDF file.
 */
#include "sheets/ui/ImprTablesDlg.h"

#include "firm/Configuration.h"
#include "printing/ReportRenderer.h"
#include "printing/ui/PrinterSetup.h"
#include "printing/ui/ReportPreview.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sheets::ui {

// The layout ends with the defaults and the scope applied, so the ticks match IMPR_CLIENT /
// IMPR_POLICE and the buttons match the record count before the first show.
TImprTablesDlg::TImprTablesDlg(store::Database &db, SheetKind kind, std::function<QString()> currentRecord,
                               QWidget *parent)
    : QDialog(parent), m_db(db), m_kind(kind), m_currentRecord(std::move(currentRecord))
{
    const bool client = kind == SheetKind::Client;
    setWindowTitle(client ? QStringLiteral("Tables du client à imprimer") : QStringLiteral("Tables de la police à imprimer"));
    setObjectName(client ? QStringLiteral("TImprTablesClientDlg") : QStringLiteral("TImprTablesPoliceDlg"));
    auto *outer = new QVBoxLayout(this);
    m_title = new QLabel(this);
    QFont f = m_title->font();
    f.setBold(true);
    f.setItalic(true);
    f.setPointSizeF(f.pointSizeF() + 4);
    m_title->setFont(f);
    outer->addWidget(m_title);

    auto *scope = new QHBoxLayout;
    m_current = new QRadioButton(client ? QStringLiteral("Client courant") : QStringLiteral("Police courante"), this);
    m_selected = new QRadioButton(client ? QStringLiteral("Clients sélectionnés") : QStringLiteral("Polices sélectionnées"), this);
    m_current->setChecked(true);
    scope->addWidget(m_current);
    scope->addWidget(m_selected);
    outer->addLayout(scope);
    m_message = new QLabel(this);
    m_message->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    outer->addWidget(m_message);

    auto *box = new QGroupBox(QStringLiteral("Tables"), this);
    auto *grid = new QGridLayout(box);
    int i = 0;
    // Sections fill a grid three columns wide: section i goes to row i / 3, column i % 3, so the
    // fifth section (i = 4) lands in row 1, column 1. Each box is kept in m_sections under its
    // field name, and both request() and applyDefaults() work through that key.
    for (const SheetSection &s : sheetSections(kind)) {
        auto *check = new QCheckBox(QString::fromUtf8(s.caption), box);
        check->setObjectName(QString::fromLatin1(s.field));
        m_sections.insert(QString::fromLatin1(s.field), check);
        grid->addWidget(check, i / 3, i % 3);
        ++i;
    }
    outer->addWidget(box);
    auto *ticks = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("Toutes les tables"), this);
    auto *none = new QPushButton(QStringLiteral("Aucune table"), this);
    auto *defaults = new QPushButton(QStringLiteral("Défaut"), this);
    defaults->setToolTip(QStringLiteral("Valeurs par défaut"));
    ticks->addWidget(all);
    ticks->addWidget(none);
    ticks->addWidget(defaults);
    outer->addLayout(ticks);

    m_clientVersion = new QCheckBox(QStringLiteral("Pour le client"), this);
    m_positive = new QCheckBox(QStringLiteral("Quittances positives"), this);
    outer->addWidget(m_clientVersion);
    outer->addWidget(m_positive);

    auto *buttons = new QHBoxLayout;
    m_preview = new QPushButton(QStringLiteral("Aperçu"), this);
    m_print = new QPushButton(QStringLiteral("Imprimer"), this);
    m_pdf = new QPushButton(QStringLiteral("PDF..."), this);
    auto *setup = new QPushButton(QStringLiteral("Config."), this);
    auto *back = new QPushButton(QStringLiteral("Retour"), this);
    back->setToolTip(QStringLiteral("Retour au fichier Clients"));
    for (QPushButton *b : {m_preview, m_print, m_pdf, setup, back})
        buttons->addWidget(b);
    outer->addLayout(buttons);

    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(defaults, &QPushButton::clicked, this, &TImprTablesDlg::applyDefaults);
    // toggled fires on both checking and unchecking, and the two radios exclude each other, so
    // choosing "sélectionnés" also unchecks m_current and this one connection covers both
    // directions.
    connect(m_current, &QRadioButton::toggled, this, [this] { applyScope(); });
    connect(m_preview, &QPushButton::clicked, this, [this] { InfoClientPolice(SheetOutput::Preview); });
    connect(m_print, &QPushButton::clicked, this, [this] { InfoClientPolice(SheetOutput::Print); });
    // The suggested file name is the title plus ".pdf", for example "Fiche Client.pdf". Cancelling
    // the file dialog gives an empty path, and then nothing is printed.
    connect(m_pdf, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer en PDF"),
                                                          sheetTitle(request()) + QStringLiteral(".pdf"),
                                                          QStringLiteral("PDF (*.pdf)"));
        if (!path.isEmpty())
            InfoClientPolice(SheetOutput::Pdf, path);
    });
    connect(setup, &QPushButton::clicked, this, [this] { printing::showPrinterSetup(this); });
    connect(back, &QPushButton::clicked, this, &QDialog::accept);

    applyDefaults();
    applyScope();
}

// Each box takes the value of a default whose key equals its field name, ignoring case. A field
// with no such key is unticked. If several keys match once case is ignored, the last one in the
// map's key order wins.
void TImprTablesDlg::applyDefaults()
{
    const QMap<QString, bool> defaults =
        firm::readPrintDefaults(m_db, m_kind == SheetKind::Client ? firm::PrintSheet::Client : firm::PrintSheet::Policy);
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        bool ticked = false;
        for (auto d = defaults.begin(); d != defaults.end(); ++d)
            if (d.key().compare(it.key(), Qt::CaseInsensitive) == 0)
                ticked = d.value();
        it.value()->setChecked(ticked);
    }
}

void TImprTablesDlg::tickAll(bool ticked)
{
    for (QCheckBox *c : std::as_const(m_sections))
        c->setChecked(ticked);
}

// Returns whether the request would print anything. For the Selected scope this means counting the
// marked records; a StoreError counts as none. For Current it only checks that the callback gave a
// number.
bool TImprTablesDlg::applyScope()
{
    SheetRequest r = request();
    m_title->setText(sheetTitle(r));
    bool any = true;
    if (r.scope == SheetScope::Selected) {
        try {
            any = sheetCount(m_db, r) > 0;
        } catch (const store::StoreError &) {
            any = false;
        }
    } else {
        any = !r.current.isEmpty();
    }
    // The red message is shown only for the Selected scope. When no current record exists, the
    // buttons are disabled without any message.
    m_message->setText(any || r.scope == SheetScope::Current
                           ? QString()
                           : (m_kind == SheetKind::Client ? QStringLiteral("Aucun client sélectionné !")
                                                          : QStringLiteral("Aucune police sélectionnée !")));
    for (QPushButton *b : {m_preview, m_print, m_pdf})
        b->setEnabled(any);
    return any;
}

// The marks or the current record may change while the dialog is hidden, so the scope is evaluated
// again on every show.
void TImprTablesDlg::showEvent(QShowEvent *event)
{
    applyScope();
    QDialog::showEvent(event);
}

// Built fresh from the widgets on each call. A null callback leaves current empty, which the
// Current scope treats as nothing to print.
SheetRequest TImprTablesDlg::request() const
{
    SheetRequest r;
    r.kind = m_kind;
    r.scope = m_selected->isChecked() ? SheetScope::Selected : SheetScope::Current;
    r.current = m_currentRecord ? m_currentRecord() : QString();
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        if (it.value()->isChecked())
            r.sections.insert(it.key());
    r.clientVersion = m_clientVersion->isChecked();
    r.positiveOnly = m_positive->isChecked();
    r.printedBy = m_db.userName();
    return r;
}

// Returns true once output has been produced; for Print it returns the printer's own result. An
// empty current number is refused before any database query. The event is recorded only after both
// checks pass and before the report is built.
bool TImprTablesDlg::InfoClientPolice(SheetOutput output, const QString &pdfPath)
{
    const SheetRequest r = request();
    const QString caption = m_kind == SheetKind::Client ? QStringLiteral("Fiche client") : QStringLiteral("Fiche police");
    try {
        if (r.scope == SheetScope::Current && r.current.isEmpty()) {
            QMessageBox::information(parentWidget() ? parentWidget() : this, caption,
                                     m_kind == SheetKind::Client ? QStringLiteral("Aucun client à imprimer")
                                                                 : QStringLiteral("Aucune police à imprimer"));
            return false;
        }
        // This count can still find nothing even with a number present, so the message depends on
        // the scope: "sélectionné" for marked records, "à imprimer" otherwise.
        if (sheetCount(m_db, r) == 0) {
            QMessageBox::information(parentWidget() ? parentWidget() : this, caption,
                                     r.scope == SheetScope::Selected
                                         ? (m_kind == SheetKind::Client ? QStringLiteral("Aucun client sélectionné !")
                                                                        : QStringLiteral("Aucune police sélectionnée !"))
                                         : (m_kind == SheetKind::Client ? QStringLiteral("Aucun client à imprimer")
                                                                        : QStringLiteral("Aucune police à imprimer")));
            return false;
        }
        m_db.recordEvent(m_kind == SheetKind::Client ? QStringLiteral("Client") : QStringLiteral("Police"),
                         QStringLiteral("Impression"));
        SheetReport report(m_db, r);
        switch (output) {
        case SheetOutput::Preview:
            // While the dialog is hidden, its parent window is used instead, so this method can be
            // called without the dialog being shown.
            printing::previewReport(report, isVisible() ? this : parentWidget());
            return true;
        case SheetOutput::Print:
            return printing::printReport(report, isVisible() ? this : parentWidget());
        case SheetOutput::Pdf:
            printing::renderToPdf(report, pdfPath);
            return true;
        }
    } catch (const store::StoreError &e) {
        QMessageBox::critical(parentWidget() ? parentWidget() : this, caption, e.text());
    }
    return false;
}

}  // namespace sheets::ui

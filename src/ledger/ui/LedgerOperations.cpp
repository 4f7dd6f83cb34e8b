/*
 * Runs three accounting operations from the UI: cancelling an entry, closing a year and exporting
 * a FEC file. Each one gathers input through InputQuery or its own dialog, asks its confirmations,
 * and then calls the ledger functions that do the work. Every StoreError is caught and shown
 * through sayError, after which the run functions return false. The question and prompt texts come
 * from the ledger modules.
 */
#include "ledger/ui/LedgerOperations.h"

#include "controls/NeoDlg.h"
#include "firm/Configuration.h"
#include "ledger/EntryCancellation.h"
#include "ledger/FecExport.h"
#include "ledger/YearClosing.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ledger {

namespace {

using controls::NeoDlgType;
using controls::NeoMessageDlg;

void sayError(const QString &text)
{
    NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

void sayInformation(const QString &text)
{
    NeoMessageDlg(QStringLiteral("Information"), text, {QStringLiteral("OK")}, NeoDlgType::Information, 0, 0);
}

// Returns true only when NeoMessageDlg returns 0, and "Oui" is listed first. The caption is always
// "Confirmation", while type sets the icon style.
bool askYesNo(const QString &text, NeoDlgType type = NeoDlgType::Confirmation)
{
    return NeoMessageDlg(QStringLiteral("Confirmation"), text, {QStringLiteral("Oui"), QStringLiteral("Non")}, type, 1, 1) == 0;
}

}  // namespace

// Returns true only when cancelEntry ran; a cancelled input box or either "Non" answer returns
// false with nothing changed.
bool runEntryCancellation(store::Database &db, QWidget *parent)
{
    QString typed;
    if (!controls::InputQuery(parent, QStringLiteral("InputAnnulerEcriture"), cancelTitle(), cancelPrompt(), typed))
        return false;
    try {
        const std::vector<CancelledLine> entry = entryToCancel(db, typed);
        // Both the question about the entry found and the warning must be answered "Oui", in that
        // order.
        if (!askYesNo(cancelQuestion(entry)) || !askYesNo(cancelWarning(), NeoDlgType::Warning))
            return false;
        // The cancellation is made by the serial of the first line returned for the entry.
        cancelEntry(db, entry.front().serial);
        return true;
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
    return false;
}

// Asks first, then proposes the previous calendar year, which may be edited.
bool runYearClosing(store::Database &db, QWidget *parent)
{
    if (!askYesNo(closingConfirmQuestion()))
        return false;
    QString typed = QString::number(QDate::currentDate().year() - 1);
    if (!controls::InputQuery(parent, QStringLiteral("InputAnneeCloture"), closingYearTitle(), closingYearPrompt(), typed))
        return false;
    bool ok = false;
    const int year = typed.trimmed().toInt(&ok);
    // The trimmed text must be an integer of exactly four characters; for example "23" is refused
    // even though it converts.
    if (!ok || typed.trimmed().size() != 4) {
        sayError(QStringLiteral("Année incorrecte : %1").arg(typed.trimmed()));
        return false;
    }
    if (!askYesNo(closingYearQuestion(year)))
        return false;
    try {
        // Any refusal reasons are listed one per line and nothing is closed.
        if (const QStringList reasons = closingRefusals(db, year); !reasons.isEmpty()) {
            sayError(reasons.join(QLatin1Char('\n')));
            return false;
        }
        // The last question offers "OK" and "Annuler"; any result other than 0 aborts.
        if (NeoMessageDlg(QStringLiteral("Confirmation"), closingLastQuestion(), {QStringLiteral("OK"), QStringLiteral("Annuler")},
                          NeoDlgType::Warning, 1, 1)
            != 0)
            return false;
        const ClosingResult r = closeYear(db, year);
        // The message reports how many lines the closing processed.
        sayInformation(closingDoneMessage(r.processedLines));
        return true;
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
    return false;
}

TExportFecDlg::TExportFecDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("ExportFec"));
    setWindowTitle(QStringLiteral("Export FEC"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("SpinAnnee"));
    // The year is limited to 1900–2199 and starts at the previous calendar year.
    m_year->setRange(1900, 2199);
    m_year->setValue(QDate::currentDate().year() - 1);
    form->addRow(QStringLiteral("Année :"), m_year);
    m_siren = new QLineEdit(this);
    m_siren->setObjectName(QStringLiteral("EditSiren"));
    m_siren->setMaxLength(11);
    // A failure reading the SIREN is shown, but the dialog still opens with the field empty.
    try {
        m_siren->setText(firm::firmSiren(db));
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
    form->addRow(QStringLiteral("SIREN du cabinet :"), m_siren);
    auto *folderRow = new QHBoxLayout;
    // The folder defaults to the user's home directory; the "..." button replaces it only when a
    // folder is chosen.
    m_folder = new QLineEdit(QDir::homePath(), this);
    m_folder->setObjectName(QStringLiteral("EditDossier"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    folderRow->addWidget(m_folder);
    folderRow->addWidget(browse);
    form->addRow(QStringLiteral("Dossier :"), folderRow);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("Exporter"), this);
    m_export->setObjectName(QStringLiteral("ButtonExporter"));
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Dossier du fichier"), m_folder->text());
        if (!folder.isEmpty())
            m_folder->setText(folder);
    });
    connect(m_export, &QPushButton::clicked, this, &TExportFecDlg::exportYear);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TExportFecDlg::exportYear()
{
    try {
        // When the typed SIREN, spaces removed, differs from the stored one, it is stored, and the
        // field shows the text storeFirmSiren returns.
        if (m_siren->text().remove(QLatin1Char(' ')) != firm::firmSiren(m_db))
            m_siren->setText(firm::storeFirmSiren(m_db, m_siren->text()));
        const QString siren = requireFirmSiren(m_db);
        const QDir folder(m_folder->text().trimmed());
        // An empty path is refused explicitly because QDir treats an empty path as the current
        // directory, which exists.
        if (m_folder->text().trimmed().isEmpty() || !folder.exists()) {
            sayError(QStringLiteral("Le dossier %1 est introuvable.").arg(m_folder->text().trimmed()));
            return;
        }
        const QString path = folder.filePath(fecFileName(siren, m_year->value()));
        // An existing file is replaced only after "Oui".
        if (QFileInfo::exists(path)
            && !askYesNo(QStringLiteral("Le fichier %1 existe déjà. Le remplacer ?").arg(QDir::toNativeSeparators(path))))
            return;
        // Written under a temporary name and renamed when complete.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            sayError(QStringLiteral("Impossible d'écrire %1 : %2").arg(QDir::toNativeSeparators(path), file.errorString()));
            return;
        }
        // If writeFec throws, the QSaveFile is destroyed without commit, so any existing file at
        // the path is left untouched.
        const FecSummary s = writeFec(m_db, m_year->value(), file);
        if (!file.commit()) {
            sayError(QStringLiteral("Impossible d'écrire %1 : %2").arg(QDir::toNativeSeparators(path), file.errorString()));
            return;
        }
        // Set only after a successful commit.
        m_written = path;
        sayInformation(QStringLiteral("%1 écriture(s), %2 ligne(s) exportée(s) dans\n%3")
                           .arg(s.entries)
                           .arg(s.lines)
                           .arg(QDir::toNativeSeparators(path)));
    } catch (const store::StoreError &e) {
        sayError(e.text());
    }
}

}  // namespace ledger

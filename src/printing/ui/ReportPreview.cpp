/*
 * Offers the report's user-facing outputs: on-screen preview, printing, printing several copies,
 * and saving as PDF. Each output first goes through a Qt dialog and then hands the report to the
 * renderer. Preview and printing use the session printer, so choices made in a print dialog carry
 * over to later prints, and the report's orientation and margins are applied to that printer
 * before each dialog opens. Store errors raised while rendering are caught here and shown in an
 * error box, and the wait cursor is restored on both the success and failure paths.
 */
#include "printing/ui/ReportPreview.h"

#include "controls/NeoDlg.h"
#include "printing/Report.h"
#include "printing/ReportRenderer.h"
#include "printing/ui/PrinterSetup.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace printing {

namespace {

void showError(const QString &text)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0, 0);
}

}  // namespace

void previewReport(Report &report, QWidget *parent)
{
    QPrinter &printer = sessionPrinter();
    // Set before the dialog opens, so the preview pages already show the report's orientation and
    // margins.
    applyPageFormat(report.layout(), printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Aperçu – ") + report.parameters().expand(report.layout().title));
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    QString failure;
    // The lambda runs inside exec(), so capturing report and failure by reference is bounded by
    // this function's frame.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        // No exception may cross the preview's signal: the failure is shown once it returns.
        try {
            renderReport(report, *target);
        } catch (const store::StoreError &e) {
            failure = e.text();
        }
    });
    dialog.exec();
    if (!failure.isEmpty())
        showError(failure);
}

bool printReport(Report &report, QWidget *parent)
{
    QPrinter &printer = sessionPrinter();
    applyPageFormat(report.layout(), printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimer"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Override cursors stack, so each early return below restores it once before the message box
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        renderReport(report, printer);
    } catch (const store::StoreError &e) {
        QApplication::restoreOverrideCursor();
        showError(e.text());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

bool printReportCopies(Report &report, QWidget *parent, const QString &copyParameter, const QStringList &copyNames)
{
    QPrinter &printer = sessionPrinter();
    applyPageFormat(report.layout(), printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimer"));
    // Cancelling renders nothing and reports false, the same as a failed print.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        renderCopies(report, printer, copyParameter, copyNames);
    } catch (const store::StoreError &e) {
        QApplication::restoreOverrideCursor();
        showError(e.text());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

bool saveReportAsPdf(Report &report, QWidget *parent, const QString &suggestedName)
{
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Enregistrer en PDF"),
                                                QDir::home().filePath(suggestedName),
                                                QStringLiteral("Documents PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    // The check is case-insensitive, so "bilan.PDF" keeps its name while "bilan" becomes
    // "bilan.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // No device is passed here, so the session printer's setup is not applied to the file.
        renderToPdf(report, path);
    } catch (const store::StoreError &e) {
        QApplication::restoreOverrideCursor();
        showError(e.text());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

}  // namespace printing

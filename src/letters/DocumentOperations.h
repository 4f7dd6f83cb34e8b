#pragma once

#include <QString>
#include <QStringList>

namespace letters {

// What the desktop's word processor does for us, through LibreOffice's headless
// converter (run with a private profile folder, so that it never meets a LibreOffice the
// user has open) and the system's print queue.

QString sofficeProgram();        // empty when LibreOffice is not installed
QString sofficeMissingMessage();
// Converts `document` to PDF at `pdfPath`. Throws LetterError with a French message.
void convertToPdf(const QString &document, const QString &pdfPath);
// Prints `document` on the default printer (PDF, then lp). Throws LetterError.
void printDocument(const QString &document);
// Converts the old .doc templates of `folder` that have no .docx beside them, once, with
// LibreOffice; gives the French messages of the conversions that failed.
QStringList convertOldTemplates(const QString &folder);

}  // namespace letters

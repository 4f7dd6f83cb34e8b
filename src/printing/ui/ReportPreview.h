#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace printing {

class Report;

// The three ways out of a report, for the screens. Each renders the report afresh (its
// queries run again); a store error is shown in an error box and ends the operation.

// Shows the report in the print preview (modal), from which the user may also print it.
void previewReport(Report &report, QWidget *parent);

// Asks for the printer (the session's, see PrinterSetup.h) and prints. Returns whether it
// printed.
bool printReport(Report &report, QWidget *parent);

// Asks for the printer once and prints every copy in one job, `copyParameter` set to each
// name in turn (see renderCopies). Returns whether it printed.
bool printReportCopies(Report &report, QWidget *parent, const QString &copyParameter, const QStringList &copyNames);

// Asks for a file name and writes the report as PDF there (temporary name, renamed when
// complete). `suggestedName` is the file name proposed. Returns whether a file was written.
bool saveReportAsPdf(Report &report, QWidget *parent, const QString &suggestedName);

}  // namespace printing

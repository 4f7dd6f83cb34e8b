#pragma once

#include <QString>

// A report's detail rows as a CSV file for a spreadsheet: UTF-8, a header row of the
// column captions, values separated by semicolons as French spreadsheets expect, each
// value as the printed cell shows it. Group headings, totals and titles stay in the PDF.

namespace printing {

class Report;

// Writes the rows under a temporary name, renamed to `path` when complete. Returns the
// number of rows written. Throws store::StoreError with a French message when the file
// cannot be written; store errors of the rows' queries travel.
int writeReportCsv(Report &report, const QString &path);

// One CSV field: quoted when it holds a separator, a quote or a line break.
QString csvField(const QString &value);

}  // namespace printing

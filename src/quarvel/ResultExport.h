#pragma once

#include <QString>

// The rows of a result written to a file a spreadsheet opens: CSV (UTF-8 with its byte
// order mark, ";" between fields, "," before decimals, dates dd/mm/yyyy) or an .xlsx
// workbook with numeric and date cells. Each file is written under a temporary name and
// renamed once complete: a failure leaves any former file as it was.

namespace quarvel {

class ResultRows;

struct ExportResult {
    bool ok = false;
    QString message;   // French, when !ok
    qint64 rows = 0;
};

// `rows` is opened here; store errors travel.
ExportResult exportCsv(ResultRows &rows, const QString &path, int decimals);
ExportResult exportXlsx(ResultRows &rows, const QString &path, int decimals);

}  // namespace quarvel

/*
 * Writes a report's detail rows to CSV through a QSaveFile, so the destination changes only when
 * commit succeeds. The first line holds the layout's column captions. Each row from the report's
 * source is then formatted cell by cell with formatCell, as printed, and written as a
 * semicolon-separated UTF-8 line ending in CRLF.
 */
#include "printing/ReportCsv.h"

#include "printing/Report.h"
#include "store/StoreError.h"

#include <QSaveFile>

namespace printing {

QString csvField(const QString &value)
{
    // A field without a separator, quote or line break is written as it is. 'Dupont;Fils' becomes
    // "Dupont;Fils" in quotes, and 'a"b' becomes "a""b" with its quote doubled.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

void writeLine(QSaveFile &file, const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out << csvField(f);
    const QByteArray line = (out.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8();
    // A short write throws. The QSaveFile is then dropped without commit, so any file already at
    // the path is left as it was.
    if (file.write(line) != line.size())
        throw store::StoreError(store::StoreError::Engine, QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                                                               .arg(file.fileName(), file.errorString()));
}

}  // namespace

int writeReportCsv(Report &report, const QString &path)
{
    const ReportLayout layout = report.layout();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw store::StoreError(store::StoreError::Engine,
                                QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(path, file.errorString()));
    QStringList header;
    for (const Column &c : layout.columns)
        header << c.caption;
    writeLine(file, header);

    int count = 0;
    std::unique_ptr<RowSource> rows = report.rows();
    // A report without a source still gets its header line, and the count stays 0.
    if (rows) {
        rows->open();
        Row row;
        QStringList cells;
        while (rows->next(row)) {
            cells.clear();
            for (std::size_t c = 0; c < layout.columns.size(); ++c)
                cells << formatCell(c < std::size_t(row.size()) ? row.at(int(c)) : QVariant(), layout.columns[c]);
            writeLine(file, cells);
            ++count;
        }
    }
    // Only a successful commit replaces the target file.
    if (!file.commit())
        throw store::StoreError(store::StoreError::Engine,
                                QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(path, file.errorString()));
    return count;
}

}  // namespace printing

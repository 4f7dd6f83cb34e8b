/*
 * Writes a result to CSV through QSaveFile, or to xlsx through libxlsxwriter under a hidden
 * temporary name in the target's directory that is renamed over the target at the end. Both read
 * the rows with open(), next() and close(), use the query's captions as the header line, and
 * report the rows written; a store error thrown while reading leaves the target as it was.
 */
#include "quarvel/ResultExport.h"

#include "quarvel/ResultRows.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUuid>

#include <cstdio>
#include <xlsxwriter.h>

namespace quarvel {

namespace {

QString cannotWrite(const QString &path)
{
    // Native separators so the path reads as the platform writes it.
    return QStringLiteral("Le fichier « %1 » ne peut pas être écrit.").arg(QDir::toNativeSeparators(path));
}

QByteArray csvField(const QString &text)
{
    // A field is quoted only if it holds the separator, a double quote or a line break; inner
    // quotes are doubled, so a"b;c becomes "a""b;c".
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

}  // namespace

ExportResult exportCsv(ResultRows &rows, const QString &path, int decimals)
{
    ExportResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.message = cannotWrite(path);
        return result;
    }
    const auto &columns = rows.query().columns;
    // The UTF-8 byte order mark starts the header line.
    QByteArray line("\xEF\xBB\xBF");
    for (std::size_t i = 0; i < columns.size(); ++i)
        line += (i ? ";" : "") + csvField(columns[i].caption);
    line += "\r\n";
    file.write(line);
    rows.open();
    QVector<QVariant> row;
    while (rows.next(row)) {
        line.clear();
        for (int i = 0; i < row.size(); ++i) {
            QString text = displayText(row[i], columns[std::size_t(i)].kind, decimals);
            // Only Float columns turn '.' into ',', after the display text is made with the
            // requested decimals.
            if (columns[std::size_t(i)].kind == ValueKind::Float)
                text.replace(QLatin1Char('.'), QLatin1Char(','));
            line += (i ? ";" : "") + csvField(text);
        }
        line += "\r\n";
        // A short write stops the loop; QSaveFile then refuses the commit and the former file
        // stays.
        if (file.write(line) != line.size())
            break;
        ++result.rows;
    }
    rows.close();
    if (!file.commit()) {
        result.message = cannotWrite(path);
        // A failed commit reports no rows even though some were read.
        result.rows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult exportXlsx(ResultRows &rows, const QString &path, int decimals)
{
    ExportResult result;
    const QFileInfo target(path);
    // For "etat.xlsx" this gives ".etat.xlsx." plus eight hex digits plus ".tmp" beside it, so the
    // final rename stays within one directory.
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                              + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const QByteArray scratch = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;   // rows go to disk as written: memory stays flat
    // The scratch bytes must outlive the workbook; scratch lives until the function returns.
    options.tmpdir = const_cast<char *>(scratch.constData());
    lxw_workbook *book = workbook_new_opt(temporaryName.constData(), &options);
    if (!book) {
        result.message = cannotWrite(path);
        return result;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Etat");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *decimal = workbook_add_format(book);
    // Decimals 3 give the number format "0.000"; 0 or less gives "0".
    const QByteArray picture = decimals > 0 ? "0." + QByteArray(decimals, '0') : QByteArray("0");
    format_set_num_format(decimal, picture.constData());
    lxw_format *day = workbook_add_format(book);
    format_set_num_format(day, "dd/mm/yyyy");
    lxw_format *moment = workbook_add_format(book);
    format_set_num_format(moment, "dd/mm/yyyy hh:mm:ss");

    const auto &columns = rows.query().columns;
    for (std::size_t i = 0; i < columns.size(); ++i)
        worksheet_write_string(sheet, 0, lxw_col_t(i), columns[i].caption.toUtf8().constData(), bold);
    lxw_row_t r = 1;
    bool failed = false;
    try {
        rows.open();
        QVector<QVariant> row;
        // Row 0 holds the header; writing stops at the sheet's row limit and later rows are
        // dropped, in the increasing order constant-memory mode requires.
        while (rows.next(row) && r < LXW_ROW_MAX) {
            for (int i = 0; i < row.size(); ++i) {
                const QVariant &v = row[i];
                // A null value leaves its cell empty.
                if (v.isNull())
                    continue;
                const lxw_col_t c = lxw_col_t(i);
                switch (columns[std::size_t(i)].kind) {
                case ValueKind::Integer: worksheet_write_number(sheet, r, c, double(v.toLongLong()), nullptr); break;
                case ValueKind::Float: worksheet_write_number(sheet, r, c, v.toDouble(), decimal); break;
                case ValueKind::Date:
                case ValueKind::DateTime:
                    // A Date or DateTime column holding anything but a QDate or QDateTime is
                    // written as text through the fallthrough.
                    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime) {
                        // A date alone is written as midnight of that day.
                        const QDateTime t = v.metaType().id() == QMetaType::QDate ? v.toDate().startOfDay()
                                                                                  : v.toDateTime();
                        lxw_datetime when{t.date().year(), t.date().month(), t.date().day(),
                                          t.time().hour(), t.time().minute(), double(t.time().second())};
                        worksheet_write_datetime(sheet, r, c, &when,
                                                 columns[std::size_t(i)].kind == ValueKind::Date ? day : moment);
                        break;
                    }
                    [[fallthrough]];
                default: worksheet_write_string(sheet, r, c, v.toString().toUtf8().constData(), nullptr); break;
                }
            }
            ++r;
        }
        rows.close();
    } catch (...) {
        // The workbook is closed to free it, the partial file removed, and the error rethrown to
        // the caller.
        workbook_close(book);
        QFile::remove(temporary);
        throw;
    }
    failed = workbook_close(book) != LXW_NO_ERROR;
    if (failed || std::rename(temporaryName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temporary);
        result.message = cannotWrite(path);
        return result;
    }
    result.ok = true;
    // r counts the header row, hence minus one.
    result.rows = qint64(r) - 1;
    return result;
}

}  // namespace quarvel

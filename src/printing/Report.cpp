/*
 * Implements the row sources, parameter expansion and cell formatting that the report model
 * declares. QueryRowSource runs its bound statement again on each open() and hands out rows until
 * the result runs out, then finishes the statement. ListRowSource replays its vector from an index
 * that open() resets. ReportParameters::expand replaces "{name}" placeholders from its map, and
 * setPeriod fills "du", "au" and "period". formatCell turns one value into the text of a cell
 * according to its column's format, and dateOf reads dates, date-times or text.
 */
#include "printing/Report.h"

#include "reference/CodeTables.h"
#include "store/Database.h"
#include "store/Money.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace printing {

QueryRowSource::QueryRowSource(store::Database &db, QString sql, QVariantList values, Converter convert)
    : m_db(db), m_sql(std::move(sql)), m_values(std::move(values)), m_convert(std::move(convert))
{
}

void QueryRowSource::open()
{
    // The previous pass's statement is finished first so that it holds no read lock.
    m_query = QSqlQuery();
    m_query = m_db.exec(m_sql, m_values);
    // Marks the source readable. next() clears the flag at the end, so a later call without open()
    // returns false instead of touching the finished query.
    m_open = true;
}

bool QueryRowSource::next(Row &row)
{
    // At the end of the rows, or when never opened, the statement is finished only if it was open.
    // The flag drops so that later calls keep returning false until open() runs again.
    if (!m_open || !m_query.next()) {
        if (m_open)
            m_query.finish();
        m_open = false;
        return false;
    }
    // A converter builds the whole row. Otherwise the row takes every result column in select
    // order, resized so that no value from an earlier, wider row remains.
    if (m_convert) {
        row = m_convert(m_query);
    } else {
        const int n = m_query.record().count();
        row.resize(n);
        for (int i = 0; i < n; ++i)
            row[i] = m_query.value(i);
    }
    return true;
}

bool ListRowSource::next(Row &row)
{
    // Once past the end this stays false until open() resets the index to 0.
    if (m_next >= m_rows.size())
        return false;
    row = m_rows[m_next++];
    return true;
}

bool KeyValueBlock::isEmpty() const
{
    // Values made only of spaces count as empty, and a block with no entries at all is empty too.
    for (const auto &[label, value] : entries)
        if (!value.trimmed().isEmpty())
            return false;
    return true;
}

QString ReportParameters::expand(const QString &text) const
{
    // Text without '{' cannot hold a name, so it is returned untouched and the regex is skipped.
    if (!text.contains(QLatin1Char('{')))
        return text;
    // Only names of letters, digits and underscores that do not start with a digit match, so
    // "{1x}" or "{ a }" stay as written.
    static const QRegularExpression name(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QString result;
    qsizetype last = 0;
    for (auto it = name.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one. For example, "du {du} au {au}"
        // with du=01/01/2024 and no "au" gives "du 01/01/2024 au {au}": an unknown name stays
        // literal.
        result += text.mid(last, m.capturedStart() - last);
        const QString key = m.captured(1);
        // A value is inserted as it is, never scanned again for names.
        result += m_values.contains(key) ? m_values.value(key) : m.captured(0);
        last = m.capturedEnd();
    }
    // The text after the last match.
    result += text.mid(last);
    return result;
}

// Also sets "period" through periodText, which is the name headerRight expands by default.
void ReportParameters::setPeriod(const QDate &from, const QDate &to)
{
    set(QStringLiteral("du"), from.toString(QStringLiteral("dd/MM/yyyy")));
    set(QStringLiteral("au"), to.toString(QStringLiteral("dd/MM/yyyy")));
    set(QStringLiteral("period"), periodText(from, to));
}

QString firmName(store::Database &db)
{
    // Empty when firmInfo finds no record; otherwise the name without its surrounding spaces.
    const std::optional<reference::FirmInfo> info = reference::firmInfo(db);
    return info ? info->name.trimmed() : QString();
}

QString periodText(const QDate &from, const QDate &to)
{
    return QStringLiteral("du %1 au %2")
        .arg(from.toString(QStringLiteral("dd/MM/yyyy")), to.toString(QStringLiteral("dd/MM/yyyy")));
}

namespace {

QDate dateOf(const QVariant &value)
{
    // Typed dates and date-times are used directly. Anything else is read as text: its first ten
    // characters as ISO yyyy-MM-dd (so "2024-01-31 10:00" works), then as dd/MM/yyyy. Text that
    // fits neither gives an invalid date.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    default:
        break;
    }
    const QString s = value.toString();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s.left(10), QStringLiteral("dd/MM/yyyy"));
    return d;
}

}  // namespace

QString formatCell(const QVariant &value, const Column &column)
{
    switch (column.format) {
    case CellFormat::Text:
        return value.toString();
    case CellFormat::Integer:
        // A null or blank value gives an empty cell rather than "0".
        if (value.isNull() || value.toString().trimmed().isEmpty())
            return {};
        return QString::number(value.toLongLong());
    case CellFormat::Amount: {
        // An empty amount is 0.
        const store::Money m = value.isNull() ? store::Money() : store::Money::fromDouble(value.toDouble());
        if (m.isZero() && column.blankZero)
            return {};
        return m.toString(2);
    }
    case CellFormat::Date: {
        const QDate d = dateOf(value);
        // An unreadable date prints as an empty cell.
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    }
    // Reached only for a format value outside the enumeration.
    return value.toString();
}

}  // namespace printing

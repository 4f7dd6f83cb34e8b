/*
 * Reads a built statement's rows forward from a read-only connection, in pages of up to 500, and
 * converts each stored value to the kind its column declares. displayText then formats those
 * values. open must run before next. next refills m_page once its cursor m_next has passed the end
 * of the page. m_more holds whether the last fetch reported more rows. close drops the page and
 * ends the connection's statement.
 */
#include "quarvel/ResultRows.h"

#include "store/ReadOnlyConnection.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace quarvel {

QVariant typedValue(const QVariant &stored, ValueKind kind)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    switch (kind) {
    case ValueKind::Integer: return stored.toLongLong();
    case ValueKind::Float: return stored.toDouble();
    case ValueKind::Date: {
        // Text is cut to its first ten characters before parsing, so an ISO date followed by a
        // time still gives a date. Text that does not parse is kept as a string rather than turned
        // into null.
        const QDate d = stored.metaType().id() == QMetaType::QDate ? stored.toDate()
                                                                    : QDate::fromString(stored.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(stored.toString());
    }
    case ValueKind::DateTime: {
        const QDateTime t = stored.metaType().id() == QMetaType::QDateTime ? stored.toDateTime()
                                                                            : QDateTime::fromString(stored.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant(stored.toString());
    }
    default: return stored.toString();
    }
}

QString displayText(const QVariant &value, ValueKind kind, int decimals)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (kind) {
    case ValueKind::Float: return QString::number(value.toDouble(), 'f', decimals);
    case ValueKind::Integer: return QString::number(value.toLongLong());
    case ValueKind::Date:
        return value.metaType().id() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                          : value.toString();
    case ValueKind::DateTime:
        return value.metaType().id() == QMetaType::QDateTime
                   ? value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                   : value.toString();
    default: return value.toString();
    }
}

ResultRows::ResultRows(store::ReadOnlyConnection &connection, BuiltQuery query)
    : m_connection(connection), m_query(std::move(query))
{
}

void ResultRows::open()
{
    m_page.clear();
    m_next = 0;
    m_connection.execute(m_query.sql, m_query.databases);
    m_more = true;
}

bool ResultRows::next(QVector<QVariant> &row)
{
    // Once the page is used up it is cleared before m_more is checked. An empty fetch also ends
    // the read, even when the connection reported more rows.
    if (m_next >= m_page.size()) {
        m_page.clear();
        m_next = 0;
        if (!m_more)
            return false;
        m_more = m_connection.fetch(500, m_page);
        if (m_page.empty())
            return false;
    }
    const QVector<QVariant> &stored = m_page[m_next++];
    // Each row gets one cell per declared column. When a stored row is shorter, the missing cells
    // are null.
    row.resize(int(m_query.columns.size()));
    for (int i = 0; i < row.size(); ++i)
        row[i] = typedValue(i < stored.size() ? stored[i] : QVariant(), m_query.columns[std::size_t(i)].kind);
    return true;
}

void ResultRows::close()
{
    m_page.clear();
    m_more = false;
    m_connection.finish();
}

}  // namespace quarvel

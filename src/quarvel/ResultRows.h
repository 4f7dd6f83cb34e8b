#pragma once

#include "quarvel/QueryBuilder.h"

#include <QVariant>
#include <QVector>
#include <vector>

namespace store {
class ReadOnlyConnection;
}

// A built statement's rows read forward from a read-only connection, a page at a time,
// each value turned into what its column holds (a date for a date field stored as text,
// a number for a number), and the texts the result shows for them.

namespace quarvel {

// The value as the column's kind has it: QDate, QDateTime, qlonglong, double or QString;
// a null stays null.
QVariant typedValue(const QVariant &stored, ValueKind kind);
// The text shown for a typed value: "0.000" with `decimals` for a floating value,
// dd/mm/yyyy for a date.
QString displayText(const QVariant &value, ValueKind kind, int decimals);

class ResultRows
{
public:
    ResultRows(store::ReadOnlyConnection &connection, BuiltQuery query);

    const BuiltQuery &query() const { return m_query; }
    // Runs the statement (again); throws store::StoreError.
    void open();
    bool next(QVector<QVariant> &row);
    void close();

private:
    store::ReadOnlyConnection &m_connection;
    BuiltQuery m_query;
    std::vector<QVector<QVariant>> m_page;
    std::size_t m_next = 0;
    bool m_more = false;
};

}  // namespace quarvel

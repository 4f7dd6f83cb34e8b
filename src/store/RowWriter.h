#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace store {

class Database;
struct FieldDef;

// Writes many rows of one table fast: one statement prepared for the table, run for each
// row (or for each group of rows), values converted as the catalogue stores them. For
// batch writers (the demo firm, a copy of a firm); the caller's transaction holds the
// table's database. Every row must give exactly one value per column named: a row of
// another size is refused (StoreError Usage), in every build.
class RowWriter
{
public:
    enum Mode {
        Insert,
        InsertUnlessExisting,   // a row whose key exists already is skipped
        UpdateByFirstColumn,    // the first column finds the row, the others are set
    };
    enum class Values {
        Typed,    // values as the program handles them (QDate, Money as double, …)
        Stored,   // values as read from a table of the same catalogue, written unchanged
    };

    // `rowsPerStatement` > 1 groups rows in one multi-row INSERT (Insert mode only):
    // write() then keeps rows until the group is full, and finish() writes the rest.
    RowWriter(Database &db, const QString &database, const QString &table, const QStringList &columns,
              Mode mode = Insert, Values values = Values::Typed, int rowsPerStatement = 1);
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Writes one row (or keeps it for its group); false when an existing row with the same
    // key made it skip.
    bool write(const QVariantList &values);
    // Writes the rows kept for an incomplete group. Must be called before the transaction
    // commits when rows are grouped.
    void finish();

    int columnCount() const { return int(m_fields.size()); }

private:
    QString statementFor(int rows) const;
    void run(QSqlQuery &query, int rows);
    QVariant stored(const FieldDef &field, const QVariant &value) const;

    Database &m_db;
    QString m_database;
    QString m_table;
    QStringList m_quoted;
    Mode m_mode;
    Values m_values;
    int m_rowsPerStatement;
    QSqlQuery m_query;
    QVector<const FieldDef *> m_fields;
    QStringList m_placeholders;   // ":v0", ":v1", … for every value of a full group
    QVariantList m_pending;       // values of the rows kept for the group
};

}  // namespace store

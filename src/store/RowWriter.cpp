/*
 * Converts and writes rows of one catalogue table through a single prepared statement, either one
 * row per run or several rows gathered into a multi-row INSERT. The constructor resolves the table
 * and columns in the catalogue, builds the placeholder names and prepares the full-size statement.
 * write() binds the converted values and runs it, or buffers them in m_pending until a group is
 * full. finish() sends any partial group through a statement prepared for exactly that many rows.
 */
#include "store/RowWriter.h"

#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/SqlDialect.h"
#include "store/StoreError.h"

#include <QDate>
#include <QDateTime>

namespace store {

namespace {

// Only years 1000 to 9999 take the hand-built form, since isoDate always writes exactly four year
// digits; other dates fall through to Database::toStorage.
bool isPlain(const QDate &d) { return d.isValid() && d.year() >= 1000 && d.year() <= 9999; }

// "yyyy-MM-dd" of a date with a four-digit year, without the cost of QDate's formatting
// (most of a conversion's cost over a few hundred thousand rows).
QString isoDate(const QDate &d)
{
    const int y = d.year(), m = d.month(), day = d.day();
    const char text[11] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                           char('0' + y % 10), '-', char('0' + m / 10), char('0' + m % 10), '-',
                           char('0' + day / 10), char('0' + day % 10), 0};
    return QString::fromLatin1(text, 10);
}

}  // namespace

// Grouping applies only to Insert mode: the other modes always run one row per statement, and any
// count below 1 becomes 1.
RowWriter::RowWriter(Database &db, const QString &database, const QString &table, const QStringList &columns,
                     Mode mode, Values values, int rowsPerStatement)
    : m_db(db), m_database(database.toLower()), m_mode(mode), m_values(values),
      m_rowsPerStatement(mode == Insert ? std::max(1, rowsPerStatement) : 1), m_query(db.connection())
{
    const TableDef *def = Catalogue::instance().table(database, table);
    // When the named database has no such table, the first catalogue table with the same name,
    // compared case-insensitively, is used instead.
    for (const TableDef &t : Catalogue::instance().tables())
        if (!def && t.name.compare(table, Qt::CaseInsensitive) == 0)
            def = &t;   // an archive or a term-run copy of a catalogue database
    if (!def)
        throw StoreError(StoreError::Usage, QStringLiteral("Table inconnue : %1.%2").arg(database, table));
    if (columns.isEmpty())
        throw StoreError(StoreError::Usage, QStringLiteral("Aucune colonne à écrire : %1.%2").arg(database, table));
    m_table = def->name;
    for (const QString &c : columns) {
        const FieldDef *f = def->field(c);
        if (!f)
            throw StoreError(StoreError::Usage, QStringLiteral("Champ inconnu : %1.%2.%3").arg(database, table, c));
        m_fields << f;
        m_quoted << QLatin1Char('"') + f->name + QLatin1Char('"');
    }
    // Named placeholders: binding by position makes QtSql format a name for every value
    // bound, which costs more than the insert itself.
    for (int i = 0; i < m_rowsPerStatement * int(m_fields.size()); ++i)
        m_placeholders << QStringLiteral(":v%1").arg(i);
    // The database is attached before preparing because the statement names its table as
    // database."TABLE".
    db.attach(m_database);
    db.requireSound({m_database});
    // The full-group statement is prepared once here and rebound for every later row or group.
    if (!m_query.prepare(statementFor(m_rowsPerStatement)))
        throw engineError(m_query.lastError(), db.isServer());
}

QString RowWriter::statementFor(int rows) const
{
    const int n = int(m_fields.size());
    QString sql;
    // With columns A, B, C the update reads SET "B" = :v1, "C" = :v2 WHERE "A" = :v0.
    if (m_mode == UpdateByFirstColumn) {
        QStringList sets;
        for (int i = 1; i < n; ++i)
            sets << m_quoted.at(i) + QStringLiteral(" = ") + m_placeholders.at(i);
        sql = QStringLiteral("UPDATE %1.\"%2\" SET %3 WHERE %4 = %5")
                  .arg(m_database, m_table, sets.join(QStringLiteral(", ")), m_quoted.first(), m_placeholders.first());
    } else {
        QStringList groups;
        // Row r takes placeholders r*n to r*n+n-1: with two columns and two rows this gives (:v0,
        // :v1), (:v2, :v3).
        for (int r = 0; r < rows; ++r)
            groups << QLatin1Char('(') + QStringList(m_placeholders.mid(r * n, n)).join(QStringLiteral(", ")) + QLatin1Char(')');
        sql = QStringLiteral("INSERT INTO %1.\"%2\" (%3) VALUES %4%5")
                  .arg(m_database, m_table, m_quoted.join(QStringLiteral(", ")), groups.join(QStringLiteral(", ")),
                       m_mode == InsertUnlessExisting ? QStringLiteral(" ON CONFLICT DO NOTHING") : QString());
    }
    return SqlDialect::statement(m_db.engine(), sql);
}

bool RowWriter::write(const QVariantList &values)
{
    const int n = int(m_fields.size());
    if (values.size() != n)
        throw StoreError(StoreError::Usage, QStringLiteral("%1 valeur(s) pour %2 colonne(s) : %3.%4")
                                                .arg(values.size())
                                                .arg(n)
                                                .arg(m_database, m_table));
    if (m_rowsPerStatement == 1) {
        for (int i = 0; i < n; ++i)
            m_query.bindValue(m_placeholders.at(i), stored(*m_fields.at(i), values.at(i)));
        run(m_query, 1);
        // numRowsAffected is 0 when ON CONFLICT DO NOTHING skipped the row, which is how write()
        // reports a skip.
        return m_query.numRowsAffected() > 0;
    }
    for (int i = 0; i < n; ++i)
        m_pending << stored(*m_fields.at(i), values.at(i));
    // A group is sent once it holds rowsPerStatement × n values, so with 3 columns and 100 rows
    // per statement that happens at 300 values. Grouped rows are only ever plain inserts, so these
    // calls return true.
    if (m_pending.size() == m_rowsPerStatement * n) {
        for (int i = 0; i < m_pending.size(); ++i)
            m_query.bindValue(m_placeholders.at(i), m_pending.at(i));
        run(m_query, m_rowsPerStatement);
        m_pending.clear();
    }
    return true;
}

void RowWriter::finish()
{
    if (m_pending.isEmpty())
        return;
    // The pending list always holds whole rows, so 75 values of 3 columns give 25 rows, bound to
    // :v0 … :v74 of a statement prepared for 25 groups.
    const int rows = int(m_pending.size() / m_fields.size());
    QSqlQuery rest(m_db.connection());
    if (!rest.prepare(statementFor(rows)))
        throw engineError(rest.lastError(), m_db.isServer());
    for (int i = 0; i < m_pending.size(); ++i)
        rest.bindValue(m_placeholders.at(i), m_pending.at(i));
    // The buffer is emptied before running, so it stays empty even if exec throws.
    m_pending.clear();
    run(rest, rows);
}

void RowWriter::run(QSqlQuery &query, int)
{
    if (!query.exec())
        throw engineError(query.lastError(), m_db.isServer());
}

QVariant RowWriter::stored(const FieldDef &field, const QVariant &value) const
{
    // Stored values come from a table of the same catalogue and only pass through the engine's
    // bindable conversion; Typed values are converted by field type below.
    if (m_values == Values::Stored)
        return SqlDialect::bindable(m_db.engine(), value);
    if (field.type == FieldType::Date && value.typeId() == QMetaType::QDate && isPlain(value.toDate()))
        return isoDate(value.toDate());
    if (field.type == FieldType::DateTime && value.typeId() == QMetaType::QDateTime
        && isPlain(value.toDateTime().date())) {
        const QTime t = value.toDateTime().time();
        // The time is written as HH:mm:ss with no fractional seconds and follows a T after the
        // date: 9:05:30 gives "09:05:30".
        const char text[9] = {char('0' + t.hour() / 10), char('0' + t.hour() % 10), ':',
                              char('0' + t.minute() / 10), char('0' + t.minute() % 10), ':',
                              char('0' + t.second() / 10), char('0' + t.second() % 10), 0};
        return isoDate(value.toDateTime().date()) + QLatin1Char('T') + QLatin1String(text);
    }
    return Database::toStorage(field, value);
}

}  // namespace store

/*
 * Adapts the catalogue's SQL to the two engines. statement rewrites SQLite-style statements for
 * PostgreSQL in one left-to-right scan: it copies literals and comments untouched, lowercases
 * quoted names and rewrites "IS ?" comparisons, caching results per thread. bindable converts
 * bound values to match. columnType, createTable and createIndexes build DDL from a TableDef. On
 * PostgreSQL they add a rowid column, the public.fr collation and an identity trigger, all of
 * which rely on the objects serverPreparation creates.
 */
#include "store/SqlDialect.h"

#include "store/Catalogue.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

namespace store::SqlDialect {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool isTextType(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Index of the first character after the spaces from `i`.
int skipSpaces(const QString &s, int i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// A whole-word, case-insensitive match: "IS" matches in "is ?" but not in "ISO", because the
// character after the word must not be a word character.
bool wordAt(const QString &s, int i, QLatin1String word)
{
    if (i + int(word.size()) > s.size() || QStringView(s).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const int end = i + int(word.size());
    return end >= s.size() || !isWordChar(s.at(end));
}

// Each loop step consumes one token (a string literal, a "--" comment, a quoted name, a word or a
// single character) and appends its PostgreSQL form to out.
QString postgresStatement(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // A string literal goes through as written ('' is a quote inside it).
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // For an unterminated literal, j reaches n and min(j + 1, n) copies the rest of the
            // text.
            out += QStringView(sql).mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        // A line comment is copied up to its newline; the newline itself is then copied as an
        // ordinary character.
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = i;
            while (j < n && sql.at(j) != QLatin1Char('\n'))
                ++j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Quoted names are lowercased to match storedName's lowercase PostgreSQL names, since
        // quoting makes PostgreSQL compare them case-sensitively: "Client" becomes "client". An
        // unterminated quote copies the rest of the text.
        if (c == QLatin1Char('"')) {
            int j = sql.indexOf(QLatin1Char('"'), i + 1);
            if (j < 0)
                j = n - 1;
            out += QStringView(sql).mid(i, j + 1 - i).toString().toLower();
            i = j + 1;
            continue;
        }
        // Only the start of a word is handled here, so no word is matched from its middle.
        // Unquoted words are copied as written, since PostgreSQL folds them to lower case itself.
        if (isWordChar(c) && (i == 0 || !isWordChar(sql.at(i - 1)))) {
            int j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            // "x IS ?" becomes "x IS NOT DISTINCT FROM ?" and "x IS NOT ?" becomes "x IS DISTINCT
            // FROM ?", the spaces before '?' included. "IS NULL" has no '?' and passes unchanged.
            if (j - i == 2 && wordAt(sql, i, QLatin1String("IS"))) {
                // "x IS ?" matches nulls as SQLite's IS does.
                const int k = skipSpaces(sql, j);
                if (k < n && sql.at(k) == QLatin1Char('?')) {
                    out += QStringLiteral("IS NOT DISTINCT FROM ?");
                    i = k + 1;
                    continue;
                }
                if (wordAt(sql, k, QLatin1String("NOT"))) {
                    const int m = skipSpaces(sql, k + 3);
                    if (m < n && sql.at(m) == QLatin1Char('?')) {
                        out += QStringLiteral("IS DISTINCT FROM ?");
                        i = m + 1;
                        continue;
                    }
                }
            }
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

QString statement(Engine engine, const QString &sql)
{
    if (engine == Engine::SQLite)
        return sql;
    // The cache is per thread, so no locking is needed. Past 4000 entries it is emptied at once
    // instead of evicting one by one.
    static thread_local QHash<QString, QString> cache;
    auto it = cache.constFind(sql);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() > 4000)
        cache.clear();
    return *cache.insert(sql, postgresStatement(sql));
}

bool isInsert(const QString &sql)
{
    // Leading spaces are skipped, and the whole-word test keeps "INSERTED" from matching.
    const int i = skipSpaces(sql, 0);
    return wordAt(sql, i, QLatin1String("INSERT"));
}

QString returningRowId(const QString &sql)
{
    QString s = sql.trimmed();
    // Trailing semicolons are dropped so RETURNING attaches to the statement: "INSERT INTO t
    // VALUES (1);" becomes "INSERT INTO t VALUES (1) RETURNING rowid". This relies on the rowid
    // column that createTable adds on PostgreSQL.
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s + QStringLiteral(" RETURNING rowid");
}

QVariant bindable(Engine engine, const QVariant &value)
{
    if (engine == Engine::SQLite || value.isNull())
        return value;
    // Dates and times go in as ISO texts because their PostgreSQL columns are text: a time gives
    // "09:05:00.000". Booleans become 1 or 0 for the smallint column.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

QString columnType(Engine engine, const FieldDef &f)
{
    if (engine == Engine::SQLite) {
        switch (f.type) {
        // A width of 0 or less gives VARCHAR(255).
        case FieldType::Text: return QStringLiteral("VARCHAR(%1)").arg(f.width > 0 ? f.width : 255);
        case FieldType::Memo: return f.rich ? QStringLiteral("TEXT") : QStringLiteral("CLOB");
        case FieldType::SmallInt: return QStringLiteral("SMALLINT");
        case FieldType::Integer: return QStringLiteral("INTEGER");
        case FieldType::AutoInc: return QStringLiteral("INTEGER");
        case FieldType::Float: return QStringLiteral("DOUBLE");
        case FieldType::Boolean: return QStringLiteral("BOOLEAN");
        case FieldType::Date: return QStringLiteral("DATE");
        case FieldType::Time: return QStringLiteral("TIME");
        case FieldType::DateTime: return QStringLiteral("TIMESTAMP");
        case FieldType::Blob: return QStringLiteral("BLOB");
        }
        // Reached only by a type value outside the listed enumerators.
        return QStringLiteral("TEXT");
    }
    // Dates stay ISO texts, as on SQLite, so that every comparison and bound value behaves
    // the same on both engines.
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return QStringLiteral("text");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: return QStringLiteral("integer");
    case FieldType::Float: return QStringLiteral("double precision");
    case FieldType::Boolean: return QStringLiteral("smallint");
    case FieldType::Blob: return QStringLiteral("bytea");
    }
    return QStringLiteral("text");
}

QString storedName(Engine engine, const QString &name) { return engine == Engine::SQLite ? name : name.toLower(); }

// Table "Client" with index "nom" gives "CLIENT__NOM"; the primary key index is "CLIENT__PRIMARY".
QString indexName(const TableDef &table, const QString &name) { return table.name.toUpper() + QStringLiteral("__") + name.toUpper(); }

QString createTable(Engine engine, const TableDef &table, const QString &database)
{
    QStringList columns;
    for (const FieldDef &f : table.fields) {
        QString col = quoted(storedName(engine, f.name)) + QLatin1Char(' ') + columnType(engine, f);
        // The auto-increment field is the table's primary key column, so createIndexes adds no
        // separate index for it.
        if (f.type == FieldType::AutoInc)
            col += engine == Engine::SQLite ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT")
                                            : QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        else if (f.type == FieldType::Float)
            col += engine == Engine::SQLite ? QStringLiteral(" NOT NULL DEFAULT 0") : QStringLiteral(" NOT NULL DEFAULT 0");
        columns << col;
    }
    // A PostgreSQL table has no implicit rowid, so one is added. Without an auto-increment field
    // it is its own UNIQUE identity. Otherwise it is a stored copy of that field, so for an
    // AutoInc "Numero" the rowid always equals "numero".
    if (engine == Engine::PostgreSQL) {
        const QString autoInc = table.autoIncField();
        columns << (autoInc.isEmpty() ? QStringLiteral("rowid integer GENERATED BY DEFAULT AS IDENTITY UNIQUE")
                                      : QStringLiteral("rowid integer GENERATED ALWAYS AS (%1) STORED")
                                            .arg(quoted(storedName(engine, autoInc))));
    }
    // `database` is inserted unquoted, as the schema on PostgreSQL or the attached database name
    // on SQLite.
    return QStringLiteral("CREATE TABLE %1.%2 (%3)")
        .arg(database, quoted(storedName(engine, table.name)), columns.join(QStringLiteral(", ")));
}

QStringList createIndexes(Engine engine, const TableDef &table, const QString &database)
{
    QStringList result;
    auto indexSql = [&](const QString &name, const QString &fields, bool unique, bool caseInsensitive) {
        QStringList parts;
        // A field the table does not define keeps its written name and gets no collation.
        for (const OrderField &of : parseFieldList(fields)) {
            const FieldDef *f = table.field(of.name);
            QString part = quoted(storedName(engine, f ? f->name : of.name));
            if (f && caseInsensitive && isTextType(f->type))
                part += engine == Engine::SQLite ? QStringLiteral(" COLLATE FR") : QStringLiteral(" COLLATE public.fr");
            if (of.descending)
                part += QStringLiteral(" DESC");
            parts << part;
        }
        // On SQLite the index name carries the database prefix and the table does not. On
        // PostgreSQL the index is unqualified, since it always lands in its table's schema, and
        // its name is lowercased.
        if (engine == Engine::SQLite)
            return QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
                .arg(unique ? QStringLiteral("UNIQUE ") : QString(), database, quoted(name), quoted(table.name),
                     parts.join(QStringLiteral(", ")));
        return QStringLiteral("CREATE %1INDEX %2 ON %3.%4 (%5)")
            .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoted(name.toLower()), database,
                 quoted(storedName(engine, table.name)), parts.join(QStringLiteral(", ")));
    };
    const QString autoInc = table.autoIncField();
    // A primary key that is only the auto-increment field is skipped, compared without case,
    // because that column is already declared PRIMARY KEY.
    if (!table.primaryKey.isEmpty() && table.primaryKey.compare(autoInc, Qt::CaseInsensitive) != 0)
        result << indexSql(indexName(table, QStringLiteral("PRIMARY")), table.primaryKey, true, true);
    for (const IndexDef &ix : table.indexes)
        result << indexSql(indexName(table, ix.name), ix.fields, ix.unique, ix.caseInsensitive);
    // The trigger is named "<table>__numero" and passes the field's lowercase name as TG_ARGV[0]
    // to the function from serverPreparation.
    if (engine == Engine::PostgreSQL && !autoInc.isEmpty())
        result << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2.%3 FOR EACH ROW EXECUTE FUNCTION "
                                 "public.ardane_move_identity('%4')")
                      .arg(quoted(table.name.toLower() + QStringLiteral("__numero")), database,
                           quoted(storedName(engine, table.name)), storedName(engine, autoInc));
    return result;
}

QStringList serverPreparation()
{
    // IF NOT EXISTS and OR REPLACE let these run again on a server that already has them. In the
    // trigger, setval(s, v) marks v as used, so the next number is v + 1: with last value 10
    // already used, an explicit 15 moves the next number to 16, while an explicit 7 leaves it at
    // 11.
    return {
        QStringLiteral("CREATE COLLATION IF NOT EXISTS public.fr (provider = icu, locale = 'und-u-ks-level1', "
                       "deterministic = false)"),
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS unaccent SCHEMA public"),
        QStringLiteral("CREATE OR REPLACE FUNCTION public.fold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
                       "PARALLEL SAFE AS $$ SELECT lower(public.unaccent('public.unaccent'::regdictionary, $1)) $$"),
        // A number given explicitly moves the auto-increment sequence past it, so that
        // the next number assigned is never one already used.
        QStringLiteral("CREATE OR REPLACE FUNCTION public.ardane_move_identity() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                       "DECLARE v bigint; s text; last bigint; called boolean;\n"
                       "BEGIN\n"
                       "  v := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;\n"
                       "  s := pg_get_serial_sequence(quote_ident(TG_TABLE_SCHEMA) || '.' || quote_ident(TG_TABLE_NAME), TG_ARGV[0]);\n"
                       "  EXECUTE 'SELECT last_value, is_called FROM ' || s INTO last, called;\n"
                       "  IF v > last OR (v = last AND NOT called) THEN PERFORM setval(s, v); END IF;\n"
                       "  RETURN NULL;\n"
                       "END $$"),
        // SQLite's group_concat(x) and group_concat(x, separator).
        QStringLiteral("CREATE OR REPLACE FUNCTION public.ardane_concat(acc text, value text, sep text) RETURNS text "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN value IS NULL THEN acc WHEN acc IS NULL THEN value "
                       "ELSE acc || sep || value END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION public.ardane_concat(acc text, value text) RETURNS text "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT public.ardane_concat(acc, value, ',') $$"),
        QStringLiteral("CREATE OR REPLACE AGGREGATE public.group_concat(text) (SFUNC = public.ardane_concat, STYPE = text)"),
        QStringLiteral("CREATE OR REPLACE AGGREGATE public.group_concat(text, text) "
                       "(SFUNC = public.ardane_concat, STYPE = text)"),
    };
}

// After rows are copied in with explicit numbers, this sets the sequence to the largest of them:
// rows up to 120 make the next number 121. HAVING leaves an empty table's sequence alone, since
// max there is null.
QString moveSequencePastRows(const TableDef &table, const QString &schema)
{
    const QString col = table.autoIncField().toLower();
    const QString qualified = schema + QLatin1Char('.') + quoted(table.name.toLower());
    return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), max(%3)) FROM %1 HAVING max(%3) IS NOT NULL")
        .arg(qualified, col, quoted(col));
}

}  // namespace store::SqlDialect

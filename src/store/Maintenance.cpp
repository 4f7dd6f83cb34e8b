/*
 * Checks, rebuilds and compacts the catalogue's databases, using SQLite or server statements
 * depending on db.isServer(). problemOf is the single table check; checkTable, listTables and both
 * rebuild paths all call it, the rebuilds once they finish. On SQLite, a rebuild creates a fresh
 * work database in a staging folder and copies every catalogue table into it with copyTable. Rows
 * that cannot be written go to RejectedRows, and two renames then put the new file in place. On
 * the server, one transaction copies the table aside, reindexes it and recreates missing indexes.
 * Compaction runs VACUUM on each database or on each table, and on SQLite it first detaches the
 * connection's other databases.
 */
#include "store/Maintenance.h"

#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/RowWriter.h"
#include "store/Schema.h"
#include "store/Table.h"
#include "store/TermRunDatabases.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace store {

namespace {

// The catalogue database whose tables `alias` holds (a term run holds the model's).
QString modelOf(const QString &alias)
{
    return TermRunDatabases::isRunName(alias) ? TermRunDatabases::TemplateDatabase : alias.toLower();
}

// Looks the table up under its upper-cased name first. If that misses, it scans the model's tables
// for a case-insensitive match, and the last match wins; nothing found gives null.
const TableDef *tableDef(const QString &alias, const QString &table)
{
    const TableDef *def = Catalogue::instance().table(modelOf(alias), table.toUpper());
    if (!def)
        for (const TableDef *t : Catalogue::instance().tablesOf(modelOf(alias)))
            if (t->name.compare(table, Qt::CaseInsensitive) == 0)
                def = t;
    return def;
}

// Uses the engine's details, with runs of whitespace collapsed, and falls back to the error's own
// text only when there are no details.
QString engineText(const StoreError &e)
{
    return e.details().isEmpty() ? e.text() : e.details().simplified();
}

// The index names the catalogue gives the table, as the engine names them.
QStringList expectedIndexes(const TableDef &t)
{
    QStringList names;
    const QString autoInc = t.autoIncField();
    // A primary key that is also the auto-increment field expects no PRIMARY index. For example,
    // key ID auto-incremented on ID expects only the catalogue's own indexes, while an empty
    // auto-increment field keeps the PRIMARY name.
    if (!t.primaryKey.isEmpty() && t.primaryKey.compare(autoInc, Qt::CaseInsensitive) != 0)
        names << Schema::sqlIndexName(t, QStringLiteral("PRIMARY"));
    for (const IndexDef &def : t.indexes)
        names << Schema::sqlIndexName(t, def.name);
    return names;
}

// Any SQL name that matches no catalogue index is labelled as the primary key, because
// expectedIndexes produces only those two kinds.
QString indexLabel(const TableDef &t, const QString &sqlName)
{
    for (const IndexDef &def : t.indexes)
        if (Schema::sqlIndexName(t, def.name).compare(sqlName, Qt::CaseInsensitive) == 0)
            return QStringLiteral("index ") + def.name;
    return QStringLiteral("clé primaire");
}

QSet<QString> presentIndexes(Database &db, const QString &alias, const TableDef &t)
{
    QSet<QString> present;
    QSqlQuery q = db.isServer()
        ? db.exec(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = ? AND tablename = ?"),
                  {alias.toLower(), t.name.toLower()})
        : db.exec(QStringLiteral("SELECT name FROM pragma_index_list(?, ?)"), {t.name, alias.toLower()});
    while (q.next())
        present.insert(q.value(0).toString().toUpper());
    return present;
}

bool tableExists(Database &db, const QString &alias, const TableDef &t)
{
    if (db.isServer())
        return db.scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = ? AND "
                                        "table_name = ?"),
                         {alias.toLower(), t.name.toLower()})
                   .toInt()
               > 0;
    return db.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?, ?)"), {t.name, alias.toLower()}).toInt() > 0;
}

QString problemOf(Database &db, const QString &alias, const TableDef &t)
{
    // A missing database or table is returned on its own. Otherwise every finding is joined with "
    // ; ". Any StoreError raised on the way becomes the returned text, so callers get a reason
    // rather than an exception.
    try {
        if (!db.databaseExists(alias))
            return QStringLiteral("base %1 absente").arg(alias);
        db.attach(alias);
        if (!tableExists(db, alias, t))
            return QStringLiteral("table absente");
        QStringList problems;
        if (!db.isServer()) {
            // The table's pages and every one of its indexes, entry by entry.
            QSqlQuery q = db.exec(QStringLiteral("PRAGMA \"%1\".integrity_check(\"%2\")").arg(alias.toLower(), t.name));
            QStringList findings;
            while (q.next())
                findings << q.value(0).toString();
            // A sound table gives exactly one row, "ok". Anything else is a finding, and only its
            // first three rows are quoted.
            if (!(findings.size() == 1 && findings.first() == QLatin1String("ok")))
                problems << QStringLiteral("contrôle d'intégrité en échec : %1").arg(findings.mid(0, 3).join(QStringLiteral("; ")));
        } else {
            // The server has no per-table integrity check, so reading every row through count(*)
            // serves as the check. An error from it is caught below and becomes the table's
            // problem.
            db.scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(alias.toLower(), t.name));
        }
        const QSet<QString> present = presentIndexes(db, alias, t);
        for (const QString &name : expectedIndexes(t))
            if (!present.contains(name.toUpper()))
                problems << indexLabel(t, name) + QStringLiteral(" absent");
        // Empty when nothing was found, which callers take to mean the table is sound.
        return problems.join(QStringLiteral(" ; "));
    } catch (const StoreError &e) {
        return engineText(e);
    }
}

// VACUUM attaches a work database of its own: room is made for it under the engine's
// limit by closing every other database of the connection first.
void vacuumFile(Database &db, const QString &alias)
{
    // Only aliases that are currently attached are detached. The target itself is compared in
    // lower case, so it stays attached or is attached just after.
    for (const QString &other : db.aliases().names())
        if (other != alias.toLower() && db.isAttached(other))
            db.detach(other);
    db.attach(alias);
    db.exec(QStringLiteral("VACUUM \"%1\"").arg(alias.toLower()));
}

// Local time to the second, as yyyyMMdd-HHmmss. Two calls within the same second give the same
// text, which the counter in freeName then tells apart.
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

// "bck_" + name in `folder`, or, when an earlier run's copy holds it, a name of its own.
QString freeName(const QString &folder, const QString &prefix, const QString &stem, const QString &suffix)
{
    const QDir dir(folder);
    QString name = prefix + stem + suffix;
    // For example, if bck_clients.db is taken, n=2 tries bck_clients_<stamp>.db. If that is taken
    // too, n=3 tries bck_clients_<stamp>_3.db, and so on until the name is free.
    for (int n = 2; dir.exists(name); ++n)
        name = prefix + stem + QLatin1Char('_') + stamp() + (n > 2 ? QStringLiteral("_%1").arg(n) : QString()) + suffix;
    return dir.filePath(name);
}

QString csvField(const QVariant &value)
{
    // A null value gives an empty field, which looks the same as an empty string in the file.
    if (value.isNull())
        return {};
    QString text = value.toString();
    // A field containing the separator, a quote or a line break is wrapped in quotes, with inner
    // quotes doubled: a"b;c becomes "a""b;c".
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

// Rows kept aside by one rebuild: a CSV (";", UTF-8) with the table, the reason and the
// values as read. Written under a temporary name and renamed when the rebuild ends.
class RejectedRows
{
public:
    explicit RejectedRows(QString path) : m_file(std::move(path)) {}
    void add(const TableDef &t, const QString &reason, const QVariantList &values)
    {
        // The file is opened only when the first row is rejected, so a rebuild that rejects
        // nothing creates no file.
        if (!m_file.isOpen()) {
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Text))
                throw StoreError(StoreError::NoDatabase,
                                 QStringLiteral("Impossible d'écrire les lignes rejetées dans %1.")
                                     .arg(QDir::toNativeSeparators(m_file.fileName())));
            m_file.write("\xEF\xBB\xBF");
        }
        // A header is written whenever the table changes, so one file can hold blocks for several
        // tables, each starting with its own column names. Rows arrive grouped by table because
        // copyTable handles one table at a time.
        if (m_headerFor != t.name) {
            QStringList header{QStringLiteral("TABLE"), QStringLiteral("MOTIF")};
            for (const FieldDef &f : t.fields)
                header << f.name;
            m_file.write(header.join(QLatin1Char(';')).toUtf8() + '\n');
            m_headerFor = t.name;
        }
        QStringList line{t.name, csvField(reason)};
        for (const QVariant &v : values)
            line << csvField(v);
        m_file.write(line.join(QLatin1Char(';')).toUtf8() + '\n');
        ++m_count;
    }
    QString commit()
    {
        // With no rows the QSaveFile was never opened and nothing is written. The empty path tells
        // rebuildFile there were no rejects.
        if (m_count == 0)
            return {};
        if (!m_file.commit())
            throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible d'écrire les lignes rejetées dans %1.")
                                                         .arg(QDir::toNativeSeparators(m_file.fileName())));
        return m_file.fileName();
    }

private:
    // Written under a temporary name that only commit() renames to the final path; if the object
    // is destroyed uncommitted, QSaveFile discards what was written.
    QSaveFile m_file;
    // Name of the table whose header line was written last.
    QString m_headerFor;
    // Rows written so far; zero means commit() produces no file.
    qint64 m_count = 0;
};

// Alias under which the new database is attached during a file rebuild. rebuildFile registers it
// in the staging folder, copyTable writes into it, and it is detached before the file is moved
// into place.
const QString WorkAlias = QStringLiteral("reconstruction_en_cours");

// Copies one table from `alias` to the work database. First in one statement; when the
// engine refuses it (a key met twice, a page it cannot read), row by row, each refused row
// kept aside.
TableRebuild copyTable(Database &db, const QString &alias, const TableDef &t, RejectedRows &rejected,
                       QStringList &failures)
{
    TableRebuild r;
    r.table = t.name.toLower();
    QStringList cols, names;
    for (const FieldDef &f : t.fields) {
        cols << QLatin1Char('"') + f.name + QLatin1Char('"');
        names << f.name;
    }
    // Columns the old table really has, read in its attached database. An empty set means the
    // table is missing there.
    const QSet<QString> oldColumns = [&] {
        QSet<QString> s;
        QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {t.name, alias});
        while (q.next())
            s.insert(q.value(0).toString().toUpper());
        return s;
    }();
    // The missing table is reported and stays as the empty table that Schema::createDatabase built
    // in the work database.
    if (oldColumns.isEmpty()) {
        failures << QStringLiteral("Table %1.%2 : absente, recréée vide").arg(alias, t.name);
        return r;
    }
    // A field the old table lacks is copied empty.
    QStringList source;
    // For example, a catalogue field REMISE that the old table lacks selects NULL, so the select
    // still lines up with the full catalogue column list of the INSERT.
    for (const FieldDef &f : t.fields)
        source << (oldColumns.contains(f.name.toUpper()) ? QLatin1Char('"') + f.name + QLatin1Char('"') : QStringLiteral("NULL"));
    // NOT INDEXED: the rows are read from the table itself, never through an index that
    // may be the damaged part.
    const QString select = QStringLiteral("SELECT %1 FROM \"%2\".\"%3\" NOT INDEXED ORDER BY rowid")
                               .arg(source.join(QStringLiteral(", ")), alias, t.name);
    // The bulk copy commits only if the whole INSERT succeeds. If the engine refuses any row, the
    // exception is swallowed and the row-by-row pass starts again from the first row, with copied
    // counted afresh.
    try {
        Transaction tx(db);
        r.copied = db.execCount(QStringLiteral("INSERT INTO \"%1\".\"%2\" (%3) %4")
                                    .arg(WorkAlias, t.name, cols.join(QStringLiteral(", ")), select));
        tx.commit();
        return r;
    } catch (const StoreError &) {
        // Row by row below.
    }
    r.copied = 0;
    Transaction tx(db);
    // Writes rows one at a time into the work table. A refused row throws StoreError; it is caught
    // for that row alone, so the remaining rows still go in.
    RowWriter writer(db, WorkAlias, t.name, names, RowWriter::Insert, RowWriter::Values::Stored, 1);
    // The select runs on the bare connection rather than through db.exec, so a failed read is
    // found through lastError(). It reads forward only, because the loop only calls next().
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    // If even the plain read fails, the table stays empty in the work database and the engine's
    // reason goes to failures.
    if (!q.exec(select)) {
        failures << QStringLiteral("Table %1.%2 : illisible (%3)").arg(alias, t.name, q.lastError().text().simplified());
        tx.commit();
        return r;
    }
    QVariantList values;
    while (q.next()) {
        values.clear();
        // Values are taken by position, which matches the select, because the select lists its
        // columns in t.fields order.
        for (int i = 0; i < int(t.fields.size()); ++i)
            values << q.value(i);
        try {
            writer.write(values);
            ++r.copied;
        } catch (const StoreError &e) {
            rejected.add(t, engineText(e), values);
            ++r.rejected;
        }
    }
    // A read that stops part way ends the loop just as the last row would; lastError() tells the
    // two apart. Rows already written are kept, and the count says how far the read got.
    if (q.lastError().isValid())
        failures << QStringLiteral("Table %1.%2 : lecture interrompue après %3 ligne(s) (%4)")
                        .arg(alias, t.name)
                        .arg(r.copied + r.rejected)
                        .arg(q.lastError().text().simplified());
    // Releases the statement before the transaction is committed.
    q.finish();
    tx.commit();
    return r;
}

RebuildResult rebuildFile(Database &db, const QString &alias, const MaintenanceProgress &progress)
{
    RebuildResult result;
    result.database = alias;
    const QString file = db.databaseFile(alias);
    if (!QFileInfo::exists(file))
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("La table est introuvable : %1").arg(QDir::toNativeSeparators(file)));
    const QString folder = QFileInfo(file).absolutePath();
    const std::vector<const TableDef *> tables = Catalogue::instance().tablesOf(modelOf(alias));

    // The work database lives in a staging folder tied to the file. Its alias is registered there
    // before Schema::createDatabase builds every catalogue table in it.
    StagingFolder staging(file, QStringLiteral("reconstruction"));
    db.aliases().registerAliasAt(WorkAlias, staging.path());
    // Detaches the work database on every way out, including exceptions thrown by later steps. A
    // detach error here is swallowed so it does not replace the error already in flight.
    struct Forget {
        Database &db;
        ~Forget()
        {
            try {
                db.detach(WorkAlias);
            } catch (const StoreError &) {
                // Only reached on the way out of a failure, which is the one reported.
            }
        }
    } forget{db};
    Schema::createDatabase(db, modelOf(alias), WorkAlias);
    db.attach(alias);

    RejectedRows rejected(freeName(folder, QStringLiteral("rejets_"), QFileInfo(file).completeBaseName(),
                                   QStringLiteral(".csv")));
    int done = 0;
    for (const TableDef *t : tables) {
        // A false answer from progress throws Refused before that table is copied. No rename has
        // happened yet, so the old file stays in place. done counts tables already copied, for
        // example 3 of 12.
        if (progress && !progress(alias, t->name.toLower(), done, int(tables.size())))
            throw StoreError(StoreError::Refused, QStringLiteral("Reconstruction interrompue : %1 laissée telle quelle.").arg(alias));
        result.tables << copyTable(db, alias, *t, rejected, result.failures);
        // Raises the work table's counter to the old one's value. Otherwise the counter would
        // follow only the rows copied, and numbers given to rows since deleted could be handed out
        // again.
        if (!t->autoIncField().isEmpty()) {
            try {
                db.raiseAutoIncrementCounter(WorkAlias, t->name, db.autoIncrementCounter(alias, t->name));
            } catch (const StoreError &) {
                // An unreadable counter: the rows copied carry the greatest number given.
            }
        }
        ++done;
    }
    // Both databases are detached before the renames, so the connection no longer has either file
    // attached while they move.
    db.detach(WorkAlias);
    db.detach(alias);
    const QString built = db.databaseFile(WorkAlias);

    // The old file keeps its rows under a name of its own; the new one takes its place.
    result.keptCopy = freeName(folder, QStringLiteral("bck_"), QFileInfo(file).completeBaseName(),
                               QLatin1Char('.') + QFileInfo(file).suffix());
    // The old file moves aside first. If the new file then cannot take the path, the old one is
    // renamed back, so the path holds either the old file or the complete new one.
    if (!QFile::rename(file, result.keptCopy))
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible de renommer %1 : reconstruction abandonnée.")
                                                     .arg(QDir::toNativeSeparators(file)));
    if (!QFile::rename(built, file)) {
        QFile::rename(result.keptCopy, file);
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Impossible de mettre en place %1 : reconstruction abandonnée.").arg(QDir::toNativeSeparators(file)));
    }
    // A journal left beside the old file belongs to it, not to the new one.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (QFile::exists(file + QLatin1String(suffix)))
            QFile::rename(file + QLatin1String(suffix), result.keptCopy + QLatin1String(suffix));
    // The CSV is committed only after the swap, so a rebuild abandoned earlier leaves no rejects
    // file. The path is empty when no row was refused.
    result.rejectedFile = rejected.commit();

    // Clears the damage recorded for this alias before checking each table again against the new
    // file, which is attached under the same alias.
    db.forgetDamage(alias);
    for (TableRebuild &r : result.tables) {
        const TableDef *t = tableDef(alias, r.table);
        r.errorAfter = problemOf(db, alias, *t);
        if (!r.errorAfter.isEmpty())
            result.failures << QStringLiteral("Table %1.%2 : %3").arg(alias, t->name, r.errorAfter);
    }
    return result;
}

RebuildResult rebuildServerTable(Database &db, const QString &alias, const TableDef &t)
{
    RebuildResult result;
    result.database = alias;
    const QString schema = alias.toLower();
    const QString table = t.name.toLower();
    if (!db.databaseExists(alias) || !tableExists(db, alias, t))
        throw StoreError(StoreError::NoDatabase, QStringLiteral("La table est introuvable : %1.%2").arg(schema, table));
    // The copy's base name is "bck_" + table cut to 40 characters. On a clash it becomes
    // bck_clients_<stamp>, with the stamp's dash removed, then bck_clients_<stamp>_3, and so on.
    QString copy = (QStringLiteral("bck_") + table).left(40);
    for (int n = 2;
         db.scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?"),
                   {schema, copy})
             .toInt()
         > 0;
         ++n)
        copy = (QStringLiteral("bck_") + table).left(40) + QLatin1Char('_') + stamp().remove(QLatin1Char('-'))
               + (n > 2 ? QStringLiteral("_%1").arg(n) : QString());
    // The copy, the reindex and the index creation share one transaction, committed only after the
    // rows have been counted.
    Transaction tx(db);
    // Names come from the catalogue and from the server's own list, never from outside.
    db.exec(QStringLiteral("CREATE TABLE \"%1\".\"%2\" AS TABLE \"%1\".\"%3\"").arg(schema, copy, table));
    db.exec(QStringLiteral("REINDEX TABLE \"%1\".\"%2\"").arg(schema, table));
    const QSet<QString> present = presentIndexes(db, alias, t);
    const QStringList expected = expectedIndexes(t);
    const QStringList statements = Schema::createIndexSql(t, schema, db.engine());
    // A catalogue index statement runs only when it names, in double quotes, an expected index
    // that is still absent after REINDEX. Indexes already present are left untouched.
    for (const QString &sql : statements)
        for (const QString &name : expected)
            if (!present.contains(name.toUpper()) && sql.contains(QLatin1Char('"') + name + QLatin1Char('"'), Qt::CaseInsensitive))
                db.exec(sql);
    TableRebuild r;
    r.table = table;
    r.copied = db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\".\"%2\"").arg(schema, table)).toLongLong();
    tx.commit();
    result.keptCopy = schema + QLatin1Char('.') + copy;
    // The check runs after the commit, on the table as rebuilt.
    r.errorAfter = problemOf(db, alias, t);
    if (!r.errorAfter.isEmpty())
        result.failures << QStringLiteral("Table %1.%2 : %3").arg(alias, t.name, r.errorAfter);
    result.tables << r;
    return result;
}

}  // namespace

QString TableStatus::line() const
{
    return database + QStringLiteral(" -> ") + table + (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')'));
}

qint64 RebuildResult::rejected() const
{
    qint64 n = 0;
    for (const TableRebuild &t : tables)
        n += t.rejected;
    return n;
}

// Catalogue databases come first, then the term runs that exist; listTables, RebuildFolder and
// compactDatabases all walk them in this order.
QStringList maintainedDatabases(Database &db)
{
    QStringList result = Catalogue::instance().databases();
    result += TermRunDatabases::existingRuns(db);
    return result;
}

// An unknown table throws NotFound. problemOf, by contrast, returns every other problem as text.
QString checkTable(Database &db, const QString &alias, const QString &table)
{
    const TableDef *t = tableDef(alias, table);
    if (!t)
        throw StoreError(StoreError::NotFound, QStringLiteral("Table inconnue : %1.%2").arg(alias, table));
    return problemOf(db, alias, *t);
}

QList<TableStatus> listTables(Database &db, const MaintenanceProgress &progress)
{
    QList<TableStatus> result;
    const QStringList databases = maintainedDatabases(db);
    int done = 0;
    for (const QString &alias : databases) {
        // A refusal ends the listing with the tables gathered so far. progress is given the
        // database with an empty table name.
        if (progress && !progress(alias, {}, done, int(databases.size())))
            break;
        for (const TableDef *t : Catalogue::instance().tablesOf(modelOf(alias)))
            result << TableStatus{alias.toLower(), t->name.toLower(), problemOf(db, alias, *t)};
        ++done;
    }
    return result;
}

RebuildResult RebuildTable(Database &db, const QString &alias, const QString &table, const MaintenanceProgress &progress)
{
    const TableDef *t = tableDef(alias, table);
    // The table must belong to the alias's catalogue, and the alias must be a registered one.
    if (!t || !db.aliases().contains(alias))
        throw StoreError(StoreError::NotFound, QStringLiteral("Table inconnue : %1.%2").arg(alias, table));
    // Both rebuild paths open transactions of their own, and the file path detaches databases, so
    // a transaction already open is refused up front.
    if (db.inTransaction())
        throw StoreError(StoreError::Usage, QStringLiteral("Reconstruction impossible pendant une transaction."));
    if (db.isServer())
        return rebuildServerTable(db, alias.toLower(), *t);
    // On SQLite the whole file is rebuilt, so the table name only validated the call.
    return rebuildFile(db, alias.toLower(), progress);
}

QList<RebuildResult> RebuildFolder(Database &db, const QString &folder, const MaintenanceProgress &progress)
{
    QList<RebuildResult> results;
    const QString root = QFileInfo(folder).absoluteFilePath();
    for (const QString &alias : maintainedDatabases(db)) {
        const QString own = QFileInfo(db.aliases().folder(alias)).absoluteFilePath();
        // Only databases whose folder is the root itself or lies below it are taken. The added "/"
        // keeps /data/a from matching /data/ab.
        if (own != root && !own.startsWith(root + QLatin1Char('/')))
            continue;
        if (!db.databaseExists(alias))
            continue;
        // On the server each catalogue table is rebuilt separately and merged into one result,
        // with keptCopy left as the last table's copy. progress gets 0 of 0 here, and a refusal
        // returns without this database's partial result.
        if (db.isServer()) {
            RebuildResult all;
            all.database = alias;
            for (const TableDef *t : Catalogue::instance().tablesOf(modelOf(alias))) {
                if (progress && !progress(alias, t->name.toLower(), 0, 0))
                    return results;
                const RebuildResult one = rebuildServerTable(db, alias, *t);
                all.tables += one.tables;
                all.failures += one.failures;
                all.keptCopy = one.keptCopy;
            }
            results << all;
        } else {
            results << rebuildFile(db, alias, progress);
        }
    }
    return results;
}

void PackTable(Table &table)
{
    if (!table.isOpen())
        throw StoreError(StoreError::Usage, QStringLiteral("La table doit être ouverte pour être compactée."));
    Database &db = table.database();
    // The alias is the part of the qualified name before the first dot.
    const QString alias = table.qualifiedName().section(QLatin1Char('.'), 0, 0);
    // The table is closed before VACUUM. Reopen then opens it again on every way out, including an
    // exception from VACUUM.
    table.close();
    struct Reopen {
        Table &t;
        ~Reopen()
        {
            try {
                t.open();
            } catch (const StoreError &) {
                // The caller sees the table closed; the compaction's own error is reported.
            }
        }
    } reopen{table};
    if (db.isServer())
        db.exec(QStringLiteral("VACUUM %1.%2").arg(alias, table.tableName()));
    else
        vacuumFile(db, alias);
}

CompactionResult compactDatabases(Database &db, const MaintenanceProgress &progress)
{
    CompactionResult result;
    const QStringList databases = maintainedDatabases(db);
    int done = 0;
    for (const QString &alias : databases) {
        // done is counted before the existence check, so databases that are skipped still move the
        // progress forward.
        if (progress && !progress(alias, {}, done, int(databases.size()))) {
            result.cancelled = true;
            break;
        }
        ++done;
        if (!db.databaseExists(alias))
            continue;
        if (db.isServer()) {
            // A server database counts as compacted only when the VACUUM of every table succeeds.
            // Each failing table is reported, and the remaining tables are still vacuumed.
            bool sound = true;
            for (const TableDef *t : Catalogue::instance().tablesOf(modelOf(alias))) {
                try {
                    db.exec(QStringLiteral("VACUUM %1.%2").arg(alias, t->name));
                } catch (const StoreError &e) {
                    sound = false;
                    result.failures << QStringLiteral("Table %1.%2 : %3").arg(alias, t->name, engineText(e));
                }
            }
            if (sound)
                result.compacted << alias;
            continue;
        }
        try {
            vacuumFile(db, alias);
            result.compacted << alias;
        } catch (const StoreError &e) {
            result.failures << QStringLiteral("Base %1 : %2").arg(alias, engineText(e));
        }
    }
    return result;
}

}  // namespace store

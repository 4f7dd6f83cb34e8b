#include "store/Schema.h"

#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/SqlDialect.h"
#include "store/TermRunDatabases.h"

#include <QFileInfo>
#include <QSet>

namespace store::Schema {

namespace {

// Text and Memo are the only field types that take the FR collation in a case-insensitive index;
// other fields stay BINARY.
bool isTextType(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }


}  // namespace

// The declared type comes from the dialect for the given engine, the same text used when creating
// a column and when checking it.
QString declaredType(const TableDef &table, int fieldIndex, ServerSettings::Engine engine)
{
    return SqlDialect::columnType(engine, table.fields[size_t(fieldIndex)]);
}

QString sqlIndexName(const TableDef &table, const QString &indexName) { return SqlDialect::indexName(table, indexName); }

QString createTableSql(const TableDef &table, const QString &database, ServerSettings::Engine engine)
{
    return SqlDialect::createTable(engine, table, database);
}

QStringList createIndexSql(const TableDef &table, const QString &database, ServerSettings::Engine engine)
{
    return SqlDialect::createIndexes(engine, table, database);
}

void createDatabase(Database &db, const QString &catalogueDatabase, const QString &alias)
{
    // An empty alias creates the catalogue database under its own name; otherwise that database's
    // tables are created under the lower-cased alias.
    const QString target = alias.isEmpty() ? catalogueDatabase.toLower() : alias.toLower();
    db.attach(target, true);
    // All tables and their indexes are created in one transaction, and a throw from any exec
    // leaves the commit unreached.
    Transaction tx(db);
    for (const TableDef *t : Catalogue::instance().tablesOf(catalogueDatabase)) {
        db.exec(createTableSql(*t, target, db.engine()));
        for (const QString &sql : createIndexSql(*t, target, db.engine()))
            db.exec(sql);
    }
    tx.commit();
}

void createAll(Database &db)
{
    for (const QString &database : Catalogue::instance().databases())
        createDatabase(db, database);
}

namespace {

// One column of an index definition as PostgreSQL prints it ("nom COLLATE fr DESC"),
// written as the check compares them: "NOM DESC FR".
QString indexColumnText(const QString &part)
{
    // Whitespace is collapsed and the part is split on spaces, so the first word is the column
    // name and the rest are options. Without COLLATE or DESC the defaults are BINARY and ASC:
    // "code" gives "CODE ASC BINARY".
    QStringList words = part.simplified().split(QLatin1Char(' '));
    QString name = words.value(0);
    name.remove(QLatin1Char('"'));
    QString collation = QStringLiteral("BINARY");
    QString direction = QStringLiteral("ASC");
    for (int i = 1; i < words.size(); ++i) {
        const QString w = words.at(i).toUpper();
        if (w == QLatin1String("COLLATE") && i + 1 < words.size()) {
            QString c = words.at(++i);
            c.remove(QLatin1Char('"'));
            // Quotes and any schema prefix are dropped, so a name like "public"."fr" becomes FR.
            c = c.section(QLatin1Char('.'), -1).toUpper();
            collation = c == QLatin1String("FR") ? c : c;
        } else if (w == QLatin1String("DESC"))
            direction = QStringLiteral("DESC");
    }
    return QStringLiteral("%1 %2 %3").arg(name.toUpper(), direction, collation);
}

// Every database to check with the catalogue database describing it: the catalogue's
// own, then the term runs (each made of the quiterm_modele tables).
QList<QPair<QString, QString>> checkedDatabases(Database &db)
{
    QList<QPair<QString, QString>> result;
    for (const QString &database : Catalogue::instance().databases())
        result.append({database, database});
    // Term runs have no catalogue database of their own and are checked against the template
    // database's tables.
    for (const QString &run : TermRunDatabases::existingRuns(db))
        result.append({run, TermRunDatabases::TemplateDatabase});
    return result;
}

QStringList checkServer(Database &db)
{
    QStringList problems;
    const Catalogue &cat = Catalogue::instance();
    for (const auto &[database, model] : checkedDatabases(db)) {
        // A missing schema is reported once, and its tables are not examined.
        if (!db.databaseExists(database)) {
            problems << QStringLiteral("Base %1 : schéma absent (%2)").arg(database, db.databaseFile(database));
            continue;
        }
        // Index name -> (unique, columns as "NAME DIR COLLATION").
        QHash<QString, QPair<bool, QStringList>> indexes;
        QSqlQuery ix = db.exec(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = ?"), {database});
        while (ix.next()) {
            const QString def = ix.value(1).toString();
            // The column list is the text between the first '(' after " USING " and the last ')'.
            // "CREATE UNIQUE INDEX x ON s.t USING btree (a, b DESC)" yields "A ASC BINARY" and "B
            // DESC BINARY", marked unique.
            const int open = def.indexOf(QLatin1Char('('), def.indexOf(QLatin1String(" USING ")));
            const int close = def.lastIndexOf(QLatin1Char(')'));
            QStringList columns;
            for (const QString &part : def.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
                columns << indexColumnText(part);
            // Index names are stored upper-cased so that checkIndex can look them up regardless of
            // case.
            indexes.insert(ix.value(0).toString().toUpper(),
                           {def.startsWith(QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive), columns});
        }
        ix.finish();
        for (const TableDef *t : cat.tablesOf(model)) {
            // Schema and table names are matched lower-cased.
            QSqlQuery cols = db.exec(QStringLiteral("SELECT column_name, data_type, is_identity FROM information_schema.columns "
                                                    "WHERE table_schema = ? AND table_name = ?"),
                                     {database, t->name.toLower()});
            QHash<QString, QString> present;
            QSet<QString> identities;
            while (cols.next()) {
                const QString name = cols.value(0).toString().toUpper();
                present.insert(name, cols.value(1).toString());
                if (cols.value(2).toString() == QLatin1String("YES"))
                    identities.insert(name);
            }
            cols.finish();
            // A table with no columns at all in information_schema is reported once as absent
            // rather than field by field.
            if (present.isEmpty()) {
                problems << QStringLiteral("Table %1.%2 : absente").arg(database, t->name);
                continue;
            }
            for (size_t i = 0; i < t->fields.size(); ++i) {
                const FieldDef &f = t->fields[i];
                // The expected type is always the PostgreSQL dialect's, compared as text with
                // information_schema's data_type.
                const QString expected = declaredType(*t, int(i), ServerSettings::Engine::PostgreSQL);
                const auto it = present.constFind(f.name.toUpper());
                // Each field is reported at most once: as absent, as having another type, or, for
                // an AutoInc field of the right type, as not being an identity column.
                if (it == present.constEnd())
                    problems << QStringLiteral("Table %1.%2 : champ %3 absent").arg(database, t->name, f.name);
                else if (*it != expected)
                    problems << QStringLiteral("Table %1.%2 : champ %3 de type %4 au lieu de %5")
                                    .arg(database, t->name, f.name, *it, expected);
                else if (f.type == FieldType::AutoInc && !identities.contains(f.name.toUpper()))
                    problems << QStringLiteral("Table %1.%2 : champ %3 sans numérotation automatique")
                                    .arg(database, t->name, f.name);
            }
            // Every table must also have a rowid column, which is checked apart from the
            // catalogue's fields.
            if (!present.contains(QStringLiteral("ROWID")))
                problems << QStringLiteral("Table %1.%2 : champ rowid absent").arg(database, t->name);
            // Looks up an index by its dialect name and compares it with the catalogue's field
            // list, giving the FR collation only to text fields of a case-insensitive index; both
            // column order and uniqueness must match.
            auto checkIndex = [&](const QString &label, const QString &sqlName, const QString &fields, bool unique,
                                  bool caseInsensitive) {
                const auto found = indexes.constFind(sqlName.toUpper());
                if (found == indexes.constEnd()) {
                    problems << QStringLiteral("Table %1.%2 : %3 absent").arg(database, t->name, label);
                    return;
                }
                QStringList expected;
                for (const OrderField &of : parseFieldList(fields)) {
                    const FieldDef *f = t->field(of.name);
                    const bool fr = f && caseInsensitive && isTextType(f->type);
                    expected << QStringLiteral("%1 %2 %3").arg(of.name, of.descending ? QStringLiteral("DESC") : QStringLiteral("ASC"),
                                                               fr ? QStringLiteral("FR") : QStringLiteral("BINARY"));
                }
                if (found->second != expected || found->first != unique)
                    problems << QStringLiteral("Table %1.%2 : %3 différent (%4 au lieu de %5%6)")
                                    .arg(database, t->name, label, found->second.join(QStringLiteral(", ")),
                                         expected.join(QStringLiteral(", ")), unique ? QStringLiteral(", unique") : QString());
            };
            const QString autoInc = t->autoIncField();
            // A primary key that is the auto-increment field gets no PRIMARY index check; any
            // other primary key is expected as a unique, case-insensitive index.
            if (!t->primaryKey.isEmpty() && t->primaryKey.compare(autoInc, Qt::CaseInsensitive) != 0)
                checkIndex(QStringLiteral("clé primaire"), sqlIndexName(*t, QStringLiteral("PRIMARY")), t->primaryKey, true, true);
            for (const IndexDef &def : t->indexes)
                checkIndex(QStringLiteral("index ") + def.name, sqlIndexName(*t, def.name), def.fields, def.unique,
                           def.caseInsensitive);
        }
    }
    return problems;
}

}  // namespace

QStringList check(Database &db)
{
    if (db.isServer())
        return checkServer(db);
    QStringList problems;
    const Catalogue &cat = Catalogue::instance();
    for (const auto &[database, model] : checkedDatabases(db)) {
        const QString file = db.databaseFile(database);
        // A database with no file is reported and skipped without attaching it.
        if (!QFileInfo::exists(file)) {
            problems << QStringLiteral("Base %1 : fichier absent (%2)").arg(database, file);
            continue;
        }
        try {
            db.attach(database);
            // integrity_check returns the single text "ok" when no problem is found; anything else
            // is reported, and that database's tables are not compared.
            const QString integrity = db.scalar(QStringLiteral("PRAGMA %1.integrity_check").arg(database)).toString();
            if (integrity != QLatin1String("ok")) {
                problems << QStringLiteral("Base %1 : contrôle d'intégrité en échec : %2").arg(database, integrity);
                continue;
            }
            // Found whole again (restored or rebuilt): this program may write to it again.
            db.forgetDamage(database);
        } catch (const StoreError &e) {
            // A failure to attach or read is reported with the engine's details on one line, and
            // the database is skipped.
            problems << QStringLiteral("Base %1 : illisible : %2").arg(database, e.text())
                            + (e.details().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(e.details().simplified()));
            continue;
        }

        for (const TableDef *t : cat.tablesOf(model)) {
            QSqlQuery cols = db.exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?)"), {t->name, database});
            QHash<QString, QString> present;
            while (cols.next())
                present.insert(cols.value(0).toString().toUpper(), cols.value(1).toString().toUpper());
            cols.finish();
            if (present.isEmpty()) {
                problems << QStringLiteral("Table %1.%2 : absente").arg(database, t->name);
                continue;
            }
            for (size_t i = 0; i < t->fields.size(); ++i) {
                const FieldDef &f = t->fields[i];
                const auto it = present.constFind(f.name.toUpper());
                if (it == present.constEnd())
                    problems << QStringLiteral("Table %1.%2 : champ %3 absent").arg(database, t->name, f.name);
                else if (*it != declaredType(*t, int(i)))
                    problems << QStringLiteral("Table %1.%2 : champ %3 de type %4 au lieu de %5")
                                    .arg(database, t->name, f.name, *it, declaredType(*t, int(i)));
            }
            QHash<QString, bool> indexes;   // name -> unique
            QSqlQuery ix = db.exec(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?, ?)"), {t->name, database});
            while (ix.next())
                indexes.insert(ix.value(0).toString().toUpper(), ix.value(1).toInt() != 0);
            ix.finish();
            // An index is as the catalogue says when its fields, directions, collations
            // and uniqueness match.
            auto checkIndex = [&](const QString &label, const QString &sqlName, const QString &fields, bool unique,
                                  bool caseInsensitive) {
                const auto found = indexes.constFind(sqlName);
                if (found == indexes.constEnd()) {
                    problems << QStringLiteral("Table %1.%2 : %3 absent").arg(database, t->name, label);
                    return;
                }
                QStringList expected, actual;
                for (const OrderField &of : parseFieldList(fields)) {
                    const FieldDef *f = t->field(of.name);
                    const bool fr = f && caseInsensitive && isTextType(f->type);
                    expected << QStringLiteral("%1 %2 %3").arg(of.name, of.descending ? QStringLiteral("DESC") : QStringLiteral("ASC"),
                                                               fr ? QStringLiteral("FR") : QStringLiteral("BINARY"));
                }
                // The key = 1 filter keeps only the index's own columns and leaves out the rowid
                // that index_xinfo also lists; ORDER BY seqno keeps their order for the
                // comparison.
                QSqlQuery keyColumns = db.exec(QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?, ?) "
                                                        "WHERE key = 1 ORDER BY seqno"),
                                         {sqlName, database});
                while (keyColumns.next())
                    actual << QStringLiteral("%1 %2 %3").arg(keyColumns.value(0).toString().toUpper(),
                                                             keyColumns.value(1).toInt() ? QStringLiteral("DESC") : QStringLiteral("ASC"),
                                                             keyColumns.value(2).toString().toUpper());
                keyColumns.finish();
                // The lists compare in order, so the same columns in another order count as
                // different.
                if (actual != expected || *found != unique)
                    problems << QStringLiteral("Table %1.%2 : %3 différent (%4 au lieu de %5%6)")
                                    .arg(database, t->name, label, actual.join(QStringLiteral(", ")),
                                         expected.join(QStringLiteral(", ")),
                                         unique ? QStringLiteral(", unique") : QString());
            };
            const QString autoInc = t->autoIncField();
            if (!t->primaryKey.isEmpty() && t->primaryKey.compare(autoInc, Qt::CaseInsensitive) != 0)
                checkIndex(QStringLiteral("clé primaire"), sqlIndexName(*t, QStringLiteral("PRIMARY")), t->primaryKey, true, true);
            for (const IndexDef &def : t->indexes)
                checkIndex(QStringLiteral("index ") + def.name, sqlIndexName(*t, def.name), def.fields, def.unique,
                           def.caseInsensitive);
        }
    }
    return problems;
}

}  // namespace store::Schema

namespace store::Schema {

bool addMissingField(Database &db, const QString &alias, const QString &table, const QString &field)
{
    // The field must be known to the catalogue under this alias and table; otherwise Usage is
    // thrown and nothing is altered.
    const TableDef *def = Catalogue::instance().table(alias, table);
    const int index = def ? def->fieldIndex(field) : -1;
    if (index < 0)
        throw StoreError(StoreError::Usage, QStringLiteral("Champ inconnu du catalogue : %1.%2.%3").arg(alias, table, field));
    db.attach(alias);
    const bool present = db.isServer()
        ? db.scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns"
                                   " WHERE table_schema = ? AND table_name = ? AND column_name = ?"),
                    {alias.toLower(), def->name.toLower(), def->fields[size_t(index)].name.toLower()})
                  .toInt() > 0
        : db.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?, ?) WHERE upper(name) = upper(?)"),
                    {def->name, alias, def->fields[size_t(index)].name})
                  .toInt() > 0;
    // Returns false when the column already exists and true after adding it, so a second call
    // alters nothing.
    if (present)
        return false;
    // Names and type come from the catalogue, never from outside.
    const QString quoted = db.isServer() ? QStringLiteral("\"%1\"").arg(def->fields[size_t(index)].name.toLower())
                                         : def->fields[size_t(index)].name;
    db.exec(QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3 %4")
                .arg(alias, def->name, quoted, declaredType(*def, index, db.engine())));
    return true;
}

}  // namespace store::Schema

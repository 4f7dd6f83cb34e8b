#include "store/Schema.h"

#include "store/Catalogue.h"
#include "store/Database.h"

#include <QFileInfo>
#include <QSet>

namespace store::Schema {

namespace {

bool isTextType(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

}  // namespace

QString declaredType(const TableDef &table, int fieldIndex)
{
    const FieldDef &f = table.fields[size_t(fieldIndex)];
    switch (f.type) {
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
    return QStringLiteral("TEXT");
}

QString sqlIndexName(const TableDef &table, const QString &indexName)
{
    return table.name.toUpper() + QStringLiteral("__") + indexName.toUpper();
}

QString createTableSql(const TableDef &table, const QString &database)
{
    QStringList columns;
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const FieldDef &f = table.fields[i];
        QString col = quoted(f.name) + QLatin1Char(' ') + declaredType(table, int(i));
        if (f.type == FieldType::AutoInc)
            col += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        else if (f.type == FieldType::Float)
            col += QStringLiteral(" NOT NULL DEFAULT 0");
        columns << col;
    }
    return QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(database, quoted(table.name), columns.join(QStringLiteral(", ")));
}

QStringList createIndexSql(const TableDef &table, const QString &database)
{
    QStringList result;
    auto indexSql = [&](const QString &name, const QString &fields, bool unique, bool caseInsensitive) {
        QStringList parts;
        for (const OrderField &of : parseFieldList(fields)) {
            const FieldDef *f = table.field(of.name);
            QString part = quoted(f ? f->name : of.name);
            if (f && caseInsensitive && isTextType(f->type))
                part += QStringLiteral(" COLLATE FR");
            if (of.descending)
                part += QStringLiteral(" DESC");
            parts << part;
        }
        return QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
            .arg(unique ? QStringLiteral("UNIQUE ") : QString(), database, quoted(name), quoted(table.name),
                 parts.join(QStringLiteral(", ")));
    };
    const QString autoInc = table.autoIncField();
    if (!table.primaryKey.isEmpty() && table.primaryKey.compare(autoInc, Qt::CaseInsensitive) != 0)
        result << indexSql(sqlIndexName(table, QStringLiteral("PRIMARY")), table.primaryKey, true, true);
    for (const IndexDef &ix : table.indexes)
        result << indexSql(sqlIndexName(table, ix.name), ix.fields, ix.unique, ix.caseInsensitive);
    return result;
}

void createDatabase(Database &db, const QString &catalogueDatabase, const QString &alias)
{
    const QString target = alias.isEmpty() ? catalogueDatabase.toLower() : alias.toLower();
    db.attach(target, true);
    Transaction tx(db);
    for (const TableDef *t : Catalogue::instance().tablesOf(catalogueDatabase)) {
        db.exec(createTableSql(*t, target));
        for (const QString &sql : createIndexSql(*t, target))
            db.exec(sql);
    }
    tx.commit();
}

void createAll(Database &db)
{
    for (const QString &database : Catalogue::instance().databases())
        createDatabase(db, database);
}

QStringList check(Database &db)
{
    QStringList problems;
    const Catalogue &cat = Catalogue::instance();
    for (const QString &database : cat.databases()) {
        const QString file = db.databaseFile(database);
        if (!QFileInfo::exists(file)) {
            problems << QStringLiteral("Base %1 : fichier absent (%2)").arg(database, file);
            continue;
        }
        try {
            db.attach(database);
            const QString integrity = db.scalar(QStringLiteral("PRAGMA %1.integrity_check").arg(database)).toString();
            if (integrity != QLatin1String("ok")) {
                problems << QStringLiteral("Base %1 : contrôle d'intégrité en échec : %2").arg(database, integrity);
                continue;
            }
        } catch (const StoreError &e) {
            problems << QStringLiteral("Base %1 : illisible : %2").arg(database, e.text());
            continue;
        }

        for (const TableDef *t : cat.tablesOf(database)) {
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
                QSqlQuery cols = db.exec(QStringLiteral("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?, ?) "
                                                        "WHERE key = 1 ORDER BY seqno"),
                                         {sqlName, database});
                while (cols.next())
                    actual << QStringLiteral("%1 %2 %3").arg(cols.value(0).toString().toUpper(),
                                                             cols.value(1).toInt() ? QStringLiteral("DESC") : QStringLiteral("ASC"),
                                                             cols.value(2).toString().toUpper());
                cols.finish();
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

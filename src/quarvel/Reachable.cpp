/*
 * Keeps an index of the catalogue without the login database, built once on first use: tables by
 * lower-case "database.table", and for each table name the databases holding it, with and without
 * archives. Every lookup lower-cases its arguments and reads this index.
 */
#include "quarvel/Reachable.h"

#include "store/Catalogue.h"

#include <QHash>

namespace quarvel {

namespace {

// The hidden name is matched without regard to case.
bool isHidden(const QString &database) { return database.compare(QLatin1String("login"), Qt::CaseInsensitive) == 0; }

struct Index {
    QHash<QString, const store::TableDef *> tables;   // "database.table", lower case
    QHash<QString, QStringList> treeDatabasesOfTable;   // table -> databases of the tree
    QHash<QString, QStringList> databasesOfTable;       // table -> every reachable database
    QStringList tree;

    Index()
    {
        for (const store::TableDef &t : store::Catalogue::instance().tables()) {
            if (isHidden(t.database))
                continue;
            const QString db = t.database.toLower();
            const QString name = t.name.toLower();
            tables.insert(db + QLatin1Char('.') + name, &t);
            if (!databasesOfTable[name].contains(db))
                databasesOfTable[name] << db;
            // A database whose lower-case name contains "archive" stays reachable but out of the
            // tree.
            if (!db.contains(QLatin1String("archive"))) {
                QStringList &dbs = treeDatabasesOfTable[name];
                if (!dbs.contains(db))
                    dbs << db;
                if (!tree.contains(db))
                    tree << db;
            }
        }
        tree.sort();
    }
};

const Index &index()
{
    // A function-local static, so the catalogue is read once, on the first lookup from any
    // function here.
    static const Index i;
    return i;
}

}  // namespace

bool isIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

QStringList treeDatabases() { return index().tree; }

const store::TableDef *reachableTable(const QString &database, const QString &table)
{
    // Checked again here, though the index already leaves login out.
    if (isHidden(database))
        return nullptr;
    return index().tables.value(database.toLower() + QLatin1Char('.') + table.toLower());
}

const store::FieldDef *reachableField(const QString &database, const QString &table, const QString &field)
{
    const store::TableDef *t = reachableTable(database, table);
    if (!t)
        return nullptr;
    // Fields are scanned in order; the first name equal without regard to case wins.
    for (const store::FieldDef &f : t->fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// An unknown table gives an empty list.
QStringList treeDatabasesOf(const QString &table) { return index().treeDatabasesOfTable.value(table.toLower()); }

QStringList reachableDatabasesOf(const QString &table) { return index().databasesOfTable.value(table.toLower()); }

}  // namespace quarvel

#pragma once

#include <QString>
#include <QStringList>

namespace store {
struct TableDef;
struct FieldDef;
}

// The part of the catalogue the report generator may name. The `login` database (the
// users and their password hashes) is never part of it, whatever a state file says.

namespace quarvel {

// The databases of the tree: every database of the catalogue but `login` and the archives,
// sorted.
QStringList treeDatabases();

// The catalogue's table or field, names matched without regard to case; null for the
// `login` database or for a name the catalogue does not know.
const store::TableDef *reachableTable(const QString &database, const QString &table);
const store::FieldDef *reachableField(const QString &database, const QString &table, const QString &field);

// The databases of the tree holding a table of that name.
QStringList treeDatabasesOf(const QString &table);

// Every reachable database holding a table of that name, archives included.
QStringList reachableDatabasesOf(const QString &table);

// Whether a name is made only of ASCII letters, digits and "_" (and is not empty).
bool isIdentifier(const QString &name);

}  // namespace quarvel

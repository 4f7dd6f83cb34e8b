#pragma once

#include "store/ServerSettings.h"

#include <QStringList>

namespace store {

class Database;
struct TableDef;

// Creates the tables of the catalogue and checks an existing data root against it.
namespace Schema {

// The statements of one table, for the engine given (SqlDialect writes them).
QString createTableSql(const TableDef &table, const QString &database,
                       ServerSettings::Engine engine = ServerSettings::Engine::SQLite);
QStringList createIndexSql(const TableDef &table, const QString &database,
                           ServerSettings::Engine engine = ServerSettings::Engine::SQLite);
QString sqlIndexName(const TableDef &table, const QString &indexName);
QString declaredType(const TableDef &table, int fieldIndex,
                     ServerSettings::Engine engine = ServerSettings::Engine::SQLite);

// Adds a field of the catalogue that a table made by an earlier version lacks (an empty
// column; nothing when it is there). Returns whether it was added.
bool addMissingField(Database &db, const QString &alias, const QString &table, const QString &field);

// Creates every table of `catalogueDatabase` in the database `alias` (they differ for the
// term-run copies of quiterm_modele). Runs in the caller's transaction if any.
void createDatabase(Database &db, const QString &catalogueDatabase, const QString &alias = {});

// Creates every database of the catalogue.
void createAll(Database &db);

// Every difference between the data root and the catalogue, and every file that fails
// the engine's integrity check, as French lines; empty when the data root is sound. On
// PostgreSQL the tables, columns, types, identities and indexes of each schema are read
// from the server's catalogue.
QStringList check(Database &db);

}  // namespace Schema
}  // namespace store

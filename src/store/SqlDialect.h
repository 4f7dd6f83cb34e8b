#pragma once

#include "store/ServerSettings.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace store {

struct FieldDef;
struct TableDef;

// Every difference between the SQL text the two engines accept lives here. The program
// writes one SQL for both: tables named by database ("compta.COMPTA"), `COLLATE FR` for
// comparisons without regard to case or accents, `fold(x) LIKE ?` for patterns that
// ignore them, `rowid` for a row's identity, `IS ?` for a comparison that matches nulls.
// On PostgreSQL each database is a schema, identifiers are folded to lower case (quoted
// ones too, so that "NUM_CLIENT" and NUM_CLIENT name the same column), `fr` is a
// nondeterministic ICU collation, `fold` an SQL function over unaccent, and every table
// has a `rowid` column: its auto-increment field when it has one, an identity otherwise.
namespace SqlDialect {

using Engine = ServerSettings::Engine;

// The statement as the engine must read it (unchanged for SQLite).
QString statement(Engine engine, const QString &sql);

// Whether the statement inserts rows (its first word is INSERT).
bool isInsert(const QString &sql);
// An INSERT that gives back the row ids it made (PostgreSQL).
QString returningRowId(const QString &sql);

// A value as the engine must receive it so that both store the same thing: dates, times
// and date-times as the ISO texts SQLite's driver writes, booleans as 0 and 1.
QVariant bindable(Engine engine, const QVariant &value);

// Column type of a field, and the statements that create a table and its indexes.
QString columnType(Engine engine, const FieldDef &field);
QString createTable(Engine engine, const TableDef &table, const QString &database);
QStringList createIndexes(Engine engine, const TableDef &table, const QString &database);
QString indexName(const TableDef &table, const QString &indexName);   // "CLIENTS__IDX_NOM"

// The objects a PostgreSQL database of the store needs before any schema: the collation
// `fr`, the unaccent extension, the functions `fold` and the trigger that moves an
// auto-increment sequence past a number given explicitly.
QStringList serverPreparation();

// Statement that moves the identity sequence of `table` in `schema` past its greatest
// number (PostgreSQL; after rows were copied with their numbers).
QString moveSequencePastRows(const TableDef &table, const QString &schema);

// An identifier as the engine stores it: PostgreSQL folds to lower case.
QString storedName(Engine engine, const QString &name);

}  // namespace SqlDialect
}  // namespace store

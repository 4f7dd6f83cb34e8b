#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace store {

class Database;
class Table;

// Table maintenance: compaction, the check of every table and the rebuild of damaged
// ones. None of it may run while another program works on the data: the callers count
// the other sessions first (Sessions.h).
//
// On SQLite the tables of a database share one file, so rebuilding a table rebuilds its
// database's file: a new file is made beside it with every table of the catalogue, each
// table's rows copied in row id order without going through its indexes, the rows that
// cannot be written (a key met twice, a value the table refuses) kept aside in a CSV file;
// the old file is kept as "bck_" + its name, never over an earlier copy; the new file
// takes its place only once complete, and is checked again. On PostgreSQL the server keeps
// the rows sound: a rebuild keeps a copy of the table in its schema ("bck_" + table +
// date), rebuilds its indexes and creates those that are missing.

// Called before each step; false stops the work at that point.
using MaintenanceProgress = std::function<bool(const QString &database, const QString &table, int done, int total)>;

// One table as the check sees it.
struct TableStatus {
    QString database;   // alias, lower case
    QString table;      // lower case
    QString error;      // French; empty when the table and every index read soundly
    QString line() const;   // "clients -> clients" + " (error)" when damaged
};

// The problem of one table (the table itself, its engine check, each of its indexes
// against the catalogue), French; empty when sound.
QString checkTable(Database &db, const QString &alias, const QString &table);

// Every table of every database, the archives and the term runs included, in catalogue
// order, each checked. A database that cannot be reached lists its tables with the reason.
QList<TableStatus> listTables(Database &db, const MaintenanceProgress &progress = {});

struct TableRebuild {
    QString table;
    qint64 copied = 0;
    qint64 rejected = 0;
    QString errorAfter;   // the check once rebuilt; empty when sound
};

struct RebuildResult {
    QString database;
    QString keptCopy;       // the file (or table) as it was
    QString rejectedFile;   // CSV of the rows kept aside; empty when none
    QList<TableRebuild> tables;
    QStringList failures;   // French: what could not be copied or is still unsound
    bool succeeded() const { return failures.isEmpty(); }
    qint64 rejected() const;
};

// The rebuild of the database holding `table` (SQLite), or of the table itself
// (PostgreSQL). Throws StoreError when the table is unknown or the rebuild could not be
// put in place; rows or tables it could not copy are in the result's failures.
RebuildResult RebuildTable(Database &db, const QString &alias, const QString &table,
                           const MaintenanceProgress &progress = {});
// Every database whose folder lies in `folder` or below, rebuilt.
QList<RebuildResult> RebuildFolder(Database &db, const QString &folder, const MaintenanceProgress &progress = {});
// The databases of the data root (catalogue and term runs), as RebuildFolder walks them.
QStringList maintainedDatabases(Database &db);

// Removes the space left by deleted rows and rebuilds the indexes of the open table's
// database (SQLite) or of the table (PostgreSQL). Refused when the table is closed.
void PackTable(Table &table);

struct CompactionResult {
    QStringList compacted;   // databases
    QStringList failures;    // French, one per database or table that failed
    bool cancelled = false;
    bool complete() const { return failures.isEmpty() && !cancelled; }
};
// VACUUM of every database of the data root; a failure is reported and the next one taken.
CompactionResult compactDatabases(Database &db, const MaintenanceProgress &progress = {});

}  // namespace store

#pragma once

#include "store/ServerSettings.h"

#include <QString>

namespace store {

// Copies a whole firm to `dest`, on the engine of `destSettings` (SQLite files, or a
// database of a PostgreSQL server): every table of the catalogue row by row, one
// transaction per database, auto-increment counters carried over so that no number is
// given again, the term runs likewise, and every file of the data root that is not a table (letters, templates,
// backups, postal-code lists, ...). `dest` must not exist or be empty, and so must the
// destination server database; otherwise nothing is done. The copy is built beside `dest`
// and renamed when complete: a failure leaves nothing, on disk or on the server.
// Returns the number of rows copied. Throws StoreError with a French message.
qint64 copyFirm(const QString &source, const QString &dest, const ServerSettings &destSettings = {});

class Database;

// Copies the rows of every table of the catalogue database `model` from `alias` of one
// connection to the same, already made and empty, tables of `alias` of another, in row id
// order and in groups of a multi-row INSERT, and carries the auto-increment counters over.
// Runs in the caller's transaction on `to`. Returns the number of rows copied.
qint64 copyTableRows(Database &from, Database &to, const QString &alias, const QString &model);

}  // namespace store

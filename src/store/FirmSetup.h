#pragma once

#include "store/ServerSettings.h"

#include <QString>

namespace store {

class Database;

struct FirmSetup {
    QString adminName = QStringLiteral("ADMIN");
    QString adminPasswordHash;   // already hashed; empty for an account without password
};

// Creates a complete, empty firm in `dir`: every folder, every database with every table,
// the single rows and delivered lists, the administrator account number 1 and a small
// postal-code list. `dir` must not exist or be an empty folder. The firm is built in a
// staging folder beside `dir` and renamed when complete, so a failure leaves nothing.
// With PostgreSQL settings the tables go to the server: the database is created (or an
// existing empty one is used) with the collation, extension and functions the store
// needs, one schema per database, and `dir`/base.ini names it; a failure drops what was
// made on the server too. Throws StoreError with a French message.
void createFirm(const QString &dir, const FirmSetup &setup, const ServerSettings &settings = {});

// On a PostgreSQL server: creates the database `settings.name` (UTF-8, with a character
// type that knows the case of every French letter) unless it exists; refuses an existing
// one that holds any table or schema. Gives true when it created it.
bool createServerDatabase(const QString &dataRoot, const ServerSettings &settings);
// Drops the database `settings.name` from its server, ending its other connections.
void dropServerDatabase(const QString &dataRoot, const ServerSettings &settings);
// Prepares an empty server database for the store (SqlDialect::serverPreparation).
void prepareServerDatabase(Database &db);

// Inserts the delivered rows of the catalogue (used by createFirm).
void insertSeedRows(Database &db);

}  // namespace store

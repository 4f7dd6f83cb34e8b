#pragma once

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
// Throws StoreError with a French message.
void createFirm(const QString &dir, const FirmSetup &setup);

// Inserts the delivered rows of the catalogue (used by createFirm).
void insertSeedRows(Database &db);

}  // namespace store

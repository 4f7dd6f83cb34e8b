#pragma once

#include <QDate>
#include <QTextStream>

namespace store {
class Database;
}

namespace ledger {

// Writes the movement lines as a plain-text double-entry journal that hledger reads: one
// transaction per entry (CONTREPART), dated by its first line, the entry number as code,
// the journal as a tag, accounts named by number, debits positive and credits negative,
// to the ten-thousandth. Lines dated from `from` to `to` (whole days; an invalid date
// leaves that end open). Returns the number of entries written.
int exportHledgerJournal(store::Database &db, QTextStream &out, const QDate &from = {}, const QDate &to = {});

}  // namespace ledger

#pragma once

#include <QList>
#include <QString>

namespace store {
class Database;
}

// The closed years of the books. Closing a year keeps a copy of its lines in a database of
// its own, "compta" + year: on SQLite the file tables/compta/<year>/<year>.sqlite, on
// PostgreSQL the schema of that name. A year is closed exactly when its copy exists; the
// closing writes the copy before it deletes the year's lines and removes it again when it
// fails, so a copy never outlives a closing that did not happen.
//
// No line may be dated in a closed year, nor in any year before the last one closed (the
// closing refuses to leave an earlier year open behind it).

namespace ledger {

// "compta2024".
QString yearCopyAlias(int year);
// Makes the copy's alias known to the connection (its folder under tables/compta); the
// database itself is neither created nor opened.
void registerYearCopy(store::Database &db, int year);
bool yearCopyExists(store::Database &db, int year);

// The closed years, in order, each registered on the connection.
QList<int> closedYears(store::Database &db);
// The last closed year; 0 when none is.
int lastClosedYear(store::Database &db);

// "L'année 2024 est clôturée : aucune écriture ne peut y être datée."
QString closedYearMessage(int year);
// Refuses (StoreError Refused, closedYearMessage) a value date in a closed year.
void requireOpenYear(store::Database &db, int year);

}  // namespace ledger

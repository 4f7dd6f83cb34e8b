#pragma once

#include "store/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QIODevice;

namespace store {
class Database;
}

// The "fichier des écritures comptables" a French firm hands to the tax authorities: the
// year's lines in the eighteen columns of the standard, tab-separated, one line per
// movement, dates as AAAAMMJJ and amounts with a decimal comma. An entry (the lines that
// share a CONTREPART) has one EcritureNum, numbered from 1 in the order of the entries'
// dates; its lines carry the entry's date. Client and company accounts ("411…", "401…")
// go on their collective account with the account itself as auxiliary account.
//
// A closed year is read from its copy, an open one from the live books.

namespace ledger {

// The eighteen column titles, in order.
const QStringList &fecColumns();

// "123456789FEC20241231.txt": the SIREN and the closing date.
QString fecFileName(const QString &siren, int year);

struct FecSummary {
    int entries = 0;
    int lines = 0;
    store::Money debit;
    store::Money credit;
    bool fromCopy = false;   // read from a closed year's copy
};

// Writes the FEC of `year` to `out` (UTF-8, CRLF line ends). Refused (StoreError Refused)
// when the year has no line, or when an entry does not balance (named). The year's text is
// put in order in memory before it is written (about 110 bytes a line, plus 60 of index).
FecSummary writeFec(store::Database &db, int year, QIODevice &out);

// The SIREN the file is named after; refused with a French message when the firm has
// none.
QString requireFirmSiren(store::Database &db);

}  // namespace ledger

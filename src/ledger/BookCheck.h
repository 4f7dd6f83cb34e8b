#pragma once

#include <QStringList>

namespace store {
class Database;
}

namespace ledger {

// Whether the books hold together: every group of lines (CONTREPART) balances, every line
// is on an account of the chart, and every account's totals equal the sum of its lines.
// The O.D. journal's clearing account ("ODJOURNA"), which the postings move without
// lines, is compared by its balance. Returns one French line per fault; empty
// when the books are sound. Amounts are added in Money, to the ten-thousandth. The
// engine's quick check of compta runs first (a damaged file is reported, not summed), and
// the lines and totals are read from one snapshot, so that postings committed meanwhile
// by another workstation never show as faults.
QStringList checkBooks(store::Database &db);

}  // namespace ledger

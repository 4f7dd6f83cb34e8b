#pragma once

#include <QDate>

namespace store {
class Database;
}

namespace admin {

struct DemoBooksResult {
    int receipts = 0;        // receipts issued over the year
    int settlements = 0;     // payments recorded against them
    int deposits = 0;        // deposits born from an overpayment
    int journalEntries = 0;  // bank fees and payments to the companies
};

// The books keep a year of activity for the firm's first clients only: every client's
// receipts go through the routines of the screens, which is slower than the demo's
// straight inserts.
constexpr int DemoBooksClients = 1000;

// A year of accounting for the clients numbered 1 to `clientCount` whose policies in force
// the firm collects: their receipts issued term by term over the twelve months before
// `today` (and the terms of the coming month), most of them settled by the client a few
// days after they fall due (by cheque, transfer, direct debit or cash; a few paid a little
// more or a little less, the difference going to a deposit or to profit and loss; a few
// still open), every month the bank's fees and the payment to each company of what it is
// owed for the receipts settled. Everything is written through the routines behind the
// receipt, settlement and journal screens, in batches of one transaction. Reproducible:
// a fixed seed and dates counted from `today`.
DemoBooksResult fillDemoBooks(store::Database &db, int clientCount, const QDate &today);

}  // namespace admin

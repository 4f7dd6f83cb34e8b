#pragma once

#include <functional>

namespace store {
class Database;
}

namespace admin {

struct DemoResult {
    int clients = 0;
    int policies = 0;
    int companies = 0;
    int products = 0;
    int familyMembers = 0;
    int bankAccounts = 0;
    // The year of accounting of the first clients (see DemoBooks.h).
    int receipts = 0;
    int settlements = 0;
    int deposits = 0;
    int journalEntries = 0;
};

// The largest demo: client numbers stay within 1 to 99999 so that every client account
// is "411" followed by five digits.
constexpr int MaxDemoClients = 99999;

// Fills a firm that has no client yet (live or archived) with a realistic, reproducible
// brokerage: companies with their contacts and accounts, product families and products,
// then `clientCount` clients numbered 1 to clientCount with their account, contact
// means, family members, bank accounts and one to three policies each. Every random
// choice comes from a fixed seed, so two demos of the same size hold the same people,
// numbers and amounts; dates are laid out backwards from the day the demo is made, so
// that policies fall due in the coming months.
//
// Clients are written in batches of a few thousand, one transaction per batch, and
// `progress` is called after each batch with the number of clients written. The
// counters of the Configuration row (MAX_NUM_CLIENT, MAX_NUM_POLICE) follow every batch.
// Then the first DemoBooksClients clients get a year of receipts, settlements and journal
// entries (fillDemoBooks).
// Throws store::StoreError with a French message when the firm already has clients or
// policies, or when clientCount is outside 1 to MaxDemoClients; nothing is written then.
DemoResult fillDemoFirm(store::Database &db, int clientCount,
                        const std::function<void(int done, int total)> &progress = {});

}  // namespace admin

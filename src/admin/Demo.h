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
};

// Fills a firm with a realistic, reproducible set of companies, products, clients with
// their families, contacts and bank accounts, and policies.
DemoResult fillDemoFirm(store::Database &db, int clientCount,
                        const std::function<void(int done, int total)> &progress = {});

}  // namespace admin

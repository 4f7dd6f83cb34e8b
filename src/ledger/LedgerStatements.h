#pragma once

#include "printing/Report.h"
#include "store/Money.h"

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

namespace store {
class Database;
}
namespace printing {
class ReportRegistry;
}

// The four statements of the accounts over a period of value dates (whole days): the
// trial balance, the general ledger, the general journal and the synthetic general
// journal, and their six reports. Account lines are those whose account is not empty and
// is below "99999999" as a text (the lines on a journal's name are left out).
//
// There is no opening balance: a period that starts on 1 January holds the carried-forward
// lines of that day, which play that part.

namespace ledger {

enum class StatementMode { Balance, GeneralLedger, GeneralJournal, SyntheticJournal };

struct StatementRequest {
    StatementMode mode = StatementMode::Balance;
    QDate from;
    QDate to;
    QString account;            // general ledger: one account only when given
    bool detailClients = false; // balance: each client account on its own row
    bool withSerials = true;    // ledger and journal: the serial numbers printed
};

// "Edition Balance", "Edition Grand Livre", …
QString statementCaption(StatementMode mode);
// "Balance", "GrandLivre" or "GrandLivreWithoutNS", …
QString statementReportName(const StatementRequest &request);

// Lines of the period whose account is missing from the chart.
struct UnknownAccountLine {
    int serial = 0;
    QString account;
};
std::vector<UnknownAccountLine> unknownAccountLines(store::Database &db, const QDate &from, const QDate &to);
// "ATTENTION IL EXISTE DES ECRITURES DONT LE NUMERO DE COMPTE N'EXISTE PAS !" and the
// first ten lines, then "Continuer en ignorant les erreurs ?".
QString unknownAccountsQuestion(const std::vector<UnknownAccountLine> &lines);

// One balance row: an account (or the client collective "41100000") and its sums.
struct BalanceRow {
    QString account;
    QString lib1;
    QString lib2;
    store::Money debit;
    store::Money credit;
    store::Money balance() const { return debit - credit; }
};
// The trial balance's rows, by account. Lines on accounts missing from the chart are left
// out (they are listed by unknownAccountLines()).
std::vector<BalanceRow> trialBalance(store::Database &db, const QDate &from, const QDate &to, bool detailClients);

// The report of the request, ready to print; its rows are read when it prints.
std::unique_ptr<printing::Report> statementReport(store::Database &db, const StatementRequest &request);
// How many rows it would print: none means "Aucune écriture pour ces paramétres".
int statementRowCount(store::Database &db, const StatementRequest &request);

// The printed chart of accounts: accounts from `from` to `to` (empty: open), without the
// client accounts when asked.
std::unique_ptr<printing::Report> chartReport(store::Database &db, const QString &from, const QString &to,
                                              bool withoutClients);

// Registers the six statements and the chart ("PlanComptable").
void registerLedgerReports(printing::ReportRegistry &registry);

}  // namespace ledger

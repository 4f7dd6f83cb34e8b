#pragma once

#include "printing/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace printing {
class ReportRegistry;
}
namespace store {
class Database;
}

// The business lists of the "Impression" menu: new and terminated policies, unpaid and
// paid receipts, introducers' commissions, commissions received, policies due without a
// receipt, expenses, income, file numbers and accounts. Each kind is one bound statement
// and one layout; the dialog TImpressionDlg and `ardo-admin report` both build them here.

namespace sheets {

enum class ListKind {
    NewBusiness = 0,
    Terminated = 1,
    UnpaidPositive = 2,
    Unpaid = 3,
    Paid = 4,
    IntroducerCommissions = 5,
    CommissionsReceived = 6,
    PoliciesWithoutReceipt = 7,
    Expenses = 8,
    Income = 9,
    FileNumbers = 10,
    Accounts = 11,
};
constexpr int ListKindCount = 12;

// Where the period of a kind starts when the dialog opens.
enum class PeriodDefault { Today, StartOfYear, StartOfMonth, None };

struct ListKindInfo {
    ListKind kind;
    const char *title;        // the dialog's title line and the list's title
    const char *reportName;   // its name for `ardo-admin report`
    const char *action;       // the menu action's objectName
    PeriodDefault period;
    bool usesCompanies;
    bool usesAccount;         // "Num Compte"
    bool usesIntroducer;
    bool usesTermBoxes;       // "Ignorer les Mensuels", "Ignorer les Prélèvements"
};

const ListKindInfo &listKindInfo(ListKind kind);
const std::vector<ListKindInfo> &listKinds();

// The period the dialog proposes on `today`; invalid dates for a kind without a period.
QDate defaultFrom(ListKind kind, const QDate &today);
QDate defaultTo(ListKind kind, const QDate &today);

// Free numbers appended after the highest file number of the file-number list.
constexpr int FreeFileNumbers = 500;

struct ListRequest {
    ListKind kind = ListKind::NewBusiness;
    QDate from;
    QDate to;
    // The ticked companies; no value: every company, no filter. Codes compare without
    // regard to case or surrounding spaces.
    std::optional<QStringList> companies;
    QString account;          // one account only (kinds 2 and 4); empty: all
    QString introducer;       // one introducer's code (kind 5); empty: "Tous"
    bool ignoreMonthly = true;       // kind 7: monthly policies left out
    bool ignoreDirectDebit = true;   // kind 7: policies paid by direct debit left out
};

// What is wrong with a request, as the dialog says it; empty when it can run.
QString requestError(const ListRequest &request);

// The company codes offered by the dialog: those of CIES and those in use in COMPTA,
// upper case, each once, in code order.
QStringList companyChoices(store::Database &db);

struct Introducer {
    QString code;
    QString label;
};
// The introducers with a code, in code order.
std::vector<Introducer> introducerChoices(store::Database &db);

class BusinessListReport : public printing::Report
{
public:
    // Throws store::StoreError (Usage) with requestError's text for a request that cannot run.
    BusinessListReport(store::Database &db, ListRequest request);

    const ListRequest &request() const { return m_request; }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

    // Whether the list has at least one row (the dialog then prints; otherwise it says
    // "Aucune donnée à imprimer sur cette période").
    bool hasRows();

private:
    store::Database &m_db;
    ListRequest m_request;
};

// Registers every kind under its report name, with the options "company" (codes
// separated by commas), "account", "introducer", "monthly" and "direct-debit" ("oui":
// included) besides the period.
void registerBusinessLists(printing::ReportRegistry &registry);

}  // namespace sheets

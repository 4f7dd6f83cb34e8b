#pragma once

#include "printing/Report.h"

#include <QDate>
#include <QStringList>
#include <vector>

namespace printing {
class ReportRegistry;
}

// The claim lists of "Impression Sinistres": the claims of a period for the companies
// chosen, by date ("ReportSinistres") or one group per company ("ReportSinistresGroupByCie").

namespace claims {

// A company of the check list: every CIES row in code order, with its number of claims
// (a company without claim is shown greyed and unchecked).
struct CompanyChoice {
    QString code;
    QString label;
    int claims = 0;
};
std::vector<CompanyChoice> companiesForClaimList(store::Database &db);

QString noClaimInPeriodMessage();   // "Aucun sinistre pour cette période"

class ClaimListReport : public printing::Report
{
public:
    // `from` and `to` as typed, both days included.
    ClaimListReport(store::Database &db, const QDate &from, const QDate &to, const QStringList &companies,
                    bool groupByCompany);
    static QString reportName(bool groupByCompany)
    {
        return groupByCompany ? QStringLiteral("ReportSinistresGroupByCie") : QStringLiteral("ReportSinistres");
    }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;
    // Whether the period holds a claim of the companies chosen.
    bool isEmpty();

private:
    QString where(QVariantList &values) const;

    store::Database &m_db;
    QDate m_from;
    QDate m_to;
    QStringList m_companies;
    bool m_groupByCompany;
};

// Registers both. Option "compagnies": the company codes separated by commas (every
// company that has a claim without it); the period defaults to the last 30 days.
void registerClaimReports(printing::ReportRegistry &registry);

}  // namespace claims

#pragma once

#include "policies/RoutinesPolices.h"
#include "printing/Report.h"

namespace printing {
class ReportRegistry;
}

namespace policies {

// The printed list of the new policies without receipt ("ReportPolSansQuitt"): the rows
// of newPoliciesWithoutReceipt for the days of the list's spin field, counted at the end.
class NoReceiptReport : public printing::Report
{
public:
    NoReceiptReport(store::Database &db, int days, const QDate &today = QDate::currentDate());

    static QString reportName() { return QStringLiteral("ReportPolSansQuitt"); }

    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    store::Database &m_db;
    int m_days;
    QDate m_today;
};

// Registers "ReportPolSansQuitt": the policies made from --from (10 days before --to when
// absent) to --to (today when absent).
void registerNoReceiptReport(printing::ReportRegistry &registry);

}  // namespace policies

#pragma once

#include "notices/DueNotices.h"
#include "printing/Report.h"

namespace printing {
class ReportRegistry;
}

namespace notices {

// The listing of the notice lines ("ReportListingEcheance"): the lines as the grid shows
// them, ticked or not, in the grid's order, with the total of the ticked ones.
class ListingEcheanceReport : public printing::Report
{
public:
    ListingEcheanceReport(store::Database &db, const QList<NoticeLine> &lines, const QString &period);
    static QString reportName() { return QStringLiteral("ReportListingEcheance"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    QList<NoticeLine> m_lines;
};

// Registers it: the term receipts falling due between the request's dates (the month
// after today without them); the option "rappel" ("oui") takes every entrusted receipt.
void registerNoticeReports(printing::ReportRegistry &registry);

}  // namespace notices

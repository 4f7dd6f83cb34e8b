// The reports of every subsystem, by name. A subsystem that adds a report registers it
// here through its own registration function.

#include "claims/ClaimReports.h"
#include "ledger/JournalReport.h"
#include "ledger/LedgerStatements.h"
#include "notices/NoticeReports.h"
#include "policies/NoReceiptReport.h"
#include "printing/ReportRegistry.h"
#include "sheets/BusinessLists.h"
#include "sheets/SheetReports.h"
#include "statements/StatementReports.h"
#include "terms/TermReports.h"

namespace printing {

const ReportRegistry &reportRegistry()
{
    static const ReportRegistry registry = [] {
        ReportRegistry r;
        claims::registerClaimReports(r);
        ledger::registerJournalReport(r);
        ledger::registerLedgerReports(r);
        policies::registerNoReceiptReport(r);
        terms::registerTermReports(r);
        notices::registerNoticeReports(r);
        statements::registerStatementReports(r);
        sheets::registerBusinessLists(r);
        sheets::registerSheetReports(r);
        return r;
    }();
    return registry;
}

}  // namespace printing

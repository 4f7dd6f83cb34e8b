/*
 * Hands a result report to the printing module's preview, shown over parent.
 */
#include "quarvel/ui/TfrmReport.h"

#include "printing/ui/ReportPreview.h"
#include "quarvel/ResultReport.h"

namespace quarvel {

void TfrmReport::preview(ResultReport &report, QWidget *parent) { printing::previewReport(report, parent); }

}  // namespace quarvel

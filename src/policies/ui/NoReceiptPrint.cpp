/*
 * Builds the NoReceiptReport for `days` and previews it. A StoreError raised while building or
 * previewing is shown in an error box with an OK button instead of propagating.
 */
#include "policies/ui/NoReceiptPrint.h"

#include "controls/NeoDlg.h"
#include "policies/NoReceiptReport.h"
#include "printing/ui/ReportPreview.h"
#include "store/StoreError.h"

namespace policies {

void printNoReceiptList(store::Database &db, QWidget *parent, int days)
{
    try {
        NoReceiptReport report(db, days);
        printing::previewReport(report, parent);
    } catch (const store::StoreError &e) {
        controls::NeoMessageDlg(QStringLiteral("Erreur"), e.text(), {QStringLiteral("OK")},
                                controls::NeoDlgType::Error, 0, 0);
    }
}

}  // namespace policies

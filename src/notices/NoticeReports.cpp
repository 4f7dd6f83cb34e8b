/*
 * Builds the landscape listing of due-notice lines and registers it under its report name. The
 * registered factory turns a report request into a Selection (the request's dates or else the next
 * calendar month, plus the "rappel" option), calls selectReceipts, and hands the resulting lines
 * to ListingEcheanceReport. The report's rows() then keeps only the ticked lines.
 */
#include "notices/NoticeReports.h"

#include "notices/NoticeError.h"
#include "printing/ReportRegistry.h"
#include "store/StoreError.h"

namespace notices {

using printing::CellFormat;

// Copies the lines, so any ticks changed in a grid afterwards do not reach a report already built.
// The firm name is read from the database once, here, and stored as a report parameter beside the
// period text.
ListingEcheanceReport::ListingEcheanceReport(store::Database &db, const QList<NoticeLine> &lines, const QString &period)
    : m_lines(lines)
{
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    parameters().set(QStringLiteral("period"), period);
}

printing::ReportLayout ListingEcheanceReport::layout() const
{
    printing::ReportLayout l;
    l.title = QStringLiteral("Listing des avis d'échéance");
    l.subtitle = QStringLiteral("{period}");
    l.orientation = QPageLayout::Landscape;
    l.columns = {
        {QStringLiteral("Sel."), 0.35},
        {QStringLiteral("Num police"), 1.0, CellFormat::Text, true},
        {QStringLiteral("du"), 0.7, CellFormat::Date},
        {QStringLiteral("au"), 0.7, CellFormat::Date},
        {QStringLiteral("Bonus"), 0.5, CellFormat::Amount},
        {QStringLiteral("Prime + Frais"), 0.8, CellFormat::Amount},
        {QStringLiteral("Risque"), 1.3, CellFormat::Text, true},
        {QStringLiteral("Cie"), 0.5},
        {QStringLiteral("Ind."), 0.5},
        {QStringLiteral("Num compte"), 0.8},
        {QStringLiteral("Nom"), 1.3, CellFormat::Text, true},
        {QStringLiteral("Prénom"), 1.0, CellFormat::Text, true},
    };
    // Index 5 is "Prime + Frais", the amount column; Bonus, at index 4, is not summed. The grand
    // total's text is built from a count, as "N avis".
    l.summedColumns = {5};
    l.grandTotal = [](int count) { return QStringLiteral("%1 avis").arg(count); };
    l.emptyText = QStringLiteral("Aucune quittance pour ces critères.");
    return l;
}

std::unique_ptr<printing::RowSource> ListingEcheanceReport::rows()
{
    std::vector<printing::Row> rows;
    for (const NoticeLine &n : m_lines) {
        // Unticked lines are dropped, so every row shows "X" under Sel. and the sum covers only
        // the notices that would be printed. The values follow the column list above one for one,
        // so a column added or moved there must be matched here.
        if (!n.selected)
            continue;
        rows.push_back({QStringLiteral("X"), n.policy, n.from, n.to, n.bonus.toString(4), n.amount.toString(4), n.risk,
                        n.company, n.index, n.account, n.nom, n.prenom});
    }
    return std::make_unique<printing::ListRowSource>(std::move(rows));
}

void registerNoticeReports(printing::ReportRegistry &registry)
{
    registry.add(ListingEcheanceReport::reportName(),
                 QStringLiteral("Listing des avis d'échéance de la période (le mois prochain par défaut)"),
                 [](store::Database &db, const printing::ReportRequest &r) {
                     Selection s;
                     // addMonths clamps the day to the target month, and only the year and month
                     // are used, so the default always runs from the 1st to the last day
                     // (daysInMonth) of the month after today.
                     const QDate next = QDate::currentDate().addMonths(1);
                     s.from = r.from.isValid() ? r.from : QDate(next.year(), next.month(), 1);
                     s.to = r.to.isValid() ? r.to : QDate(next.year(), next.month(), next.daysInMonth());
                     // Only the exact text "oui" turns reminders on; any other value, or no
                     // option, keeps term receipts only. Mode and company list keep their
                     // defaults, and in Companies mode an empty list takes every company.
                     s.reminder = r.options.value(QStringLiteral("rappel")) == QLatin1String("oui");
                     try {
                         const NoticeLines lines = selectReceipts(db, s);
                         return std::make_unique<ListingEcheanceReport>(
                             db, lines.lines,
                             QStringLiteral("Échéances du %1 au %2")
                                 .arg(s.from.toString(QStringLiteral("dd/MM/yyyy")), s.to.toString(QStringLiteral("dd/MM/yyyy"))));
                     } catch (const NoticeError &e) {
                         // A refused selection, such as an invalid date or a period that ends
                         // before it starts, is rethrown through store::refusal with the same
                         // French message for the registry's caller.
                         throw store::refusal(e.message());
                     }
                 });
}

}  // namespace notices

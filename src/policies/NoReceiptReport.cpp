/*
 * Lists the recent policies that have no receipt yet. The constructor fixes the day window and
 * fills the report parameters, layout() describes the columns and the total line, and rows()
 * copies the routine's result into a list. registerNoReceiptReport adds a factory that works out
 * the window from the request's two dates.
 */
#include "policies/NoReceiptReport.h"

#include "printing/ReportRegistry.h"

#include <algorithm>

namespace policies {

using printing::CellFormat;

NoReceiptReport::NoReceiptReport(store::Database &db, int days, const QDate &today)
    : m_db(db), m_days(std::clamp(days, MinNewPolicyDays, MaxNewPolicyDays)), m_today(today)
{
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    // The period ends today and starts m_days earlier. For example, day 40 with 30 days covers day
    // 10 to day 40.
    parameters().setPeriod(m_today.addDays(-m_days), m_today);
    parameters().set(QStringLiteral("jours"),
                     m_days > 1 ? QStringLiteral("%1 jours").arg(m_days) : QStringLiteral("%1 jour").arg(m_days));
}

printing::ReportLayout NoReceiptReport::layout() const
{
    printing::ReportLayout l;
    l.title = QStringLiteral("Affaires nouvelles sans quittance");
    l.subtitle = QStringLiteral("Polices réalisées {period} ({jours})");
    l.columns = {
        {QStringLiteral("N° Dossier"), 0.8, CellFormat::Integer},
        {QStringLiteral("N° Police"), 1.2, CellFormat::Text, true},
        {QStringLiteral("Compagnie"), 0.9},
        {QStringLiteral("Réalisée le"), 0.95, CellFormat::Date},
        {QStringLiteral("Date d'effet"), 0.95, CellFormat::Date},
        {QStringLiteral("Nom"), 1.7, CellFormat::Text, true},
        {QStringLiteral("Prénom"), 1.2, CellFormat::Text, true},
        {QStringLiteral("Fract."), 0.5, CellFormat::Integer},
    };
    l.grandTotal = [](int count) {
        // A count of 0 or 1 takes the singular.
        return count > 1 ? QStringLiteral("%1 polices sans quittance").arg(count)
                         : QStringLiteral("%1 police sans quittance").arg(count);
    };
    return l;
}

std::unique_ptr<printing::RowSource> NoReceiptReport::rows()
{
    // A short list: the routine's rows are taken as they are.
    std::vector<printing::Row> rows;
    for (const PolicyWithoutReceipt &p : newPoliciesWithoutReceipt(m_db, m_days, m_today))
        rows.push_back({p.numDossier, p.numPolice, p.compagnie, p.dateReali, p.dateEffet, p.nom, p.prenom, p.fraction});
    return std::make_unique<printing::ListRowSource>(std::move(rows));
}

void registerNoReceiptReport(printing::ReportRegistry &registry)
{
    registry.add(NoReceiptReport::reportName(), QStringLiteral("Affaires nouvelles sans quittance"),
                 [](store::Database &db, const printing::ReportRequest &r) {
                     const QDate to = r.to.isValid() ? r.to : QDate::currentDate();
                     // A missing end date becomes today, and a missing start date gives the
                     // default. A start after the end gives a negative count, which the
                     // constructor clamps.
                     const int days = r.from.isValid() ? int(r.from.daysTo(to)) : DefaultNewPolicyDays;
                     return std::make_unique<NoReceiptReport>(db, days, to);
                 });
}

}  // namespace policies

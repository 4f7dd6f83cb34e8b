/*
 * Builds the period claim lists and the company check list that feeds them. registerClaimReports
 * adds two ClaimListReport factories, one flat and one grouped by company, each turning a
 * request's dates and "compagnies" option into a report. where() is shared by isEmpty() and
 * rows(), so the count and the printed rows apply the same conditions. rows() shapes each query
 * row into 13 values that layout() addresses by index: the eleven printed columns, then the
 * normalized company code and the company label used only for grouping.
 */
#include "claims/ClaimReports.h"

#include "printing/ReportRegistry.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QHash>
#include <QSqlQuery>

namespace claims {

using printing::CellFormat;

// Counts claims per company, then lists every CIES row in code order with its count. Both sides
// are matched on the trimmed code folded by foldForCompare, so a claim whose company has no CIES
// row is counted but never listed.
std::vector<CompanyChoice> companiesForClaimList(store::Database &db)
{
    QHash<QString, int> counts;
    QSqlQuery c = db.exec(QStringLiteral("SELECT COMPAGNIE, COUNT(*) FROM sinistres.SINISTRES GROUP BY COMPAGNIE"));
    while (c.next())
        counts[store::foldForCompare(c.value(0).toString().trimmed())] += c.value(1).toInt();
    c.finish();
    std::vector<CompanyChoice> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE FROM codes_cab.CIES ORDER BY CODE"));
    while (q.next()) {
        const QString code = q.value(0).toString();
        result.push_back({code, q.value(1).toString(), counts.value(store::foldForCompare(code.trimmed()))});
    }
    return result;
}

QString noClaimInPeriodMessage() { return QStringLiteral("Aucun sinistre pour cette période"); }

ClaimListReport::ClaimListReport(store::Database &db, const QDate &from, const QDate &to, const QStringList &companies,
                                 bool groupByCompany)
    : m_db(db), m_from(from), m_to(to), m_companies(companies), m_groupByCompany(groupByCompany)
{
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    parameters().setPeriod(from, to);
    parameters().set(QStringLiteral("period"), printing::periodText(from, to));
}

printing::ReportLayout ClaimListReport::layout() const
{
    printing::ReportLayout l;
    l.title = QStringLiteral("Liste des sinistres");
    l.subtitle = m_groupByCompany ? QStringLiteral("du {du} au {au}, par compagnie") : QStringLiteral("du {du} au {au}");
    l.orientation = QPageLayout::Landscape;
    l.columns = {
        {QStringLiteral("N° sinistre"), 0.8},
        {QStringLiteral("Date"), 0.75, CellFormat::Date},
        {QStringLiteral("Cie"), 0.5},
        {QStringLiteral("N° police"), 1.0, CellFormat::Text, true},
        {QStringLiteral("Client"), 1.6, CellFormat::Text, true},
        {QStringLiteral("N° sin. Cie"), 0.9},
        {QStringLiteral("Nature"), 0.6},
        {QStringLiteral("Situation"), 1.1, CellFormat::Text, true},
        {QStringLiteral("Evaluation"), 0.8, CellFormat::Amount},
        {QStringLiteral("Coût"), 0.8, CellFormat::Amount},
        {QStringLiteral("Clôturé le"), 0.75, CellFormat::Date},
    };
    // The group key is value 11, UPPER(TRIM(COMPAGNIE)), so " ax" and "AX" share a group. The
    // header shows the code as typed (value 2) and the CIES label (value 12), trimmed so a missing
    // label leaves no trailing space.
    if (m_groupByCompany) {
        printing::GroupLevel company;
        company.key = [](const printing::Row &r) { return r.value(11).toString(); };
        company.header = [](const printing::Row &r) {
            return QStringLiteral("Compagnie %1 %2").arg(r.value(2).toString(), r.value(12).toString()).trimmed();
        };
        company.footer = [](const printing::Row &r, int count) {
            return QStringLiteral("Total %1 : %2 sinistre(s)").arg(r.value(2).toString()).arg(count);
        };
        l.groups = {company};
    }
    l.summedColumns = {8, 9};
    l.grandTotal = [](int count) { return QStringLiteral("Total : %1 sinistre(s)").arg(count); };
    l.emptyText = noClaimInPeriodMessage();
    return l;
}

QString ClaimListReport::where(QVariantList &values) const
{
    // Both days of the period are whole.
    QString sql = QStringLiteral(" WHERE S.DATE_SIN >= ? AND S.DATE_SIN < ?");
    // The stored day after `to` is the exclusive upper bound, e.g. a `to` on the 31st gives
    // DATE_SIN below the 1st of the next month.
    values << store::storedDate(m_from) << store::storedDate(m_to.addDays(1));
    QStringList marks;
    // Each company gets its own placeholder, trimmed and upper-cased to match
    // UPPER(TRIM(S.COMPAGNIE)). Values are appended in placeholder order, so nothing may be bound
    // before this WHERE.
    for (const QString &c : m_companies) {
        marks << QStringLiteral("?");
        values << c.trimmed().toUpper();
    }
    // With no company chosen the condition is always false, so the report lists no claim.
    sql += marks.isEmpty() ? QStringLiteral(" AND 1 = 0")
                           : QStringLiteral(" AND UPPER(TRIM(S.COMPAGNIE)) IN (%1)").arg(marks.join(QStringLiteral(", ")));
    return sql;
}

bool ClaimListReport::isEmpty()
{
    QVariantList values;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM sinistres.SINISTRES S") + where(values);
    return m_db.scalar(sql, values).toInt() == 0;
}

std::unique_ptr<printing::RowSource> ClaimListReport::rows()
{
    QVariantList values;
    QString sql = QStringLiteral("SELECT S.NUM_SINISTRE, S.DATE_SIN, S.COMPAGNIE, S.NUM_POLICE, S.TITRE_CLI, S.NOM_CLIENT,"
                                 " S.PRENOM_CLIENT, S.NUM_SIN_CIE, S.NATURE_SIN, S.LIB_SIT, S.EVALUATION, S.COUT,"
                                 " S.DATE_CLOTURE, UPPER(TRIM(S.COMPAGNIE)),"
                                 " (SELECT C.LIBELLE FROM codes_cab.CIES C WHERE UPPER(TRIM(C.CODE)) = UPPER(TRIM(S.COMPAGNIE))"
                                 " ORDER BY C.CODE LIMIT 1)"
                                 " FROM sinistres.SINISTRES S")
                  + where(values);
    // Grouped, the normalized company leads the order so each group's rows come together. Within a
    // day, higher evaluations and then higher costs come first, and the claim number breaks any
    // remaining tie.
    sql += m_groupByCompany ? QStringLiteral(" ORDER BY UPPER(TRIM(S.COMPAGNIE)), S.DATE_SIN, S.EVALUATION DESC, S.COUT DESC,"
                                             " S.NUM_SINISTRE")
                            : QStringLiteral(" ORDER BY S.DATE_SIN, S.EVALUATION DESC, S.COUT DESC, S.NUM_SINISTRE");
    return std::make_unique<printing::QueryRowSource>(m_db, sql, values, [](const QSqlQuery &q) {
        // Title, name and first name are joined by spaces; simplified() removes the extra space an
        // empty part leaves, so a claim without title gives no leading space.
        const QString client = QStringList{q.value(4).toString().trimmed(), q.value(5).toString().trimmed(),
                                           q.value(6).toString().trimmed()}
                                   .join(QLatin1Char(' '))
                                   .simplified();
        // Values 0 to 10 follow the eleven layout columns, with the client in place of query
        // columns 4 to 6; values 11 and 12 carry the group key and the company label.
        return printing::Row{q.value(0), q.value(1),  q.value(2),  q.value(3),  client,     q.value(7), q.value(8),
                             q.value(9), q.value(10), q.value(11), q.value(12), q.value(13), q.value(14)};
    });
}

void registerClaimReports(printing::ReportRegistry &registry)
{
    for (const bool grouped : {false, true}) {
        registry.add(ClaimListReport::reportName(grouped),
                     grouped ? QStringLiteral("Sinistres de la période, par compagnie")
                             : QStringLiteral("Sinistres de la période"),
                     [grouped](store::Database &db, const printing::ReportRequest &r) {
                         // Without dates the period ends today and starts 30 days earlier; both
                         // days are included, so it spans 31 days.
                         const QDate to = r.to.isValid() ? r.to : QDate::currentDate();
                         const QDate from = r.from.isValid() ? r.from : to.addDays(-30);
                         QStringList companies;
                         const QString chosen = r.options.value(QStringLiteral("compagnies"));
                         // A filled option is split on commas, empty parts are dropped and each
                         // code is trimmed: "A1, B2,," gives "A1" and "B2". Without the option,
                         // every CIES company with at least one claim is taken, so claims of
                         // companies absent from CIES are left out.
                         if (!chosen.trimmed().isEmpty()) {
                             for (const QString &c : chosen.split(QLatin1Char(','), Qt::SkipEmptyParts))
                                 companies << c.trimmed();
                         } else {
                             for (const CompanyChoice &c : companiesForClaimList(db))
                                 if (c.claims > 0)
                                     companies << c.code;
                         }
                         return std::make_unique<ClaimListReport>(db, from, to, companies, grouped);
                     });
    }
}

}  // namespace claims

/*
 * Prints two listings of a prepared term run and registers them. QitTermeReport lists the QUITERM
 * lines in one tick state for the chosen companies, optionally only those whose TTC premium rose
 * above a percentage, grouped per company with counts and sums. ErrorPolicesReport lists either
 * the whole ERREURS table or the QUITERM lines carrying a comment. Each constructor opens the run
 * and sets the header parameters that the layout titles name in braces. In rows(), each query's
 * column order is what the layout's indexes rely on. registerTermReports binds both reports to the
 * registry and takes the month from the option "mois", else from the last run found.
 */
#include "terms/TermReports.h"

#include "printing/ReportRegistry.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/TermRunDatabases.h"

namespace terms {

using printing::CellFormat;

QitTermeReport::QitTermeReport(store::Database &db, const RunMonth &month, const LineSelection &selection)
    : m_db(db), m_month(month), m_selection(selection)
{
    openRun(db, month);
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    parameters().set(QStringLiteral("DateQit"), month.label());
    parameters().set(QStringLiteral("period"), month.label());
}

printing::ReportLayout QitTermeReport::layout() const
{
    printing::ReportLayout l;
    l.title = QStringLiteral("Quittancement terme du mois de {DateQit}");
    l.subtitle = m_selection.ticked ? QStringLiteral("Quittances cochées") : QStringLiteral("Quittances non cochées");
    if (m_selection.risePercent)
        l.subtitle += QStringLiteral(", augmentation de prime ttc > %1 %").arg(*m_selection.risePercent);
    l.orientation = QPageLayout::Landscape;
    l.columns = {
        {QStringLiteral("N° Police"), 1.2, CellFormat::Text, true},
        {QStringLiteral("Nom"), 1.6, CellFormat::Text, true},
        {QStringLiteral("Prénom"), 1.1, CellFormat::Text, true},
        {QStringLiteral("N° compte"), 0.9},
        {QStringLiteral("Prime nette"), 0.9, CellFormat::Amount},
        {QStringLiteral("Prime ttc"), 0.9, CellFormat::Amount},
        {QStringLiteral("Anc. prime ttc"), 0.9, CellFormat::Amount},
        {QStringLiteral("Commission"), 0.9, CellFormat::Amount},
        {QStringLiteral("Net Cie"), 0.9, CellFormat::Amount},
        {QStringLiteral("Augm. %"), 0.6, CellFormat::Amount},
        {QStringLiteral("Validée"), 0.5},
    };
    printing::GroupLevel company;
    // Columns 11 and 12 are the normalised company code and the company name selected in rows().
    // They feed the groups and are not among the 11 printed columns.
    company.key = [](const printing::Row &r) { return r.value(11).toString(); };
    company.header = [](const printing::Row &r) {
        return QStringLiteral("Compagnie %1 %2").arg(r.value(11).toString(), r.value(12).toString());
    };
    company.footer = [](const printing::Row &r, int count) {
        return QStringLiteral("Total %1 : %2 quittance(s)").arg(r.value(11).toString()).arg(count);
    };
    l.groups = {company};
    // Sums Prime nette, Prime ttc, Commission and Net Cie. The old premium and the rise percentage
    // are left unsummed.
    l.summedColumns = {4, 5, 7, 8};
    l.grandTotal = [](int count) { return QStringLiteral("Total Cies : %1 quittance(s)").arg(count); };
    l.emptyText = QStringLiteral("Aucune quittance à imprimer");
    return l;
}

std::unique_ptr<printing::RowSource> QitTermeReport::rows()
{
    // The first 11 values match the printed columns; the last two serve the grouping.
    QString sql = QStringLiteral("SELECT NUM_POLICE, NOM, PRENOM, NUM_COMPTE, PRIME_NETTE, PRIME_TTC, ANC_PRIME_TTC,"
                                 " COMMISSION, NETCIE, POURCEN_AUGM, VALIDE, UPPER(TRIM(CODE_CIE)), COMPAGNIE FROM %1"
                                 " WHERE COALESCE(S, 0) = ?")
                      .arg(m_month.table("QUITERM"));
    QVariantList values{m_selection.ticked ? 1 : 0};
    if (m_selection.risePercent) {
        // Example: a rise of 10 gives a factor of 1.1, so a premium of 120 against an old one of
        // 100 is listed (120 > 110) and 105 is not. A null old premium makes the comparison null,
        // so that line is left out.
        sql += QStringLiteral(" AND PRIME_TTC > ? * ANC_PRIME_TTC");
        values << 1.0 + *m_selection.risePercent / 100.0;
    }
    QStringList marks;
    for (const QString &c : m_selection.companies) {
        marks << QStringLiteral("?");
        // Codes are trimmed and upper-cased to compare with UPPER(TRIM(CODE_CIE)).
        values << c.trimmed().toUpper();
    }
    // With no company chosen the condition is always false, which avoids an empty IN list; the
    // report then prints its emptyText.
    sql += marks.isEmpty() ? QStringLiteral(" AND 1 = 0")
                           : QStringLiteral(" AND UPPER(TRIM(CODE_CIE)) IN (%1)").arg(marks.join(QStringLiteral(", ")));
    // Rows are ordered by the same expression the group key reads, so each company's lines arrive
    // together and each group break happens once.
    sql += QStringLiteral(" ORDER BY UPPER(TRIM(CODE_CIE)), NUM_POLICE, NUM_COMPTE");
    return std::make_unique<printing::QueryRowSource>(m_db, sql, values, [](const QSqlQuery &q) {
        printing::Row r;
        for (int i = 0; i < 13; ++i)
            r << q.value(i);
        // VALIDE is replaced by "Oui" or "Non". A null or non-numeric value reads as 0 and shows
        // "Non".
        r[10] = q.value(10).toInt() != 0 ? QStringLiteral("Oui") : QStringLiteral("Non");
        return r;
    });
}

QString errorListTitle(ErrorList list)
{
    return list == ErrorList::NotTaken
               ? QStringLiteral("Polices non prises en compte, car ayant une date d'échéance ou un fractionnement erroné")
               : QStringLiteral("Polices prises en compte, car ayant une date d'échéance et un fractionnement corrects, "
                                "mais présentant une date de prochain quiterm erronée");
}

ErrorPolicesReport::ErrorPolicesReport(store::Database &db, const RunMonth &month, ErrorList list)
    : m_db(db), m_month(month), m_list(list)
{
    openRun(db, month);
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    parameters().set(QStringLiteral("DateQit"), month.label());
    parameters().set(QStringLiteral("period"), month.label());
    parameters().set(QStringLiteral("TypeErreur"), errorListTitle(list));
}

printing::ReportLayout ErrorPolicesReport::layout() const
{
    printing::ReportLayout l;
    l.title = QStringLiteral("Journal d'erreurs du quittancement terme de {DateQit}");
    l.subtitle = QStringLiteral("{TypeErreur}");
    l.orientation = QPageLayout::Landscape;
    l.columns = {
        {QStringLiteral("N° Police"), 1.1, CellFormat::Text, true},
        {QStringLiteral("Cie"), 0.5},
        {QStringLiteral("Nom"), 1.4, CellFormat::Text, true},
        {QStringLiteral("Prénom"), 1.0, CellFormat::Text, true},
        {QStringLiteral("Prime nette"), 0.8, CellFormat::Amount},
        {QStringLiteral("Prime ttc"), 0.8, CellFormat::Amount},
        {QStringLiteral("Commission"), 0.8, CellFormat::Amount},
        {QStringLiteral("Motif"), 2.4, CellFormat::Text, true},
    };
    l.grandTotal = [](int count) { return QStringLiteral("%1 police(s)").arg(count); };
    l.emptyText = QStringLiteral("Aucune police dans cette liste");
    return l;
}

std::unique_ptr<printing::RowSource> ErrorPolicesReport::rows()
{
    // NotTaken lists every row of ERREURS. WrongNextTerm lists only the QUITERM lines whose
    // comment is not blank after trimming.
    const QString where = m_list == ErrorList::NotTaken ? QString()
                                                        : QStringLiteral(" WHERE TRIM(COALESCE(COMMENTAIRES, '')) <> ''");
    return std::make_unique<printing::QueryRowSource>(
        m_db,
        QStringLiteral("SELECT NUM_POLICE, CODE_CIE, NOM, PRENOM, PRIME_NETTE, PRIME_TTC, COMMISSION, COMMENTAIRES FROM %1%2"
                       " ORDER BY CODE_CIE, NUM_POLICE")
            .arg(m_month.table(m_list == ErrorList::NotTaken ? "ERREURS" : "QUITERM"), where),
        QVariantList{});
}

void registerTermReports(printing::ReportRegistry &registry)
{
    // The run of the option "mois", else the latest run of the firm.
    const auto monthOf = [](store::Database &db, const printing::ReportRequest &r) {
        if (r.options.contains(QStringLiteral("mois"))) {
            const std::optional<RunMonth> m = parseRunMonth(r.options.value(QStringLiteral("mois")));
            // A "mois" option that cannot be parsed refuses the report instead of falling back to
            // the last run.
            if (!m)
                throw store::refusal(QStringLiteral("Mois de quittancement incorrect (MM/AAAA attendu)."));
            return *m;
        }
        const QStringList runs = store::TermRunDatabases::existingRuns(db);
        // With no run at all the report is refused.
        if (runs.isEmpty())
            throw store::refusal(QStringLiteral("Aucun quittancement terme n'a été préparé."));
        const QString last = runs.last();
        // Reads the year from the characters 3 to 6 of the last run name and the month from
        // characters 7 and 8. For example, a name whose characters from the third read 202403
        // gives month 3 of 2024.
        return RunMonth{last.mid(6, 2).toInt(), last.mid(2, 4).toInt()};
    };
    registry.add(QitTermeReport::reportName(), QStringLiteral("Lignes cochées du quittancement terme (le dernier préparé)"),
                 [monthOf](store::Database &db, const printing::ReportRequest &r) {
                     LineSelection s;
                     // Every company from allCompanies is selected; the other fields of the
                     // selection keep their defaults.
                     s.companies = allCompanies(db);
                     return std::make_unique<QitTermeReport>(db, monthOf(db, r), s);
                 });
    registry.add(ErrorPolicesReport::reportName(),
                 QStringLiteral("Journal d'erreurs du quittancement terme (le dernier préparé)"),
                 [monthOf](store::Database &db, const printing::ReportRequest &r) {
                     return std::make_unique<ErrorPolicesReport>(
                         db, monthOf(db, r),
                         r.options.value(QStringLiteral("liste")) == QLatin1String("avertissements") ? ErrorList::WrongNextTerm
                                                                                                     : ErrorList::NotTaken);
                 });
}

}  // namespace terms

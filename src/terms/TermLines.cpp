/*
 * Reads policies of polices.POLICES into PolicySource values and writes them as run lines.
 * policySourceColumns builds the select list that policySourceFromRow reads by position, 0 to 19,
 * so the two must change together; readPolicySource uses both for a single policy. LineWriter::add
 * turns one PolicySource into a row in the order of lineColumns: it derives the term dates from
 * the stored day and fraction and takes the company name from the map given by companyNames. The
 * RowWriter sends these rows in groups, and finish must be called to flush the last group.
 */
#include "terms/TermLines.h"

#include "receipts/Accounts.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace terms {

using store::Database;

namespace {

// The 28 columns of each written row. The values in LineWriter::add follow them position by
// position, so a column added here needs its value at the same place there.
const QStringList lineColumns{
    QStringLiteral("NUM_BORDEREAU"), QStringLiteral("NUM_POLICE"), QStringLiteral("CODE_CIE"),
    QStringLiteral("COMPAGNIE"), QStringLiteral("NOM"), QStringLiteral("PRENOM"), QStringLiteral("NUM_COMPTE"),
    QStringLiteral("APT"), QStringLiteral("FAMILLE_PRODUIT"), QStringLiteral("RISQUE"), QStringLiteral("PRIME_NETTE"),
    QStringLiteral("PRIME_TTC"), QStringLiteral("ANC_PRIME_TTC"), QStringLiteral("COMMISSION"), QStringLiteral("NETCIE"),
    QStringLiteral("POURCEN_AUGM"), QStringLiteral("BONUS"), QStringLiteral("INDICE"), QStringLiteral("INDIC"),
    QStringLiteral("FRAIS_ECHEANCE"), QStringLiteral("CONFIE"), QStringLiteral("MOIS"), QStringLiteral("ANNEE"),
    QStringLiteral("ASSUR_AU"), QStringLiteral("ASSUR_DU"), QStringLiteral("S"), QStringLiteral("VALIDE"),
    QStringLiteral("COMMENTAIRES")};

// Reads a stored value through its text. Null, non-numeric, fractional or out-of-bound values give
// nothing: "3" and "3.0" give 3, while "2.5" and "" give nothing.
std::optional<int> wholeNumber(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // The bound of one million keeps the later cast within the range of int.
    if (!ok || d != std::floor(d) || std::abs(d) > 1e6)
        return std::nullopt;
    return int(d);
}

}  // namespace

QString policySourceColumns(const QString &p)
{
    QStringList cols;
    for (const char *c : {"NUM_POLICE", "COMPAGNIE", "SITUATION", "FRACTION", "MOIS_ECH", "JOUR_ECH", "QUITERM", "NOM",
                          "PRENOM", "NUM_COMPTE", "APPORTEUR", "FAMILLE_PRODUIT", "RISQUE", "PRIME_NETTE_FRA",
                          "PRIME_TTC_FRA", "COM", "BONUS", "FRAIS_ECHEANCE", "INDICE", "ENC_CONFIE"})
        cols << p + QLatin1String(c);
    return cols.join(QStringLiteral(", "));
}

// Reads by position in the order of policySourceColumns, so the row needs at least 20 values.
// nextTermInMonth needs both the month and the year of QUITERM to match the run.
PolicySource policySourceFromRow(const QVector<QVariant> &r, const RunMonth &month)
{
    PolicySource p;
    p.number = r.at(0).toString().trimmed();
    p.company = r.at(1).toString().trimmed();
    p.situation = r.at(2).toString();
    p.fraction = r.at(3);
    p.anniversaryMonth = r.at(4);
    p.day = r.at(5);
    p.nextTerm = store::dateFromStorage(r.at(6));
    p.nom = r.at(7).toString();
    p.prenom = r.at(8).toString();
    p.account = r.at(9).toString().trimmed();
    p.introducer = r.at(10).toString();
    p.family = r.at(11).toString();
    p.risk = r.at(12).toString();
    p.netPremium = receipts::moneyOf(r.at(13));
    p.premium = receipts::moneyOf(r.at(14));
    p.commission = receipts::moneyOf(r.at(15));
    p.bonus = receipts::moneyOf(r.at(16));
    p.termFees = receipts::moneyOf(r.at(17));
    p.index = r.at(18).toString().trimmed();
    p.entrusted = r.at(19).toString();
    p.nextTermInMonth = p.nextTerm.isValid() && p.nextTerm.month() == month.month && p.nextTerm.year() == month.year;
    return p;
}

// A blank policy number gives nothing without querying. Otherwise only the first matching row is
// read, and no match also gives nothing.
std::optional<PolicySource> readPolicySource(Database &db, const QString &policy, const RunMonth &month)
{
    if (policy.trimmed().isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR")
                              .arg(policySourceColumns({})),
                          {policy.trimmed()});
    if (!q.next())
        return std::nullopt;
    // 20 is the number of columns listed by policySourceColumns.
    QVector<QVariant> row(20);
    for (int i = 0; i < row.size(); ++i)
        row[i] = q.value(i);
    return policySourceFromRow(row, month);
}

// Keys are trimmed and upper-cased, which is why add looks names up with the upper-cased company
// code. Two codes equal after this keep the name of the later row.
QHash<QString, QString> companyNames(Database &db)
{
    QHash<QString, QString> names;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE FROM codes_cab.CIES"));
    while (q.next())
        names.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toString());
    return names;
}

LineWriter::LineWriter(Database &db, const RunMonth &month, const char *table, int rowsPerStatement)
    : m_month(month),
      m_writer(std::make_unique<store::RowWriter>(db, month.name(), QLatin1String(table), lineColumns,
                                                  store::RowWriter::Insert, store::RowWriter::Values::Typed,
                                                  rowsPerStatement))
{
}

void LineWriter::add(const PolicySource &p, const QHash<QString, QString> &names, const QString &comment)
{
    // The term date takes the anniversary day (1 when 0), cut to the month's length; the
    // start of the term is one period earlier. Unreadable values give no date.
    const std::optional<int> day = wholeNumber(p.day);
    const std::optional<int> fraction = wholeNumber(p.fraction);
    QDate termDate, termStart;
    if (day && *day >= 0 && *day <= 31) {
        const int d = *day == 0 ? 1 : *day;
        termDate = clippedDate(m_month.year, m_month.month, d);
        if (fraction && *fraction > 0 && 12 % *fraction == 0) {
            // Example: day 31 in a run of February 2024 with fraction 4. The start goes back 12 /
            // 4 = 3 months to November 2023, and ASSUR_DU becomes the 31st cut to November's
            // length. A fraction of 5 divides 12 unevenly, so ASSUR_DU stays empty while ASSUR_AU
            // is still set.
            const QDate start = QDate(m_month.year, m_month.month, 1).addMonths(-(12 / *fraction));
            termStart = clippedDate(start.year(), start.month(), d);
        }
    }
    // When indexValue gives nothing, INDICE is written as null while INDIC still keeps the raw
    // text.
    const std::optional<double> index = indexValue(p.index);
    // NUM_BORDEREAU takes the run name. ANC_PRIME_TTC starts equal to PRIME_TTC, and POURCEN_AUGM,
    // S and VALIDE start at 0. The comment is cut to 100 characters.
    m_writer->write({m_month.name(), p.number, p.company, names.value(p.company.toUpper()), p.nom, p.prenom, p.account,
                     p.introducer, p.family, p.risk, p.netPremium.toDouble(), p.premium.toDouble(),
                     p.premium.toDouble(), p.commission.toDouble(), companyNetOf(p.premium, p.commission).toDouble(),
                     0.0, p.bonus.toDouble(), index ? QVariant(*index) : QVariant(), p.index,
                     p.termFees.toDouble(), p.entrusted, m_month.month, m_month.year, termDate, termStart, 0, 0,
                     comment.left(100)});
}

}  // namespace terms

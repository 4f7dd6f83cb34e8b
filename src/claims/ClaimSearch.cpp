/*
 * Runs the advanced claim search. ClaimCriteria tells whether anything was filled, and
 * searchClaims turns the filled criteria into one query on SINISTRES, binding each value in the
 * order of its condition.
 */
#include "claims/ClaimSearch.h"

#include "store/Database.h"

#include <QSqlQuery>
#include <QStringList>

namespace claims {

// Texts made only of spaces count as empty, and a date counts only when it is valid.
bool ClaimCriteria::isEmpty() const
{
    return productFamily.trimmed().isEmpty() && policy.trimmed().isEmpty() && claimNumber.trimmed().isEmpty()
           && companyClaim.trimmed().isEmpty() && !from.isValid() && !to.isValid();
}

QString noResultMessage() { return QStringLiteral("Aucun résultat correspondant à vos critères."); }

std::vector<FoundClaim> searchClaims(store::Database &db, const ClaimCriteria &criteria)
{
    std::vector<FoundClaim> result;
    // Empty criteria return no claim without running a query, since the WHERE would have no
    // condition to join.
    if (criteria.isEmpty())
        return result;
    QStringList conditions;
    QVariantList values;
    // A filled claim number is the only condition, whatever else is filled.
    if (!criteria.claimNumber.trimmed().isEmpty()) {
        conditions << QStringLiteral("NUM_SINISTRE = ? COLLATE FR");
        values << criteria.claimNumber.trimmed();
    } else {
        const std::pair<const char *, QString> texts[] = {{"FAM_PRODUIT", criteria.productFamily},
                                                          {"NUM_POLICE", criteria.policy},
                                                          {"NUM_SIN_CIE", criteria.companyClaim}};
        // Each filled text is trimmed and compared whole under the FR collation. Column names come
        // from this fixed table, never from input.
        for (const auto &[field, text] : texts) {
            if (text.trimmed().isEmpty())
                continue;
            conditions << QStringLiteral("%1 = ? COLLATE FR").arg(QLatin1String(field));
            values << text.trimmed();
        }
        if (criteria.from.isValid()) {
            conditions << QStringLiteral("DATE_SIN >= ?");
            values << store::storedDate(criteria.from);
        }
        // The day after `to` is the exclusive bound, so all of `to` is kept. Either date alone
        // gives an open range.
        if (criteria.to.isValid()) {
            conditions << QStringLiteral("DATE_SIN < ?");
            values << store::storedDate(criteria.to.addDays(1));
        }
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, NUM_SINISTRE, NUM_POLICE, NUM_CLIENT, NOM_CLIENT, PRENOM_CLIENT,"
                                         " DATE_SIN, COMPAGNIE, NUM_SIN_CIE, FAM_PRODUIT, LIB_SIT"
                                         " FROM sinistres.SINISTRES WHERE ")
                              + conditions.join(QStringLiteral(" AND "))
                              + QStringLiteral(" ORDER BY NUM_SINISTRE, NUM_SERIE"),
                          values);
    // Columns map in SELECT order onto FoundClaim's fields; DATE_SIN goes through dateFromStorage.
    while (q.next())
        result.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                          q.value(4).toString(), q.value(5).toString(), store::dateFromStorage(q.value(6)),
                          q.value(7).toString(), q.value(8).toString(), q.value(9).toString(), q.value(10).toString()});
    return result;
}

}  // namespace claims

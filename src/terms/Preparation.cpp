/*
 * Builds a term run. prepareRun checks the request, picks the companies, and creates the run's
 * database if it does not exist yet. Then, in one transaction over the run, polices and codes_cab,
 * it calls fill. fill writes a QUITERM line for each due policy and an ERREURS line for each
 * policy whose schedule cannot be worked out. A cancelled or failed preparation removes a run
 * database that this call created.
 */
#include "terms/TermRun.h"

#include "terms/TermLines.h"

#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TermRunDatabases.h"

#include <QSqlQuery>

namespace terms {

using store::Database;
using store::refusal;

// Fixed French texts for outcomes: the count of policies with a fraction of 12 left out, no policy
// added, and the warning put on a line whose next-term date is not in the run's month.
QString monthlyMessage(int monthly)
{
    return QStringLiteral("Il y a %1 quittances avec un fractionnement à 12\nQui n'ont pas été quittancées.").arg(monthly);
}

QString nothingAddedMessage() { return QStringLiteral("Aucune police n'a été rajouté au quittancement terme."); }

QString wrongNextTermWarning() { return QStringLiteral("Avertissement police : prochain quiterm erroné"); }

namespace {

// Fills the run in the caller's transaction. The statement narrows POLICES to the
// candidates (the policies of the companies chosen, in force, that are due this month,
// have no usable schedule, or whose next-term date names the month); checkSchedule then
// decides each one.
PrepareResult fill(Database &db, const PrepareRequest &request, const QStringList &companies, bool enrich,
                   const Progress &progress)
{
    PrepareResult result;
    const RunMonth &m = request.month;
    // The month runs from its first day (included) to the first day of the next month (excluded)
    // for the QUITERM date test.
    const QDate first(m.year, m.month, 1);
    QStringList marks;
    QVariantList values;
    for (const QString &c : companies) {
        marks << QStringLiteral("?");
        values << c;
    }
    // The bound values follow the order of the placeholders: one per company, then the two month
    // bounds, then the month number.
    values << store::storedDate(first) << store::storedDate(first.addMonths(1)) << m.month;
    // The last test keeps policies whose anniversary month falls on the same step of the cycle as
    // the run's month. With FRACTION 4 the step is 12 / 4 = 3 months, so MOIS_ECH 2 matches months
    // 2, 5, 8 and 11 (5 % 3 = 2 % 3). In an enrichment, policies already in the run's QUITERM are
    // left out.
    const QString where =
        QStringLiteral(" FROM polices.POLICES P WHERE UPPER(TRIM(P.COMPAGNIE)) IN (%1)"
                       " AND UPPER(TRIM(COALESCE(P.SITUATION, ''))) NOT IN ('RESI', 'SUSP')"
                       " AND (P.FRACTION IS NULL OR P.MOIS_ECH IS NULL OR P.FRACTION NOT IN (1, 2, 3, 4, 6)"
                       " OR P.MOIS_ECH NOT BETWEEN 1 AND 12 OR (P.QUITERM >= ? AND P.QUITERM < ?)"
                       " OR (CASE WHEN P.FRACTION IN (1, 2, 3, 4, 6)"
                       " THEN CASE WHEN CAST(? AS INTEGER) % (12 / P.FRACTION) = P.MOIS_ECH % (12 / P.FRACTION)"
                       " THEN 1 ELSE 0 END ELSE 0 END) = 1)%2")
            .arg(marks.join(QStringLiteral(", ")),
                 enrich ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 Q WHERE Q.NUM_POLICE = P.NUM_POLICE COLLATE FR)")
                              .arg(m.table("QUITERM"))
                        : QString());
    // The count is run only when a progress callback is given; without one, total stays 0.
    const int total = progress ? db.scalar(QStringLiteral("SELECT COUNT(*)") + where, values).toInt() : 0;
    // A callback that returns false cancels before any line is written.
    if (progress && !progress(0, total)) {
        result.cancelled = true;
        return result;
    }

    const QHash<QString, QString> names = companyNames(db);
    LineWriter lines(db, m, "QUITERM");
    LineWriter errors(db, m, "ERREURS");
    const QString dropError = QStringLiteral("DELETE FROM %1 WHERE NUM_POLICE = ? COLLATE FR").arg(m.table("ERREURS"));
    QList<QPair<PolicySource, QString>> unschedulable;   // with the reason
    int done = 0;
    bool cancelled = false;
    db.forEachRow(QStringLiteral("SELECT ") + policySourceColumns(QStringLiteral("P.")) + where
                      + QStringLiteral(" ORDER BY P.NUM_SERIE"),
                  values, [&](const QVector<QVariant> &row) {
                      // After a cancel, the remaining rows still reach the callback but are
                      // ignored.
                      if (cancelled)
                          return;
                      const PolicySource p = policySourceFromRow(row, m);
                      const ScheduleVerdict v =
                          checkSchedule(p.fraction, p.anniversaryMonth, p.day, p.index, m.month, p.nextTermInMonth);
                      switch (v.schedule) {
                      case Schedule::NotDue: break;
                      // Monthly policies are only counted, never written.
                      case Schedule::Monthly: ++result.monthly; break;
                      case Schedule::Due:
                          // A due policy whose next-term date is not in the month is still added,
                          // with the warning, and is counted in warnings.
                          lines.add(p, names, p.nextTermInMonth ? QString() : wrongNextTermWarning());
                          ++result.lines;
                          if (!p.nextTermInMonth)
                              ++result.warnings;
                          break;
                      case Schedule::Unschedulable:
                          // Written after the walk: an enrichment first drops the policy's
                          // former error line.
                          unschedulable.append({p, v.reason});
                          break;
                      }
                      // Progress is reported every 2000 rows; false from the callback cancels.
                      if (progress && ++done % 2000 == 0 && !progress(done, total))
                          cancelled = true;
                  });
    // A cancel returns before finish is called on either writer, and prepareRun then skips the
    // commit.
    if (cancelled) {
        result.cancelled = true;
        return result;
    }
    lines.finish();
    for (const auto &[p, reason] : std::as_const(unschedulable)) {
        if (enrich)
            db.exec(dropError, {p.number});
        errors.add(p, names, reason);
    }
    errors.finish();
    result.errors = int(unschedulable.size());
    if (progress)
        progress(total, total);
    return result;
}

}  // namespace

PrepareResult prepareRun(Database &db, const PrepareRequest &request, const Progress &progress)
{
    // Called before anything is read or created.
    receipts::requireAccountingWrite();
    const RunMonth &m = request.month;
    if (!m.isValid())
        throw refusal(QStringLiteral("Mois de quittancement incorrect."));
    // Create needs a run that does not exist yet, and Enrich needs one that does; Reinitialise
    // accepts either and creates the run when it is missing.
    const bool exists = runExists(db, m);
    if (request.mode == PrepareMode::Create && exists)
        throw refusal(QStringLiteral("Le quittancement pour cette date a déjà été fait (%1).").arg(m.label()));
    if (request.mode == PrepareMode::Enrich && !exists)
        throw refusal(QStringLiteral("Le quittancement terme de %1 n'existe pas.").arg(m.label()));

    // Only the companies of CIES count; in an enrichment, those already in the run are
    // left as they are.
    QStringList companies;
    const QStringList known = allCompanies(db);
    const QStringList present = request.mode == PrepareMode::Enrich ? companiesWithLines(db, m, LineFilter::Any)
                                                                    : QStringList();
    int skipped = 0;
    // Codes are trimmed and upper-cased. Unknown codes and repeats are dropped silently, and in an
    // enrichment a company already in the run is counted in skipped instead. Example: " abc",
    // "ABC" and an unknown "ZZ" give the single company ABC.
    for (const QString &c : request.companies) {
        const QString code = c.trimmed().toUpper();
        if (!known.contains(code) || companies.contains(code))
            continue;
        if (present.contains(code))
            ++skipped;
        else
            companies << code;
    }

    const bool create = !exists;
    // The run database is created from the template before the transaction, so it can be removed
    // again if the fill fails or is cancelled.
    if (create)
        store::Schema::createDatabase(db, store::TermRunDatabases::TemplateDatabase, m.name());
    PrepareResult result;
    try {
        // The transaction covers the run, the policies and codes_cab, and it commits only when the
        // fill was not cancelled.
        store::Transaction tx(db, {m.name(), QStringLiteral("polices"), QStringLiteral("codes_cab")});
        if (request.mode == PrepareMode::Reinitialise) {
            // Reinitialise empties both run tables before they are filled again.
            db.exec(QStringLiteral("DELETE FROM %1").arg(m.table("QUITERM")));
            db.exec(QStringLiteral("DELETE FROM %1").arg(m.table("ERREURS")));
        }
        // With no company left nothing is filled, and the default result is committed.
        if (!companies.isEmpty())
            result = fill(db, request, companies, request.mode == PrepareMode::Enrich, progress);
        if (!result.cancelled)
            tx.commit();
    } catch (...) {
        // On any exception, a run created by this call is removed before the exception is
        // rethrown.
        if (create)
            removeRun(db, m);
        throw;
    }
    if (result.cancelled) {
        if (create)
            removeRun(db, m);
        // A cancelled result carries no counts and no created flag.
        return {.cancelled = true};
    }
    // created is true only when this call made the run database.
    result.created = create;
    result.skippedCompanies = skipped;
    return result;
}

}  // namespace terms

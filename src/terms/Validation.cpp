/*
 * Validates a month's ticked term lines one company at a time. For each company, every line of the
 * month's QUITERM table that is ticked (S = 1), not yet validated and carries that company code is
 * read together with its current policy row and checked. When the line passes, the policy moves on
 * by one term, a term receipt may be written to accounting, and the line is marked validated. Each
 * company runs in its own transaction, which rereads both its lines and the set of term receipts
 * already due that month. The report adds up each company's counts and receipt numbers only after
 * that company has committed.
 */
#include "terms/TermRun.h"

#include "firm/Session.h"
#include "receipts/Accounts.h"
#include "receipts/StatusLetters.h"
#include "receipts/Receipts.h"
#include "receipts/TermReceipts.h"
#include "store/Database.h"

#include <QSet>
#include <QSqlQuery>

namespace terms {

using store::Database;
using store::Money;
using store::refusal;

QString notEntrustedQuestion() { return QStringLiteral("Que voulez-vous faire des polices non confiées ?"); }

// Used when a policy's fraction is not a whole divisor of 12. The line is then left unvalidated.
QString wrongFractionMessage(const QString &policy)
{
    return QStringLiteral("La police n°%1 a un fractionnement incorrect !").arg(policy.trimmed());
}

// Used when a line's policy number matches no row of POLICES. The line is still marked validated,
// but nothing is moved or issued for it.
QString missingPolicyMessage(const QString &policy)
{
    return QStringLiteral("Avertissement : police %1 du quittancement terme non trouvée dans le fichier Polices, elle ne"
                          " pourra pas être mise à jour.")
        .arg(policy.trimmed());
}

namespace {

// A ticked line still to validate, with its policy as it is now (policyRow 0 when the
// policy is gone).
struct LineToValidate {
    int line = 0;
    QString linePolicy;
    Money netPremium, premium, commission, bonus;
    QString index;
    QString run;
    int policyRow = 0;
    QString policy, company;
    // Kept as raw values so that wholeNumber can reject unreadable or fractional contents before
    // they are used in date arithmetic.
    QVariant fraction, anniversaryMonth, day;
    QDate lastIssue;
    Money formerBonus, fileFees, termFees, pollicitation;
    // Only "N" (trimmed, any case) means not entrusted; every other value counts as entrusted.
    QString account, nom, prenom, entrusted;
};

// Parses through the string form, so 3, "3" and "3.0" all give 3, while "2.5", null or unparseable
// text give nothing. The ±1e6 bound keeps the int conversion in range.
std::optional<int> wholeNumber(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || d != std::floor(d) || std::abs(d) > 1e6)
        return std::nullopt;
    return int(d);
}

// Reads the company's pending lines in line-number order. The LEFT JOIN keeps lines whose policy
// is missing: their P columns come back null, so policyRow reads as 0. The caller must pass the
// company code already trimmed and upper-cased to match the WHERE clause. The value(n) indexes
// below follow the SELECT column order exactly.
QList<LineToValidate> linesOf(Database &db, const RunMonth &m, const QString &company)
{
    QList<LineToValidate> lines;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Q.NUM_SERIE, Q.NUM_POLICE, Q.PRIME_NETTE, Q.PRIME_TTC, Q.COMMISSION, Q.BONUS, Q.INDIC,"
                       " Q.NUM_BORDEREAU, P.NUM_SERIE, P.NUM_POLICE, P.COMPAGNIE, P.FRACTION, P.MOIS_ECH, P.JOUR_ECH,"
                       " P.DERQUIT, P.BONUS, P.FRAIS_DOSSIER, P.FRAIS_ECHEANCE, P.MONTANT_POLLICITATION, P.NUM_COMPTE,"
                       " P.NOM, P.PRENOM, P.ENC_CONFIE"
                       " FROM %1 Q LEFT JOIN polices.POLICES P ON P.NUM_POLICE = Q.NUM_POLICE COLLATE FR"
                       " WHERE COALESCE(Q.VALIDE, 0) = 0 AND Q.S = 1 AND UPPER(TRIM(Q.CODE_CIE)) = ?"
                       " ORDER BY Q.NUM_SERIE")
            .arg(m.table("QUITERM")),
        {company});
    while (q.next()) {
        LineToValidate l;
        l.line = q.value(0).toInt();
        l.linePolicy = q.value(1).toString().trimmed();
        l.netPremium = receipts::moneyOf(q.value(2));
        l.premium = receipts::moneyOf(q.value(3));
        l.commission = receipts::moneyOf(q.value(4));
        l.bonus = receipts::moneyOf(q.value(5));
        l.index = q.value(6).toString().trimmed();
        l.run = q.value(7).toString().trimmed();
        l.policyRow = q.value(8).toInt();
        l.policy = q.value(9).toString().trimmed();
        l.company = q.value(10).toString().trimmed();
        l.fraction = q.value(11);
        l.anniversaryMonth = q.value(12);
        l.day = q.value(13);
        l.lastIssue = store::dateFromStorage(q.value(14));
        l.formerBonus = receipts::moneyOf(q.value(15));
        l.fileFees = receipts::moneyOf(q.value(16));
        l.termFees = receipts::moneyOf(q.value(17));
        l.pollicitation = receipts::moneyOf(q.value(18));
        l.account = q.value(19).toString().trimmed();
        l.nom = q.value(20).toString();
        l.prenom = q.value(21).toString();
        l.entrusted = q.value(22).toString();
        lines.append(l);
    }
    return lines;
}

// "POLICE|yyyy-MM-dd" of the term receipts already due in the month, open or in the
// history: a term is never issued twice.
QSet<QString> issuedTerms(Database &db, const RunMonth &m)
{
    // Searches both accounting books over the half-open range from the 1st of the month to the 1st
    // of the next month. The key format (upper-cased policy, '|', ISO date) must stay identical to
    // the key validateRun builds for a candidate receipt.
    QSet<QString> issued;
    const QDate first(m.year, m.month, 1);
    for (const char *book : {"COMPTA", "COMPTAR"}) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE, ECHEANCE FROM compta.%1 WHERE TRIM(CODE) = ?"
                                             " AND ECHEANCE >= ? AND ECHEANCE < ?")
                                  .arg(QLatin1String(book)),
                              {receipts::TermReceiptCode, store::storedDate(first), store::storedDate(first.addMonths(1))});
        while (q.next())
            issued.insert(q.value(0).toString().trimmed().toUpper() + QLatin1Char('|')
                          + store::dateFromStorage(q.value(1)).toString(Qt::ISODate));
    }
    return issued;
}

}  // namespace

// Both permission checks throw before anything is opened or written.
ValidationReport validateRun(Database &db, const ValidateRequest &request, const CompanyProgress &progress)
{
    receipts::requireAccountingWrite();
    if (!firm::session().currentUser.canWritePolicies())
        throw refusal(QStringLiteral("Vos droits d'accès aux polices ne permettent pas de valider le quittancement."));
    const RunMonth &m = request.month;
    openRun(db, m);
    // A valid request.now gives a fixed issue time; otherwise the clock is read once, so every
    // receipt of the run shares one timestamp.
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    // Drops milliseconds from the issue time.
    const QDateTime issuedAt(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));

    // Company codes are trimmed and upper-cased, empties are skipped and duplicates are dropped,
    // so each company is processed once, in request order.
    QStringList companies;
    for (const QString &c : request.companies)
        if (const QString code = c.trimmed().toUpper(); !code.isEmpty() && !companies.contains(code))
            companies << code;

    ValidationReport report;
    const QString markValidated = QStringLiteral("UPDATE %1 SET VALIDE = 1 WHERE NUM_SERIE = ?").arg(m.table("QUITERM"));
    const QString movePolicy = QStringLiteral(
        "UPDATE polices.POLICES SET JOUR_ECH = ?, QUITERM = ?, DERQUIT = ?, PRIME_NETTE_FRA = ?, PRIME_TTC_FRA = ?,"
        " COM = ?, BONUS = ?, INDICE = ?, FRAIS_DOSSIER = ?, FRAIS_ECHEANCE = ?, MONTANT_POLLICITATION = ?,"
        " PRIME_TTC_COMPT = ? WHERE NUM_SERIE = ?");
    const QString addBonus =
        QStringLiteral("INSERT INTO polices.HISTORIQUE_BONUS (NUM_POLICE, BONUS, MOIS, ANNEE) VALUES (?, ?, ?, ?)");

    for (int ci = 0; ci < companies.size(); ++ci) {
        const QString &company = companies.at(ci);
        // The callback runs before each company starts. Returning false stops the loop, and
        // companies already committed stay validated.
        if (progress && !progress(company, ci, int(companies.size()))) {
            report.cancelled = true;
            break;
        }
        CompanyValidation done{company, 0, 0, {}};
        QStringList messages;
        // Receipt numbers are split by recipient: collected holds the entrusted (unpaid) receipts,
        // recordReceipts those written only for the record.
        QList<int> collected, recordReceipts;
        int moved = 0, bonusRows = 0, alreadyIssued = 0;

        // The lines are read again inside the transaction: what is validated is what the
        // tables hold now.
        store::Transaction tx(db, {m.name(), QStringLiteral("polices"), QStringLiteral("compta"),
                                   QStringLiteral("evenements")});
        // Read inside the transaction. Keys added below also stop a second line for the same
        // policy and term from issuing again within this company.
        QSet<QString> issued = issuedTerms(db, m);
        for (const LineToValidate &l : linesOf(db, m, company)) {
            if (l.policyRow == 0) {
                messages << missingPolicyMessage(l.linePolicy);
                db.exec(markValidated, {l.line});
                ++done.lines;
                continue;
            }
            const std::optional<int> f = wholeNumber(l.fraction);
            // Only 1, 2, 3, 4, 6 and 12 pass. A rejected line is not marked validated, so it comes
            // back at the next validation.
            if (!f || *f <= 0 || 12 % *f != 0) {
                messages << wrongFractionMessage(l.policy);
                continue;
            }
            const std::optional<int> storedDay = wholeNumber(l.day);
            // A day outside 0..31 also leaves the line pending. Day 0 is accepted and treated as
            // day 1 below.
            if (!storedDay || *storedDay < 0 || *storedDay > 31) {
                messages << QStringLiteral("La police n°%1 a un jour d'échéance illisible : elle n'est pas validée.")
                                .arg(l.policy);
                continue;
            }
            // An index that indexValue cannot read leaves the line pending, with a message.
            const std::optional<double> index = indexValue(l.index);
            if (!index) {
                messages << QStringLiteral("La police n°%1 a un indice illisible (%2) : elle n'est pas validée.")
                                .arg(l.policy, l.index);
                continue;
            }
            // The anniversary day, cut to the length of the next term's month, gives the new
            // next-term date and the last-issue date; the receipt falls due on the day cut
            // to this month only (JOUR_ECH 31, quarterly, run of November: due 30/11, next
            // term 28/02, last issue 28/11).
            const int day = *storedDay == 0 ? 1 : *storedDay;
            // Gives the zero-based month count of the next term counted from January of the run
            // year. For example, quarterly (f = 4) in month 11 gives a = 3 + 10 = 13, so the next
            // term is year + 1, month 2. Monthly (f = 12) in month 12 gives a = 12, so it is year
            // + 1, month 1.
            const int a = 12 / *f + m.month - 1;
            const QDate nextTerm = clippedDate(m.year + a / 12, a % 12 + 1, day);
            const QDate lastIssue = clippedDate(m.year, m.month, nextTerm.day());
            const QDate term = clippedDate(m.year, m.month, day);
            // Compared against the policy's stored DERQUIT, so a policy already moved on for this
            // term is neither moved again nor issued again.
            if (l.lastIssue == lastIssue) {
                // Moved on for this term already (by an earlier validation, or by hand):
                // neither moved again nor issued again.
                messages << QStringLiteral("La police n°%1 est déjà quittancée au %2 : rien n'est émis.")
                                .arg(l.policy, term.toString(QStringLiteral("dd/MM/yyyy")));
                db.exec(markValidated, {l.line});
                ++done.lines;
                ++alreadyIssued;
                continue;
            }
            const bool entrusted = l.entrusted.trimmed().compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
            // With Ignore, a non-entrusted line is only marked validated: its policy is not moved
            // and no receipt is written.
            if (!entrusted && request.notEntrusted == NotEntrusted::Ignore) {
                db.exec(markValidated, {l.line});
                ++done.lines;
                continue;
            }

            // The policy moves on by one term.
            if (wholeNumber(l.anniversaryMonth) == m.month) {
                db.exec(addBonus, {l.policy, l.formerBonus.toDouble(), QString::number(m.month),
                                   QString::number(m.year - 1)});
                ++bonusRows;
            }
            // The stored accounting premium is the premium plus file fees, term fees and
            // pollicitation amount.
            const Money compt = l.premium + l.fileFees + l.termFees + l.pollicitation;
            // Parameters follow the placeholder order: QUITERM takes the next-term date, DERQUIT
            // the last-issue date, and INDICE the index text as read rather than the parsed value.
            db.exec(movePolicy, {day, store::storedDate(nextTerm), store::storedDate(lastIssue), l.netPremium.toDouble(),
                                 l.premium.toDouble(), l.commission.toDouble(), l.bonus.toDouble(), l.index,
                                 l.fileFees.toDouble(), l.termFees.toDouble(), l.pollicitation.toDouble(),
                                 compt.toDouble(), l.policyRow});
            ++moved;

            // For a non-entrusted policy under any choice other than UpdateAndRecord, the policy
            // is moved but no receipt is written.
            if (entrusted || request.notEntrusted == NotEntrusted::UpdateAndRecord) {
                const QString key = l.policy.toUpper() + QLatin1Char('|') + term.toString(Qt::ISODate);
                // A duplicate receipt is skipped, but the policy has already moved and the line is
                // still marked validated.
                if (issued.contains(key)) {
                    messages << QStringLiteral("La police n°%1 a déjà une quittance terme au %2 : aucune autre n'est émise.")
                                    .arg(l.policy, term.toString(QStringLiteral("dd/MM/yyyy")));
                } else {
                    receipts::TermReceipt r;
                    r.policy = l.policy;
                    r.company = l.company;
                    // A line without a run number uses the month's name.
                    r.run = l.run.isEmpty() ? m.name() : l.run;
                    r.issuedAt = issuedAt;
                    r.due = term;
                    r.account = l.account;
                    r.nom = l.nom;
                    r.prenom = l.prenom;
                    r.netPremium = l.netPremium;
                    r.premium = l.premium;
                    r.commission = l.commission;
                    r.fileFees = l.fileFees;
                    r.receiptFees = l.termFees;
                    r.pollicitation = l.pollicitation;
                    // Entrusted receipts are written unpaid; the others only for the record. The
                    // number returned below goes into the matching list.
                    r.situation = entrusted ? QString(receipts::receipt_situation::Unpaid)
                                            : QString(receipts::receipt_situation::ForRecord);
                    r.entrusted = l.entrusted;
                    const int number = receipts::writeTermReceipt(db, r);
                    (entrusted ? collected : recordReceipts) << number;
                    issued.insert(key);
                    ++done.receipts;
                    done.total += r.total();
                }
            }
            db.exec(markValidated, {l.line});
            ++done.lines;
        }
        // The event is written inside the same transaction, just before the commit.
        db.recordEvent(QStringLiteral("Compta"),
                       QStringLiteral("Validation quittancement terme %1 %2 : %3 quittance(s)")
                           .arg(m.label(), company)
                           .arg(done.receipts),
                       QStringLiteral("COMPTA"));
        tx.commit();

        // Per-company results are merged into the report only once the commit has returned.
        report.receipts += collected;
        report.recordReceipts += recordReceipts;
        report.policiesMoved += moved;
        report.bonusRows += bonusRows;
        report.alreadyIssued += alreadyIssued;
        report.linesValidated += done.lines;
        report.messages += messages;
        report.total += done.total;
        report.companies.append(done);
    }
    return report;
}

}  // namespace terms

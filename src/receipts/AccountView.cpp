/*
 * Reads, for the account view, the chart and the PAIEMENT lines, and every entry point first calls
 * requireAccountingRead, which throws for a user without accounting access. Each line query
 * selects LineColumns and hands its cursor to readLines, which maps the columns by position into
 * AccountLine. findAccountSerial turns a typed text into an NCOMPTE serial, by exact match and
 * then by shrinking prefix. accountLines, linesBetween and linesNearAmount return the lines of one
 * account, of a value-date range, or of an amount within a margin, the last sorted nearest first.
 */
#include "receipts/AccountView.h"

#include "receipts/Accounts.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace receipts {

using store::Database;
using store::Money;

namespace {

// readLines reads these columns by index in this order, so a column added, removed or moved here
// must be matched there.
const QString LineColumns = QStringLiteral(
    "NUM_SERIE, NUM_COMPTE, DATE_REGL, DEBIT, CREDIT, MONTANT, LIBELLE, PAYEUR, SITUATION, REGLEMT, VALIDE,"
    " DATEVALID, REMIS, DATEREM");


// Reads the query to its end, so a query with no rows gives an empty list. Dates pass through
// Database::fromStorage before conversion, and amounts through moneyOf, so a NULL amount reads as
// zero.
QList<AccountLine> readLines(QSqlQuery &q)
{
    QList<AccountLine> lines;
    while (q.next()) {
        AccountLine l;
        l.serial = q.value(0).toInt();
        l.account = q.value(1).toString();
        l.valueDate = Database::fromStorage(store::dateTime("X"), q.value(2)).toDateTime();
        l.debit = moneyOf(q.value(3));
        l.credit = moneyOf(q.value(4));
        l.amount = moneyOf(q.value(5));
        l.label = q.value(6).toString();
        l.payer = q.value(7).toString();
        l.kind = q.value(8).toString();
        l.means = q.value(9).toString();
        l.validated = q.value(10).toString();
        l.validatedAt = Database::fromStorage(store::dateTime("X"), q.value(11)).toDateTime();
        l.remitted = q.value(12).toString();
        l.remittedAt = Database::fromStorage(store::date("X"), q.value(13)).toDate();
        lines << l;
    }
    return lines;
}

}  // namespace

QString accountOrderField(AccountOrder order)
{
    return order == AccountOrder::ByName ? QStringLiteral("LIB1") : QStringLiteral("NUM_COMPTE");
}

int findAccountSerial(Database &db, AccountOrder order, const QString &text)
{
    requireAccountingRead();
    const QString field = accountOrderField(order);
    QString sought = text.trimmed();
    // A blank text returns 0 without querying, but only after the rights check, which still throws
    // for a user without access.
    if (sought.isEmpty())
        return 0;
    // The field name comes from the two orders above, never from the user.
    const QVariant exact = db.scalar(QStringLiteral("SELECT NUM_SERIE FROM compta.NCOMPTE WHERE %1 = ? COLLATE FR"
                                                    " ORDER BY NUM_SERIE LIMIT 1")
                                         .arg(field),
                                     {sought});
    if (!exact.isNull())
        return exact.toInt();
    const QString byPrefix = QStringLiteral("SELECT NUM_SERIE FROM compta.NCOMPTE WHERE fold(%1) LIKE ? ESCAPE '\\'"
                                            " ORDER BY %1 COLLATE FR, NUM_SERIE LIMIT 1")
                                 .arg(field);
    // Folding and escaping make each prefix case-blind and literal. Each failed try drops the last
    // character, so "41100Z" tries "41100Z%", then "41100%", and so on; if even one character
    // matches nothing, the result is 0.
    while (!sought.isEmpty()) {
        const QVariant found =
            db.scalar(byPrefix, {escapeLike(store::foldForCompare(sought)) + QLatin1Char('%')});
        if (!found.isNull())
            return found.toInt();
        sought.chop(1);
    }
    return 0;
}

QList<AccountLine> accountLines(Database &db, const QString &account)
{
    requireAccountingRead();
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM compta.PAIEMENT WHERE NUM_COMPTE = ? COLLATE FR"
                                         " ORDER BY DATE_REGL DESC, NUM_SERIE DESC")
                              .arg(LineColumns),
                          {account.trimmed()});
    return readLines(q);
}

QList<AccountLine> linesBetween(Database &db, const QDate &from, const QDate &to)
{
    requireAccountingRead();
    // Invalid dates or a reversed range return an empty list without querying.
    if (!from.isValid() || !to.isValid() || to < from)
        return {};
    // Every moment of the last day: before the start of the day after.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM compta.PAIEMENT WHERE DATE_REGL >= ? AND DATE_REGL < ?"
                                         " ORDER BY DATE_REGL, NUM_SERIE")
                              .arg(LineColumns),
                          {store::storedDateTime(from.startOfDay()), store::storedDateTime(to.addDays(1).startOfDay())});
    return readLines(q);
}

QList<AccountLine> linesNearAmount(Database &db, Money amount, Money marginPercent)
{
    requireAccountingRead();
    const AmountBounds bounds = amountBounds(amount, marginPercent);
    const double low = bounds.storedLow();
    const double high = bounds.storedHigh();
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM compta.PAIEMENT"
                                         " WHERE (MONTANT BETWEEN ? AND ?) OR (-MONTANT BETWEEN ? AND ?)")
                              .arg(LineColumns),
                          {low, high, low, high});
    QList<AccountLine> lines;
    // The engine's cut uses doubles widened by half a unit on each side, so rows just outside the
    // exact bounds may come back; containsEitherSign applies the exact Money bounds to drop them.
    for (AccountLine &l : readLines(q)) {
        if (!bounds.containsEitherSign(l.amount))
            continue;
        // Against the amount sought with the line's sign taken to the amount's: a line of
        // -98 found for 100 is 2 away, as one of 98 is.
        const Money sameSign = (l.amount.isNegative() != amount.isNegative()) ? -l.amount : l.amount;
        l.difference = sameSign - amount;
        lines << l;
    }
    // Example for 100 at 5 %: the bounds are 95 to 105, and lines of 103 (difference 3) and -98
    // (difference -2) come out with -98 first. Differences of equal size fall back to the lower
    // serial.
    std::stable_sort(lines.begin(), lines.end(), [](const AccountLine &a, const AccountLine &b) {
        if (a.difference.abs() != b.difference.abs())
            return a.difference.abs() < b.difference.abs();
        return a.serial < b.serial;
    });
    return lines;
}

}  // namespace receipts

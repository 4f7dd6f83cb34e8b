/*
 * Read-only receipt lookups over compta.COMPTA for the receipt search, each run only after
 * requireAccountingRead(): by client account, by name prefix, by due-date range and by amount. All
 * four share one column list and one row reader, so the SELECT order and the indexes in readListed
 * must stay in step. Each search appends its own condition and ordering after the trailing WHERE.
 * The amount search narrows first in SQL and then filters again in Money, while clientOfAccount
 * maps a listed account back to a client number without touching the database.
 */
#include "receipts/ReceiptLookup.h"

#include "receipts/Accounts.h"
#include "receipts/AmountSearch.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QSqlQuery>

namespace receipts {

using store::Database;
using store::Money;

namespace {

// Ends with "WHERE " so each caller appends only its condition; the column order here is the index
// order readListed reads, 0 for NUM_SERIE through 11 for ECHEANCE.
const QString Columns = QStringLiteral(
    "SELECT NUM_SERIE, LIB1, LIB2, NUM_POLICE, CIE, NUM_COMPTE, TOTAL_CIE, TOT_DEBIT, NET_CLIENT, NET_CIE,"
    " SITUATION, ECHEANCE FROM compta.COMPTA WHERE ");

QList<ListedReceipt> readListed(QSqlQuery &q)
{
    QList<ListedReceipt> found;
    while (q.next()) {
        ListedReceipt r;
        r.number = q.value(0).toInt();
        r.lib1 = q.value(1).toString().trimmed();
        r.lib2 = q.value(2).toString().trimmed();
        r.policy = q.value(3).toString().trimmed();
        r.company = q.value(4).toString().trimmed();
        r.account = q.value(5).toString().trimmed();
        r.totalCie = moneyOf(q.value(6));
        r.totDebit = moneyOf(q.value(7));
        r.netClient = moneyOf(q.value(8));
        r.netCie = moneyOf(q.value(9));
        r.situation = q.value(10).toString().trimmed();
        r.dueDate = Database::fromStorage(store::date("X"), q.value(11)).toDate();
        found << r;
    }
    return found;
}

}  // namespace

QList<ListedReceipt> receiptsOfClientAccount(Database &db, int clientNumber)
{
    requireAccountingRead();
    // Numbers outside 1..99999 return an empty list without a query; inside, the account is
    // 41100000 + number, so client 42 searches "41100042".
    if (clientNumber < 1 || clientNumber > 99999)
        return {};
    QSqlQuery q = db.exec(Columns + QStringLiteral("NUM_COMPTE = ? ORDER BY ECHEANCE, NUM_SERIE"),
                          {QString::number(41100000 + clientNumber)});
    return readListed(q);
}

QList<ListedReceipt> receiptsByName(Database &db, const QString &prefix)
{
    requireAccountingRead();
    const QString typed = prefix.trimmed();
    if (typed.isEmpty())
        return {};
    // The typed text goes through escapeLike to match the ESCAPE '\' clause before the trailing %
    // makes it a prefix match; both sides are folded, so case and accents do not count. The same
    // pattern is bound twice, once for LIB1 and once for LIB2.
    const QString pattern = escapeLike(store::foldForCompare(typed)) + QLatin1Char('%');
    QSqlQuery q = db.exec(Columns
                              + QStringLiteral("fold(LIB1) LIKE ? ESCAPE '\\' OR fold(LIB2) LIKE ? ESCAPE '\\'"
                                               " ORDER BY LIB1 COLLATE FR, LIB2 COLLATE FR, NUM_SERIE"),
                          {pattern, pattern});
    return readListed(q);
}

QList<ListedReceipt> receiptsDueBetween(Database &db, const QDate &from, const QDate &to)
{
    requireAccountingRead();
    // An invalid date or a reversed range returns an empty list without a query; a range of the
    // first to the last day of a month binds the first day and the first day of the next month.
    if (!from.isValid() || !to.isValid() || to < from)
        return {};
    // The whole of the last day, whatever time a due date might carry.
    QSqlQuery q = db.exec(Columns + QStringLiteral("ECHEANCE >= ? AND ECHEANCE < ? ORDER BY ECHEANCE, NUM_SERIE"),
                          {store::storedDate(from), store::storedDate(to.addDays(1))});
    return readListed(q);
}

QList<ListedReceipt> receiptsNearAmount(Database &db, Money amount, Money marginPercent)
{
    requireAccountingRead();
    // The sign of the sought amount is dropped; each stored field is then matched against the
    // bounds and against their negatives.
    const AmountBounds bounds = amountBounds(amount.abs(), marginPercent);
    // A first cut on the stored values, either sign; the bounds are then applied in Money.
    QString condition;
    QVariantList values;
    for (const char *field : {"TOTAL_CIE", "TOT_DEBIT", "NET_CLIENT", "NET_CIE"}) {
        if (!condition.isEmpty())
            condition += QStringLiteral(" OR ");
        condition += QStringLiteral("(%1 BETWEEN ? AND ?) OR (%1 BETWEEN ? AND ?)").arg(QLatin1String(field));
        // Four binds per field, in placeholder order: the positive range, then the negative range
        // written low to high, so with bounds of 95 and 105 the second pair is -105 and -95;
        // sixteen values in all.
        values << bounds.storedLow() << bounds.storedHigh() << -bounds.storedHigh() << -bounds.storedLow();
    }
    QSqlQuery q = db.exec(Columns + condition
                              + QStringLiteral(" ORDER BY TOTAL_CIE, TOT_DEBIT, NET_CLIENT, NET_CIE, NUM_SERIE"),
                          values);
    QList<ListedReceipt> found;
    // The SQL cut runs on stored values; only rows whose Money amounts pass containsEitherSign are
    // kept, still in the SQL order.
    for (const ListedReceipt &r : readListed(q))
        if (bounds.containsEitherSign(r.totalCie) || bounds.containsEitherSign(r.totDebit)
            || bounds.containsEitherSign(r.netClient) || bounds.containsEitherSign(r.netCie))
            found << r;
    return found;
}

std::optional<int> clientOfAccount(const QString &account)
{
    const QString a = account.trimmed();
    // Only eight characters starting with 411 qualify. The digit loop afterwards rejects a sign or
    // space that toInt would accept, and a suffix of 00000 gives 0, which is refused. Example:
    // "41100042" yields 42.
    if (a.size() != 8 || !a.startsWith(QLatin1String("411")))
        return std::nullopt;
    bool ok = false;
    const int number = a.mid(3).toInt(&ok);
    if (!ok || number < 1)
        return std::nullopt;
    for (const QChar c : a)
        if (!c.isDigit())
            return std::nullopt;
    return number;
}

}  // namespace receipts

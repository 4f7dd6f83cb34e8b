/*
 * Searches over compta.COMPTA for the settlement screen, each limited by the shared OpenReceipts
 * condition so that only receipts a settlement can pay come back. Every search builds on
 * FoundColumns, appends its own condition joined to OpenReceipts, and passes the rows through
 * readFound. The amount search alone filters again in Money and sorts by distance from the amount
 * sought.
 */
#include "receipts/ReceiptSearch.h"

#include "receipts/AmountSearch.h"
#include "receipts/Accounts.h"
#include "receipts/StatusLetters.h"
#include "store/Catalogue.h"
#include "store/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace receipts {

using store::Database;
using store::Money;

namespace {

// What a settlement can pay: open, not split.
const QString OpenReceipts = QLatin1Char(' ') + openForSettlementCondition();

// Ends with "WHERE" and no space, because OpenReceipts and every appended condition begin with a
// space.
const QString FoundColumns = QStringLiteral(
    "SELECT NUM_SERIE, NUM_COMPTE, NUM_POLICE, ECHEANCE, TOT_DEBIT, NET_CLIENT, SITUATION, LIB1, LIB2"
    " FROM compta.COMPTA WHERE");

QList<FoundReceipt> readFound(QSqlQuery &q)
{
    QList<FoundReceipt> found;
    while (q.next()) {
        FoundReceipt r;
        r.number = q.value(0).toInt();
        r.account = q.value(1).toString().trimmed();
        r.policy = q.value(2).toString().trimmed();
        r.dueDate = Database::fromStorage(store::date("X"), q.value(3)).toDate();
        r.total = moneyOf(q.value(4));
        r.remaining = moneyOf(q.value(5));
        r.situation = q.value(6).toString().trimmed();
        // LIB1 and LIB2 are joined by one space, then trimmed, so a LIB1 with an empty LIB2 gives
        // LIB1 alone with no stray space.
        r.name = QStringList{q.value(7).toString().trimmed(), q.value(8).toString().trimmed()}.join(QLatin1Char(' '))
                     .trimmed();
        found << r;
    }
    return found;
}

}  // namespace

QList<FoundReceipt> openReceiptsNearAmount(Database &db, Money amount, Money marginPercent)
{
    // The amount's sign is kept here, and only TOT_DEBIT is compared, with no opposite-sign range.
    const AmountBounds bounds = amountBounds(amount, marginPercent);
    QSqlQuery q = db.exec(FoundColumns + OpenReceipts + QStringLiteral(" AND TOT_DEBIT BETWEEN ? AND ?"),
                          {bounds.storedLow(), bounds.storedHigh()});
    QList<FoundReceipt> found;
    for (FoundReceipt &r : readFound(q)) {
        // The SQL narrows on the stored bounds; the Money bounds decide which rows are kept.
        if (!bounds.contains(r.total))
            continue;
        r.distance = (r.total - amount).abs();
        found << r;
    }
    // Nearest first; equal distances fall back to NUM_SERIE, so with 100 sought, receipts at 95
    // and 105, both 5 away, list by number.
    std::stable_sort(found.begin(), found.end(), [](const FoundReceipt &a, const FoundReceipt &b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return a.number < b.number;
    });
    return found;
}

QList<FoundReceipt> openReceiptsOfClient(Database &db, int clientNumber)
{
    // Outside 1 to 99999 the number makes no client account.
    if (clientNumber <= 0 || clientNumber > 99999)
        return {};
    // The account is built by clientAccount() and compared with COLLATE FR, as the policy search
    // does.
    QSqlQuery q = db.exec(FoundColumns + QStringLiteral(" NUM_COMPTE = ? COLLATE FR AND") + OpenReceipts
                              + QStringLiteral(" ORDER BY ECHEANCE, NUM_SERIE"),
                          {clientAccount(clientNumber)});
    return readFound(q);
}

QList<FoundReceipt> openReceiptsOfPolicy(Database &db, const QString &policy)
{
    const QString sought = policy.trimmed();
    if (sought.isEmpty())
        return {};
    QSqlQuery q = db.exec(FoundColumns + QStringLiteral(" NUM_POLICE = ? COLLATE FR AND") + OpenReceipts
                              + QStringLiteral(" ORDER BY ECHEANCE, NUM_SERIE"),
                          {sought});
    return readFound(q);
}

QList<FoundReceipt> openReceiptOfNumber(Database &db, int number)
{
    if (number <= 0)
        return {};
    // At most the one receipt of that number, and none when it is not open.
    QSqlQuery q = db.exec(FoundColumns + QStringLiteral(" NUM_SERIE = ? AND") + OpenReceipts, {number});
    return readFound(q);
}

QString noReceiptFoundMessage() { return QStringLiteral("Aucune quittance trouvée."); }

}  // namespace receipts

/*
 * Reads and updates compta.PAIEMENT for bank deposit slips on accounts 51… and 53…. A payment
 * waits when it matches waitingCondition. A chosen day splits the waiting ones into those with
 * DATE_REGL before the next day (to deposit) and the rest (deferred). validateSlip marks the
 * printed lines as remitted under the next slip number in one transaction and records an event per
 * line. The former-slip functions read remitted lines back, grouped by NSB and DATEREM. Reads need
 * accounting read rights, and validation needs write rights.
 */
#include "statements/DepositSlips.h"

#include "firm/Configuration.h"
#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/StoreError.h"

#include <QSqlQuery>

namespace statements {

using receipts::moneyOf;
using store::Database;
using store::Money;
using store::refusal;

namespace {

// A payment waiting for a deposit on the account bound first: not a transfer ("V") nor a
// direct debit ("P"), an amount received, not deposited, entered on the account itself.
const QString waitingCondition = QStringLiteral(
    " COALESCE(REGLEMT, '') <> 'V' AND COALESCE(REGLEMT, '') <> 'P' AND DEBIT <> 0 AND UPPER(TRIM(REMIS)) = 'N'"
    " AND BANQCAB = NUM_COMPTE AND NUM_COMPTE = ? ");

// Column order is fixed: paymentFromRow reads these by position 0 to 8.
const QString paymentColumns =
    QStringLiteral("NUM_SERIE, PAYEUR, PAYEUR2, BANQCLI, DEBIT, OBS, DATE_REGL, REMIS, DATEREM");

// DATE_REGL holds a date-time: "on or before D" is "before the start of D + 1".
QVariant dayAfter(const QDate &day) { return store::storedDateTime(day.addDays(1).startOfDay()); }

// REMIS is trimmed; DATE_REGL keeps only its date, while DATEREM is read as a plain date.
WaitingPayment paymentFromRow(const QSqlQuery &q)
{
    WaitingPayment p;
    p.serial = q.value(0).toInt();
    p.payer = q.value(1).toString();
    p.payer2 = q.value(2).toString();
    p.bankText = q.value(3).toString();
    p.amount = moneyOf(q.value(4));
    p.obs = q.value(5).toString();
    p.valueDate = store::dateTimeFromStorage(q.value(6)).date();
    p.remitted = q.value(7).toString().trimmed();
    p.remittedOn = store::dateFromStorage(q.value(8));
    return p;
}

// Rows are kept in the query's order; an empty result gives an empty list.
std::vector<WaitingPayment> readPayments(Database &db, const QString &sql, const QVariantList &values)
{
    std::vector<WaitingPayment> list;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        list.push_back(paymentFromRow(q));
    return list;
}

// Groups a payer's cheques together, then by date; NUM_SERIE breaks ties so the order is always
// the same.
const QString slipOrder = QStringLiteral(" ORDER BY PAYEUR, PAYEUR2, DATE_REGL, NUM_SERIE");

}  // namespace

// Account numbers are trimmed and sorted; only numbers starting with 51 or 53 are slip accounts.
std::vector<SlipAccount> slipAccounts(Database &db)
{
    receipts::requireAccountingRead();
    std::vector<SlipAccount> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, LIB1, LIB2 FROM compta.NCOMPTE"
                                         " WHERE NUM_COMPTE LIKE '51%' OR NUM_COMPTE LIKE '53%' ORDER BY NUM_COMPTE"));
    while (q.next())
        list.push_back({q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString()});
    return list;
}

// Prefers the slip account equal, by equalsFrench, to the default journal account, then the first
// slip account, then an empty string when there is none; for example, with no match the lowest 51…
// or 53… number is returned.
QString defaultSlipAccount(Database &db)
{
    const QString journal = firm::defaultJournalAccount(db).trimmed();
    const std::vector<SlipAccount> accounts = slipAccounts(db);
    for (const SlipAccount &a : accounts)
        if (store::equalsFrench(a.number, journal))
            return a.number;
    return accounts.empty() ? QString() : accounts.front().number;
}

// An empty configured cash account always gives Cheques.
SlipKind slipKindOf(Database &db, const QString &account)
{
    const QString cash = firm::readConfiguration(db).cashAccount.trimmed();
    return !cash.isEmpty() && store::equalsFrench(cash, account.trimmed()) ? SlipKind::Cash : SlipKind::Cheques;
}

QString slipKindWord(SlipKind kind)
{
    return kind == SlipKind::Cash ? QStringLiteral("ESPECES") : QStringLiteral("CHEQUES");
}

// Each waiting row is split by comparing its stored DATE_REGL text with the text of the start of
// the next day. For day D = the 10th, a payment at 15:00 on the 10th counts as to deposit, and one
// at 00:00 on the 11th as deferred.
WaitingCounts waitingCounts(Database &db, const QString &account, const QDate &day)
{
    receipts::requireAccountingRead();
    WaitingCounts c;
    QSqlQuery q = db.exec(QStringLiteral("SELECT DEBIT, DATE_REGL FROM compta.PAIEMENT WHERE") + waitingCondition,
                          {account.trimmed()});
    const QVariant limit = dayAfter(day);
    while (q.next()) {
        const Money amount = moneyOf(q.value(0));
        if (q.value(1).toString() < limit.toString()) {
            ++c.toDeposit;
            c.toDepositTotal += amount;
        } else {
            ++c.deferred;
            c.deferredTotal += amount;
        }
    }
    return c;
}

QString toDepositCaption() { return QStringLiteral("Chèque(s) à remettre pour un total de "); }
QString deferredCaption() { return QStringLiteral("Chèque(s) à différer pour un total de "); }

// Every waiting payment, ordered by date first, unlike the payer order of the slips.
std::vector<WaitingPayment> waitingPayments(Database &db, const QString &account)
{
    receipts::requireAccountingRead();
    return readPayments(db,
                        QStringLiteral("SELECT ") + paymentColumns + QStringLiteral(" FROM compta.PAIEMENT WHERE")
                            + waitingCondition + QStringLiteral(" ORDER BY DATE_REGL, PAYEUR, PAYEUR2, NUM_SERIE"),
                        {account.trimmed()});
}

// Deposit mode takes DATE_REGL before the start of the day after `date`; any other mode takes the
// rest, the same split as waitingCounts.
std::vector<WaitingPayment> slipLines(Database &db, const QString &account, SlipMode mode, const QDate &date)
{
    receipts::requireAccountingRead();
    if (!date.isValid())
        throw refusal(QStringLiteral("Date incorrecte"));
    const QString when = mode == SlipMode::Deposit ? QStringLiteral(" AND DATE_REGL < ?") : QStringLiteral(" AND DATE_REGL >= ?");
    return readPayments(db,
                        QStringLiteral("SELECT ") + paymentColumns + QStringLiteral(" FROM compta.PAIEMENT WHERE")
                            + waitingCondition + when + slipOrder,
                        {account.trimmed(), dayAfter(date)});
}

QString emptySlipMessage(SlipMode mode)
{
    return mode == SlipMode::Deposit ? QStringLiteral("Rien à remettre") : QStringLiteral("Rien à différer");
}

QString slipTitle(SlipKind kind, SlipMode mode)
{
    return mode == SlipMode::Deposit ? QStringLiteral("REMISE DE ") + slipKindWord(kind)
                                     : QStringLiteral("LISTE DES ") + slipKindWord(kind)
                                           + QStringLiteral(" A ENCAISSEMENT DIFFERE");
}

QString validationQuestion() { return QStringLiteral("Confirmez-vous la validation de cette remise ?"); }

// The slip number is the highest NSB on a deposited line plus one: 41 gives 42, no line gives 1.
// depositDay is what gets stored, while slipDate only bounds which lines still qualify.
ValidatedSlip validateSlip(Database &db, const QString &account, const QDate &slipDate, const QList<int> &printed,
                           const QDate &depositDay)
{
    receipts::requireAccountingWrite();
    if (!slipDate.isValid() || !depositDay.isValid())
        throw refusal(QStringLiteral("Date incorrecte"));
    if (printed.isEmpty())
        throw refusal(emptySlipMessage(SlipMode::Deposit));

    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    // Slip numbers follow the highest one ever stored on a deposited line.
    const int number = db.scalar(QStringLiteral("SELECT COALESCE(MAX(NSB), 0) FROM compta.PAIEMENT"
                                                " WHERE UPPER(TRIM(REMIS)) = 'O' AND DEBIT <> 0 AND BANQCAB = NUM_COMPTE"
                                                " AND COALESCE(CODE, '') <> 'RAC'"))
                           .toInt()
                       + 1;
    ValidatedSlip slip;
    slip.number = number;
    slip.date = depositDay;
    const QString stillWaiting = QStringLiteral("SELECT DEBIT FROM compta.PAIEMENT WHERE NUM_SERIE = ? AND")
                                 + waitingCondition + QStringLiteral(" AND DATE_REGL < ?");
    // Each printed line is checked again inside the transaction. A line no longer waiting, or now
    // dated after the slip's day, is skipped and does not count.
    for (int serial : printed) {
        QSqlQuery q = db.exec(stillWaiting, {serial, account.trimmed(), dayAfter(slipDate)});
        if (!q.next())
            continue;
        const Money amount = moneyOf(q.value(0));
        // Releases the select before the update runs on the same database.
        q.finish();
        db.exec(QStringLiteral("UPDATE compta.PAIEMENT SET DATEREM = ?, REMIS = 'O', NSB = ? WHERE NUM_SERIE = ?"),
                {store::storedDate(depositDay), number, serial});
        db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Remise en banque"), QStringLiteral("PAIEMENT"),
                       QString::number(serial));
        ++slip.count;
        slip.total += amount;
        slip.lines << serial;
    }
    // With no line updated, commit is never reached and the slip number goes unused.
    if (slip.count == 0)
        throw refusal(QStringLiteral("Aucune des lignes imprimées n'attend plus d'être remise : rien n'a été validé."));
    tx.commit();
    return slip;
}

// One entry per slip number and deposit date, with NSB NULL shown as 0, newest first; each carries
// the account it was asked for.
std::vector<FormerSlip> formerSlips(Database &db, const QString &account)
{
    receipts::requireAccountingRead();
    std::vector<FormerSlip> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT COALESCE(NSB, 0), DATEREM, SUM(DEBIT), COUNT(*) FROM compta.PAIEMENT"
                                         " WHERE NUM_COMPTE = ? AND BANQCAB = NUM_COMPTE AND DATEREM IS NOT NULL"
                                         " AND COALESCE(CODE, '') <> 'RAC'"
                                         " GROUP BY COALESCE(NSB, 0), DATEREM ORDER BY DATEREM DESC, COALESCE(NSB, 0) DESC"),
                          {account.trimmed()});
    while (q.next())
        list.push_back({q.value(0).toInt(), store::dateFromStorage(q.value(1)), moneyOf(q.value(2)), q.value(3).toInt(),
                        account.trimmed()});
    return list;
}

// A number of 0 or less returns nothing without a query. When the number spans several accounts or
// dates, only the first group read is returned.
std::optional<FormerSlip> findFormerSlip(Database &db, int number)
{
    receipts::requireAccountingRead();
    if (number <= 0)
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, DATEREM, SUM(DEBIT), COUNT(*) FROM compta.PAIEMENT"
                                         " WHERE NSB = ? AND UPPER(TRIM(REMIS)) = 'O' AND DATEREM IS NOT NULL"
                                         " AND BANQCAB = NUM_COMPTE AND COALESCE(CODE, '') <> 'RAC'"
                                         " GROUP BY NUM_COMPTE, DATEREM"),
                          {number});
    if (!q.next())
        return std::nullopt;
    return FormerSlip{number, store::dateFromStorage(q.value(1)), moneyOf(q.value(2)), q.value(3).toInt(),
                      q.value(0).toString().trimmed()};
}

// Lines of one former slip, matched on its date, its number (NULL as 0) and the account.
std::vector<WaitingPayment> formerSlipLines(Database &db, const QString &account, const FormerSlip &slip)
{
    receipts::requireAccountingRead();
    return readPayments(db,
                        QStringLiteral("SELECT ") + paymentColumns
                            + QStringLiteral(" FROM compta.PAIEMENT WHERE DATEREM = ? AND COALESCE(NSB, 0) = ?"
                                             " AND BANQCAB = NUM_COMPTE AND NUM_COMPTE = ?"
                                             " AND COALESCE(CODE, '') <> 'RAC'")
                            + slipOrder,
                        {store::storedDate(slip.date), slip.number, account.trimmed()});
}

}  // namespace statements

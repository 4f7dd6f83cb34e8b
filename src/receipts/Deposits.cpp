/*
 * Reads and changes client deposit rows in compta.ACOMPTES. Every reader selects the same column
 * list and goes through depositFromRow, so lists, single lookups and availability checks all build
 * the same DepositRecord. markDepositUsed is the guarded state change: an UPDATE that only turns
 * an available row into a used one, so an event's transaction gets a refusal when another change
 * came first. deleteDeposit and writeOffAvailableDeposit open their own transaction over compta
 * and evenements; the write-off hands any deposit it does not simply mark used to writeOffDeposit.
 * The other functions build the dialog's texts.
 */
#include "receipts/Deposits.h"

#include "receipts/Accounts.h"
#include "store/Catalogue.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace receipts {

using store::Database;
using store::Money;
using store::refusal;

namespace {

// depositFromRow reads these columns by position, 0 to 7, so this list and that function must
// change together.
const QString depositColumns =
    QStringLiteral("NUM_SERIE, NUM_COMPTE, NUM_POLICE, DATE_REG, MONTANT, SITUATION, CHQ_BANQ, CONTREPART");

// Expects the current row of a query that selected depositColumns. Account and situation are
// trimmed, so padding in the stored text does not disturb isAvailable or comparisons of account
// numbers.
DepositRecord depositFromRow(const QSqlQuery &q)
{
    DepositRecord d;
    d.number = q.value(0).toInt();
    d.account = q.value(1).toString().trimmed();
    d.policy = q.value(2).toString();
    d.date = Database::fromStorage(store::date("X"), q.value(3)).toDate();
    d.amount = moneyOf(q.value(4));
    d.situation = q.value(5).toString().trimmed();
    d.bankText = q.value(6).toString();
    d.group = q.value(7).toInt();
    return d;
}

}  // namespace

std::vector<DepositRecord> clientDepositList(Database &db, const QString &clientAccount)
{
    std::vector<DepositRecord> list;
    // COLLATE FR makes the account match follow the French collation. Deposits of the same date
    // are ordered by serial, highest first, so the order is stable.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + depositColumns
                              + QStringLiteral(" FROM compta.ACOMPTES WHERE NUM_COMPTE = ? COLLATE FR"
                                               " ORDER BY DATE_REG DESC, NUM_SERIE DESC"),
                          {clientAccount.trimmed()});
    while (q.next())
        list.push_back(depositFromRow(q));
    return list;
}

std::vector<DepositRecord> availableDepositList(Database &db, const QString &clientAccount)
{
    std::vector<DepositRecord> list = clientDepositList(db, clientAccount);
    // Availability is filtered here rather than in SQL, so the one rule in isAvailable decides it.
    std::erase_if(list, [](const DepositRecord &d) { return !d.isAvailable(); });
    return list;
}

std::optional<DepositRecord> findDeposit(Database &db, int number)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + depositColumns + QStringLiteral(" FROM compta.ACOMPTES WHERE NUM_SERIE = ?"),
                          {number});
    if (!q.next())
        return std::nullopt;
    return depositFromRow(q);
}

DepositOpening depositOpening(Database &db, int number)
{
    const std::optional<DepositRecord> d = findDeposit(db, number);
    if (!d)
        return DepositOpening::NotFound;
    // A deposit that exists but is used gives NotAvailable, and the dialog does not open it.
    return d->isAvailable() ? DepositOpening::Open : DepositOpening::NotAvailable;
}

DepositRecord requireAvailableDeposit(Database &db, int number)
{
    const std::optional<DepositRecord> d = findDeposit(db, number);
    if (!d)
        throw refusal(depositNotFoundMessage());
    if (!d->isAvailable())
        throw refusal(depositUsedMessage(number));
    return *d;
}

QString depositUsedMessage(int number)
{
    return QStringLiteral("L'acompte n° %1 a déjà été utilisé : il n'est plus disponible.").arg(number);
}

void markDepositUsed(Database &db, int number)
{
    // The row changes only while it is still available, whatever its letter's case.
    const int changed = db.execCount(QStringLiteral("UPDATE compta.ACOMPTES SET SITUATION = ? WHERE NUM_SERIE = ?"
                                                    " AND upper(trim(coalesce(SITUATION, ''))) = ?"),
                                     {QString(deposit_situation::Used), number, QString(deposit_situation::Available)});
    // Zero rows changed means the deposit was deleted, already used or in another situation; all
    // three get the same refusal. Example: two workstations use deposit 12; the first changes one
    // row, the second finds it used, changes none and throws, so its event's transaction is
    // abandoned.
    if (changed != 1)
        throw refusal(depositUsedMessage(number));
    // The event is recorded only once the row has really changed.
    db.recordEvent(QStringLiteral("ACompta"), QStringLiteral("Modification d'un Acompte"), QStringLiteral("ACOMPTES"),
                   QString::number(number));
}

QString depositNotFoundMessage() { return QStringLiteral("Acompte introuvable !"); }
QString depositNotAvailableMessage() { return QStringLiteral("Acompte non disponible !"); }

QString depositDeleteQuestion(int number)
{
    return QStringLiteral("Êtes-vous sûr de vouloir supprimer ") + QStringLiteral("l'acompte ") + QString::number(number)
           + QStringLiteral(" ?");
}

void deleteDeposit(Database &db, int number)
{
    requireAccountingWrite();
    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    // Read inside the transaction, so the availability check and the DELETE see the same row.
    const std::optional<DepositRecord> d = findDeposit(db, number);
    if (!d)
        throw refusal(depositNotFoundMessage());
    // An available deposit still sits on the client's account, so deleting its row alone would
    // leave the books out of step with the deposits.
    if (d->isAvailable())
        throw refusal(QStringLiteral("L'acompte n° %1 est encore disponible : il ne peut être supprimé sans écriture. "
                                     "Remboursez-le, passez-le en pertes et profits ou transférez-le.")
                          .arg(number));
    db.exec(QStringLiteral("DELETE FROM compta.ACOMPTES WHERE NUM_SERIE = ?"), {number});
    db.recordEvent(QStringLiteral("ACompta"), QStringLiteral("Suppression d'un Acompte"), QStringLiteral("ACOMPTES"),
                   QString::number(number));
    tx.commit();
}

QString depositRefundQuestion() { return QStringLiteral("Confirmez-vous le remboursement de cet Acompte ?"); }

// Strictly above zero gives "Profit"; 0.00 and any negative amount give "Perte".
QString depositWriteOffKind(Money amount) { return amount > Money() ? QStringLiteral("Profit") : QStringLiteral("Perte"); }

QString depositWriteOffQuestion(Money amount)
{
    return QStringLiteral("Confirmez-vous le passage en ") + depositWriteOffKind(amount) + QStringLiteral(" de cet Acompte ?");
}

QString depositTransferQuestion(const ClientParty &target)
{
    return QStringLiteral("Transférer l'acompte vers le client :\nN° compte : ") + target.account
           + QStringLiteral("\nNom : ") + target.nom + QStringLiteral("\nPrénom : ") + target.prenom
           + QStringLiteral(" ? ");
}

std::optional<int> typedClientNumber(const QString &text)
{
    bool ok = false;
    // The text is trimmed first: " 42 " gives 42, while "0", "-3", "4.5" and "abc" give nothing.
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

QString invalidClientNumberMessage() { return QStringLiteral("Numéro de client non valide"); }

int writeOffAvailableDeposit(Database &db, int number)
{
    requireAccountingWrite();
    const std::optional<DepositRecord> d = findDeposit(db, number);
    if (!d)
        throw refusal(depositNotFoundMessage());
    // Any deposit other than an available one of 0.00 goes to writeOffDeposit, which posts the
    // entry and itself refuses a used deposit.
    if (!d->isAvailable() || !d->amount.isZero())
        return writeOffDeposit(db, number);
    // An available deposit of 0.00: no entry is written, the deposit is only marked used, and 0
    // stands for no group.
    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    markDepositUsed(db, number);
    tx.commit();
    return 0;
}

}  // namespace receipts

/*
 * Maintains the list of pollicitation codes in codes_cab.POLLICITATION and reads from it. Each
 * operation that writes first checks the user's right to maintain lists, then works inside a
 * store::Transaction over the schemas it reads or writes. It finds the row by NUM_SERIE through
 * rowOf, checks it, changes it, logs one event through recordEvent and commits. A check that fails
 * throws a refusal before commit is reached. Codes are compared with COLLATE FR, so each code is
 * checked against the stored code in the same way.
 */
#include "policies/Pollicitations.h"

#include "firm/Session.h"
#include "policies/RoutinesPolices.h"
#include "reference/CodeTables.h"
#include "store/Catalogue.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace policies {

namespace {

using store::Database;
using store::Money;
using store::refusal;

// Checks the current session user against reference::mayMaintainLists. Each operation that writes
// calls it before it opens a transaction.
void requireListsWrite()
{
    if (!reference::mayMaintainLists(firm::session().currentUser))
        throw refusal(reference::listsRefusedMessage());
}

// The catalogue's width for POLLICITATION.CODE, read again on each call.
int codeWidth()
{
    return store::Catalogue::instance()
        .table(QStringLiteral("codes_cab"), QStringLiteral("POLLICITATION"))
        ->field(QStringLiteral("CODE"))
        ->width;
}

// Trims, then refuses an empty result or one longer than codeWidth(). For example, with a width of
// 8, "  ABCDEFGHI " trims to nine characters and is refused. The trimmed code is what gets stored.
QString checkedCode(const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        throw refusal(QStringLiteral("Le code de pollicitation ne peut être vide."));
    if (code.size() > codeWidth())
        throw refusal(QStringLiteral("Le code de pollicitation « %1 » est trop long : %2 caractères au plus.")
                          .arg(code)
                          .arg(codeWidth()));
    return code;
}

// The two columns of one list row that the operations below need.
struct Row {
    QString code;
    double value = 0;
};

// Empty when no row has that serial. Each caller turns this into the notFound() refusal.
std::optional<Row> rowOf(Database &db, qint64 serial)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, VALEUR FROM codes_cab.POLLICITATION WHERE NUM_SERIE = ?"),
                          {serial});
    if (!q.next())
        return std::nullopt;
    return Row{q.value(0).toString(), q.value(1).toDouble()};
}

QString notFound() { return QStringLiteral("Ce code de pollicitation n'existe plus."); }

}  // namespace

// The comparison uses COLLATE FR. addPollicitation passes no serial and so takes the header's
// default. renamePollicitation passes the row's own serial so that the row does not count as a
// clash with itself.
bool isPollicitationCodeUsed(Database &db, const QString &code, qint64 exceptSerial)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM codes_cab.POLLICITATION"
                                    " WHERE CODE = ? COLLATE FR AND NUM_SERIE <> ?)"),
                     {code.trimmed(), exceptSerial})
        .toBool();
}

// A blank code returns false without a query.
bool isPollicitationOnPolicies(Database &db, const QString &code)
{
    if (code.trimmed().isEmpty())
        return false;
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM polices.POLICES"
                                    " WHERE CODE_POLLICITATION = ? COLLATE FR)"),
                     {code.trimmed()})
        .toBool();
}

// The code is checked before the transaction opens, so a refused code never touches the database.
// The new row starts with VALEUR and CIOS at 0.
qint64 addPollicitation(Database &db, const QString &typed)
{
    requireListsWrite();
    const QString code = checkedCode(typed);
    store::Transaction tx(db, {QStringLiteral("codes_cab"), QStringLiteral("evenements")});
    if (isPollicitationCodeUsed(db, code))
        throw refusal(QStringLiteral("Le code de pollicitation « %1 » existe déjà.").arg(code));
    QSqlQuery q = db.exec(QStringLiteral("INSERT INTO codes_cab.POLLICITATION (CODE, VALEUR, CIOS) VALUES (?, 0, 0)"),
                          {code});
    const qint64 serial = db.insertedId(q).toLongLong();
    // Releases the INSERT's result once its id has been read, before the event is written.
    q.finish();
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Insertion pollicitation"), QStringLiteral("POLLICITATION"),
                   code);
    tx.commit();
    return serial;
}

void deletePollicitation(Database &db, qint64 serial)
{
    requireListsWrite();
    // polices is attached because isPollicitationOnPolicies reads polices.POLICES inside this
    // transaction.
    store::Transaction tx(db, {QStringLiteral("codes_cab"), QStringLiteral("polices"), QStringLiteral("evenements")});
    const std::optional<Row> row = rowOf(db, serial);
    if (!row)
        throw refusal(notFound());
    if (isPollicitationOnPolicies(db, row->code))
        throw refusal(QStringLiteral("Ce code est utilisé par au moins une police, vous ne pouvez pas le supprimer"));
    db.exec(QStringLiteral("DELETE FROM codes_cab.POLLICITATION WHERE NUM_SERIE = ?"), {serial});
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Suppression pollicitation"),
                   QStringLiteral("POLLICITATION"), row->code);
    tx.commit();
}

// Needs both rights, because the policies that carry the former code are rewritten too.
int renamePollicitation(Database &db, qint64 serial, const QString &newCode)
{
    requireListsWrite();
    requirePoliciesWrite();
    const QString code = checkedCode(newCode);
    store::Transaction tx(db, {QStringLiteral("codes_cab"), QStringLiteral("polices"), QStringLiteral("evenements")});
    const std::optional<Row> row = rowOf(db, serial);
    if (!row)
        throw refusal(notFound());
    // Only an exact match returns 0. A change of case only, such as "ab" to "AB", goes on: the
    // clash check leaves this row out, and the policies that carry "ab" are moved to "AB".
    if (row->code == code)
        return 0;
    if (isPollicitationCodeUsed(db, code, serial))
        throw refusal(QStringLiteral("Le code de pollicitation « %1 » existe déjà.").arg(code));

    db.exec(QStringLiteral("UPDATE codes_cab.POLLICITATION SET CODE = ? WHERE NUM_SERIE = ?"), {code, serial});
    // A former code that was empty was carried by no policy (an empty code is none).
    int moved = 0;
    if (!row->code.trimmed().isEmpty())
        moved = db.execCount(QStringLiteral("UPDATE polices.POLICES SET CODE_POLLICITATION = ?,"
                                            " MONTANT_POLLICITATION = ? WHERE CODE_POLLICITATION = ? COLLATE FR"),
                             {code, Money::fromDouble(row->value).toDouble(), row->code.trimmed()});
    db.recordEvent(QStringLiteral("Polices"),
                   QStringLiteral("Modification pollicitation : %1 devient %2 (%3 polices)")
                       .arg(row->code, code)
                       .arg(moved),
                   QStringLiteral("POLLICITATION"), code);
    tx.commit();
    return moved;
}

std::optional<PollicitationAccounts> companyPollicitationAccounts(Database &db, const QString &company)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, NUM_COMPTE2 FROM codes_cab.CIES WHERE CODE = ? COLLATE FR"
                                         " LIMIT 1"),
                          {company.trimmed()});
    if (!q.next())
        return std::nullopt;
    return PollicitationAccounts{q.value(0).toString(), q.value(1).toString()};
}

// The company is looked up with COLLATE FR. CODE_CIE then takes the code as CIES spells it, along
// with the two accounts that companyPollicitationAccounts reads for that code. A blank company
// only sets CODE_CIE to NULL. Both branches log the same event under the row's code.
void setPollicitationCompany(Database &db, qint64 serial, const QString &company)
{
    requireListsWrite();
    store::Transaction tx(db, {QStringLiteral("codes_cab"), QStringLiteral("evenements")});
    const std::optional<Row> row = rowOf(db, serial);
    if (!row)
        throw refusal(notFound());
    if (company.trimmed().isEmpty()) {
        db.exec(QStringLiteral("UPDATE codes_cab.POLLICITATION SET CODE_CIE = NULL WHERE NUM_SERIE = ?"), {serial});
    } else {
        const QString code = db.scalar(QStringLiteral("SELECT CODE FROM codes_cab.CIES WHERE CODE = ? COLLATE FR"
                                                      " LIMIT 1"),
                                       {company.trimmed()})
                                 .toString();
        if (code.isEmpty())
            throw refusal(QStringLiteral("La compagnie %1 n'existe pas.").arg(company.trimmed()));
        const PollicitationAccounts accounts = *companyPollicitationAccounts(db, code);
        db.exec(QStringLiteral("UPDATE codes_cab.POLLICITATION SET CODE_CIE = ?, NUM_COMPTE = ?, NUM_COMPTE_CIOS = ?"
                               " WHERE NUM_SERIE = ?"),
                {code, accounts.account, accounts.commissionAccount, serial});
    }
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Modification pollicitation"),
                   QStringLiteral("POLLICITATION"), row->code);
    tx.commit();
}

// When several rows match the code with COLLATE FR, the one with the lowest NUM_SERIE gives the
// value. A blank code gives nothing without a query.
std::optional<Money> pollicitationValue(Database &db, const QString &code)
{
    if (code.trimmed().isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT VALEUR FROM codes_cab.POLLICITATION WHERE CODE = ? COLLATE FR"
                                         " ORDER BY NUM_SERIE LIMIT 1"),
                          {code.trimmed()});
    if (!q.next())
        return std::nullopt;
    return Money::fromDouble(q.value(0).toDouble());
}

}  // namespace policies

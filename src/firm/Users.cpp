/*
 * Reads and writes the login.LOGIN accounts and their per-user Couleurs and Divers rows.
 * checkLogin builds a SELECT over AccountColumns and hands it to accountFrom. accountFrom verifies
 * the stored hash and turns the row into a CurrentUser, using parseAccessLevel to keep the
 * previous user's levels wherever a text names none. createAccount and deleteAccount change LOGIN
 * and both configuration tables inside one transaction over the two databases. The access texts
 * written and read are the same three constants, so a stored value always parses back to its
 * level.
 */
#include "firm/Users.h"

#include "firm/Passwords.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace firm {

namespace {

// These texts are both what accessLevelText writes and what parseAccessLevel accepts, ignoring
// case, so they form the whole vocabulary of the access columns.
const QString Total = QStringLiteral("Total");
const QString ReadOnly = QStringLiteral("Lecture seule");
const QString NoAccess = QStringLiteral("Aucun");

// This order fixes the indices accountFrom reads: 0 number, 1 name, 2 hash, 3 administrator flag,
// 4 to 6 clients, policies and accounting.
const QString AccountColumns = QStringLiteral(
    "NUM_SERIE, UTILISATEUR, MOT_DE_PASSE, ADMINISTRATEUR, ACCES_CLIENTS, ACCES_POLICES, ACCES_COMPTA");

// createAccount's SELECT and its INSERT both join this same list, so a value read at position i is
// written to the same column.
const QStringList ColourFields{QStringLiteral("LABELS"),     QStringLiteral("LAB_FD"),
                               QStringLiteral("EDIT"),       QStringLiteral("EDIT_FD"),
                               QStringLiteral("PANELS"),     QStringLiteral("LIGN_SEL"),
                               QStringLiteral("FENETRES"),   QStringLiteral("FENETRECLI"),
                               QStringLiteral("FENETREPOL"), QStringLiteral("FENETRESIN")};

// The first account that `sql` (selecting AccountColumns) returns, as a CurrentUser,
// provided its password verifies.
std::optional<CurrentUser> accountFrom(store::Database &db, const QString &sql, const QVariantList &binds,
                                       const QString &typedName, const QString &typedPassword,
                                       const CurrentUser &previous, bool *found)
{
    QSqlQuery q = db.exec(sql, binds);
    *found = q.next();
    if (!*found)
        return std::nullopt;
    // No empty password ever opens a session: an account stored without password waits
    // for the administrator to give it one.
    const QString stored = q.value(2).toString();
    if (typedPassword.isEmpty() || stored.isEmpty() || !verifyPassword(typedPassword, stored))
        return std::nullopt;
    CurrentUser user;
    user.userNumber = q.value(0).toInt();
    user.userName = q.value(1).toString();
    user.typedUserName = typedName;
    user.administrator = isAdministratorText(q.value(3).toString());
    // Example: ACCES_CLIENTS " lecture SEULE " gives ReadOnly, while an empty or misspelt text
    // keeps previous.clients.
    user.clients = parseAccessLevel(q.value(4).toString(), previous.clients);
    user.policies = parseAccessLevel(q.value(5).toString(), previous.policies);
    user.accounting = parseAccessLevel(q.value(6).toString(), previous.accounting);
    return user;
}

}  // namespace

QString accessLevelText(AccessLevel level)
{
    switch (level) {
    case AccessLevel::Total:
        return Total;
    case AccessLevel::ReadOnly:
        return ReadOnly;
    case AccessLevel::None:
        return NoAccess;
    }
    // This is reached only for a value outside the enum, and such a value reads as no access.
    return NoAccess;
}

const QStringList &administratorChoices()
{
    static const QStringList choices{QStringLiteral("Oui"), QStringLiteral("Non")};
    return choices;
}

const QStringList &clientsAccessChoices()
{
    static const QStringList choices{Total, ReadOnly};
    return choices;
}

const QStringList &policiesAccessChoices()
{
    static const QStringList choices{Total, ReadOnly, NoAccess};
    return choices;
}

const QStringList &accountingAccessChoices()
{
    static const QStringList choices{Total, NoAccess};
    return choices;
}

AccessLevel parseAccessLevel(const QString &text, AccessLevel previous)
{
    // The text is trimmed before comparing, so stored padding such as "Total   " still names a
    // level.
    const QString t = text.trimmed();
    if (t.compare(Total, Qt::CaseInsensitive) == 0)
        return AccessLevel::Total;
    if (t.compare(ReadOnly, Qt::CaseInsensitive) == 0)
        return AccessLevel::ReadOnly;
    if (t.compare(NoAccess, Qt::CaseInsensitive) == 0)
        return AccessLevel::None;
    return previous;
}

bool isAdministratorText(const QString &value)
{
    // Only "oui" in any case, with surrounding blanks, counts; "Non", an empty text or anything
    // else means not an administrator.
    return value.trimmed().compare(QLatin1String("oui"), Qt::CaseInsensitive) == 0;
}

std::optional<CurrentUser> checkLogin(store::Database &db, const QString &typedName, const QString &typedPassword,
                                      const CurrentUser &previous)
{
    // ORDER BY NUM_SERIE LIMIT 1 picks the lowest-numbered account when several rows match, for
    // instance two names that differ only by case under COLLATE FR.
    const QString select = QStringLiteral("SELECT ") + AccountColumns + QStringLiteral(" FROM login.LOGIN WHERE ");
    const QString order = QStringLiteral(" ORDER BY NUM_SERIE LIMIT 1");
    bool found = false;
    if (!typedName.isEmpty())
        return accountFrom(db, select + QStringLiteral("UTILISATEUR = ? COLLATE FR") + order, {typedName}, typedName,
                           typedPassword, previous, &found);
    // An empty name: the account stored with an empty name, failing that a null one.
    auto user = accountFrom(db, select + QStringLiteral("UTILISATEUR = ''") + order, {}, typedName, typedPassword,
                            previous, &found);
    // An empty-name row whose password fails returns nothing here and does not fall through to a
    // null-name account.
    if (found)
        return user;
    return accountFrom(db, select + QStringLiteral("UTILISATEUR IS NULL") + order, {}, typedName, typedPassword,
                       previous, &found);
}

int createAccount(store::Database &db)
{
    // Both databases are in one transaction, so the LOGIN row and its configuration rows appear
    // together.
    store::Transaction tx(db, {QStringLiteral("login"), QStringLiteral("configuration")});
    QSqlQuery insert = db.exec(QStringLiteral("INSERT INTO login.LOGIN (ADMINISTRATEUR, ACCES_CLIENTS, ACCES_POLICES, "
                                              "ACCES_COMPTA) VALUES (?, ?, ?, ?)"),
                               {QStringLiteral("Non"), ReadOnly, NoAccess, NoAccess});
    // NUM_SERIE is the row id (an AUTOINCREMENT key: numbers are never given twice).
    const int number = db.insertedId(insert).toInt();
    // The insert's query is released once its id has been read, before the following statements
    // run.
    insert.finish();

    // Rows left behind under this number by some older program would make "the user's
    // row" ambiguous.
    db.exec(QStringLiteral("DELETE FROM configuration.Couleurs WHERE NUM_UTILISATEUR = ?"), {number});
    db.exec(QStringLiteral("DELETE FROM configuration.Divers WHERE NUM_UTILISATEUR = ?"), {number});

    QVariantList colours;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT ") + ColourFields.join(QStringLiteral(", "))
                              + QStringLiteral(" FROM configuration.Couleurs WHERE NUM_UTILISATEUR IS NOT NULL "
                                               "AND NUM_UTILISATEUR <> ? ORDER BY NUM_UTILISATEUR LIMIT 1"),
                              {number});
        // When no other user has a Couleurs row, each field gets a null integer value, so the new
        // row holds nulls.
        const bool any = q.next();
        for (int i = 0; i < ColourFields.size(); ++i)
            colours << (any ? q.value(i) : QVariant(QMetaType(QMetaType::LongLong)));
    }
    // There is one placeholder per colour field plus one for NUM_UTILISATEUR: ten fields give
    // eleven marks.
    QStringList marks(ColourFields.size() + 1, QStringLiteral("?"));
    db.exec(QStringLiteral("INSERT INTO configuration.Couleurs (NUM_UTILISATEUR, ") + ColourFields.join(QStringLiteral(", "))
                + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QVariantList{number} + colours);
    db.exec(QStringLiteral("INSERT INTO configuration.Divers (NUM_UTILISATEUR, CIOS_VISIBLE) VALUES (?, 0)"), {number});
    tx.commit();
    return number;
}

void deleteAccount(store::Database &db, int accountNumber)
{
    // Account 1 is refused before any transaction opens, whatever its row holds.
    if (accountNumber == 1)
        throw store::refusal(QStringLiteral("Le compte administrateur ne peut être supprimé."));
    store::Transaction tx(db, {QStringLiteral("login"), QStringLiteral("configuration")});
    db.exec(QStringLiteral("DELETE FROM configuration.Couleurs WHERE NUM_UTILISATEUR = ?"), {accountNumber});
    db.exec(QStringLiteral("DELETE FROM configuration.Divers WHERE NUM_UTILISATEUR = ?"), {accountNumber});
    // A count of zero means the LOGIN row was already gone; the throw comes before commit().
    if (db.execCount(QStringLiteral("DELETE FROM login.LOGIN WHERE NUM_SERIE = ?"), {accountNumber}) == 0)
        throw store::StoreError(store::StoreError::NotFound,
                                QStringLiteral("Ce compte utilisateur a déjà été supprimé."));
    tx.commit();
}

void checkAccountNameFree(store::Database &db, const QString &name, int accountNumber)
{
    // Empty names are never compared, because checkLogin resolves an empty name by its own rule.
    if (name.isEmpty())
        return;
    // Excluding accountNumber lets an account keep its own name when it is saved again.
    const QVariant other = db.scalar(QStringLiteral("SELECT NUM_SERIE FROM login.LOGIN WHERE UTILISATEUR = ? COLLATE FR "
                                                    "AND NUM_SERIE <> ? LIMIT 1"),
                                     {name, accountNumber});
    // A valid value means some other row already holds the name.
    if (other.isValid())
        throw store::refusal(QStringLiteral("Le nom d'utilisateur « %1 » est déjà utilisé par un autre compte.").arg(name));
}

QString emptyPasswordMessage() { return QStringLiteral("Le mot de passe ne peut pas être vide."); }

void setPassword(store::Database &db, int accountNumber, const QString &newPassword)
{
    if (newPassword.isEmpty())
        throw store::refusal(emptyPasswordMessage());
    // Each hash has a fresh salt, so the same password set twice stores two different texts.
    const QString stored = hashPassword(newPassword);
    // No row updated means the account number no longer exists.
    if (db.execCount(QStringLiteral("UPDATE login.LOGIN SET MOT_DE_PASSE = ? WHERE NUM_SERIE = ?"),
                     {stored, accountNumber})
        == 0)
        throw store::StoreError(store::StoreError::NotFound,
                                QStringLiteral("Ce compte utilisateur a été supprimé par un autre utilisateur."));
}

bool hasPassword(store::Database &db, int accountNumber)
{
    // A NULL column and an empty text both count as no password.
    return !db.scalar(QStringLiteral("SELECT MOT_DE_PASSE FROM login.LOGIN WHERE NUM_SERIE = ?"), {accountNumber})
                .toString()
                .isEmpty();
}

QString welcomeMessage(store::Database &db)
{
    // This reads the lowest-rowid row, the same row setWelcomeMessage updates through MIN(rowid).
    return db.scalar(QStringLiteral("SELECT MSG_ACCUEIL_LOGIN FROM configuration.Configuration ORDER BY rowid LIMIT 1"))
        .toString();
}

void setWelcomeMessage(store::Database &db, const QString &message)
{
    // The firm's single row; the program never adds or removes one.
    if (db.execCount(QStringLiteral("UPDATE configuration.Configuration SET MSG_ACCUEIL_LOGIN = ? "
                                    "WHERE rowid = (SELECT MIN(rowid) FROM configuration.Configuration)"),
                     {message})
        == 0)
        throw store::StoreError(store::StoreError::NotFound,
                                QStringLiteral("La ligne de configuration du cabinet est introuvable."));
}

}  // namespace firm

/*
 * Holds the one process-wide Session, built on first use, and builds the CurrentUser that
 * ardo-admin acts as.
 */
#include "firm/Session.h"

#include "store/Database.h"

namespace firm {

Session &session()
{
    static Session s;
    return s;
}

QString systemUserName() { return QStringLiteral("ardo-admin"); }

CurrentUser systemUser(AccessLevel clients, AccessLevel policies, AccessLevel accounting, bool administrator)
{
    CurrentUser user;
    user.userName = systemUserName();
    user.typedUserName = systemUserName();
    user.administrator = administrator;
    user.clients = clients;
    user.policies = policies;
    user.accounting = accounting;
    return user;
}

void logIn(store::Database &db, const CurrentUser &user)
{
    // The session's user and the database's stamping name are both set from the same user.
    session().currentUser = user;
    db.setUserName(user.userName);
}

}  // namespace firm

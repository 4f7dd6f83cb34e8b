#pragma once

#include <QString>

namespace store {
class Database;
}

namespace firm {

// Access levels of a user, for clients, policies and accounting.
enum class AccessLevel { Total = 0, ReadOnly = 1, None = 2 };

// The logged-in user, held for the whole run and replaced on a successful change of user.
// A user nobody logged in has no rights at all: every check fails closed until a login
// (or `ardo-admin`, acting as its system user) fills it.
struct CurrentUser {
    QString userName;        // UTILISATEUR as stored (SAISI_PAR, SUIVI_PAR, CODSAISIE)
    QString typedUserName;   // as typed in the login dialog (ARCHIVE_PAR)
    bool administrator = false;
    int userNumber = 0;      // LOGIN.NUM_SERIE (CurrentUserNumber); 0 for no account
    AccessLevel clients = AccessLevel::None;
    AccessLevel policies = AccessLevel::None;
    AccessLevel accounting = AccessLevel::None;

    bool canWriteClients() const { return clients == AccessLevel::Total; }
    bool canWritePolicies() const { return policies == AccessLevel::Total; }
    bool canWriteAccounting() const { return accounting == AccessLevel::Total; }
    bool canReadAccounting() const { return accounting != AccessLevel::None; }

    bool operator==(const CurrentUser &) const = default;
};

// The name `ardo-admin` works under: the author its writes leave in EVENEMENTS and in the
// stamps (SAISI_PAR, CODSAISIE). No LOGIN row has it; it is not a login.
QString systemUserName();   // "ardo-admin"

// The user a verb of `ardo-admin` acts as: named systemUserName(), with the rights the
// verb needs and no more, and no account (user number 0, hence no personal options).
CurrentUser systemUser(AccessLevel clients, AccessLevel policies, AccessLevel accounting,
                       bool administrator = false);
// The record window in front: what the toolbar, the simple search and the code pickers
// act on. None before the main window is first shown.
enum class ActiveMode { None, Clients, Policies, Claims, Family, Relations, Banks, Links, Actions };

// The few process-wide values the program sets at start-up and reads everywhere.
struct Session {
    QString dataRoot;              // ends with a path separator
    QString programFolder;
    bool debugMode = false;
    ActiveMode activeMode = ActiveMode::None;
    bool maintenanceInProgress = false;
    CurrentUser currentUser;
    QString cashAccountNumber;     // Configuration.COMPTE_CAISSE, read once after login
    QString odJournalCode = QStringLiteral("ODJOURNA");
    QString salesJournalCode = QStringLiteral("VENTEJOU");
};

// The session of this process.
Session &session();

// Makes `user` the session's user and the name `db` stamps and journals its writes under.
void logIn(store::Database &db, const CurrentUser &user);

}  // namespace firm

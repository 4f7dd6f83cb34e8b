#pragma once

#include <QString>

namespace firm {

// Access levels of a user, for clients, policies and accounting.
enum class AccessLevel { Total = 0, ReadOnly = 1, None = 2 };

// The logged-in user, held for the whole run and replaced on a successful change of user.
struct CurrentUser {
    QString userName;        // UTILISATEUR as stored (SAISI_PAR, SUIVI_PAR, CODSAISIE)
    QString typedUserName;   // as typed in the login dialog (ARCHIVE_PAR)
    bool administrator = false;
    int userNumber = 0;      // LOGIN.NUM_SERIE (CurrentUserNumber)
    AccessLevel clients = AccessLevel::Total;
    AccessLevel policies = AccessLevel::Total;
    AccessLevel accounting = AccessLevel::Total;

    bool canWriteClients() const { return clients == AccessLevel::Total; }
    bool canWritePolicies() const { return policies == AccessLevel::Total; }
    bool canWriteAccounting() const { return accounting == AccessLevel::Total; }
    bool canReadAccounting() const { return accounting != AccessLevel::None; }
};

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

}  // namespace firm

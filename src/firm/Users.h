#pragma once

#include "firm/Session.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace store {
class Database;
}

namespace firm {

// The texts of LOGIN's access columns and administrator flag.
QString accessLevelText(AccessLevel level);   // "Total", "Lecture seule", "Aucun"
const QStringList &administratorChoices();    // "Oui", "Non"
const QStringList &clientsAccessChoices();    // "Total", "Lecture seule"
const QStringList &policiesAccessChoices();   // "Total", "Lecture seule", "Aucun"
const QStringList &accountingAccessChoices(); // "Total", "Aucun"

// Reads an access text without regard to case. A text that names no level (empty, null,
// misspelt) leaves `previous` in force.
AccessLevel parseAccessLevel(const QString &text, AccessLevel previous);

// Whether an ADMINISTRATEUR value makes the account an administrator ("oui", any case).
bool isAdministratorText(const QString &value);

// The account a login names, or nothing when no account has that name or the password
// does not verify. A name is matched without regard to case (accents included); an empty
// name finds the account whose name is empty, failing that the one whose name is null.
// The password is checked against the stored hash, exactly; an empty password never
// matches, and an account stored without password cannot log in. Access texts that name
// no level keep those of `previous` (the user logged in so far; at the first login nobody,
// whose levels are all "Aucun": an account whose access texts name no level gets no
// access until they are set).
std::optional<CurrentUser> checkLogin(store::Database &db, const QString &typedName,
                                      const QString &typedPassword,
                                      const CurrentUser &previous = CurrentUser{});

// Creates an account with the defaults of a new user, in one transaction: not
// administrator, clients "Lecture seule", policies "Aucun", accounting "Aucun", no name
// and no password; a Couleurs row with the colours of the first user (lowest number)
// and a Divers row with the commission hidden. Returns the new account number.
int createAccount(store::Database &db);

// Deletes an account with its Couleurs and Divers rows, in one transaction. Account 1,
// the administrator's, is refused with "Le compte administrateur ne peut être supprimé."
// (a StoreError of code Refused), as is an account that no longer exists.
void deleteAccount(store::Database &db, int accountNumber);

// Refuses (StoreError Refused) a non-empty name that another account already uses,
// compared without regard to case: the login could never reach the second account.
void checkAccountNameFree(store::Database &db, const QString &name, int accountNumber);

// Stores the hash of a new password. An empty one is refused (StoreError Refused,
// emptyPasswordMessage()): it would let anyone in.
QString emptyPasswordMessage();   // "Le mot de passe ne peut pas être vide."
void setPassword(store::Database &db, int accountNumber, const QString &newPassword);
bool hasPassword(store::Database &db, int accountNumber);

// The administrator's message shown in the login dialog (Configuration.MSG_ACCUEIL_LOGIN).
QString welcomeMessage(store::Database &db);
void setWelcomeMessage(store::Database &db, const QString &message);

}  // namespace firm

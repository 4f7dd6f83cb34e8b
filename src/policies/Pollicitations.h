#pragma once

#include "store/Money.h"

#include <QString>
#include <optional>

namespace store {
class Database;
}

// The pollicitation codes (codes_cab.POLLICITATION): a supplement added to each receipt of
// a policy that carries the code, with the accounts credited on settlement. The list is
// the administrator's, as every list of `Listes et codes`; renaming a code also changes
// the policies that carry it, which needs policies access "Total" as well. Codes compare
// without regard to case; refusals are store::StoreError of code Refused.

namespace policies {

// Whether a code (any case) is in the list; `exceptSerial` leaves one row out (the row
// being renamed).
bool isPollicitationCodeUsed(store::Database &db, const QString &code, qint64 exceptSerial = -1);

// Whether a live policy carries the code.
bool isPollicitationOnPolicies(store::Database &db, const QString &code);

// "Ajouter": a new row with that CODE (trimmed); returns its NUM_SERIE. Refused for an
// empty code, a code too long for the field, or one the list already has.
qint64 addPollicitation(store::Database &db, const QString &code);

// "Supprimer": refused with "Ce code est utilisé par au moins une police, vous ne pouvez
// pas le supprimer" while a policy carries the code.
void deletePollicitation(store::Database &db, qint64 serial);

// "Appliquer": the row's code becomes `newCode` (trimmed), and every policy that carried
// the former code takes the new one with MONTANT_POLLICITATION = the code's VALEUR; one
// transaction. Returns the number of policies changed. Refused for an empty or too long
// code and for a code another row has. The same code (exactly) changes nothing.
int renamePollicitation(store::Database &db, qint64 serial, const QString &newCode);

// The accounts a company proposes for its pollicitations: CIES.NUM_COMPTE and NUM_COMPTE2.
struct PollicitationAccounts {
    QString account;
    QString commissionAccount;
};
std::optional<PollicitationAccounts> companyPollicitationAccounts(store::Database &db, const QString &company);

// Choosing the company of a row: CODE_CIE takes the company's code as stored, NUM_COMPTE
// and NUM_COMPTE_CIOS its two accounts. An empty company empties CODE_CIE and leaves the
// accounts. Refused for a company that is not in CIES.
void setPollicitationCompany(store::Database &db, qint64 serial, const QString &company);

// The supplement of a code (VALEUR), nothing when the code is not in the list.
std::optional<store::Money> pollicitationValue(store::Database &db, const QString &code);

}  // namespace policies

#pragma once

#include "store/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace store {
class Database;
}

// The life of a policy record: its number, its creation, its renaming, its move to
// another client, the default guarantees of its family, and the list of new policies
// that still have no receipt. Every routine that writes checks first that the session's
// user has policies access "Total" and runs as one transaction; refusals are
// store::StoreError of code Refused carrying the French message to show.
//
// Policy numbers compare without regard to case or accents everywhere (NUM_POLICE is
// unique among live policies on that comparison), and a number is "used" when a live or
// an archived policy has it.

namespace policies {

// ---------------------------------------------------------------------------------------
// Numbers

// The counter MAX_NUM_POLICE holds the last number proposed, 0 to 9999.
constexpr int MaxPolicyCounter = 9999;

// "AN00042" for 42.
QString policyNumberFromCounter(int counter);

// The counter after `counter`: 0 after 9999 (and after anything outside 0..9998).
int nextPolicyCounter(int counter);

// Width of NUM_POLICE wherever a policy number is a key.
int policyNumberWidth();

// Throws a refusal unless the session's user may write the policy file.
void requirePoliciesWrite();

// Whether a live policy (and, when asked, an archived one) has that number, compared
// without regard to case. Cursors are not moved: this is a query.
bool isPolicyNumberUsed(store::Database &db, const QString &number, bool includeArchive = true);

// "Erreur lors de l'attribution du numéro de la nouvelle police : Le numéro AN00042 n'est
// pas disponible, veuillez contacter votre administrateur."
QString unavailableNumberMessage(const QString &number);

// The next "AN" number from MAX_NUM_POLICE: the counter after the stored one, passing
// over every number a live or archived policy holds (whatever its case), wrapping from
// 9999 to 0. The counter takes the number proposed at once, whether or not a policy is
// then created under it. When all 10,000 numbers are taken, refused with
// unavailableNumberMessage() for the first one tried, the counter unchanged.
QString proposePolicyNumber(store::Database &db);

// ---------------------------------------------------------------------------------------
// Creation

struct NewPolicy {
    int clientNumber = 0;
    QString number;
    // The policy whose account, policyholder address and introducer the new one takes
    // (creation from the policy screen); empty: the client's address, account and
    // follow-up user (creation from the client screen).
    QString addressFromPolicy;
    // Further POLICES fields (a batch, the demo firm): names of the catalogue, values as
    // the program handles them; they fill the empty fields and override the creation's
    // own values (SITUATION, DATE_REALI, ...), except NUM_SERIE, NUM_POLICE and
    // NUM_CLIENT. A FAMILLE_PRODUIT brings the family's default guarantees and, unless
    // given, its receipt fees (FRAIS_ECHEANCE).
    QVariantMap fields;
};

// Creates the policy in one transaction and returns its number as stored: SELECTION
// false, the client's names, the policyholder (title, name, first name from the client;
// address as above), SITUATION "ENCO", DATE_REALI and DATE_MODIF today; every other
// field empty unless `fields` fills it. Refused when the number is empty, too long or
// used (live or archived), the client or the address policy does not exist, a field is
// unknown, FRACTION is not one of 1, 2, 3, 4, 6, 12, or the family is not a product
// family. Inside a caller's transaction (a batch) it joins it; that caller attaches
// polices, archive_polices, clients, configuration, codes_cab and evenements before it
// begins, as no database can be attached once a transaction runs.
QString createPolicy(store::Database &db, const NewPolicy &policy);

// ---------------------------------------------------------------------------------------
// Renaming

// Gives policy `oldNumber` the number `newNumber` (trimmed) in every table that holds it:
// its guarantees, pollicitation contracts, amendments and their history, bonus history,
// receipts (COMPTA, COMPTAR), accounting lines (PAIEMENT), deposits (ACOMPTES), claims,
// the bank accounts' policy rows, then the policy itself; one transaction. Refused for an
// empty or too long number, and with "Numéro déjà utilisé !" when a live or archived
// policy has it. A change of case only is a rename of the same policy.
void renamePolicy(store::Database &db, const QString &oldNumber, const QString &newNumber);

// ---------------------------------------------------------------------------------------
// Migration to another client

struct ClientIdentity {
    int number = 0;
    QString titre, nom, prenom, nom2, prenom2;
    QString adresse1, adresse2, codePostal, ville;
    QString account;   // the client's NUM_COMPTE, or "411" + its number
};

// The live client of that number, or nothing.
std::optional<ClientIdentity> clientIdentity(store::Database &db, int clientNumber);

// Moves policy `number` to client `newClient`, in one transaction:
// - the policy record becomes "X" + number, SITUATION and CODE_MVT "RESI", and stays
//   with the former client;
// - a copy of it under `number` goes to the new client: its NUM_CLIENT, account, names
//   and policyholder (title, names, address) are the new client's;
// - with `moveUnpaidReceipts`, the policy's receipts that are neither paid nor split
//   (SITUATION other than "R", "A", "V", VALIDE not "O", PAYE 0) take the new client's
//   account and names (NUM_COMPTE, LIB1, LIB2).
// The details (guarantees, amendments, claims) keep the number and so follow the copy;
// COMPTAR, PAIEMENT and ACOMPTES stay as they are. Returns the "X" number. Refused with
// "Numéro de client inexistant" for an unknown client, when the policy already belongs
// to that client, and when the "X" number is used or too long.
QString migratePolicy(store::Database &db, const QString &number, int newClient, bool moveUnpaidReceipts);

// ---------------------------------------------------------------------------------------
// Finding policies

// The client of policy `number` (its number without regard to case); refused with "Aucune
// police n'est sélectionnée." when no policy has that number.
int clientOfPolicy(store::Database &db, const QString &number);

// The policy numbers of a client, in number order.
QStringList policyNumbersOfClient(store::Database &db, int clientNumber);

// The client window's search by "N° police" or "Risque": the client of the policy whose
// field equals the text (without regard to case), else of the first one, in that field's
// order, beginning with it; the text is then shortened by its last character until
// something matches. Nothing when nothing does (or the text is empty).
enum class PolicySearchField { Number, Risk };
std::optional<int> clientOfNearestPolicy(store::Database &db, PolicySearchField field, const QString &text);

// ---------------------------------------------------------------------------------------
// Default guarantees of product families (GAR_DEF_FAM_PROD)

// The guarantee codes of a family, in table order.
QStringList familyDefaultGuarantees(store::Database &db, const QString &family);

// The stored family code for a typed one (any case), empty when the family is unknown.
QString storedFamilyCode(store::Database &db, const QString &family);

// The family's receipt fees (FAMILLE_PRODUITS.FRAIS_ECH), 0 when the family is unknown.
store::Money familyReceiptFees(store::Database &db, const QString &family);

// Editing the list (the administrator's, as every list of `Listes et codes`). Adding
// refuses an unknown family, an unknown guarantee and a guarantee the family already has;
// a new guarantee goes to the end of the family's list.
void addFamilyDefaultGuarantee(store::Database &db, const QString &family, const QString &guarantee);
void removeFamilyDefaultGuarantee(store::Database &db, const QString &family, const QString &guarantee);

// Replaces every guarantee of policy `number` by the default guarantees of `family`
// (amount and deductible 0), in one transaction. Returns the number of guarantees added.
int applyFamilyDefaultGuarantees(store::Database &db, const QString &number, const QString &family);

// ---------------------------------------------------------------------------------------
// Fractions and premiums

// FRACTION is the number of receipts a year: one of 1, 2, 3, 4, 6, 12.
bool isAllowedFraction(int fraction);
// The fraction a stored or typed value holds, or nothing when it is empty or not a whole
// number.
std::optional<int> fractionOf(const QVariant &value);
// "ATTENTION!!! Le fractionnement est INCORRECT ! Veuillez le modifier", shown when a
// policy's fraction is empty or not an allowed one.
QString incorrectFractionMessage();
bool needsFractionWarning(const QVariant &fraction);
// The refusal for a fraction that may not be stored.
QString refusedFractionMessage(const QVariant &fraction);

// The premium relations of a policy, rounded to four decimals (ties to even). The
// fraction must be allowed.
store::Money termPremiumFromAnnual(store::Money annual, int fraction);
store::Money annualPremiumFromTerm(store::Money term, int fraction);
// "Prime TTC Fra cbt": PRIME_TTC_FRA + FRAIS_DOSSIER + FRAIS_ECHEANCE + MONTANT_POLLICITATION.
store::Money perTermTotal(store::Money premium, store::Money fileFees, store::Money receiptFees,
                          store::Money pollicitation);

// ---------------------------------------------------------------------------------------
// New policies without receipt

struct PolicyWithoutReceipt {
    QVariant numDossier;
    QString numPolice;
    QString compagnie;
    QDate dateReali;
    QDate dateEffet;
    QString nom;
    QString prenom;
    QVariant fraction;
};

constexpr int MinNewPolicyDays = 1;
constexpr int MaxNewPolicyDays = 999;
constexpr int DefaultNewPolicyDays = 10;

// The policies made on or after `today` - `days` (days kept within 1..999), not
// terminated, whose number is in no receipt, open or settled (COMPTA, COMPTAR), with
// their client; latest made first, then by number.
QList<PolicyWithoutReceipt> newPoliciesWithoutReceipt(store::Database &db, int days,
                                                      const QDate &today = QDate::currentDate());

// Whether that list holds at least one policy (the question asked at exit).
bool hasNewPoliciesWithoutReceipt(store::Database &db, const QDate &today = QDate::currentDate(),
                                  int days = DefaultNewPolicyDays);

}  // namespace policies

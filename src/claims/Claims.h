#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace store {
class Database;
}

// The claim file: creating a claim for a policy, what the claim screen's choosers copy into
// it, closing it and deleting it with its details.
//
// Every routine that writes checks first that the session's user has policies access
// "Total" and runs as one transaction; a refusal is a store::StoreError of code Refused
// carrying the French message to show.

namespace claims {

// ---------------------------------------------------------------------------------------
// Numbering

// A claim's year has four digits, so that the year and the serial that follows it can
// always be told apart: no two claims share a number.
constexpr int MinClaimYear = 1000;
constexpr int MaxClaimYear = 9999;

// NUM_SINISTRE: the year, then NUM_SERIE, with no separator (2006 and 57 give "200657").
QString claimNumber(int year, qint64 serial);

// What the year typed in "Année du sinistre" is.
enum class YearCheck {
    Valid,
    Invalid,   // "L'année saisie n'est pas correcte"
    Future,    // after `currentYear`: the user confirms
};
// Reads the year typed; `year` receives it when it is one (four digits).
YearCheck checkClaimYear(const QString &typed, int currentYear, int *year = nullptr);
QString invalidYearMessage();    // "L'année saisie n'est pas correcte"
QString futureYearQuestion();    // "L'année saisie est supérieure à l'année actuel\nContinuer ?"

// ---------------------------------------------------------------------------------------
// Creation

struct CreatedClaim {
    int serial = 0;     // NUM_SERIE
    QString number;     // NUM_SINISTRE
};

// "ATTENTION !!! La police n'est pas En cours ", shown before the question when the
// policy's SITUATION is not "ENCO".
QString policyNotInForceMessage();
QString newClaimQuestion();   // "Etes-vous sûr de vouloir créer un nouveau sinistre pour cette police ?"
bool isPolicyInForce(store::Database &db, const QString &policyNumber);

// Creates a claim of policy `policyNumber` for `year`: the claim takes the policy's and
// its client's fields (copies, cut to the claim's widths), CLOTURE false, and its number
// from its serial. The serial is assigned, the number written and checked unique in one
// transaction. Refused when the year does not have four digits, the policy does not
// exist, or the number is already used (a claim of the old system).
CreatedClaim CreerSinistre(store::Database &db, const QString &policyNumber, int year);

// ---------------------------------------------------------------------------------------
// What the choosers of the claim screen copy into the claim (one transaction each)

// IDA case: CAS_IDA, XY and RESPONSABLE from the IDA row.
void chooseIdaCase(store::Database &db, int claimSerial, const QString &cas);
// Expert or repairer, by the serial of its row (never found again by name): its name,
// first name, address, postcode, town, telephone and fax are copied.
enum class PersonList { Experts, Repairers };
void choosePerson(store::Database &db, int claimSerial, PersonList list, int personSerial);
// State: CODE_SIT and LIB_SIT from SITUATION_SINISTRE.
void chooseClaimState(store::Database &db, int claimSerial, const QString &code);
// Nature: NATURE_SIN.
void chooseClaimNature(store::Database &db, int claimSerial, const QString &code);

// "Cloturer": closing sets CLOTURE and, when the claim has no closing date yet, the date of
// `now`; reopening clears CLOTURE and keeps the date typed.
void setClaimClosed(store::Database &db, int claimSerial, bool closed, const QDate &today = QDate::currentDate());

// ---------------------------------------------------------------------------------------
// Experts and repairers

// The fields of an EXPERT or REPARATEURS row, by name (NOM, PRENOM, ADR1, ADR2, CP, VILLE,
// TEL, FAX). Written when the dialog is accepted: `serial` 0 makes a new row. Refused
// without a name or with a field that does not fit. Returns the row's serial.
int savePerson(store::Database &db, PersonList list, int serial, const QVariantMap &fields);
QString personTable(PersonList list);   // "EXPERT" or "REPARATEURS"
// The serial of the row named `name` exactly (the first by serial), 0 when none.
int personByName(store::Database &db, PersonList list, const QString &name);

// ---------------------------------------------------------------------------------------
// Deletion

// "Êtes-vous sûr de vouloir supprimer le sinistre N ?"
QString deleteClaimQuestion(const QString &shownNumber);

// Deletes the claim with every third party, action and indemnity it has. The accounting
// lines of its indemnities stay in the books. Refused when the claim is gone.
void deleteClaim(store::Database &db, int claimSerial);

// The client window's "-": the claim of serial `claimSerial` among the claims of client
// `clientNumber`; nullopt when the client has no such claim.
std::optional<QString> claimOfClient(store::Database &db, int clientNumber, int claimSerial);
QString noClaimToDeleteMessage();   // the client has no such claim

// The claim of that number (ignoring case), nullopt when none.
std::optional<int> claimSerialOf(store::Database &db, const QString &claimNumber);

// Refused unless the session's user has policies access "Total".
void requireClaimsWrite();

}  // namespace claims

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace store {
class Database;
}

// Client and policy files leaving the live tables for the archive databases (archived or
// deleted by the user), coming back (under their number or a new one), and erased from
// the archives for good. Each routine is one move written whole or not at all
// (store::ArchiveMove); questions are the caller's, asked before the routine runs. A
// refusal is a store::StoreError of code Refused carrying the French message that names
// what stops the operation; nothing has been written then.

namespace archives {

enum class ArchiveType {
    Archived,   // "ARCHIV": from the Archives menu
    Deleted,    // "SUPPR": from "Supprimer l'enregistrement" and the policies' "-"
};
QString archiveTypeCode(ArchiveType type);

// Why the policy cannot leave the live tables (not terminated, an unpaid receipt), or
// empty when it can.
QString policyArchiveProblem(store::Database &db, const QString &policy);
// Why the client cannot: the first of its policies that cannot, a non-zero balance on
// its account, an available deposit; empty when it can.
QString clientArchiveProblem(store::Database &db, int client);

// Moves policy `policy` with its guarantees, requests, amendments, histories and receipts
// (COMPTA, COMPTAR) to the archive. Policies access "Total".
void ArchiverPolice(store::Database &db, const QString &policy, ArchiveType type);

// Moves client `client` with everything that hangs on it (contact means, permits,
// availabilities, relations, sponsor, family and hobbies, bank accounts and the policies
// they pay, policies with their receipts, account, follow-up contacts, letters, actions,
// and the letter files) to the archive. Other clients linked to it lose the link. The
// account (NCOMPTE) stays live while live accounting lines use it; the lines themselves
// (PAIEMENT) and the deposits stay live. Clients access "Total".
void ArchiverClient(store::Database &db, int client, ArchiveType type);

// Whether the number of an archived client or policy is held by a live one now.
bool isLiveClient(store::Database &db, int client);
bool isLivePolicy(store::Database &db, const QString &policy);

// Brings archived client `client` back with its archived policies and everything they
// carry. With `renumber`, under the next client number: every row, the live accounting
// lines, deposits, claims and sponsor rows of its old account and number (when no live
// client holds the old number) and the letter files take the new one. Refused when the number is live
// and `renumber` is not set, or when one of its policies' numbers is live. Returns the
// client's number now.
int DesarchiverClient(store::Database &db, int client, bool renumber);

// Brings archived policy `policy` back; its client must be live. With `renumber`, under
// a new policy number (the live payments, deposits, bank rows and claims of the old
// number follow when no live policy holds it). Returns the policy's number now.
QString DesarchiverPolice(store::Database &db, const QString &policy, bool renumber);

// Erases for good archived client `client`, its archived policies (with their receipts),
// and its archived letter files. Refused while live accounting lines use its account:
// its number must stay taken until they are gone.
void SupprimerClientArchive(store::Database &db, int client);
// Erases for good archived policy `policy` with its details and its archived receipts.
void SupprimerPoliceArchive(store::Database &db, const QString &policy);

// The archived policies of an archived client, by number.
QStringList archivedPoliciesOfClient(store::Database &db, int client);

// The folder of the archived letter files: archives/courriers under the data root.
QString archivedLettersFolder(const QString &dataRoot);

}  // namespace archives

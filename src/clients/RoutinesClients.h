#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace store {
class Database;
}

// Client numbering, creation, renumbering and renaming. Every routine that writes runs as
// one transaction and checks first that the current user's clients access is "Total";
// refusals are store::StoreError of code Refused carrying the French message to show.

namespace clients {

// Client numbers stay within 1..99999 so that the account is "411" + five digits.
constexpr int MinClientNumber = 1;
constexpr int MaxClientNumber = 99999;

// "41100123" for client 123: the decimal text of 41100000 + number.
QString clientAccountNumber(int clientNumber);

// Throws a refusal unless the session's user may write the client file.
void requireClientsWrite();

// Whether a live client (and, when asked, an archived client) has that number. Cursors
// are not moved: this is a query.
bool IsClientNumberUsed(store::Database &db, int number, bool includeArchive);

// The smallest number >= `from` that no live or archived client uses, or -1 when every
// number up to MaxClientNumber is taken. One statement over both tables' number indexes,
// so the order any cursor is in plays no part.
int firstFreeClientNumber(store::Database &db, int from = MinClientNumber);

// The number the numbering mode gives (Configuration.ATTRIB_1ER_NUM_CLIENT_LIB):
// - "1er n° libre": firstFreeClientNumber(); MAX_NUM_CLIENT is left as it is;
// - "n° auto incrémenté": MAX_NUM_CLIENT + 1, passing over numbers a live or archived
//   client holds, and MAX_NUM_CLIENT becomes the number given.
// Refused when no number up to MaxClientNumber is left.
int NextClientNumber(store::Database &db);

// The numbering mode: true for "1er n° libre". Changing it is an administrator's action.
bool isFirstFreeNumbering(store::Database &db);
void setFirstFreeNumbering(store::Database &db, bool firstFree);

// The number the creation dialogue proposes: the highest number of any live or archived
// client plus one, or the first free number once that would pass MaxClientNumber
// (-1 when none is left).
int proposedClientNumber(store::Database &db);

// Soundex code of a name, four characters: the first letter in upper case, then the
// digit classes of the following consonants (BFPV 1, CGJKQSXZ 2, DT 3, L 4, MN 5, R 6),
// vowels and Y separating two consonants of one class, H and W not separating them,
// a class repeated in a row written once, padded with "0". Accents and ligatures are
// folded first ("É" is E, "Œ" is OE); anything that is not a letter A-Z after folding
// (spaces, hyphens, apostrophes, digits) is ignored. A name without such a letter has
// no code (empty text).
QString soundexCode(QStringView name);

struct SimilarClient {
    int number = 0;
    QString nom;
    QString prenom;
    QString adresse1;
    QString ville;
};

// Live clients whose NOM has the Soundex code of `name`, by name then number. None when
// the name has no code. The firm's option TOLERANCE_CREATION_CLI does not widen or narrow
// the test: the comparison is the four-character code whatever its value.
QList<SimilarClient> similarClients(store::Database &db, const QString &name);

// Creates client `number` named `name` (stored in upper case) with its account in
// NCOMPTE, in one transaction; returns the number. The answers come from the creation
// dialogue. Refused when the name is empty or longer than NOM, when the number is outside
// 1..99999, and with "Numéro de client déjà utilisé !" when a live or archived client has
// it. An NCOMPTE row that already carries the account number is kept as it is.
int CreateClient(store::Database &db, const QString &name, int number);

// Gives client `oldNumber` the number `newNumber`, in one transaction: the account number
// of its receipts (COMPTA, COMPTAR), accounting lines (PAIEMENT), deposits (ACOMPTES),
// account (NCOMPTE) and policies; the client number of its account, policies, claims,
// family, banks, permits, means of contact, availabilities, relations, sponsor rows,
// follow-up contacts, letters and actions; the link number of every live client linked
// to it and the sponsoring-client number of sponsor rows; MAX_NUM_CLIENT raised to the
// new number when lower. The client's letter files (courriers/<number>_<yyyy-mm-dd>_<name>)
// are renamed with it; should that fail, the renamed ones go back and nothing is changed.
// Refused with "Numéro déjà utilisé !" when a live or archived client has the new number,
// and when the new account number already has accounting rows or a letter file of the
// new name exists.
void RenumberClient(store::Database &db, int oldNumber, int newNumber);

// The names a rename changes; the others are left as they are.
struct ClientNames {
    std::optional<QString> nom;
    std::optional<QString> prenom;
    std::optional<QString> nom2;
    std::optional<QString> prenom2;
};

// Renames client `number` (names stored in upper case, as the client window types them)
// and carries the names in one transaction: NOM and PRENOM to LIB1 and LIB2 of its
// account in NCOMPTE, the four names to NOM, PRENOM, NOM2 and PRENOM2 of its policies.
// Refused for an empty NOM.
void renameClient(store::Database &db, int number, const ClientNames &names);

// When a client leaves the live table: every live client linked to its number loses its
// link (NUM_CLI_LIE emptied). Runs inside the caller's transaction when there is one.
void removeClientLinks(store::Database &db, int departingNumber);

}  // namespace clients

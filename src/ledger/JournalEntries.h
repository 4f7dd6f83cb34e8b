#pragma once

#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace store {
class Database;
}

// The journals (JOURNAL_BANQUE) and the entries typed in them: a bank, cash or sales
// journal entry is one line on the account typed and its counter-line on the journal's
// account; an O.D. entry is two lines on two accounts typed, written together. A journal's
// lines are the PAIEMENT rows whose BANQCAB is its account.
//
// Every change acts on a whole entry (the lines sharing a CONTREPART) in one transaction,
// and NCOMPTE's totals follow the lines. An entry with a validated (VALIDE "O") or
// remitted (REMIS "O") line cannot be changed or deleted; nor can the amounts of one that
// a receipt or a deposit refers to. The O.D. journal's own account "ODJOURNA" receives the
// same amounts on the same sides as the lines of the O.D. entries typed here, so that its
// balance stays zero when every entry is complete.

namespace ledger {

// ---------------------------------------------------------------------------------------
// Codes

struct OperationCode {
    QString code;
    QString label;
};

// The operation codes and their labels, in the order of the code list.
const std::vector<OperationCode> &operationCodes();
// The label of a code of the list; empty for any other value.
QString operationLabel(const QString &code);
// "B", "C", "E", "M", "P", "S", "V".
const QStringList &paymentMeans();

// ---------------------------------------------------------------------------------------
// Journals

enum class JournalKind { Bank, Cash, Miscellaneous, Sales };

// The kind of the journal of that account: "ODJOURNA", "VENTEJOU", the session's cash
// account, or a bank.
JournalKind journalKindOf(const QString &account);
// "Journal de Banque", "Journal de Caisse", "Journal d'O.D.", "Journal de Vente".
QString journalCaption(JournalKind kind);

struct Journal {
    int serial = 0;      // NUM_SERIE
    QString account;     // NUM_COMPTE
    QString lib1;
    QString lib2;
};

std::vector<Journal> journals(store::Database &db);          // every journal, by account
std::vector<Journal> bankJournals(store::Database &db);      // accounts beginning with "512"
std::vector<Journal> paymentJournals(store::Database &db);   // accounts beginning with "5"
std::optional<Journal> findJournal(store::Database &db, const QString &account);

// "Créer un nouveau journal": refused with "Le numéro doit commencer par 512.", "Le numéro
// doit avoir 8 caractères." or "Ce journal de banque existe déjà !". The account's NCOMPTE
// row gives the journal its LIB2 when there is one; otherwise the row is created. One
// transaction; returns the new journal.
Journal createBankJournal(store::Database &db, const QString &account);

// Stores a journal's labels and copies them to its NCOMPTE row; refused with "Erreur : le
// compte … n'existe pas dans NCompte !" when that row is missing.
void storeJournalLabels(store::Database &db, const QString &account, const QString &lib1, const QString &lib2);

// "Supprimer" (after the screen's confirmation): the journal and its NCOMPTE row. Refused
// with "Erreur : le compte correspondant n'existe pas dans NCompte." or "Impossible : le
// solde du compte n'est pas nul.", and when lines remain on the account or in the journal.
void deleteBankJournal(store::Database &db, const QString &account);

// The O.D. journal's warning, and whether its account's balance calls for it.
QString odUnbalancedMessage();
bool isOdJournalUnbalanced(store::Database &db);

// ---------------------------------------------------------------------------------------
// Lines of a journal

struct JournalLine {
    int serial = 0;          // NUM_SERIE
    int group = 0;           // CONTREPART
    QDateTime entered;       // DATE_JOUR
    QDateTime valueDate;     // DATE_REGL
    QString account;         // NUM_COMPTE
    QString nom;
    QString prenom;
    QString code;
    QString label;           // LIBELLE
    store::Money amount;     // MONTANT
    store::Money debit;
    store::Money credit;
    QString side;            // DR
    QString obs;
    QString bankText;        // BANQCLI
    QString means;           // REGLEMT
    QString payer;
    QString payer2;
    QString journal;         // BANQCAB
    bool validated = false;  // VALIDE "O"
    bool remitted = false;   // REMIS "O"
    store::Money distance;   // |MONTANT - amount searched|, amount search only
};

enum class JournalOrder { ValueDateDesc, Serial, Account, Name };

std::vector<JournalLine> journalLines(store::Database &db, const QString &journal,
                                      JournalOrder order = JournalOrder::ValueDateDesc);
std::optional<JournalLine> journalLine(store::Database &db, int serial);

// What leaving the account field fills in. `found` false: "Numéro de Compte inexistant
// veuillez le modifier".
struct AccountLookup {
    bool found = false;
    QString nom;            // LIB1
    QString prenom;         // LIB2
    QString obs;            // account + " " + LIB1 + " " + LIB2
    QString code;           // "RCI" for a commission account, otherwise the code kept
};
AccountLookup lookUpAccount(store::Database &db, const QString &account, const QString &currentCode);
QString unknownEntryAccountMessage();

// The chart's accounts from the nearest one to `typed` on (number order), for the list
// shown while the account is typed.
struct AccountChoice {
    QString number;
    QString lib1;
};
std::vector<AccountChoice> accountsFrom(store::Database &db, const QString &typed, int limit = 50);

// ---------------------------------------------------------------------------------------
// Entries

// What the entry screen holds for a line. `side` is "D" (débit) or "R" (recette); the
// amount is typed positive.
struct EntryInput {
    QString journal;          // BANQCAB
    QString account;          // NUM_COMPTE
    QString side = QStringLiteral("D");
    store::Money amount;
    QString code;
    QString label;            // LIBELLE
    QString nom;
    QString prenom;
    QString obs;
    QDateTime valueDate;      // DATE_REGL
    QString bankText;         // BANQCLI
    QString means;            // REGLEMT
    QString payer;
    QString payer2;
    // O.D. journal: the second line's account; it takes the opposite side and the same
    // amount.
    QString counterAccount;
};

// "Valider" of a new entry: refused (nothing written) for an unknown journal or account,
// an amount that is not positive, a side other than "D" or "R", an O.D. entry without its
// second account. Returns the entry's number (its first line's NUM_SERIE).
int enterEntry(store::Database &db, const EntryInput &input);

// "Modification" of line `serial`: the line takes the input's values; in an entry of two
// lines the other follows (same amount on the opposite side; a counter-line also takes
// the value date, code, label and means, and its remark names the line). The account of
// a counter-line cannot change, nor the account, side or amount of a line whose entry
// has more than two lines. A value date on the line's own day keeps its time. Refused with
// "Impossible, cet enregistrement est validé !" when a line of the entry is validated.
void modifyEntry(store::Database &db, int serial, const EntryInput &input);

// "-" (after the screen's confirmation): deletes every line of the entry of line
// `serial`, the totals following.
void deleteEntry(store::Database &db, int serial);

// The lines of the entry of line `serial`, in line order.
std::vector<JournalLine> entryLines(store::Database &db, int serial);

// ---------------------------------------------------------------------------------------
// Searches ("Recherche")

QString notFoundMessage();   // "Aucun enregistrement trouvé."

// "N° série": the line when it is in the journal.
std::optional<int> findSerial(store::Database &db, const QString &journal, int serial);
// "Date règ." du … au …: every line of the journal whose value date falls on those days,
// by value date.
std::vector<JournalLine> findByValueDate(store::Database &db, const QString &journal, const QDate &from,
                                         const QDate &to);
// "N° compte" and "Nom": the first line whose account (name) begins with the text typed
// (taken literally, case and accents ignored), failing that the first one after it in
// that order.
std::optional<int> findNearestAccount(store::Database &db, const QString &journal, const QString &typed);
std::optional<int> findNearestName(store::Database &db, const QString &journal, const QString &typed);
// "Montant" "+ ou -" margin "%": the lines whose amount or its opposite lies within the
// margin (receipts/AmountSearch.h), nearest first.
std::vector<JournalLine> findByAmount(store::Database &db, const QString &journal, store::Money amount,
                                      store::Money marginPercent);

}  // namespace ledger

#pragma once

#include "receipts/Posting.h"
#include "receipts/StatusLetters.h"
#include "store/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace store {
class Database;
}

// Client deposits (ACOMPTES) as the deposit dialog and the account pages handle them: the
// list of a client, opening one, deleting one, and the texts of their questions. The
// entries (new deposit, refund, write-off, transfer) are those of Posting.h.

namespace receipts {

struct DepositRecord {
    int number = 0;             // NUM_SERIE, "Numéro"
    QString account;            // NUM_COMPTE
    QString policy;             // NUM_POLICE, "N° police"
    QDate date;                 // DATE_REG, "Date règ."
    store::Money amount;        // MONTANT
    QString situation;          // deposit_situation: Available or Used
    QString bankText;           // CHQ_BANQ, "Chq banq"
    int group = 0;              // CONTREPART: the entry that credited the client

    bool isAvailable() const { return isLetter(situation, deposit_situation::Available); }
};

// Every deposit of the account, all situations, latest first.
std::vector<DepositRecord> clientDepositList(store::Database &db, const QString &clientAccount);
// The account's available deposits, latest first.
std::vector<DepositRecord> availableDepositList(store::Database &db, const QString &clientAccount);
// The one reader of a deposit record.
std::optional<DepositRecord> findDeposit(store::Database &db, int number);

// The deposit an event is about to use, read inside the event's transaction: refused with
// "Acompte introuvable !" when it does not exist, with depositUsedMessage() when it is no
// longer available.
DepositRecord requireAvailableDeposit(store::Database &db, int number);
// "L'acompte n° 12 a déjà été utilisé : il n'est plus disponible."
QString depositUsedMessage(int number);

// Inside the transaction of the event that uses it (a settlement, a refund, a write-off,
// a transfer): marks the deposit used and records the event. Only a deposit still
// available changes: one used or deleted meanwhile (by another workstation) is refused
// with depositUsedMessage(), and the event's transaction then writes nothing.
void markDepositUsed(store::Database &db, int number);

// Whether a deposit may be opened in the dialog: only an available one can.
enum class DepositOpening { Open, NotFound, NotAvailable };
DepositOpening depositOpening(store::Database &db, int number);
QString depositNotFoundMessage();       // "Acompte introuvable !"
QString depositNotAvailableMessage();   // "Acompte non disponible !"

// "Êtes-vous sûr de vouloir supprimer l'acompte 12 ?"
QString depositDeleteQuestion(int number);
// Deletes the record of a used deposit. An available deposit is still on the client's
// account: it is refunded, written off or transferred (each with its entry), never
// deleted alone, so that the books keep matching the deposits. Refused then, and for a
// deposit that does not exist.
void deleteDeposit(store::Database &db, int number);

// The questions of the dialog's buttons.
QString depositRefundQuestion();                       // "Confirmez-vous le remboursement de cet Acompte ?"
QString depositWriteOffKind(store::Money amount);      // "Profit" above zero, "Perte" otherwise
QString depositWriteOffQuestion(store::Money amount);  // "Confirmez-vous le passage en … de cet Acompte ?"
QString depositTransferQuestion(const ClientParty &target);

// A client number typed in "Num client": a positive integer, nothing otherwise (the
// dialog then shows "Numéro de client non valide").
std::optional<int> typedClientNumber(const QString &text);
QString invalidClientNumberMessage();

// Write-off of an available deposit: its entry to profit or loss (Posting.h). A deposit of
// 0.00 has nothing to post: it is only marked used. Returns the entry's group, 0 without
// entry.
int writeOffAvailableDeposit(store::Database &db, int number);

}  // namespace receipts

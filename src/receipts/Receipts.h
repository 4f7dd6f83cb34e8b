#pragma once

#include "receipts/Posting.h"
#include "receipts/StatusLetters.h"
#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace store {
class Database;
}

// Premium receipts (COMPTA, and their history COMPTAR) as the receipt dialog and the
// command line handle them: the defaults of a new cash receipt taken from its policy, the
// check of its total, its save, its deletion, its split into the accounts, its move to
// the history by hand, and the last-issue date of its policy.
//
// Every routine that writes needs accounting access "Total" and is one transaction; a
// refusal is a store::StoreError of code Refused carrying the French text to show.
// Amounts are computed in Money; an empty amount is 0.

namespace receipts {

// Receipt kinds (COMPTA.CODE) and their labels (COMPTA.LIB).
inline const QString CashReceiptCode = QStringLiteral("CPT");
inline const QString TermReceiptCode = QStringLiteral("QT");
// "QUITTANCE COMPTANT" for "CPT", "QUITTANCE TERME" for any other code.
QString receiptLabel(const QString &code);

// Where a receipt is kept: open (COMPTA) or in the history (COMPTAR).
enum class ReceiptBook { Open, History };

// What the receipt dialog shows and edits of one receipt. The fields that only the
// history has (statement, paid to the company, its date) are read from COMPTAR; the
// pollicitation is MONTANT_POLLICITATION of an open receipt and POL1 of a history one.
struct ReceiptValues {
    int number = 0;                 // NUM_SERIE
    QString policy;                 // NUM_POLICE
    QString code;                   // CODE
    QString company;                // CIE
    QDate due;                      // ECHEANCE
    store::Money premium;           // TOTAL_CIE, "Total Cie"
    store::Money fileFees;          // FRAIS_CBT, "Frais dossier"
    store::Money receiptFees;       // FRAIS_QIT, "Frais quit."
    store::Money pollicitation;     // MONTANT_POLLICITATION (open) or POL1 (history)
    store::Money total;             // TOT_DEBIT, "Total Cbt"
    store::Money commission;        // CIO_TOT, "Commissions"
    // Open receipts.
    QString entrusted;              // CONFIE, "Confié"
    store::Money remaining;         // NET_CLIENT, "Reste dû"
    QString situation;              // SITUATION
    // History receipts.
    int statement = 0;              // NSB
    store::Money paidToCompany;     // REGL_A_CIE, "Réglé à Cie"
    QDateTime companyPaymentDate;   // DAT_REG_CIE, "Date règl."
    // Read only.
    QString account;                // NUM_COMPTE
    QString lib1;
    QString lib2;
    QDateTime createdAt;            // DATE_JOUR
    QString validated;              // VALIDE ("O" once split), open receipts
    store::Money paid;              // PAYE
    // The row as it was read; a save refuses when another copy changed it meanwhile.
    QString version;

    bool isSplit() const { return isLetter(validated, Yes); }
};

// The receipt of that number in that book, or nothing.
std::optional<ReceiptValues> readReceipt(store::Database &db, int number, ReceiptBook book = ReceiptBook::Open);

// ---------------------------------------------------------------------------------------
// A new cash receipt

// The defaults of a new receipt for a policy: CODE "CPT", the policy's company, the due
// date of its last amendment (AVENANTS, the highest NUM_MVT) or today, CONFIE its
// ENC_CONFIE and SITUATION "I". With amounts: TOTAL_CIE = PRIME_TTC_FRA when it is not 0
// (else PRIME_TTC_AN), FRAIS_CBT = FRAIS_DOSSIER, FRAIS_QIT = FRAIS_ECHEANCE, POL1 = the
// policy's pollicitation amount (the receipt's own pollicitation stays 0), CIO_TOT = COM,
// NET_CLIENT = TOT_DEBIT = the sum of the three amounts. The account is the policy
// client's. Refused for an unknown policy.
struct ReceiptDefaults {
    ReceiptValues values;
    store::Money proposedPollicitation;   // POL1
    int clientNumber = 0;
};
ReceiptDefaults proposedReceipt(store::Database &db, const QString &policy, bool withAmounts);

// Writes a new receipt with the defaults (the due date replaced by `due` when valid), as
// the dialog's new mode saves it before it opens: also DATE_JOUR and HEURE now, the
// user's CODSAISIE, LIB from the code, LIB1/LIB2 the policy's names, NET_CIE, FRAIS_TOT,
// QIT_CIE_HT. Returns its number.
int createReceipt(store::Database &db, const QString &policy, bool withAmounts, const QDate &due = {});

// ---------------------------------------------------------------------------------------
// The total

// "Total Cie" + "Frais dossier" + "Frais quit." + "Pollicitation".
store::Money partsTotal(const ReceiptValues &values);
// Whether "Total Cbt" is exactly that sum.
bool totalAddsUp(const ReceiptValues &values);
// "Total Cie + Frais dossier + Frais Quittance + Pollicitation (128.00 €) <> Total Cabinet
// (120.00 €) !" CRLF "Voulez-vous corriger ?"
QString totalMismatchQuestion(const ReceiptValues &values);

// The amount a box holds: its text read with "." or "," as decimal separator; a text that
// is not a number counts as 0.
store::Money amountOfText(const QString &text);

// ---------------------------------------------------------------------------------------
// Saving, deleting, moving

// Saves the dialog's values into the receipt (every mode): NUM_POLICE, CODE, CIE,
// ECHEANCE, the four amounts, TOT_DEBIT, NET_CIE = TOTAL_CIE - commission, QIT_CIE_HT =
// the policy's PRIME_NETTE_AN, FRAIS_TOT = FRAIS_CBT + FRAIS_QIT; open receipts CONFIE,
// NET_CLIENT, CIO_TOT, SITUATION; history receipts NSB, REGL_A_CIE, DAT_REG_CIE, CIO_TOT.
// A new receipt (`isNew`) also gets its creation stamps, LIB and the policy's names.
// Refused when the receipt is gone or another copy changed it since it was read
// (values.version; an empty version skips that check).
void saveReceipt(store::Database &db, const ReceiptValues &values, ReceiptBook book, bool isNew = false);

// "Impossible de supprimer la Quittance, sa situation est "R" ou "A"".
QString deleteRefusedMessage();
// Deletes an open receipt and nothing else. Refused (nothing deleted) when its situation
// is "R" or "A" (the message above), when it is paid ("V", or PAYE not 0) or split
// (VALIDE "O").
void deleteReceipt(store::Database &db, int number);
// Deletes a history receipt (without condition).
void deleteHistoryReceipt(store::Database &db, int number);
// A new receipt whose dialog was cancelled: deleted when it is still unpaid and unsplit.
void discardNewReceipt(store::Database &db, int number);

// "Confirmez-vous le passage de cette Quittance en Historique ? " CRLF "ATTENTION !
// Aucune écriture comptable sera effectuée".
QString historyQuestion();
// "Mettre en Histo": copies the receipt to COMPTAR (new number, returned) and deletes it
// from COMPTA; no entry is written.
int sendReceiptToHistory(store::Database &db, int number);

// ---------------------------------------------------------------------------------------
// Split into the accounts ("Eclatement Manuel", the command line's --validate)

// Checks the company and its accounts (asking through `questions`, "411" proposals), then
// posts the split lines of the receipt on the payment found for it (a group of its own
// when there is none) and marks it split (VALIDE "O"). Returns the group number, 0 when
// the user cancelled a question (nothing written). Refused when the receipt is already
// split.
int splitReceipt(store::Database &db, int number, const PostingQuestions &questions = {});

// ---------------------------------------------------------------------------------------
// The last-issue date of the policy (DERQUIT)

// 12 / FRACTION rounded to the nearest whole number, ties to even (5 gives 2, 8 gives 2);
// nothing when the fraction is empty, not a number or not above 0.
std::optional<int> monthsPerTerm(const QVariant &fraction);
// "Fractionnement incorrect, impossible de calculer le dernier Quittancement".
QString incorrectFractionForLastIssueMessage();

struct LastIssueProposal {
    QDate proposal;          // QUITERM minus the months of one term (12 when unknown)
    QDate current;           // DERQUIT now
    bool fractionIncorrect = false;
};
LastIssueProposal proposedLastIssue(store::Database &db, const QString &policy);
// The same from the two values.
QDate lastIssueFrom(const QDate &nextTerm, const QVariant &fraction, bool *fractionIncorrect = nullptr);

// Sets the policy's DERQUIT. Refused for an unknown policy or an invalid date.
void setLastIssueDate(store::Database &db, const QString &policy, const QDate &date);

// ---------------------------------------------------------------------------------------
// "Valider" of the dialog

// Whether the client has an available deposit (ACOMPTES in "D"), whatever its amount.
bool hasAvailableDeposits(store::Database &db, const QString &account);
// The client's available deposits (ACOMPTES in "D"): their Money total.
store::Money availableDepositsTotal(store::Database &db, const QString &account);
// "INFORMATION! Le clients dispose d'un ou plusieurs AComptes pour un montant de 50.00 €"
QString availableDepositsMessage(store::Money total);

struct ReceiptDeposit {
    store::Money amount;
    QDate date;
    QString bankText;        // "Chq banq"
    QString journal;         // a bank account or the cash account
};

// What "Valider" writes once every question is answered, in one transaction: the save,
// the policy's DERQUIT when `lastIssue` is valid (new receipts), and the deposit when one
// is given (its journal account must be in NCOMPTE: the caller checks first and drops the
// deposit with unknownAccountMessage() when it is not). Returns the deposit number, 0
// without one.
struct ReceiptValidation {
    ReceiptValues values;
    ReceiptBook book = ReceiptBook::Open;
    bool isNew = false;
    QDate lastIssue;
    std::optional<ReceiptDeposit> deposit;
};
int validateReceipt(store::Database &db, const ReceiptValidation &validation);

// The client number of a receipt's account (the client whose NUM_COMPTE it is), 0 when
// none.
int clientOfAccount(store::Database &db, const QString &account);

}  // namespace receipts

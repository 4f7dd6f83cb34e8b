#pragma once

#include "receipts/Posting.h"
#include "store/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace store {
class Database;
}

// The settlement of a client's receipts ("Nouveau règlement"): a payment matched against
// receipts paid in full ("R"), receipts sharing the excess as deposits ("A"), available
// deposits used as extra money, and receipts of other clients paid by the same payment.
// What the payment does not match becomes a deposit, a profit or a loss, small differences
// being accepted within the firm's payment tolerance.
//
// The screen and `ardo-admin settle` share one routine, settle(): it takes the whole
// request with the answers known so far, and either names the question still to answer,
// refuses with the text to show, or writes the whole settlement in one transaction. The
// screen asks and calls again; the command line answers from its options.

namespace receipts {

// One open receipt as the settlement shows it.
struct SettlementReceipt {
    int number = 0;             // NUM_SERIE
    QString account;            // NUM_COMPTE
    QString policy;             // NUM_POLICE
    QDate dueDate;              // ECHEANCE
    store::Money total;         // TOT_DEBIT, "Montant"
    store::Money paid;          // PAYE
    store::Money remaining;     // NET_CLIENT, "Reste dû"
    QString situation;          // SITUATION
    QString choice;             // CHOIX_REG: "", "R" or "A"
    bool split = false;         // VALIDE "O"
};

// One deposit of the client.
struct SettlementDeposit {
    int number = 0;             // NUM_SERIE
    QDate date;                 // DATE_REG
    store::Money amount;        // MONTANT
    QString policy;
    QString bankText;           // CHQ_BANQ
    QString situation;
};

// The client's receipts the settlement offers: situation "I" or "A", not split; by due
// date, then number.
std::vector<SettlementReceipt> settlementReceipts(store::Database &db, const QString &clientAccount);
// The receipts of an account that are not split, any situation (the other clients' list).
std::vector<SettlementReceipt> unsplitReceipts(store::Database &db, const QString &account);
std::optional<SettlementReceipt> findSettlementReceipt(store::Database &db, int number);
// The remark ("Obs.") a settlement proposes, on the screen, from `ardo-admin settle` and
// in the demo: the client's number, name and first name, separated by blanks
// ("12 DUPONT Jean"); an empty name or first name leaves no blank of its own.
QString defaultSettlementRemark(int clientNumber, const QString &nom, const QString &prenom);

// The client's available deposits ("D"), latest first.
std::vector<SettlementDeposit> availableDeposits(store::Database &db, const QString &clientAccount);

// Writes a receipt's mark at once (the screen does so on each change, so that a choice
// survives a cancelled settlement). `choice` is "", "R" or "A".
void setSettlementChoice(store::Database &db, int receiptNumber, const QString &choice);
// "Tout en R" / "Tout réinit": every receipt the settlement offers the client.
void setAllSettlementChoices(store::Database &db, const QString &clientAccount, const QString &choice);

// The latest receipt of a policy that is not split, by due date ("Ajout direct police").
// Refused with "La quittance de cette police est déjà validée !" or "Aucune quittance pour
// ce n° de police !".
int latestUnsplitReceiptOfPolicy(store::Database &db, const QString &policy);

// ---------------------------------------------------------------------------------------

enum class SettlementDirection { Receipt, PayOut };   // "Encaissement", "Décaissement"

// What the user chose where the settlement asked.
enum class ExcessChoice { Deposit, Profit };

struct SettlementAnswers {
    // "La date de réglement est supérieure à aujourd'hui ! Passer la quittance à "V" ?"
    std::optional<bool> futureAsV;
    // The decision on the difference, and the difference it was given for: an answer
    // stands only while the difference is the same.
    std::optional<store::Money> answeredDifference;
    std::optional<ExcessChoice> excess;   // "Acompte client", "Profit/Acompte client", "Acompte de …"
    bool acceptEqual = false;             // "Règlements = restes dûs ! Valider ?"
    bool acceptLoss = false;              // "Perte de …"
};

struct SettlementRequest {
    int clientNumber = 0;
    store::Money amount;                  // as typed, not negative; the direction gives the sign
    SettlementDirection direction = SettlementDirection::Receipt;
    QString means;                        // "Moyen": B, C, E, M, P, S or V
    QString journal;                      // the bank journal's account or the cash account
    QDate date;                           // payment date
    QString code = QStringLiteral("REC");
    QString payer;
    QString payer2;
    QString remark;                       // "Obs."
    QString bankText;                     // "Banque/ chèque client"
    QList<int> paidReceipts;              // marked "R": the client's, and other clients' selected
    QList<int> sharedReceipts;            // the client's receipts marked "A"
    QList<int> deposits;                  // the client's deposits selected
    SettlementAnswers answers;

    store::Money signedAmount() const { return direction == SettlementDirection::PayOut ? -amount : amount; }
};

// The figures of the screen, recomputed on every change.
struct SettlementFigures {
    store::Money totalRemaining;          // TR, "Tot. restes dûs"
    store::Money otherClientsRemaining;   // "Total restes dûs :" of other clients' receipts
    store::Money deposits;                // S
    store::Money payment;                 // M, signed
    store::Money difference;              // M + S - TR, "Différence"
    int paidCount = 0;                    // nR
    int sharedCount = 0;                  // nA
    std::vector<store::Money> shares;     // one per shared receipt, in due-date order; the last takes the remainder
    bool incoherent = false;              // a share would pay a receipt in full
    bool canValidate = false;             // "Valider" enabled
    QString shareText;                    // "", the share, or "incohérence"
    int lastReceipt = 0;                  // the receipt a profit or loss is put on
};

// Why `journal` cannot receive a settlement: it must be one of the firm's bank journals
// (JOURNAL_BANQUE, an account of class 5) or its cash account (COMPTE_CAISSE). Empty when
// it can.
QString settlementJournalRefusal(store::Database &db, const QString &journal);

// Reads the request's receipts and deposits and computes the figures. Refused when a
// receipt or deposit is not there, is no longer open, or does not belong where the
// request puts it.
SettlementFigures computeSettlement(store::Database &db, const SettlementRequest &request);

// The payment tolerance of the firm (TOLERANCE_PAIEMENT, 0 when empty).
store::Money paymentTolerance(store::Database &db);

// An amount as the settlement's messages show it: "50.00 €".
QString settlementAmountText(store::Money amount);

enum class SettlementQuestionKind {
    FutureDate,     // Yes / No
    NewDeposit,     // "Acompte client": Oui / Annuler
    ProfitOrDeposit,  // "Profit/Acompte client": Profit / Acompte / Annuler
    Shares,         // "Acompte de …": Acomptes / Annuler
    Equal,          // "Règlement": Oui / Annuler
    Loss,           // "Perte de …": Perte / Annuler
};

struct SettlementQuestion {
    SettlementQuestionKind kind = SettlementQuestionKind::Equal;
    QString caption;
    QString text;
    QStringList buttons;      // the last one cancels, but for FutureDate (No keeps "R")
    store::Money difference;  // the difference the question is about
};

struct SettlementResult {
    int paymentGroup = 0;     // E1's group, 0 when nothing was paid (deposits only)
    int excessDeposit = 0;    // the deposit born from the excess
    store::Money profit;      // posted profit (> 0) or loss (< 0)
    QString situation;        // "R" or "V" for the paid receipts
    QList<int> paidReceipts;  // in the order they were paid
    QList<int> sharedReceipts;
};

struct SettlementOutcome {
    enum Status { Done, Question, Refused, Cancelled };
    Status status = Refused;
    SettlementQuestion question;  // Question
    QString message;              // Refused: the text to show
    SettlementResult result;      // Done
};

// The whole "Valider": checks the request (means of payment, journal, receipts and
// deposits, the incoherent share), asks what is still unanswered (the future date, then
// the decision on the difference), lets `questions` create a missing firm account, company
// or company account (Cancelled when the user declines), then writes in one transaction
// the marks, the payment, the profit, loss or deposit, the paid receipts and their splits,
// the shared receipts and the used deposits. Inside the transaction every figure is read
// again: if the difference is not the one answered for, nothing is written and the
// question comes back. Errors of the store (a failure while writing) are thrown and leave
// nothing written.
SettlementOutcome settle(store::Database &db, const SettlementRequest &request,
                         const PostingQuestions &questions = {});

// "Veuillez choisir un moyen de payement", and the means of payment accepted.
QString missingMeansMessage();
const QStringList &meansOfPayment();

}  // namespace receipts

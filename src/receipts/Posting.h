#pragma once

#include "receipts/Accounts.h"
#include "receipts/StatusLetters.h"
#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace store {
class Database;
}

// The accounting entries of the receipts and settlements: one line builder for every
// posting, and one routine per business event.
//
// Invariants every routine keeps:
// - the lines written together balance (sum of debits = sum of credits, in Money) and
//   share their CONTREPART; a group that would not balance is refused before any write;
// - every line's account is in NCOMPTE, checked before the first write;
// - NCOMPTE's DEBIT and CREDIT grow by exactly the lines' debits and credits, and SOLDE
//   is DEBIT - CREDIT;
// - an event is one transaction: the caller's when it runs one (which must then have
//   been opened on postingDatabases(), since no database can be attached once it runs),
//   otherwise its own.
// Questions to the user (a missing company or account) are asked through callbacks by
// the prepare… routines, before the event's transaction starts; inside it the rows are
// read again and the event stops with a message if they no longer fit.

namespace receipts {

// Every database the events below read or write.
const QStringList &postingDatabases();

// ---------------------------------------------------------------------------------------
// The line builder

// One PAIEMENT line before it is written. MONTANT is CREDIT - DEBIT; DR is "D" on a debit
// line and "R" on a credit line.
struct EntryLine {
    QString account;            // NUM_COMPTE
    store::Money debit;
    store::Money credit;
    QString nom;
    QString prenom;
    QString code;               // CODE
    QString label;              // LIBELLE
    QString obs;                // OBS
    QString receipts;           // NSQ
    QDateTime valueDate;        // DATE_REGL
    QString journal;            // BANQCAB
    QString means;              // REGLEMT
    QString kind;               // SITUATION: a line_kind
    QString remitted;           // REMIS: No, or empty where the event leaves it empty
    QString validated = No;     // VALIDE
    QDateTime validatedAt;      // DATEVALID, set with VALIDE "O"
    QString bankText;           // BANQCLI
    QString payer;              // PAYEUR
    QString payer2;             // PAYEUR2
    int statement = 0;          // NSB
    QString policy;             // NUM_POLICE

    store::Money amount() const { return credit - debit; }
    QString side() const { return credit > debit ? line_side::Credit : line_side::Debit; }
};

// What differs from one line of a group to the next.
struct LineText {
    // Texts left out stay null, so that the group's own texts apply.
    LineText(QString nom = {}, QString prenom = {}, QString obs = {}, QString kind = {})
        : nom(std::move(nom)), prenom(std::move(prenom)), obs(std::move(obs)), kind(std::move(kind))
    {
    }

    QString nom;
    QString prenom;
    QString obs;    // a null text keeps the group's
    QString kind;   // SITUATION; empty keeps the group's
};

// Collects the lines of one group. Every line starts from the group's common fields.
class EntryBuilder
{
public:
    explicit EntryBuilder(EntryLine common = {});

    EntryLine &common() { return m_common; }

    // A line of `amount` on that side of `account`. A negative amount goes to the other
    // side with the opposite amount; a zero amount adds no line (false).
    bool debit(const QString &account, store::Money amount, const LineText &text = {});
    bool credit(const QString &account, store::Money amount, const LineText &text = {});

    const std::vector<EntryLine> &lines() const { return m_lines; }
    std::vector<EntryLine> &lines() { return m_lines; }
    bool isEmpty() const { return m_lines.empty(); }
    store::Money totalDebit() const;
    store::Money totalCredit() const;
    bool isBalanced() const { return totalDebit() == totalCredit(); }

private:
    bool add(const QString &account, store::Money debit, store::Money credit, const LineText &text);

    EntryLine m_common;
    std::vector<EntryLine> m_lines;
};

struct WrittenEntry {
    int group = 0;            // CONTREPART of the lines
    std::vector<int> lines;   // NUM_SERIE of each line, in the builder's order
};

// Writes a group of lines: refuses (StoreError Refused, nothing written) an empty group,
// one that does not balance, and a line whose account is empty or not in NCOMPTE; then
// inserts the lines in order, each with DATE_JOUR now and the session user's CODSAISIE,
// gives them CONTREPART `inheritedGroup` (or, when 0, the first line's own number), and
// adds each line to its account's totals.
WrittenEntry writeEntry(store::Database &db, const EntryBuilder &entry, int inheritedGroup = 0);

// A change of an account's running totals (negative amounts take away).
struct AccountMovement {
    QString account;
    store::Money debit;
    store::Money credit;
};

// Adds the movements to NCOMPTE's DEBIT and CREDIT, with SOLDE = DEBIT - CREDIT, one
// update per account. Refused when an account is not in NCOMPTE. Runs in the caller's
// transaction.
void addToAccountTotals(store::Database &db, const std::vector<AccountMovement> &movements);

// ---------------------------------------------------------------------------------------
// Questions asked before an event: a missing company, a missing account

struct CompanyRequest {
    QString code;                       // read only in the dialog
    QString proposedAccount;            // "401…" or "411…", empty for a 5-character code
    QString proposedCommissionAccount;  // "706…"
};
struct CompanyAnswer {
    QString label;              // LIBELLE
    QString impqtCode;          // CODE_IMPQT
    QString account;            // NUM_COMPTE
    QString commissionAccount;  // NUM_COMPTE2
};

enum class MissingAccountKind {
    Company,            // "Compte Comptable Compagnie inexistant !"
    CompanyCommission,  // "Compte Comptable Cie Cios inexistant !"
    Firm,               // a configuration account: "Compte inconnu", then the creation
};
struct AccountRequest {
    QString number;             // read only in the dialog
    MissingAccountKind kind = MissingAccountKind::Company;
    QString message;            // the text to show
    QString proposedLib1;       // the firm account's label, empty otherwise
};
struct AccountAnswer {
    QString lib1;
    QString lib2;
};

// The screen's answers; an empty callback or an empty answer cancels the operation.
struct PostingQuestions {
    std::function<std::optional<CompanyAnswer>(const CompanyRequest &)> createCompany;
    std::function<std::optional<AccountAnswer>(const AccountRequest &)> createAccount;
};

// "Attention ! Compte … inconnu dans le Plan Comptable !" with its question.
QString unknownFirmAccountMessage(const QString &number, const QString &label);

// Before a settlement (CompanyAccountUse::Settlement) or a manual split (ManualSplit): the
// company of each receipt must be in CIES and its two accounts in NCOMPTE; what is
// missing is asked for and created, each answer in its own transaction. Returns false
// when the user cancelled (nothing more is created then). Refused when a receipt is not
// found or its company has no account number.
bool prepareReceiptAccounts(store::Database &db, const QList<int> &receiptNumbers, CompanyAccountUse use,
                            const PostingQuestions &questions);

// Before a settlement (settlementFirmAccounts()) or a write-off (writeOffFirmAccounts()):
// each configured account must be in NCOMPTE; a missing one is offered for creation with
// its label. Returns false when the user cancelled. Refused when the configuration names
// no account for one of them.
bool prepareFirmAccounts(store::Database &db, const QList<FirmAccount> &accounts, const PostingQuestions &questions);

// ---------------------------------------------------------------------------------------
// The client of an event

struct ClientParty {
    int number = 0;
    QString account;
    QString nom;
    QString prenom;
};

// The client of that number; refused with "Client n°… non trouvé !".
ClientParty clientByNumber(store::Database &db, int clientNumber);

// ---------------------------------------------------------------------------------------
// Events

// A client payment: money received (amount > 0, "Encaissement") or paid out to the client
// (amount < 0, "Décaissement").
struct ClientPayment {
    int clientNumber = 0;
    QString journal;                      // J: a bank account or the cash account
    store::Money amount;                  // A
    QDateTime paymentDate;                // DATE_REGL
    QString code = QStringLiteral("REC");
    QString label;                        // LIBELLE, built by the settlement
    QList<int> receipts;                  // NSQ
    QString means;                        // REGLEMT
    QString remark;                       // OBS
    QString bankText;                     // BANQCLI
    QString payer;
    QString payer2;
};

// The payment's two lines: the journal (group head) and the client. Returns the group
// number, 0 when the amount is zero (nothing written).
int postClientPayment(store::Database &db, const ClientPayment &payment);

// The split of a settled receipt into the accounts, through the sales journal.
struct ReceiptSplit {
    int receiptNumber = 0;
    QString payingAccount;      // the account of the client who paid
    QDateTime paymentDate;      // DATE_REGL
    int group = 0;              // the payment's group; 0: the split's own first line
};

// Lines for the amounts that are not zero: the receipt's account debited with TOT_DEBIT,
// the company credited with TOTAL_CIE and debited with the commission, the commission
// account and the two fee accounts credited; the pollicitation supplement credited to its
// code's account, its commission moved from that account to the commission account; and,
// when the receipt belongs to another client than the payer, the transfer pair. The
// receipt gets VALIDE "O" and DATEVALID now. Refused when the receipt is not open, is
// already split, its company or an account is missing, or its parts do not add up to
// what the client is debited. Returns the group number.
int postReceiptSplit(store::Database &db, const ReceiptSplit &split);

// The payment a manual split hangs on: the newest group of exactly two lines covering the
// receipt (by CONTREPART then DATE_REGL, both descending).
struct ReceiptPayment {
    bool found = false;
    int group = 0;
    QDateTime valueDate;    // the payment's date, now when none was found
};
ReceiptPayment findReceiptPayment(store::Database &db, int receiptNumber);
QString receiptPaymentNotFoundMessage();

// "Eclatement Manuel": the split lines of the receipt without the transfer pair, on the
// group and date found (a group of its own when none was found). The accounts' totals
// follow the lines and the receipt is marked split. Returns the group number.
int postManualSplit(store::Database &db, int receiptNumber, const ReceiptPayment &payment);

// Profit (difference > 0) or loss (< 0) left by a settlement. Returns the group number,
// 0 for a zero difference.
struct SettlementDifference {
    int clientNumber = 0;
    store::Money difference;
    QDateTime paymentDate;
    QString bankText;
    QString payer;
    QString payer2;
    int group = 0;              // the payment's group; 0: its own first line
};
int postSettlementDifference(store::Database &db, const SettlementDifference &difference);

// Write-off of an open receipt ("Passer en Perte ou Profit").
enum class WriteOff { Nothing, Loss, Profit };
WriteOff writeOffOf(store::Money remaining);   // > 0 loss, < 0 profit, 0 nothing
QString writeOffQuestion(WriteOff kind);

// Loss: the company credited with what remains due less the commission, the commission
// account with the commission, the loss account debited with what remains due; profit the
// other way round. The receipt then has NUM_SERIE_PAIEMENT = the last line, NET_CLIENT 0,
// SITUATION "R", VALIDE "O". Refused unless the receipt is open in "I" or "A" and not split,
// and when its company is not in CIES. Returns the last line's number, 0 when nothing
// remains due.
int writeOffReceipt(store::Database &db, int receiptNumber);

// A deposit given by a client.
struct NewDeposit {
    int clientNumber = 0;
    store::Money amount;
    QDate date;
    QString policy;             // NUM_POLICE, may be empty
    QString bankText;           // "Chq banq"
    QString journal;            // J
};
struct DepositPosting {
    int deposit = 0;            // ACOMPTES.NUM_SERIE
    int group = 0;
};
DepositPosting postNewDeposit(store::Database &db, const NewDeposit &deposit);

// The bank a deposit came in on: BANQCAB of the line that credited it; empty when that
// line cannot be found (the screen then asks for one, "51200001" proposed).
QString depositBank(store::Database &db, int depositNumber);

// Refund of an available deposit on `bank`. Returns the group number.
int refundDeposit(store::Database &db, int depositNumber, const QString &bank);

// Write-off of an available deposit to profit (amount > 0) or loss. Returns the group.
int writeOffDeposit(store::Database &db, int depositNumber);

// Transfer of an available deposit to another client; the new deposit's number is
// returned.
int transferDeposit(store::Database &db, int depositNumber, int targetClientNumber);

// A deposit born from a settlement's excess (no line: the money is already on the
// client's account). Returns its number.
int recordExcessDeposit(store::Database &db, const QString &clientAccount, const QDate &date, store::Money amount,
                        const QString &bankText);

}  // namespace receipts

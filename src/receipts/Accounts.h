#pragma once

#include "store/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace store {
class Database;
}

// Account numbers, the chart of accounts (NCOMPTE), the firm's posting accounts of the
// configuration (NUM_COMPTE), the receipt numbers a line covers (NSQ) and the move of a
// receipt to the history (COMPTAR).
//
// Account numbers are texts of eight characters compared as texts. Lookups in NCOMPTE
// ignore case, as its unique index does.

namespace receipts {

// Throws a refusal unless the session's user has accounting access "Total".
void requireAccountingWrite();
// Throws a refusal when the session's user has no accounting access ("Aucun", or nobody
// logged in): the readers of accounts and journals call it first.
void requireAccountingRead();

// ---------------------------------------------------------------------------------------
// Account numbers

// "41100007" for client 7: "411" and the client number on five digits.
QString clientAccount(int clientNumber);

// Where a company account proposal is made: a settlement proposes "401…", a manual split
// of a receipt "411…".
enum class CompanyAccountUse { Settlement, ManualSplit };

// "401ABC00" (settlement) or "411ABC00" (manual split) for company ABC: the prefix, the
// code, and "0" up to five characters after the prefix. No proposal (empty) for a code
// of five characters or more, nor for an empty code.
QString proposedCompanyAccount(const QString &companyCode, CompanyAccountUse use);
// "706ABC00": the commission account proposed the same way.
QString proposedCommissionAccount(const QString &companyCode);

bool isBankAccount(const QString &account);        // begins with "512"
bool isCashAccount(const QString &account);        // begins with "53"
bool isCommissionAccount(const QString &account);  // begins with "706"

// ---------------------------------------------------------------------------------------
// The chart of accounts

struct Account {
    int serial = 0;          // NUM_SERIE
    QString number;          // NUM_COMPTE as stored
    int clientNumber = 0;    // NUM_CLIENT, 0 for an account that is not a client's
    QString lib1;
    QString lib2;
    store::Money debit;
    store::Money credit;

    store::Money balance() const { return debit - credit; }   // SOLDE
};

// The NCOMPTE row of an account number (case ignored), or nothing.
std::optional<Account> findAccount(store::Database &db, const QString &number);
bool accountExists(store::Database &db, const QString &number);

// The French error of a posting that names an account missing from NCOMPTE.
QString unknownAccountMessage(const QString &number);

// Adds an account with zero totals (NUM_CLIENT 0), as the account-creation dialog does.
// Refused for an empty number, one longer than eight characters, or one already in the
// chart. Runs in the caller's transaction when there is one.
void createAccount(store::Database &db, const QString &number, const QString &lib1, const QString &lib2);

// ---------------------------------------------------------------------------------------
// The firm's posting accounts (configuration.NUM_COMPTE, one row)

enum class FirmAccount { FraisQit, FraisDos, Honoraires, TvaCollecte, PertesExc, ProfitExc };

QString firmAccountField(FirmAccount account);   // "FRAISQIT", …
QString firmAccountLabel(FirmAccount account);   // "Frais de Quittance", …

// The account number configured for it (trimmed; empty when not set).
QString firmAccountNumber(store::Database &db, FirmAccount account);

// The six accounts a settlement checks, and the two of a receipt write-off.
const QList<FirmAccount> &settlementFirmAccounts();
const QList<FirmAccount> &writeOffFirmAccounts();

// ---------------------------------------------------------------------------------------
// Receipt numbers of a line (PAIEMENT.NSQ): "120", or "120;121;125".

// "120;121;125".
QString receiptList(const QList<int> &receiptNumbers);

// Whether the NSQ text names that receipt: equal to it, beginning with "n;", ending with
// ";n" or holding ";n;". 12;120;1201 covers 12, 120 and 1201, not 20.
bool coversReceipt(const QString &nsq, int receiptNumber);

// The same test in SQL, with one bound value: append receiptMatchValue(n) to the binds.
QString receiptMatchCondition(const QString &column = QStringLiteral("NSQ"));
QVariant receiptMatchValue(int receiptNumber);

// ---------------------------------------------------------------------------------------
// Moving a receipt to the history

// What an insurer statement records on the receipts it pays.
struct StatementPayment {
    int statementNumber = 0;      // NSB
    QDateTime statementDate;      // DAT_REG_CIE
};

// Moves receipt `receiptNumber` from COMPTA to COMPTAR: a new history row (it gets a new
// number, returned) and the open receipt deleted, in one transaction (the caller's when
// there is one). Without a statement ("Mettre en Histo") the 32 fields are copied as they
// are, POL1 included. Paid by a statement: POL1 takes the receipt's pollicitation amount,
// REGL_A_CIE its NET_CIE, DAT_REG_CIE the statement date, NSB the statement number and
// HEURE the time of the move. Refused when the receipt is not in COMPTA.
int moveReceiptToHistory(store::Database &db, int receiptNumber,
                         const std::optional<StatementPayment> &statement = std::nullopt);

// ---------------------------------------------------------------------------------------
// Small helpers shared by the accounting routines

// A text typed with a LIKE pattern in mind, made literal: "\", "%" and "_" escaped with
// "\", to be used with ESCAPE '\'.
QString escapeLike(const QString &text);

// The value an amount field holds, read into Money (NULL is 0).
store::Money moneyOf(const QVariant &stored);

}  // namespace receipts

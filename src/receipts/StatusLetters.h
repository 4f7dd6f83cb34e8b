#pragma once

#include "store/Money.h"

#include <QLatin1StringView>
#include <QString>

// The one-letter states the compta tables store, named once. Stored letters are compared
// without regard to case and to surrounding blanks (rows from the old system may hold "i"
// or "a"): use isLetter() rather than ==.

namespace receipts {

// COMPTA.SITUATION, a receipt's state.
namespace receipt_situation {
inline constexpr QLatin1StringView Unpaid{"I"};        // issued, nothing paid yet
inline constexpr QLatin1StringView DepositShare{"A"};  // part paid by shares of a deposit
inline constexpr QLatin1StringView Paid{"R"};          // paid in full by the client
inline constexpr QLatin1StringView PaidFuture{"V"};    // paid by a payment dated after today
inline constexpr QLatin1StringView ForRecord{"H"};     // term receipt of a premium the firm does not collect
}  // namespace receipt_situation

// COMPTA.CHOIX_REG, what the settlement will do with a receipt: nothing (""), pay it
// (receipt_situation::Paid) or give it a deposit share (receipt_situation::DepositShare).

// ACOMPTES.SITUATION, a deposit's state.
namespace deposit_situation {
inline constexpr QLatin1StringView Available{"D"};
inline constexpr QLatin1StringView Used{"R"};          // applied, refunded, written off or transferred
}  // namespace deposit_situation

// PAIEMENT.SITUATION, the kind of an accounting line.
namespace line_kind {
inline constexpr QLatin1StringView Payment{"P"};       // a payment or the main line of an entry
inline constexpr QLatin1StringView ReceiptSplit{"R"};  // a settled receipt's split into the accounts
inline constexpr QLatin1StringView ProfitOrLoss{"E"};  // the second line of a profit and loss pair
inline constexpr QLatin1StringView Deposit{"D"};       // deposit refund, write-off and transfer lines
}  // namespace line_kind

// PAIEMENT.DR, the side of a line.
namespace line_side {
inline constexpr QLatin1StringView Debit{"D"};
inline constexpr QLatin1StringView Credit{"R"};        // "recette"
}  // namespace line_side

// The yes/no flags: COMPTA.VALIDE (split into the accounts), COMPTA.CONFIE, PAIEMENT.VALIDE,
// PAIEMENT.REMIS.
inline constexpr QLatin1StringView Yes{"O"};
inline constexpr QLatin1StringView No{"N"};

// Whether a stored letter is `letter`, case and blanks aside.
inline bool isLetter(const QString &stored, QLatin1StringView letter)
{
    return stored.trimmed().compare(letter, Qt::CaseInsensitive) == 0;
}

// A receipt that is paid or split can be neither deleted nor moved to another client:
// SITUATION "R" or "A" (settled by the client, in full or by deposit shares), "V" (paid
// by a payment dated after today), PAYE not zero, or VALIDE "O" (split into the
// accounts). The C++ test and the SQL condition are built from the same letters, here,
// and must say the same thing.
enum class PaidOrSplit {
    Neither,
    Settled,    // SITUATION "R" or "A"
    Paid,       // SITUATION "V", or PAYE not zero
    Split,      // VALIDE "O"
};
PaidOrSplit paidOrSplit(const QString &situation, const QString &validated, store::Money paid);
inline bool isPaidOrSplit(const QString &situation, const QString &validated, store::Money paid)
{
    return paidOrSplit(situation, validated, paid) != PaidOrSplit::Neither;
}
// The same rule over COMPTA's columns, for a WHERE clause (no bound value: its letters
// are the constants above). PAYE counts as zero when it reads as 0 in Money.
QString paidOrSplitCondition();

// A receipt a settlement can still pay: SITUATION "I" or "A" and not split (VALIDE not
// "O"). The C++ test and its SQL condition over COMPTA's columns, side by side; the
// condition on VALIDE alone is that of the receipts not split.
bool isOpenForSettlement(const QString &situation, const QString &validated);
QString openForSettlementCondition();
QString unsplitCondition();

}  // namespace receipts

#pragma once

#include "store/Money.h"

#include <QString>
#include <functional>
#include <vector>

namespace store {
class Database;
}

// The chart of accounts (compta.NCOMPTE) as its screen changes it: creating an account
// after the confirmations its prefix asks for, renumbering, deleting, changing the labels,
// and rebuilding every account's totals from the lines.
//
// An account's DEBIT and CREDIT are the sums of its lines and SOLDE is DEBIT - CREDIT:
// nothing here sets them but the rebuild. Each change is one transaction.

namespace ledger {

// Asked before the first write with the question's French text; false stops the action.
using Confirm = std::function<bool(const QString &question)>;

// The typed number trimmed, upper case, completed on the right with "0" to 8 characters.
QString completedAccountNumber(const QString &typed);

// The refusal of a typed number, before any completion: at most 2 characters, more than
// 8, or beginning with "530"; at renumbering also "CIE" and "CIO". Empty when acceptable.
enum class NumberUse { Creation, Renumbering };
QString accountNumberError(const QString &typed, NumberUse use);

// The confirmation the number's prefix asks for ("401", "411", "51", "622", "706"), empty
// when it asks none.
QString prefixQuestion(const QString &typed);

// "N° de Compte déjà utilisé par \n" + LIB1 + "\n" + LIB2.
QString accountUsedMessage(const QString &lib1, const QString &lib2);

// Creates the account of the typed number with empty labels and zero totals, after the
// prefix confirmation (asked through `confirm`). Returns the number created, or an empty
// text when the confirmation was declined. Refusals: StoreError Refused with the message
// to show; nothing is written.
QString createChartAccount(store::Database &db, const QString &typed, const Confirm &confirm);

// Gives the account another number. Refused when its balance is not zero, when it has
// lines (they would stay on the former number), when a client, a company, a journal or a
// posting setting names it, and when the new number is in use.
QString renumberAccount(store::Database &db, const QString &current, const QString &typed, const Confirm &confirm);
QString renumberBalanceMessage();   // "Modification du N° de Compte impossible !\nLe Solde n'est pas nul"

// Deletes the account. Refused when its balance is not zero, when it has lines, or when a
// client, a company, a journal or a posting setting names it.
void deleteChartAccount(store::Database &db, const QString &number);
QString deleteBalanceMessage();     // "Suppression impossible ! Le solde n'est pas nul !"
QString deletedMessage();           // "Suppression effectuée"

// The labels of an account (its amounts are not typed: they follow the lines).
void storeAccountLabels(store::Database &db, const QString &number, const QString &lib1, const QString &lib2);

// Rebuilds every account's DEBIT, CREDIT and SOLDE from the lines: zero for an account
// without lines; the O.D. journal's account from the lines of that journal. Runs in the
// caller's transaction when there is one.
void recomputeBalances(store::Database &db);
QString recomputeWarning();         // "Aucune écriture comptable ne doit être faite …\nContinuer ?"
QString recomputeDoneMessage();     // "Recalcul terminé"

// The posting parameters (configuration.NUM_COMPTE, one row): field and label on screen,
// in the screen's order.
struct PostingParameter {
    QString field;   // "ACHATQIT"
    QString label;   // "Achat Quittances"
};
const std::vector<PostingParameter> &postingParameters();
// The account number stored for the field (trimmed), empty when none.
QString postingParameterAccount(store::Database &db, const QString &field);
// Stores another account for the field; refused for a field not in the list or an account
// missing from the chart.
void setPostingParameter(store::Database &db, const QString &field, const QString &account);
// "Confirmez-vous le changement pour : Achat Quittances\nN° de compte : …\npar : …".
QString postingParameterQuestion(const QString &label, const QString &oldAccount, const QString &oldLabel,
                                 const QString &newAccount, const QString &newLabel);

int accountCount(store::Database &db);
// "Plan Comptable - [ 12 Compte(s) ]".
QString chartCaption(int accounts);

// Sum of a PAIEMENT amount column in ten-thousandths, exact on both engines: the SQL
// expression, and its value read back.
QString unitsSumSql(const QString &column);
store::Money moneyFromUnits(const QVariant &units);

}  // namespace ledger

#pragma once

#include "store/Money.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace store {
class Database;
}

// The year-end closing: one verified event.
//
// 1. Every check first, nothing written when one fails: the year is a past year not
//    closed yet; no line is dated in an earlier year; no cheque or cash payment of the
//    year waits for its deposit; every balance-sheet account carried has its chart line,
//    and so has the result account when there is a result; every other account (neither
//    below "60000000" nor of class 6 or 7) ends the year at zero; the carried balances
//    and the result sum to zero.
// 2. The year's copy (ClosedYears.h) written and read back: it must hold exactly the
//    year's lines; the chart is copied beside them.
// 3. One transaction under the books' write locks: the year's lines read again and
//    compared with the copy, the result line and the carried-forward lines written as one
//    balanced entry dated 1 January of the next year, the year's lines deleted, every
//    account's totals rebuilt. A failure there rolls it back and removes the copy.
//
// The result is (C6 + C7) - (D6 + D7); an account's balance is carried whenever it is not
// exactly zero in Money, on the side it stands (a credit balance as a credit line).

namespace ledger {

inline const QString ResultAccount = QStringLiteral("47100000");

// The French reasons the closing of `year` is refused; empty when it may go on.
QStringList closingRefusals(store::Database &db, int year);

struct ClosingResult {
    int processedLines = 0;      // lines of classes 6 and 7 and of the accounts carried
    int carriedAccounts = 0;
    store::Money result;         // profit > 0, loss < 0
    int copiedLines = 0;         // lines of the year in its copy
    int entry = 0;               // CONTREPART of the carried-forward entry (0 when empty)
};

// Closes the year (the whole event above). Refused (StoreError Refused, the reasons joined
// by line breaks) when a check fails. `afterCopy`, when set, runs once the copy is
// verified, before the transaction: a test's hook.
ClosingResult closeYear(store::Database &db, int year, const std::function<void()> &afterCopy = {});

// The questions and messages of the closing.
QString closingConfirmQuestion();                  // "Confirmez-vous la clôture annuelle ?"
QString closingYearPrompt();                       // "Saisissez l'année à clôturer"
QString closingYearTitle();                        // "Année à clôturer"
QString closingYearQuestion(int year);             // "Confirmez-vous la clôture de l'année 2024 ?"
QString closingLastQuestion();                     // "Derniére confirmation avant clôture !"
QString closingDoneMessage(int processedLines);    // "Clôture terminée !\n12 écritures traitées"
QString alreadyClosedMessage(int year);

}  // namespace ledger

#pragma once

#include "store/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// The receipt search of the menu Outils › "Rechercher" › "Une Quittance..." ("Recherche"):
// the receipts of COMPTA, whatever their state, by client account, by name, by due date
// or by amount. It reads only; a double click on a receipt then brings its client.
// Every search needs accounting access other than "Aucun".

namespace receipts {

struct ListedReceipt {
    int number = 0;            // NUM_SERIE
    QString lib1;              // "Nom"
    QString lib2;              // "Prénom"
    QString policy;            // "Num Police"
    QString company;           // "Cie"
    QString account;           // "Num Compte"
    store::Money totalCie;     // "Total Cie"
    store::Money totDebit;     // "Tot Débit"
    store::Money netClient;    // "Net Client"
    store::Money netCie;       // "Net Cie"
    QString situation;         // "Sit"
    QDate dueDate;             // "Echéance"
};

// The receipts on the account of client `clientNumber` ("411" + five digits); none for a
// number outside 1..99999.
QList<ListedReceipt> receiptsOfClientAccount(store::Database &db, int clientNumber);
// The receipts whose LIB1 or LIB2 begins with `prefix`, without regard to case or accents,
// by LIB1 then LIB2. None for an empty prefix.
QList<ListedReceipt> receiptsByName(store::Database &db, const QString &prefix);
// The receipts falling due from `from` to `to`, both days included, by due date.
QList<ListedReceipt> receiptsDueBetween(store::Database &db, const QDate &from, const QDate &to);
// The receipts one of whose four amounts (TOTAL_CIE, TOT_DEBIT, NET_CLIENT, NET_CIE), or
// its opposite, lies within the margin (percent) around the amount: 100 at 10 % finds 95
// and -105. A negative amount searches its absolute value. Ordered by the four amounts.
QList<ListedReceipt> receiptsNearAmount(store::Database &db, store::Money amount, store::Money marginPercent);

// The client whose account this is ("41100042" is client 42); nothing for any other
// account (a company's, a bank's, a malformed one).
std::optional<int> clientOfAccount(const QString &account);

}  // namespace receipts

#pragma once

#include "receipts/AmountSearch.h"
#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace store {
class Database;
}

// What "Visualisation des comptes" reads: an account of the chart found by number or by
// name, the lines of an account, and the lines of every account found by value date or
// by amount. It only reads.

namespace receipts {

// The two orders of the chart in the view.
enum class AccountOrder { ByNumber, ByName };

// The NCOMPTE field an order sorts on: "NUM_COMPTE" or "LIB1".
QString accountOrderField(AccountOrder order);

// The account a search text finds in that order: the account whose number (or LIB1) is
// the text, without regard to case; otherwise the first account, in that order, whose
// number (or LIB1) begins with the text, the text being shortened by its last character
// until one does. Returns NCOMPTE's NUM_SERIE, 0 when nothing matches (or the text is
// empty).
int findAccountSerial(store::Database &db, AccountOrder order, const QString &text);

// One PAIEMENT line as the view lists it.
struct AccountLine {
    int serial = 0;             // NUM_SERIE
    QString account;            // NUM_COMPTE
    QDateTime valueDate;        // DATE_REGL
    store::Money debit;
    store::Money credit;
    store::Money amount;        // MONTANT
    QString label;              // LIBELLE
    QString payer;              // PAYEUR
    QString kind;               // SITUATION
    QString means;              // REGLEMT
    QString validated;          // VALIDE
    QDateTime validatedAt;      // DATEVALID
    QString remitted;           // REMIS
    QDate remittedAt;           // DATEREM
    store::Money difference;    // amount search: the line's amount (sign dropped) less the amount sought
};

// The account's lines, latest value date first, then latest line first.
QList<AccountLine> accountLines(store::Database &db, const QString &account);

// The lines of every account whose value date falls from `from` to `to`, every moment of
// the last day included, by value date then line number. Empty when `to` is before `from`.
QList<AccountLine> linesBetween(store::Database &db, const QDate &from, const QDate &to);

// The lines whose amount or its opposite lies within the margin (AmountSearch.h), the nearest
// to the amount sought first (by the size of `difference`), then by line number.
QList<AccountLine> linesNearAmount(store::Database &db, store::Money amount, store::Money marginPercent);

}  // namespace receipts

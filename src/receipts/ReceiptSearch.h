#pragma once

#include "store/Money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace store {
class Database;
}

// The receipt search of the settlement ("Recherche"): the receipts near an amount, or
// those of a client, of a policy, or of one number. Choosing one loads the settlement of
// its client, so the search reads only the receipts a settlement can pay: open ones
// (situation "I" or "A") that are not split (VALIDE not "O"), the very list the settlement
// offers. A paid receipt found there could not be chosen in the settlement it opens.

namespace receipts {

// One receipt as the search lists it.
struct FoundReceipt {
    int number = 0;             // NUM_SERIE
    QString account;            // NUM_COMPTE
    QString policy;             // NUM_POLICE
    QDate dueDate;              // ECHEANCE
    store::Money total;         // TOT_DEBIT, "Montant"
    store::Money remaining;     // NET_CLIENT, "Reste dû"
    QString situation;          // SITUATION
    QString name;               // LIB1 and LIB2: the policy holder's name
    store::Money distance;      // amount search: |TOT_DEBIT − amount sought|
};

// The open receipts whose TOT_DEBIT lies within amount × (100 − margin) / 100 and
// amount × (100 + margin) / 100 (bounds included, computed in Money), the nearest to the
// amount first, then by number.
QList<FoundReceipt> openReceiptsNearAmount(store::Database &db, store::Money amount, store::Money marginPercent);

// The open receipts of a client's account ("411" + the number on five digits), of a
// policy (its number without regard to case), or the open receipt of that number; by due
// date, then number. Nothing for a number out of range or an empty policy.
QList<FoundReceipt> openReceiptsOfClient(store::Database &db, int clientNumber);
QList<FoundReceipt> openReceiptsOfPolicy(store::Database &db, const QString &policy);
QList<FoundReceipt> openReceiptOfNumber(store::Database &db, int number);

// "Aucune quittance trouvée."
QString noReceiptFoundMessage();

}  // namespace receipts

#pragma once

#include "store/Money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace store {
class Database;
}

// "Annuler une écriture": the amounts of a whole entry (every line sharing the CONTREPART
// of the line named) become zero, and the accounts' totals lose what the lines had put
// on them, in one transaction. The former amounts are kept in the event journal. A
// validated or remitted line, or a line that settled receipts, belongs to an insurer
// statement or made a deposit, cannot be cancelled: its entry is refused whole.

namespace ledger {

struct CancelledLine {
    int serial = 0;
    QString account;
    QDate enteredOn;      // DATE_JOUR
    QDate valueDate;      // DATE_REGL
    store::Money amount;  // MONTANT
    store::Money debit;
    store::Money credit;
};

// The lines of the entry of line `serial`, the named line first. Refused with
// "Ecriture introuvable !" when there is no such line (or the text is not a number).
std::vector<CancelledLine> entryToCancel(store::Database &db, const QString &typedSerial);

// The question asked before cancelling (the named line's figures and the entry's other
// lines), and the warning that follows it.
QString cancelQuestion(const std::vector<CancelledLine> &entry);
QString cancelWarning();        // "ATTENTION OPERATION IRREVERSIBLE !!! Poursuivre ?"
QString cancelPrompt();         // "Numéro de série de l'ecriture"
QString cancelTitle();          // "Annuler une écriture"
QString entryNotFoundMessage(); // "Ecriture introuvable !"

// Cancels the entry of line `serial`; returns the number of lines zeroed.
int cancelEntry(store::Database &db, int serial);

}  // namespace ledger

#pragma once

#include "store/Money.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <vector>

namespace store {
class Database;
}

// The details of a claim: its third parties (TIERS), the follow-up actions done (ACT_REA)
// and its indemnities (INDEMNITES). A detail row is written when its dialog is accepted,
// never before: a cancelled dialog leaves nothing behind.
//
// The claim's COUT is the Money sum of its indemnities paid through the firm (code
// "CAB"); every routine that changes an indemnity recomputes it in the same transaction.
// An indemnity paid through the firm posts its payment once, when it is created: the bank
// journal chosen is credited and the company of the claim debited, through the posting
// engine. Its amount and code are then fixed; deleting it leaves its lines in the books.

namespace claims {

// The code of the indemnities paid through the firm.
inline const QString FirmPaidCode = QStringLiteral("CAB");
bool isFirmPaid(const QString &code);

// A third party (fields of TIERS by name, NUM_SERIE and NUM_SINISTRE aside). `serial` 0
// adds one to claim `claimSerial`. Returns the row's serial.
int saveThirdParty(store::Database &db, int claimSerial, int serial, const QVariantMap &fields);
void deleteThirdParty(store::Database &db, int serial);

// An action done (DATE, CODE_ACTION, LIB_ACTION, COMMENTAIRE, SITUATION). A known action
// code without its label takes the label of ACT_SIN. The claim takes the action's state:
// CODE_SIT and LIB_SIT from the SITUATION_SINISTRE row of the action's SITUATION (an
// action without state leaves the claim's as it is; an unknown state is refused).
int saveAction(store::Database &db, int claimSerial, int serial, const QVariantMap &fields);
void deleteAction(store::Database &db, int serial);

struct Indemnity {
    QDate date;
    QString code;            // CODE_REGL
    QString label;           // LIB_REGL; empty: the code's label of REGL_SIN
    store::Money amount;     // MONTANT
    QString cheque;          // BANQUE, "N° Chèque"
    QString obs;
};

// "Aucun paiement enregistré"
QString noPaymentMessage();

// A new indemnity of claim `claimSerial`. One paid through the firm needs the bank journal
// (`journalAccount`, a JOURNAL_BANQUE account beginning with "5"): its two lines are
// written with it (the journal credited, the company's account debited, code "RSI",
// "REGL. INDEMNITE", valued on the indemnity's date). Refused before anything is written
// without a date, without a journal for "CAB", when the claim's company or its account
// cannot be found, or when the accounting rights do not allow the posting. Returns the
// indemnity's serial.
int addIndemnity(store::Database &db, int claimSerial, const Indemnity &indemnity, const QString &journalAccount = {});

// Changes an indemnity. The code of one paid through the firm cannot change, nor can its
// amount; another cannot become one paid through the firm (its payment was never posted).
void updateIndemnity(store::Database &db, int serial, const Indemnity &indemnity);

// Deletes an indemnity; the claim's cost follows. Its accounting lines stay.
void deleteIndemnity(store::Database &db, int serial);

// The claim's cost as the indemnities give it.
store::Money claimCost(store::Database &db, const QString &claimNumber);

// The bank journals an indemnity can be paid from (JOURNAL_BANQUE, accounts beginning
// with "5").
struct PaymentJournal {
    QString account;
    QString lib1;
    QString lib2;
};
std::vector<PaymentJournal> paymentJournals(store::Database &db);

// The settlement kinds (REGL_SIN) in code order.
struct Code {
    QString code;
    QString label;
};
std::vector<Code> codeList(store::Database &db, const QString &list);

}  // namespace claims

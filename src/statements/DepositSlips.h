#pragma once

#include "store/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace store {
class Database;
}

// Deposit slips ("remises"): the client cheques and cash entered on a bank or cash account
// wait there (REMIS "N") until they are taken to the bank. A slip lists the payments of one
// account that can be cashed by its date, is printed, and once validated marks exactly the
// lines it printed that are still waiting: REMIS "O", DATEREM the deposit day and the
// slip's number in NSB, so that two slips of one day stay two slips. Post-dated cheques
// are listed apart and never validated.

namespace statements {

// A bank or cash account a slip can be made for (NCOMPTE 51… or 53…).
struct SlipAccount {
    QString number;
    QString lib1;
    QString lib2;
};
std::vector<SlipAccount> slipAccounts(store::Database &db);
// The account the screen starts on: the default bank journal's, else the first one.
QString defaultSlipAccount(store::Database &db);

enum class SlipKind { Cheques, Cash };
// Cash for the firm's cash account (COMPTE_CAISSE), cheques otherwise.
SlipKind slipKindOf(store::Database &db, const QString &account);
QString slipKindWord(SlipKind kind);   // "CHEQUES" / "ESPECES"

// A payment waiting for a deposit.
struct WaitingPayment {
    int serial = 0;             // NUM_SERIE
    QString payer;              // PAYEUR
    QString payer2;             // PAYEUR2
    QString bankText;           // BANQCLI
    store::Money amount;        // DEBIT
    QString obs;                // OBS
    QDate valueDate;            // DATE_REGL
    QString remitted;           // REMIS
    QDate remittedOn;           // DATEREM
};

struct WaitingCounts {
    int toDeposit = 0;
    store::Money toDepositTotal;
    int deferred = 0;
    store::Money deferredTotal;
};
// What waits on the account as of `day`: to deposit (cashable on or before it) and
// deferred (after it).
WaitingCounts waitingCounts(store::Database &db, const QString &account, const QDate &day);
// "Chèque(s) à remettre pour un total de " and "Chèque(s) à différer pour un total de ".
QString toDepositCaption();
QString deferredCaption();

// Every waiting payment of the account, by cash date, drawer.
std::vector<WaitingPayment> waitingPayments(store::Database &db, const QString &account);

enum class SlipMode { Deposit, Deferred };   // "A Remettre", "Différer"

// The lines of a slip: for a deposit, those cashable on or before `date`; deferred, those
// after `date` (today). By drawer, then cash date.
std::vector<WaitingPayment> slipLines(store::Database &db, const QString &account, SlipMode mode, const QDate &date);
QString emptySlipMessage(SlipMode mode);   // "Rien à remettre" / "Rien à différer"
// "REMISE DE CHEQUES", "LISTE DES ESPECES A ENCAISSEMENT DIFFERE"…
QString slipTitle(SlipKind kind, SlipMode mode);

QString validationQuestion();   // "Confirmez-vous la validation de cette remise ?"

struct ValidatedSlip {
    int number = 0;
    QDate date;
    int count = 0;
    store::Money total;
    QList<int> lines;           // the lines marked
};

// Validates a printed deposit slip: in one transaction, the lines `printed` that still
// wait on the account and are cashable by `slipDate` get REMIS "O", DATEREM `depositDay`
// and a new slip number. A line entered after the printing is not among them and stays
// waiting; a line deposited meanwhile by another workstation is left as it is. Refused
// when none of them is still waiting.
ValidatedSlip validateSlip(store::Database &db, const QString &account, const QDate &slipDate,
                           const QList<int> &printed, const QDate &depositDay = QDate::currentDate());

// A former slip: its number (0 for deposits made before slips were numbered) and day.
struct FormerSlip {
    int number = 0;
    QDate date;
    store::Money total;
    int count = 0;
    QString account;
};
// Latest first.
std::vector<FormerSlip> formerSlips(store::Database &db, const QString &account);
std::optional<FormerSlip> findFormerSlip(store::Database &db, int number);
std::vector<WaitingPayment> formerSlipLines(store::Database &db, const QString &account, const FormerSlip &slip);

}  // namespace statements

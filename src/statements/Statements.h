#pragma once

#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace store {
class Database;
}

// Insurer statements ("bordereaux compagnie"): the receipts a client has paid in full are
// owed to their company, less the commission. A statement gathers such receipts of one
// company, pays the company by one or more cheques, posts the payment and moves every
// receipt of it from COMPTA to COMPTAR, tied to a BORDEREAUX row by its number.
//
// The road of a statement: the receipts are chosen (by company or by serial number), the
// company and its account are checked, the date and the cheques are asked, the number is
// reserved (a BORDEREAUX row), the statement is printed, and settleStatement() writes
// the rest in one transaction. A reserved number whose printing was cancelled is released
// and never comes back.

namespace statements {

// One receipt of a statement list, as read from COMPTA. `stored` keeps the whole row as
// read, so that the settlement can tell whether another workstation changed it meanwhile.
struct StatementLine {
    int number = 0;             // NUM_SERIE
    QString policy;             // NUM_POLICE
    QString code;               // CODE
    QString company;            // CIE
    QDate dueDate;              // ECHEANCE
    QDateTime paidOn;           // DATE_REG
    QString entrusted;          // CONFIE
    QString lib1;
    QString lib2;
    store::Money premium;       // TOTAL_CIE
    store::Money commission;    // CIO_TOT
    store::Money net;           // NET_CIE
    bool ticked = false;        // "Suppr"

    qint64 rowId = 0;
    QVariantList stored;
};

// The orders of the grids: "N° Série", "N° Police", "Echéance", "Nom", "Date Regl.".
enum class StatementOrder { Serial, Policy, DueDate, Name, PaidOn };

// The receipts payable to their company (SITUATION "R"), every company, in that order.
std::vector<StatementLine> payableReceipts(store::Database &db, StatementOrder order = StatementOrder::Serial);
// One of them, or nothing when the receipt is not (or no longer) payable to its company.
std::optional<StatementLine> payableReceipt(store::Database &db, int number);

void sortStatementLines(std::vector<StatementLine> &lines, StatementOrder order);

// "Type de quittancement".
enum class ReceiptKind { Term, Cash, Any };   // "terme" (QT), "comptant" (CPT), "tout type"

// "Par compagnie".
struct CompanyChoice {
    QString company;
    QDate dueFrom;              // "Echéance min", included
    QDate dueTo;                // "Echéance max", included
    QDate paidUntil;            // "Date règ. max", the whole day included
    ReceiptKind kind = ReceiptKind::Any;
};
// The payable receipts of the company within the dates, by serial number. An invalid
// date leaves its bound open.
std::vector<StatementLine> chooseByCompany(store::Database &db, const CompanyChoice &choice);

// Why serial number `number` cannot join the manual dialog's list (the "Sélection de
// quittance" messages), or empty when it can. `chosenCompany` is the company of "Par
// compagnie", empty for "Par quittance".
QString manualAdditionRefusal(store::Database &db, int number, const QList<int> &dialogList,
                              const std::vector<StatementLine> &statementList, const QString &chosenCompany);
QString emptyManualListMessage();   // "Aucun numéro de série dans la liste !"

struct StatementTotals {
    store::Money premium;       // Σ TOTAL_CIE
    store::Money commission;    // Σ CIO_TOT
    store::Money net;           // Σ NET_CIE
    int count = 0;

    // What the company is paid: the premiums less the commissions.
    store::Money amountToPay() const { return premium - commission; }
};
StatementTotals totalsOf(const std::vector<StatementLine> &lines);

// The company of a statement and its account, both checked.
struct StatementCompany {
    QString code;
    QString label;
    QString account;            // CIES.NUM_COMPTE
    QString brokerNumber;       // CIES.NUM_COURTIER
};
// Refused with "Erreur : le code cie … n'existe pas dans la table des codes cie !" or
// "Erreur : le compte cie … n'existe pas dans la table NCompte !".
StatementCompany statementCompany(store::Database &db, const QString &code);

// Why the lines cannot make one statement of `company`: a line of another company, or
// whose company net is not its premium less its commission. Empty when they can.
QString statementLinesRefusal(const std::vector<StatementLine> &lines, const QString &company);

// "ATTENTION! Le montant à régler est négatif …" (empty for an amount not below zero).
QString negativeAmountQuestion(store::Money amount);

// ---------------------------------------------------------------------------------------
// Cheques

struct Cheque {
    store::Money amount;
    QString number = QStringLiteral("INCONNU");
    QString bank;               // an account of class 512
};

// The banks a cheque may be drawn on: the bank journals whose account begins with "512".
QStringList chequeBanks(store::Database &db);
// The bank proposed: the default bank journal's account.
QString defaultChequeBank(store::Database &db);

// The cheque loop: the first cheque is the whole amount, each smaller one leaves the rest
// for the next. A statement of a negative amount is paid back by the company: the loop
// then works on the amount's absolute value and the cheques carry its sign.
class ChequeLoop
{
public:
    explicit ChequeLoop(store::Money amount);

    store::Money remaining() const;           // still to enter, not negative
    int position() const { return int(m_cheques.size()) + 1; }   // of the cheque being entered
    bool isComplete() const { return m_done; }
    // Adds the cheque typed (amount as typed, positive); the refusal to show ("Saisie
    // chèque"), or empty when it was taken.
    QString enter(const Cheque &typed);
    // The cheques with the statement's sign.
    std::vector<Cheque> cheques() const;

private:
    store::Money m_amount;
    std::vector<Cheque> m_cheques;   // as typed
    bool m_done = false;
};

// "Montant du chèque 2", "Numéro du chèque 2".
QString chequeAmountCaption(int position);
QString chequeNumberCaption(int position);

// The cheque numbers joined with ", ".
QString joinedChequeNumbers(const std::vector<Cheque> &cheques);

// Refused with "Erreur : le compte banque … n'existe pas dans la table NCompte !", or when
// a cheque is zero or its amounts do not add up to the statement's amount.
void checkCheques(store::Database &db, const std::vector<Cheque> &cheques, store::Money amount);

// ---------------------------------------------------------------------------------------
// Numbers and settlement

// Adds the BORDEREAUX row of a statement dated `date` and returns its number.
int reserveStatementNumber(store::Database &db, const QDate &date);
// Deletes it again (printing cancelled, or the settlement failed); the number is not
// reused.
void releaseStatementNumber(store::Database &db, int number);

struct StatementSettlement {
    int number = 0;                   // reserved
    QDate date;
    QString company;
    std::vector<StatementLine> lines; // as chosen (ticked ones too)
    std::vector<Cheque> cheques;      // none when the amount is zero
};

struct StatementResult {
    int group = 0;                    // the payment's CONTREPART, 0 when nothing was posted
    QList<int> historyNumbers;        // the new COMPTAR numbers, in the order of the lines
    store::Money amount;
};

// "Continuer": in one transaction, every receipt is read again (a receipt changed or
// removed by another workstation since it was chosen stops it with a message naming it,
// and nothing is written), the company's payment is posted (one debit line on its
// account, one credit line per cheque on its bank with the cheque's own number), and
// each receipt moves to COMPTAR with the statement's number and date. A statement whose
// amount is zero posts nothing and still moves its receipts.
StatementResult settleStatement(store::Database &db, const StatementSettlement &settlement);

QString settlementDoneMessage();   // "Règlement effectué."

// ---------------------------------------------------------------------------------------
// Settled statements

struct SettledStatement {
    int number = 0;
    QDate date;
};
std::vector<SettledStatement> settledStatements(store::Database &db);
std::optional<SettledStatement> findSettledStatement(store::Database &db, int number);

// The receipts a statement settled, from COMPTAR by its number, in that order (as
// StatementLines; `net` is REGL_A_CIE).
std::vector<StatementLine> settledLines(store::Database &db, int number, StatementOrder order = StatementOrder::Serial);

// The cheques a statement was paid with, from its bank lines.
std::vector<Cheque> settledCheques(store::Database &db, int number);

}  // namespace statements

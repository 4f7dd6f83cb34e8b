#pragma once

#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace store {
class Database;
}

// The receipt a term run issues for one line: code "QT", the term's own amounts, the
// run's name as its label. It differs from a cash receipt (Receipts.h) in that its net
// premium is the term's, not the year's, and the policy's pollicitation supplement is
// part of what the client owes. No accounting line is written: the receipt is split into
// the accounts when it is settled, like any other.

namespace receipts {

struct TermReceipt {
    QString policy;               // NUM_POLICE
    QString company;              // CIE, the policy's company
    QString run;                  // LIB, the run's name ("qt200406")
    QDateTime issuedAt;           // DATE_JOUR and HEURE: the moment the validation began
    QDate due;                    // ECHEANCE
    QString account;              // NUM_COMPTE, the policy's
    QString nom;                  // LIB1
    QString prenom;               // LIB2
    store::Money netPremium;      // QIT_CIE_HT, the term's net premium
    store::Money premium;         // TOTAL_CIE, the term's premium with taxes
    store::Money commission;      // CIO_TOT
    store::Money fileFees;        // FRAIS_CBT, the policy's FRAIS_DOSSIER
    store::Money receiptFees;     // FRAIS_QIT, the policy's FRAIS_ECHEANCE
    store::Money pollicitation;   // MONTANT_POLLICITATION, the policy's
    QString situation;            // "I" collected by the firm, "H" kept for the record
    QString entrusted;            // CONFIE, the policy's ENC_CONFIE

    // FRAIS_DOSSIER + FRAIS_ECHEANCE + premium + pollicitation: TOT_DEBIT and NET_CLIENT.
    store::Money total() const { return fileFees + receiptFees + premium + pollicitation; }
};

// Writes the receipt in the caller's transaction (which must hold compta) and returns its
// number. CODSAISIE is the session user's name. The caller checks the rights: it is one
// step of a larger event.
int writeTermReceipt(store::Database &db, const TermReceipt &receipt);

}  // namespace receipts

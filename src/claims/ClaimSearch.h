#pragma once

#include <QDate>
#include <QString>
#include <vector>

namespace store {
class Database;
}

// The advanced claim search ("Recherche avancée" of the claim mode).

namespace claims {

struct ClaimCriteria {
    QString productFamily;   // "Famille produit": FAM_PRODUIT
    QString policy;          // "N° de police": NUM_POLICE
    QString claimNumber;     // "N° sinistre": NUM_SINISTRE, alone when filled
    QString companyClaim;    // "Compagnie": NUM_SIN_CIE
    QDate from;              // "entre le": DATE_SIN on or after
    QDate to;                // "et le": DATE_SIN on or before (the whole day)

    bool isEmpty() const;
};

struct FoundClaim {
    int serial = 0;
    QString number;
    QString policy;
    int client = 0;
    QString nom;
    QString prenom;
    QDate date;
    QString company;
    QString companyClaim;
    QString family;
    QString state;   // LIB_SIT
};

// The claims that meet every criterion filled (the claim number alone when it is filled),
// texts compared whole without regard to case, in NUM_SINISTRE order. Empty criteria find
// nothing.
std::vector<FoundClaim> searchClaims(store::Database &db, const ClaimCriteria &criteria);

QString noResultMessage();   // "Aucun résultat correspondant à vos critères."

}  // namespace claims

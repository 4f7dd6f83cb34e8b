#pragma once

#include <QList>
#include <QString>

namespace store {
class Database;
}

// The advanced searches of the client and policy windows ("Recherche avancée"). Every
// condition is a bound statement; the boxes marked "commençant par" match the beginning
// of the field without regard to case or accents ("emile" finds "ÉMILE"), "%" and "_"
// typed there being ordinary characters. Nothing is written.
//
// A search needs read access to the clients (the policy search, to the policies); a user
// without it is refused with "Accès au fichier clients interdit." (or "… polices …").

namespace clients {

// ---------------------------------------------------------------------------------------
// Clients

// The nine boxes, as typed (surrounding spaces do not count).
struct ClientSearchBoxes {
    QString name;           // "Nom*": NOM or NOM2 beginning with it
    QString clientNumber;   // "N° de client": that number alone, the other boxes ignored
    QString town;           // "Ville*"
    QString postalCode;     // "C.P. / dép.": five characters exactly, fewer a beginning
    QString profession;     // "Profession*"
    QString policyNumber;   // "N° de Police": the client of that policy
    QString risk;           // "Risque de police": the client of the policy of that risk
    QString address1;       // "Adresse 1*"
    QString address2;       // "Adresse 2*"

    bool isEmpty() const;
};

struct FoundClient {
    int number = 0;
    QString nom;
    QString prenom;
    QString adresse1;
    QString adresse2;
    QString codePostal;
    QString ville;
    QString profession;
};

struct ClientSearchResult {
    // The clients found, by name, first name and number. Empty: `message` says why.
    QList<FoundClient> clients;
    QString message;
    // The sort order of the client window that selecting a client applies: that of the
    // first filled box among number, name, town, postal code and profession ("N° client",
    // "Nom client", "Ville", "Code postal", "Profession"); empty for none.
    QString sortOrder;
};

// In this order of precedence:
// 1. "N° de Police": the live client of the policy with exactly that number (without
//    regard to case); else "Aucun client ayant cette police / police inexistante.".
// 2. "Risque de police": the same with RISQUE; else "Aucun client ayant ce risque /
//    risque inexistant.".
// 3. The clients meeting every other filled box; "Aucun résultat correspondant à vos
//    critères." when none does, "Le N° de client doit être un nombre entier." when the
//    number box holds anything else.
// Every box empty: no client and no message (nothing is searched).
ClientSearchResult advancedClientSearch(store::Database &db, const ClientSearchBoxes &boxes);

// ---------------------------------------------------------------------------------------
// Policies

// The eight boxes of the policy search.
struct PolicySearchBoxes {
    QString name;            // "Nom*": NOM or NOM2 beginning with it
    QString clientNumber;    // "N° de client"
    QString introducer;      // "Code apporteur" (APPORTEUR, whole)
    QString policyNumber;    // "N° de police": that policy alone, the other boxes ignored
    QString company;         // "Code compagnie" (COMPAGNIE, whole)
    QString productFamily;   // "Famille de produit" (FAMILLE_PRODUIT, whole)
    QString product;         // "N° de produit" (CODE_PRODUIT, whole)
    QString risk;            // "Risque*"

    bool isEmpty() const;
};

struct FoundPolicy {
    int clientNumber = 0;
    QString nom;
    QString prenom;
    QString nom2;
    QString policyNumber;
    QString productFamily;
    QString company;
    QString product;
    QString risk;
};

struct PolicySearchResult {
    // The policies found, by client number and policy number. Empty: `message` says why.
    QList<FoundPolicy> policies;
    QString message;
    // The policy window's sort order that selecting a policy applies: that of the first
    // filled box among "N° de police" ("N° police"), "N° de client" ("N° client"),
    // "Risque*" ("Risque"), "Nom*" ("Nom client"), "N° de produit" ("N° produit"), "Code
    // compagnie" ("Code cie"), "Famille de produit" ("Famille produit"); empty when only
    // "Code apporteur" is filled.
    QString sortOrder;
};

// "N° de police" filled: the policy of that number (without regard to case). Otherwise
// the policies meeting every filled box. Codes are compared whole, without regard to
// case. "Aucun résultat correspondant à vos critères." when none; "Le N° de client doit
// être un nombre entier." for a client number that is not one.
PolicySearchResult advancedPolicySearch(store::Database &db, const PolicySearchBoxes &boxes);

}  // namespace clients

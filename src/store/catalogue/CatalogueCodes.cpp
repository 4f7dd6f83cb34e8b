#include "store/Catalogue.h"

// Code lists delivered with the system (`codes`) and the firm's own lists (`codes_cab`).
// A code table is keyed by its text CODE; a named index on CODE serves the lookups
// that ignore case.

namespace store::catalogue {

namespace {

TableDef codeList(const char *database, const char *table, int codeWidth, int labelWidth,
                  std::vector<IndexDef> indexes = {})
{
    return {database, table,
            {text("CODE", codeWidth), text("LIBELLE", labelWidth)},
            "CODE", std::move(indexes), "CODE", 0};
}

void addDeliveredLists(Catalogue &c)
{
    // Widths follow the client fields that hold these codes (TITRE 4, PAYS 3, GEOTYPE 2).
    c.add(codeList("codes", "TITRES", 4, 30));
    c.add(codeList("codes", "PERMIS", 4, 60));         // permit categories: "B", "C1E"
    c.add(codeList("codes", "CONTACT", 10, 30));       // contact types: "tel", "mail"
    c.add(codeList("codes", "PAYS", 3, 40, {{"LIBELLE", "LIBELLE"}}));
    c.add(codeList("codes", "TGEOB", 2, 40, {{"CODE", "CODE"}}));
    c.add(codeList("codes", "TGEOE", 2, 40, {{"CODE", "CODE"}}));

    c.add({"codes", "LISTE_GARANTIES",
           {text("CODE", 10),
            text("LIBELLE", 50),
            integer("ORDRE"),              // listed by ORDRE descending, then CODE
            text("FAMILLE", 100)},         // family codes each followed by ";"
           "CODE",
           {{"CODE", "CODE"},
            {"ORD_ORDRE_CODE", "ORDRE;CODE"}},
           "CODE", 0});
}

void addFirmLists(Catalogue &c)
{
    c.add({"codes_cab", "CIES",
           {text("CODE", 5),
            text("LIBELLE", 40),
            text("NUM_COMPTE", 8),          // the company's account, "401..."
            text("NUM_COMPTE2", 8),         // its commission account, "706..."
            text("NUM_COURTIER", 20),       // the firm's broker number at the company
            text("CODE_IMPQT", 10)},
           "CODE",
           {{"CODE", "CODE"}},
           "CODE", 0});

    // Contacts at each company, detail of CIES by CODE_CIE = CODE.
    c.add({"codes_cab", "CONTACTS_CIES",
           {text("CODE_CIE", 5),
            text("NOM", 30),
            text("PRENOM", 25),
            text("FONCTION", 30),
            text("ADR1", 40),
            text("ADR2", 40),
            text("CP", 10),
            text("VILLE", 30),
            text("TEL", 20),
            text("FAX", 20),
            text("MAIL", 60),
            memo("NOTES")},
           {},
           {{"CODE_CIE", "CODE_CIE"}},
           "CODE_CIE", 0});

    c.add({"codes_cab", "PRODUITS",
           {text("CODE", 10),
            text("LIBELLE", 50),
            text("FAMILLE", 10),            // a FAMILLE_PRODUITS code
            text("CODE_CIE", 5),            // a CIES code
            text("ENCAISSEMENT", 1),        // "O" / "N", as a policy's ENC_CONFIE
            text("GARANTIES", 255),     // as the policy's GARANTIES
            text("OBS", 100)},              // edited in a grid column
           "CODE",
           // Products are filtered by family and company and listed in that order.
           {{"ORD_FAMILLE_CODE_CIE_CODE", "FAMILLE;CODE_CIE;CODE"}},
           "CODE", 0});

    c.add({"codes_cab", "FAMILLE_PRODUITS",
           {text("CODE", 10),
            text("LIBELLE", 40),
            real("FRAIS_ECH")},
           "CODE",
           {{"CODE", "CODE"}},
           "CODE", 0});

    // The firm's identity and payment delay: one row, edited in place.
    c.add({"codes_cab", "INFOS_CAB",
           {autoInc("NUM_SERIE"),
            text("NOM", 50),
            text("ADRESSE1", 40),
            text("ADRESSE2", 40),
            text("CP", 10),
            text("VILLE", 30),
            text("TEL", 20),
            text("FAX", 20),
            text("EMAIL", 60),
            text("SITE_WEB", 60),
            integer("DELAI_PAIEMENT")},     // days
           "NUM_SERIE",
           {{"NUM_SERIE", "NUM_SERIE"}},
           "NUM_SERIE", 0});

    // Contracts of the companies that accept policy requests. No screen shows them;
    // a change of company code is carried into CODE_CIE. The contract fields mirror
    // what a policy keeps of such a contract.
    c.add({"codes_cab", "TCONTPOL",
           {autoInc("NUM_ORDRE"),
            text("CODE_CIE", 5),
            text("CODE", 10),
            text("NOM", 40),
            integer("NBRE"),
            real("MONTANT")},
           "NUM_ORDRE",
           {{"NUM_ORDRE", "NUM_ORDRE"}},
           "NUM_ORDRE", 0});

    // Policy-request codes: a supplement added to each receipt of a policy that carries
    // the code, with the accounts credited on settlement.
    c.add({"codes_cab", "POLLICITATION",
           {autoInc("NUM_SERIE"),
            text("CODE", 10),
            text("LIBELLE", 40),
            real("VALEUR"),
            real("CIOS"),
            text("CODE_CIE", 5),
            text("NUM_COMPTE", 8),
            text("NUM_COMPTE_CIOS", 8)},
           "NUM_SERIE",
           {{"NUM_SERIE", "NUM_SERIE"},
            {"ORD_CODE", "CODE"}},
           "NUM_SERIE", 0});
}

}  // namespace

void addCodesTables(Catalogue &c)
{
    addDeliveredLists(c);
    addFirmLists(c);
}

}  // namespace store::catalogue

#include "store/Catalogue.h"

// The empty work tables of a term-invoicing run. Each run copies them into its own
// folder under tables/quiterm ("qt" + year + month) and opens them there on demand.

namespace {

// QUITERM and ERREURS carry the same line: one policy of the run.
std::vector<store::FieldDef> termLineFields()
{
    using namespace store;
    return {autoInc("NUM_SERIE"),
            text("NUM_BORDEREAU", 10),
            text("NUM_POLICE", 50),
            text("CODE_CIE", 10),
            text("COMPAGNIE", 60),
            text("NOM", 60),
            text("PRENOM", 60),
            text("NUM_COMPTE", 8),
            text("APT", 10),
            text("FAMILLE_PRODUIT", 20),
            text("RISQUE", 100),
            real("PRIME_NETTE"),
            real("PRIME_TTC"),
            real("ANC_PRIME_TTC"),
            real("COMMISSION"),
            real("NETCIE"),
            real("POURCEN_AUGM"),
            real("BONUS"),
            real("INDICE"),
            text("INDIC", 20),
            real("FRAIS_ECHEANCE"),
            text("CONFIE", 1),
            integer("MOIS"),
            integer("ANNEE"),
            date("ASSUR_AU"),
            date("ASSUR_DU"),
            boolean("S"),
            boolean("VALIDE"),
            text("COMMENTAIRES", 100)};
}

}  // namespace

void store::catalogue::addQuitermTables(Catalogue &c)
{
    // The lines to issue, in the orders of the run's sort buttons.
    c.add({"quiterm_modele", "QUITERM", termLineFields(), "NUM_SERIE",
           {{"IDX_POURCEN_AUGM", "POURCEN_AUGM"},
            {"ORD_NUM_POLICE", "NUM_POLICE"},
            {"ORD_CODE_CIE_NOM", "CODE_CIE;NOM"},
            {"ORD_NUM_COMPTE", "NUM_COMPTE"},
            {"ORD_NOM", "NOM"}},
           "CODE_CIE;NOM", 1});

    // The error journal: policies that could not be placed on the schedule.
    c.add({"quiterm_modele", "ERREURS", termLineFields(), "NUM_SERIE",
           {{"ORD_NUM_POLICE", "NUM_POLICE"},
            {"ORD_CODE_CIE_NUM_POLICE", "CODE_CIE;NUM_POLICE"}},
           "CODE_CIE;NUM_POLICE", 1});
}

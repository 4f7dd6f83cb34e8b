#include "store/Catalogue.h"

// The claims database: claims with their third parties, actions done and indemnities,
// and the lists the claim screen picks from (natures, states, kinds of action and of
// settlement, direct-settlement cases, experts and repairers).

namespace {

// A code list: a unique CODE and its label, read in CODE order.
store::TableDef codeList(const char *name)
{
    using namespace store;
    return {"sinistres", name, {text("CODE", 10), text("LIBELLE", 60)}, "CODE", {}, "CODE", 0};
}

// Experts and repairers share one layout. Rows are keyed by NUM_SERIE: a new person is
// saved empty before the dialog names it.
store::TableDef personList(const char *name)
{
    using namespace store;
    return {"sinistres", name,
            {autoInc("NUM_SERIE"),
             text("NOM", 60),
             text("PRENOM", 60),
             text("ADR1", 60),
             text("ADR2", 60),
             text("CP", 10),
             text("VILLE", 60),
             text("TEL", 20),
             text("FAX", 20)},
            "NUM_SERIE",
            {{"ORD_NOM", "NOM"}},
            "NOM", 0};
}

}  // namespace

void store::catalogue::addSinistresTables(Catalogue &c)
{
    // One row per claim. NUM_SINISTRE is the claim's year followed by NUM_SERIE; the
    // policy, client, expert and repairer fields are copies taken when they are chosen.
    c.add({"sinistres", "SINISTRES",
           {autoInc("NUM_SERIE"),
            text("NUM_SINISTRE", 20),
            text("NUM_POLICE", 50),
            text("SITUATION", 10),
            date("DATE_EFFET"),
            text("COMPAGNIE", 10),
            text("RISQUE", 100),
            text("NUM_PRODUIT", 20),
            text("FAM_PRODUIT", 60),
            text("GARANTIE", 255),
            text("PORTEFEUILLE", 10),
            text("POLLICITATION", 20),
            integer("NUM_CLIENT"),
            text("TITRE_CLI", 10),
            text("NOM_CLIENT", 60),
            text("PRENOM_CLIENT", 60),
            text("ADR1_CLI", 60),
            text("ADR2_CLI", 60),
            text("CP_CLI", 10),
            text("VILLE_CLI", 60),
            boolean("CLOTURE"),
            date("DATE_CLOTURE"),
            text("NUM_SIN_CIE", 30),
            date("DATE_SIN"),
            text("LIEU_SIN", 60),
            text("NATURE_SIN", 10),
            text("CM", 10),
            text("NOM_CONDUC", 60),
            text("DOMMAGES", 255),
            text("CAS_IDA", 10),
            text("XY", 10),
            real("RESPONSABLE"),
            text("NOM_EXPERT", 60),
            text("PRENOM_EXP", 60),
            text("ADR1_EXP", 60),
            text("ADR2_EXP", 60),
            text("CP_EXP", 10),
            text("VILLE_EXP", 60),
            text("TEL_EXP", 20),
            text("FAX_EXP", 20),
            text("NOM_REP", 60),
            text("PRENOM_REP", 60),
            text("ADR1_REP", 60),
            text("ADR2_REP", 60),
            text("CP_REP", 10),
            text("VILLE_REP", 60),
            text("TEL_REP", 20),
            text("FAX_REP", 20),
            text("CODE_SIT", 10),
            text("LIB_SIT", 60),
            real("EVALUATION"),
            real("COUT"),
            real("FRAIS_DOSSIER"),
            text("PV", 30),
            text("OBS", 255),
            boolean("SELECTION")},
           "NUM_SERIE",
           {{"IDX_CLIENT_DATE_EFFET", "NUM_CLIENT;DATE_EFFET"},
            {"ORD_NUM_SINISTRE", "NUM_SINISTRE"},
            {"ORD_NUM_POLICE", "NUM_POLICE"},
            {"ORD_NUM_CLIENT", "NUM_CLIENT"},
            {"ORD_NOM_CLIENT_PRENOM_CLIENT", "NOM_CLIENT;PRENOM_CLIENT"},
            {"ORD_DATE_SIN", "DATE_SIN"}},
           "NUM_CLIENT", 0});

    // Third parties of a claim.
    c.add({"sinistres", "TIERS",
           {autoInc("NUM_SERIE"),
            text("NUM_SINISTRE", 20),
            text("NOM_TIERS", 60),
            text("PRENOM_TIERS", 60),
            text("ADR1_TIERS", 60),
            text("ADR2_TIERS", 60),
            text("CP_TIERS", 10),
            text("VILLE_TIERS", 60),
            text("TEL_TIERS", 20),
            text("VEHI_TIERS", 40),
            text("IMMA_TIERS", 20),
            text("POLI_TIERS", 50),
            text("CIE_TIERS", 60),
            text("GTA_TIERS", 30),
            text("REF_ADV_TIERS", 30),
            memo("OBS_TIERS")},
           "NUM_SERIE",
           {{"ORD_NUM_SINISTRE", "NUM_SINISTRE"}},
           "NUM_SINISTRE", 0});

    // Follow-up actions done on a claim, by claim then date.
    c.add({"sinistres", "ACT_REA",
           {autoInc("NUM_SERIE"),
            text("NUM_SINISTRE", 20),
            date("DATE"),
            text("CODE_ACTION", 10),
            text("LIB_ACTION", 60),
            text("COMMENTAIRE", 255),
            text("SITUATION", 10)},
           "NUM_SERIE",
           {{"IDX_SINISTRE_DATE", "NUM_SINISTRE;DATE"}},
           "IDX_SINISTRE_DATE", 0});

    // Indemnities of a claim; those of code "CAB" add up into the claim's COUT.
    c.add({"sinistres", "INDEMNITES",
           {autoInc("NUM_SERIE"),
            text("NUM_SINISTRE", 20),
            date("DATE"),
            text("CODE_REGL", 10),
            text("LIB_REGL", 60),
            real("MONTANT"),
            text("BANQUE", 30),
            text("OBS", 255)},
           "NUM_SERIE",
           {{"IDX_SINISTRE_DATE", "NUM_SINISTRE;DATE"}},
           "IDX_SINISTRE_DATE", 0});

    c.add(codeList("NAT_SIN"));
    c.add(codeList("SITUATION_SINISTRE"));
    c.add(codeList("ACT_SIN"));
    c.add(codeList("REGL_SIN"));

    // Cases of the direct-settlement convention between insurers.
    c.add({"sinistres", "IDA",
           {text("CAS", 10), text("XY", 10), real("RESPONSABLE")},
           "CAS", {}, "CAS", 0});

    c.add(personList("EXPERT"));
    c.add(personList("REPARATEURS"));
}

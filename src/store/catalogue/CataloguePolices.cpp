#include "store/Catalogue.h"

// Tables of the `polices` database: the policies, the rows that hang on a policy number
// (amendments, their history, bonus history, pollicitation contracts, guarantees) and the
// business introducers.
//
// NUM_POLICE is the only link between a policy and its details, receipts and claims; it
// is 20 characters wide everywhere it is stored, which leaves room for the "X" prefix a
// migration puts before a number. Names and addresses copied from the client keep the
// client row's widths.

namespace store::catalogue {

namespace {

// The free fields of the "Ecran +" page: R1-R12, R21-R25, R31-R33, R41-R45.
void appendFreeFields(std::vector<FieldDef> &fields)
{
    static const std::pair<int, int> ranges[] = {{1, 12}, {21, 25}, {31, 33}, {41, 45}};
    for (const auto &[first, last] : ranges)
        for (int n = first; n <= last; ++n)
            fields.push_back({QStringLiteral("R%1").arg(n), FieldType::Text, 40});
}

// A detail of POLICES, read through its link on NUM_POLICE.
TableDef policyDetail(const char *name, std::vector<FieldDef> ownFields)
{
    std::vector<FieldDef> fields{autoInc("NUM_SERIE"), text("NUM_POLICE", 20)};
    for (FieldDef &f : ownFields)
        fields.push_back(std::move(f));
    return {"polices", name, std::move(fields), "NUM_SERIE",
            {{"ORD_NUM_POLICE", "NUM_POLICE"}}, "NUM_POLICE", 0};
}

}  // namespace

void addPolicesTables(Catalogue &c)
{
    std::vector<FieldDef> policy{
        autoInc("NUM_SERIE"),
        text("NUM_POLICE", 20),
        integer("NUM_CLIENT"),
        text("NUM_COMPTE", 8),
        text("NOM", 30),
        text("PRENOM", 25),
        text("NOM2", 30),
        text("PRENOM2", 25),
        text("TIT_CONTRACTAN", 4),
        text("NOM_CONTRACTAN", 30),
        text("PRE_CONTRACTAN", 25),
        text("ADR_CONTRACTAN", 30),
        text("ADR2_CONTRACTAN", 30),
        text("CP_CONTRACTAN", 10),
        text("VILLE_CONTRACTAN", 30),
        boolean("SELECTION"),
        text("SITUATION", 10),
        text("CODE_MVT", 10),
        text("PORTEFEUILLE", 2),
        // Takes the client's SUIVI_PAR (16 characters) when a policy is created.
        text("APPORTEUR", 16),
        date("DATE_REALI"),
        date("DATE_MODIF"),
        text("FAMILLE_PRODUIT", 10),
        text("COMPAGNIE", 5),
        text("CODE_PRODUIT", 10),
        text("LIBELLE_PRODUIT", 50),
        text("RISQUE", 60),
        text("MRQ_BIEN", 40),
        text("GARANTIES", 255),
        // A number kept as text: it is written as typed by the index change.
        text("INDICE", 15),
        real("BONUS"),
        text("BONUS_MOIS", 2),
        text("BONUS_ANNEE", 4),
        date("DATE_EFFET"),
        integer("JOUR_ECH"),
        integer("MOIS_ECH"),
        integer("FRACTION"),
        date("QUITERM"),
        date("DERQUIT"),
        text("ENC_CONFIE", 1),
        text("PRELEV", 1),
        text("BANQUE", 30),
        real("PRIME_NETTE_AN"),
        real("PRIME_NETTE_FRA"),
        real("PRIME_TTC_AN"),
        real("PRIME_TTC_FRA"),
        real("FRAIS_DOSSIER"),
        real("FRAIS_ECHEANCE"),
        real("MONTANT_POLLICITATION"),
        text("CODE_POLLICITATION", 10),
        real("PRIME_TTC_COMPT"),
        real("COM"),
        real("HONO_TTC"),
        real("TVA_HONO"),
    };
    appendFreeFields(policy);

    // NUM_POLICE is unique among live policies without regard to case: receipts, claims
    // and the lists compare policy numbers ignoring case, so two numbers that differ only
    // by case would share them. The orders are those of the policy window's sort menu
    // and of the client's policy list; NUM_COMPTE serves the rewrite of a renumbered
    // client's account.
    c.add({"polices", "POLICES", std::move(policy), "NUM_SERIE",
           {{"ORD_NUM_POLICE", "NUM_POLICE", /*unique*/ true},
            {"ORD_NUM_CLIENT", "NUM_CLIENT"},
            {"ORD_RISQUE", "RISQUE"},
            {"ORD_NOM_PRENOM", "NOM;PRENOM"},
            {"ORD_FAMILLE_PRODUIT", "FAMILLE_PRODUIT"},
            {"ORD_COMPAGNIE", "COMPAGNIE"},
            {"ORD_CODE_PRODUIT", "CODE_PRODUIT"},
            {"ORD_NUM_CLIENT_DATE_EFFET", "NUM_CLIENT;DATE_EFFET"},
            {"ORD_NUM_CLIENT_NUM_POLICE", "NUM_CLIENT;NUM_POLICE"},
            {"ORD_NUM_CLIENT_NUM_POLICE_DATE_EFFET", "NUM_CLIENT;NUM_POLICE;DATE_EFFET"},
            {"ORD_NUM_CLIENT_SITUATION", "NUM_CLIENT;SITUATION"},
            {"ORD_NUM_COMPTE", "NUM_COMPTE"}},
           "NUM_CLIENT", 0});

    // LIBELLE receives the values an amendment replaced (a whole address, or the risk
    // with its product and guarantees): it is a memo so that nothing is cut.
    c.add(policyDetail("AVENANTS",
                       {integer("NUM_MVT"),
                        date("DATE_EFFET"),
                        text("CODE_SITUATION", 10),
                        text("LIB_SITUATION", 40),
                        text("CODE_MVT", 10),
                        memo("LIBELLE"),
                        text("RISQUE", 60)}));

    c.add(policyDetail("HISTORIQUE_AVTS",
                       {integer("NUM_AVT"),
                        date("DATE_EFFET"),
                        text("MARQUE_BIEN", 40),
                        text("RISQUE", 60),
                        integer("FRA"),
                        real("BONUS"),
                        text("INDICE", 15),
                        real("PRIME_AN_HT"),
                        real("PRIME_AN_TTC"),
                        real("FRAIS")}));

    // The former coefficient with the month and year it applied from, as the policy
    // holds them (BONUS_MOIS, BONUS_ANNEE).
    c.add(policyDetail("HISTORIQUE_BONUS",
                       {real("BONUS"),
                        text("MOIS", 2),
                        text("ANNEE", 4)}));

    c.add(policyDetail("POLLICIT",
                       {text("CODE", 10),
                        text("CODE_CIE", 5),
                        text("NOM", 30),
                        date("DATE_EFFET"),
                        integer("NBRE"),
                        date("DATE_DERNIER"),
                        date("DATE_PROCHAIN"),
                        real("MONTANT")}));

    c.add(policyDetail("GARANTIES",
                       {text("CODE_GAR", 10),
                        real("MONTANT"),
                        real("FRANCHISE")}));

    // Business introducers. CODE is as wide as POLICES.APPORTEUR; rows with an empty
    // CODE may exist (the lists skip them), so CODE is not a key.
    c.add({"polices", "APPORTEURS",
           {autoInc("NUM_SERIE"),
            text("CODE", 16),
            text("LIBELLE", 30),
            real("POURCENTAGE"),
            integer("NB_RETROCESSION")},
           "NUM_SERIE", {{"ORD_CODE", "CODE"}}, "CODE", 0});
}

}  // namespace store::catalogue

#include "store/Catalogue.h"

// Tables of the client file: the client itself and the rows that hang on its number
// (database `clients`), family members and their hobbies (`famille`), bank accounts
// and the policies each account pays (`banques`).
//
// Every detail table carries NUM_SERIE as row identity and is read through a link on
// NUM_CLIENT (or, for hobbies and the bank's policy rows, on the member's NUM and the
// account's COMPTE); each link field has an index so that the detail ranges stay cheap.
// Widths of names and addresses follow the client row (NOM 30, PRENOM 25, ADRESSE 25,
// VILLE 30) so that a value copied from one table to another is never cut.

namespace store::catalogue {

void addClientsTables(Catalogue &c)
{
    // CLIENTS. REGIME_SOC is three characters wide: its list offers "TNS".
    c.add({"clients", "CLIENTS",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            text("SITUATION", 10),
            text("SUIVI_PAR", 16),
            date("DATE_ENTREE"),
            dateTime("DATE_MODIF"),
            text("TITRE", 4),
            text("NOM", 30),
            text("PRENOM", 25),
            text("ADRESSE1", 25),
            text("ADRESSE2", 25),
            text("CODE_POSTAL", 10),
            text("VILLE", 30),
            text("PAYS", 3),
            text("CSP", 2),
            text("SIT_FAMILLE", 1),
            text("REGIME_SOC", 3),
            dateTime("NE_LE"),
            text("SEXE", 1),
            smallInt("ENFANTS"),
            text("GEOTYPE_1", 2),
            text("GEOTYPE_2", 2),
            text("PROFESSION", 15),
            text("EMPLOYEUR", 15),
            text("CODE_APE", 4),
            text("REVENUS", 2),
            text("HOBBY", 2),
            integer("NUM_ORIGINE"),
            boolean("SELECTION"),
            text("C1", 5),
            text("C2", 5),
            dateTime("C3"),
            integer("C4"),
            integer("C5"),
            integer("C6"),
            integer("NUM_CLI_LIE"),
            text("NUM_COMPTE", 8),
            text("SAISI_PAR", 16),
            richMemo("NOTES"),
            text("CAT_PROF", 16),
            text("REVENUS2", 16),
            text("TITRE2", 4),
            text("NOM2", 30),
            text("PRENOM2", 25),
            text("LIBELLE_ACTION", 30),
            integer("NUM_DOSSIER")},
           "NUM_SERIE",
           {{"IDX_NUM_CLIENT", "NUM_CLIENT", /*unique*/ true},
            {"IDX_NOM", "NOM"},
            {"IDX_PRENOM", "PRENOM"},
            {"IDX_CODE_POSTAL", "CODE_POSTAL"},
            {"IDX_VILLE", "VILLE"},
            {"IDX_PROFESSION", "PROFESSION"},
            {"IDX_NUM_CLI_LIE", "NUM_CLI_LIE"},
            {"IDX_NUM_COMPTE", "NUM_COMPTE"},
            {"ORD_NOM_PRENOM", "NOM;PRENOM"}},
           "NUM_CLIENT", 0});

    // The client's means of contact: a telephone number or an e-mail address in NUM_ADR.
    c.add({"clients", "CONTACT",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            text("TYPE_CONTACT", 10),
            text("NOM", 30),
            text("NUM_ADR", 60)},
           "NUM_SERIE", {{"ORD_NUM_CLIENT", "NUM_CLIENT"}}, "NUM_CLIENT", 0});

    c.add({"clients", "PERMIS",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            text("CAT_PERMIS", 10),
            date("DATE_PERMIS"),
            text("NUM_PERMIS", 20),
            text("PREFECTURE", 30)},
           "NUM_SERIE", {{"ORD_NUM_CLIENT", "NUM_CLIENT"}}, "NUM_CLIENT", 0});

    // Hours are kept as typed ("9h", "14:30"): the grid takes them as free text.
    c.add({"clients", "DISPONIBILITES",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            text("DISPO_J", 10),
            text("DISPO_H1", 10),
            text("DISPO_H2", 10),
            text("LIEU", 30)},
           "NUM_SERIE", {{"ORD_NUM_CLIENT", "NUM_CLIENT"}}, "NUM_CLIENT", 0});

    c.add({"clients", "RELATIONS",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            text("TITRE", 4),
            text("NOM", 30),
            text("PRENOM", 25),
            text("FONCTION", 30),
            text("TEL", 20),
            text("POSTE", 10),
            text("FAX", 20),
            text("EMAIL", 60),
            memo("OBS")},
           "NUM_SERIE", {{"ORD_NUM_CLIENT", "NUM_CLIENT"}}, "NUM_CLIENT", 0});

    // The sponsor. The PAR_* fields are only printed on the client sheet: PAR_CLI and
    // PAR_PAR are marks with the sponsoring client's number and name beside them;
    // PAR_EXT names a sponsor from outside the firm's clients.
    c.add({"clients", "PARRAIN",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            text("NOM", 30),
            text("PRENOM", 25),
            boolean("PAR_CLI"),
            integer("NUM_PAR_CLI"),
            text("NOM_PAR_CLI", 30),
            boolean("PAR_PAR"),
            integer("NUM_PAR_PAR"),
            text("NOM_PAR_PAR", 30),
            text("PAR_EXT", 60)},
           "NUM_SERIE", {{"ORD_NUM_CLIENT", "NUM_CLIENT"}}, "NUM_CLIENT", 0});

    // Family members. NUM is the member's own number and the link key of HOBBIES.
    c.add({"famille", "FAMILLE",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            integer("NUM"),
            text("LIEN_PAREN", 20),
            text("NOM_AUTRE", 30),
            text("PRENOM_AUT", 25),
            date("DATE_NAISS"),
            text("SEXE_AUTRE", 1),
            text("CSP_AUTRE", 2),
            text("REGIME_AUT", 3),
            text("REVENUS_AU", 16),
            memo("OBS")},
           "NUM_SERIE", {{"ORD_NUM_CLIENT", "NUM_CLIENT"}}, "NUM_CLIENT", 0});

    // HOBBIES.NUM_CLIENT holds the member's FAMILLE.NUM, not a client number; NUM_CLI
    // holds the client's number, since member numbers are only unique within a client.
    c.add({"famille", "HOBBIES",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            text("NOM_HOBBY", 30),
            integer("NUM_CLI")},
           "NUM_SERIE", {{"ORD_NUM_CLIENT", "NUM_CLIENT"}, {"ORD_NUM_CLI_NUM_CLIENT", "NUM_CLI;NUM_CLIENT"}},
           "NUM_CLI;NUM_CLIENT", 0});

    // Bank accounts. COMPTE is wide enough for an IBAN; it is the link key of the
    // bank database's POLICES rows, whose NUM_COMPTE has the same width.
    c.add({"banques", "BANQUES",
           {autoInc("NUM_SERIE"),
            integer("NUM_CLIENT"),
            text("NOM_TITULA", 30),
            text("PRENOM_TIT", 25),
            text("NOM_BQE", 30),
            text("AGENCE", 30),
            text("AD1_BQE", 30),
            text("AD2_BQE", 30),
            text("CP_BQE", 10),
            text("VILLE_BQE", 30),
            text("TEL_BQE", 20),
            text("FAX_BQE", 20),
            text("CODE_BQE", 10),
            text("CODE_GUICH", 10),
            text("COMPTE", 34),
            text("CLE", 4),
            text("CODE_SIT", 10),
            text("LIB_SIT", 30),
            text("SIT", 30)},
           "NUM_SERIE", {{"ORD_NUM_CLIENT", "NUM_CLIENT"}}, "NUM_CLIENT", 0});

    // The policies an account pays. Linked to BANQUES by NUM_COMPTE = COMPTE; renaming
    // a policy rewrites these rows by NUM_POLICE. NUM_POLICE is as wide as the policy's.
    c.add({"banques", "POLICES",
           {autoInc("NUM_SERIE"),
            text("NUM_COMPTE", 34),
            text("NUM_POLICE", 20)},
           "NUM_SERIE",
           {{"ORD_NUM_COMPTE", "NUM_COMPTE"},
            {"ORD_NUM_POLICE", "NUM_POLICE"}},
           "NUM_COMPTE", 0});
}

}  // namespace store::catalogue

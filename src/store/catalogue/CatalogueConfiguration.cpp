#include "store/Catalogue.h"

// Tables of the user accounts (`login`), of the firm-wide and per-user settings
// (`configuration`) and of the audit trail (`evenements`).

namespace store::catalogue {

namespace {

void addLoginTables(Catalogue &c)
{
    c.add({"login", "LOGIN",
           {autoInc("NUM_SERIE"),           // account number; 1 is the administrator
            text("UTILISATEUR", 16),        // written as SAISI_PAR / SUIVI_PAR (16 wide)
            text("MOT_DE_PASSE", 128),      // an encoded Argon2id hash, never the password
            text("ADMINISTRATEUR", 3),      // "Oui" / "Non"
            text("ACCES_CLIENTS", 15),      // "Total", "Lecture seule", "Aucun"
            text("ACCES_POLICES", 15),
            text("ACCES_COMPTA", 15)},
           "NUM_SERIE",
           // The login locates the account by name, ignoring case.
           {{"ORD_UTILISATEUR", "UTILISATEUR"}},
           "NUM_SERIE", 0});
}

void addSettingsTables(Catalogue &c)
{
    // One firm-wide row, read and edited in place.
    c.add({"configuration", "Configuration",
           {integer("MAX_NUM_CLIENT"),
            boolean("ATTRIB_1ER_NUM_CLIENT_LIB"),
            integer("MAX_NUM_POLICE"),
            text("COMPTE_CAISSE", 8),
            integer("JOURNAL_DEFAUT"),      // NUM_SERIE of the default JOURNAL_BANQUE row
            real("TOLERANCE_PAIEMENT"),
            memo("MSG_ACCUEIL_LOGIN"),      // shown in a memo of the login dialog
            text("SIREN", 9)},              // names the legal export of the entries
           {}, {}, {}, 0});

    // One row per user, detail of LOGIN by NUM_UTILISATEUR = LOGIN.NUM_SERIE.
    c.add({"configuration", "Divers",
           {integer("NUM_UTILISATEUR"),
            boolean("CIOS_VISIBLE"),
            integer("TOLERANCE_CREATION_CLI"),
            memo("SIGNATURE"),
            real("MARGE_RECH_MONTANT")},
           {},
           {{"ORD_NUM_UTILISATEUR", "NUM_UTILISATEUR", true}},
           "NUM_UTILISATEUR", 0});

    // One row per user like Divers; each colour is an integer colour value.
    c.add({"configuration", "Couleurs",
           {integer("NUM_UTILISATEUR"),
            integer("LABELS"),
            integer("LAB_FD"),
            integer("EDIT"),
            integer("EDIT_FD"),
            integer("PANELS"),
            integer("LIGN_SEL"),
            integer("FENETRES"),
            integer("FENETRECLI"),
            integer("FENETREPOL"),
            integer("FENETRESIN")},
           {},
           {{"ORD_NUM_UTILISATEUR", "NUM_UTILISATEUR", true}},
           "NUM_UTILISATEUR", 0});

    // Default ticks of the client sheet's sections (one row).
    c.add({"configuration", "IMPR_CLIENT",
           {boolean("POLICES"),
            boolean("CONTACTS"),
            boolean("PERMIS"),
            boolean("DISPONIBILITES"),
            boolean("QUITTANCES"),
            boolean("REGLEMENTS"),
            boolean("RELATIONS"),
            boolean("BANQUES"),
            boolean("FAMILLE"),
            boolean("HISTO_QIT"),
            boolean("ACTIONS"),
            boolean("ECRAN_PLUS")},
           {}, {}, {}, 0});

    // Default ticks of the policy sheet's sections (one row).
    c.add({"configuration", "IMPR_POLICE",
           {boolean("AVENANTS"),
            boolean("PRIMES"),
            boolean("ECRAN_PLUS"),
            boolean("REGLEMENTS"),
            boolean("GARANTIES"),
            boolean("QUITTANCES"),
            boolean("HISTO_QIT"),
            boolean("PRELEVEMENTS"),
            boolean("PARAMETRES")},
           {}, {}, {}, 0});

    // Captions of the policies' free fields, one row per product family.
    std::vector<FieldDef> labels{text("FAM_PROD", 10)};
    const auto addCaptions = [&labels](int first, int last) {
        for (int i = first; i <= last; ++i)
            labels.push_back({QStringLiteral("R%1").arg(i), FieldType::Text, 30});
    };
    addCaptions(1, 12);
    addCaptions(21, 25);
    addCaptions(31, 33);
    addCaptions(41, 45);
    c.add({"configuration", "LABELS_R", std::move(labels), {},
           {{"ORD_FAM_PROD", "FAM_PROD", true}},
           "FAM_PROD", 0});

    // Accounts of the firm's own postings (one row); opened on demand.
    c.add({"configuration", "NUM_COMPTE",
           {text("ACHATQIT", 8),
            text("VENTEQIT", 8),
            text("FRAISQIT", 8),
            text("FRAISDOS", 8),
            text("HONORAIRES", 8),
            text("TVACOLLECTE", 8),
            text("PERTESEXC", 8),
            text("PROFITEXC", 8)},
           {}, {}, {}, 1});

    // Default guarantees of a product family, detail of FAMILLE_PRODUITS by
    // FAM_PROD = CODE; read in table order when a policy's family changes.
    c.add({"configuration", "GAR_DEF_FAM_PROD",
           {text("FAM_PROD", 10),
            text("CODE_GAR", 10)},
           {},
           {{"ORD_FAM_PROD", "FAM_PROD"}},
           {}, 0});

    // Miscellaneous code lists, one list per TABLENAME (SITUATION, MOUVEMENT, ...).
    c.add({"configuration", "PARAMETRES",
           {text("TABLENAME", 20),
            text("CODE", 10),
            text("LIBELLE", 40)},
           {},
           {{"TABLENAME", "TABLENAME"},
            // The combo boxes read one list in code order.
            {"ORD_TABLENAME_CODE", "TABLENAME;CODE"}},
           "TABLENAME", 0});

    // Bookmark definitions of the letter merge, one row per code.
    c.add({"configuration", "def_signets",
           {text("CODE", 40),
            text("CHAMPS", 40),
            text("FORMAT", 40),
            text("FORMULE", 120),
            text("FONCTION", 20),
            text("DESCRIPTION", 120),
            text("DATABASENAME", 40),
            text("TABLENAME", 40)},
           {},
           // Codes are looked up ignoring case; the palette lists a table's codes
           // in code order.
           {{"ORD_CODE", "CODE", true},
            {"ORD_TABLENAME_CODE", "TABLENAME;CODE"}},
           "CODE", 0});
}

void addEventTables(Catalogue &c)
{
    // The firm's audit trail: who did what, to which record, when.
    c.add({"evenements", "EVENEMENTS",
           {autoInc("NUM_SERIE"),
            dateTime("DATE_HEURE"),
            text("UTILISATEUR", 16),
            text("CATEGORIE", 30),
            text("TEXTE", 120),
            text("NOM_TABLE", 40),
            text("CLE", 40)},
           "NUM_SERIE",
           {{"DATE_HEURE", "DATE_HEURE"}},
           "DATE_HEURE", 0});
}

}  // namespace

void addConfigurationTables(Catalogue &c)
{
    addLoginTables(c);
    addSettingsTables(c);
    addEventTables(c);
}

}  // namespace store::catalogue

#include "store/Catalogue.h"

#include <utility>

// Rows a new data root is created with: the single rows the program edits in place
// (it never inserts them), the administrator's options, and the code lists delivered
// with the system. The administrator's LOGIN row is written by `ardo-admin init`, which
// asks for the password; companies and products are the firm's own data.

namespace store::catalogue {

namespace {

using CodeLabel = std::pair<const char *, const char *>;

SeedRows codeRows(const char *database, const char *table,
                  std::initializer_list<CodeLabel> codes)
{
    SeedRows seed{database, table, {"CODE", "LIBELLE"}, {}};
    for (const CodeLabel &c : codes)
        seed.rows.push_back({QString::fromUtf8(c.first), QString::fromUtf8(c.second)});
    return seed;
}

void addSingleRows(Catalogue &c)
{
    c.addSeed({"configuration", "Configuration",
               {"MAX_NUM_CLIENT", "ATTRIB_1ER_NUM_CLIENT_LIB", "MAX_NUM_POLICE",
                "COMPTE_CAISSE", "JOURNAL_DEFAUT", "TOLERANCE_PAIEMENT",
                "MSG_ACCUEIL_LOGIN"},
               {{0, false, 0,
                 // "531" (caisse): a manual account may not begin with "530".
                 QStringLiteral("53100000"),
                 // The first bank journal created becomes the default one.
                 1,
                 // Payments must match their receipts exactly until the firm
                 // chooses a tolerance.
                 0.0,
                 QStringLiteral("Bienvenue dans Ardane.")}}});

    // Default sections of the client and policy sheets: the file itself, its
    // contracts and its money; the rest is ticked by hand when needed.
    c.addSeed({"configuration", "IMPR_CLIENT",
               {"POLICES", "CONTACTS", "PERMIS", "DISPONIBILITES", "QUITTANCES",
                "REGLEMENTS", "RELATIONS", "BANQUES", "FAMILLE", "HISTO_QIT", "ACTIONS",
                "ECRAN_PLUS"},
               {{true, true, false, false, true, true, false, false, true, false, false,
                 false}}});
    c.addSeed({"configuration", "IMPR_POLICE",
               {"AVENANTS", "PRIMES", "ECRAN_PLUS", "REGLEMENTS", "GARANTIES",
                "QUITTANCES", "HISTO_QIT", "PRELEVEMENTS", "PARAMETRES"},
               {{true, true, false, false, true, true, false, false, true}}});

    // Accounts of the firm's own postings, following the French chart of accounts.
    // Fees are income in "708" so that "706" stays the companies' commissions.
    c.addSeed({"configuration", "NUM_COMPTE",
               {"ACHATQIT", "VENTEQIT", "FRAISQIT", "FRAISDOS", "HONORAIRES",
                "TVACOLLECTE", "PERTESEXC", "PROFITEXC"},
               {{QStringLiteral("60400000"), QStringLiteral("70800000"),
                 QStringLiteral("70810000"), QStringLiteral("70820000"),
                 QStringLiteral("70830000"), QStringLiteral("44571000"),
                 QStringLiteral("67100000"), QStringLiteral("77100000")}}});

    // The firm's identity is typed in "Paramètres du Cabinet", which only edits
    // the existing row.
    c.addSeed({"codes_cab", "INFOS_CAB",
               {"NOM", "ADRESSE1", "ADRESSE2", "CP", "VILLE", "TEL", "FAX", "EMAIL",
                "SITE_WEB", "DELAI_PAIEMENT"},
               {{QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                 QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                 QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), 15}}});
}

void addAdministratorOptions(Catalogue &c)
{
    // Account 1 is the administrator created by `ardo-admin init`. A new account
    // copies the colours of the first account, so these are every user's defaults.
    // Colours are RGB values 0xRRGGBB.
    c.addSeed({"configuration", "Couleurs",
               {"NUM_UTILISATEUR", "LABELS", "LAB_FD", "EDIT", "EDIT_FD", "PANELS",
                "LIGN_SEL", "FENETRES", "FENETRECLI", "FENETREPOL", "FENETRESIN"},
               {{1,
                 0x000000,    // labels: black text
                 0xF0F0F0,    // label background: window grey
                 0x000000,    // edit boxes: black text
                 0xFFFFFF,    // on white
                 0xF0F0F0,    // panels
                 0xCCE4F7,    // selected grid row: light blue
                 0xF0F0F0,    // other windows
                 0xE6EEF7,    // client window: pale blue
                 0xE8F3E8,    // policy window: pale green
                 0xF7EAE6}}}); // claim window: pale rose

    c.addSeed({"configuration", "Divers",
               {"NUM_UTILISATEUR", "CIOS_VISIBLE", "TOLERANCE_CREATION_CLI", "SIGNATURE",
                "MARGE_RECH_MONTANT"},
               // The administrator runs the firm and sees the commissions; the amount
               // searches start from the margin they are reset to (0.10 %).
               {{1, true, 2, QStringLiteral(""), 0.10}}});
}

void addDeliveredCodes(Catalogue &c)
{
    // Title codes as the letters read them: "M", "MME" and "MLE" give the civility
    // words; any other title is addressed as "Monsieur".
    c.addSeed(codeRows("codes", "TITRES",
                       {{"M", "Monsieur"},
                        {"MME", "Madame"},
                        {"MLE", "Mademoiselle"},
                        {"MM", "Messieurs"},
                        {"DR", "Docteur"},
                        {"ME", "Maître"},
                        {"STE", "Société"},
                        {"ETS", "Établissements"},
                        {"ASS", "Association"}}));

    c.addSeed(codeRows("codes", "PERMIS",
                       {{"AM", "Cyclomoteurs et quadricycles légers"},
                        {"A1", "Motocyclettes légères (125 cm³ au plus)"},
                        {"A2", "Motocyclettes de 35 kW au plus"},
                        {"A", "Motocyclettes"},
                        {"B1", "Quadricycles lourds à moteur"},
                        {"B", "Véhicules de 3,5 t au plus"},
                        {"BE", "Catégorie B avec remorque de plus de 750 kg"},
                        {"C1", "Véhicules de 3,5 t à 7,5 t"},
                        {"C1E", "Catégorie C1 avec remorque de plus de 750 kg"},
                        {"C", "Poids lourds de plus de 3,5 t"},
                        {"CE", "Catégorie C avec remorque de plus de 750 kg"},
                        {"D1", "Transport de 16 passagers au plus"},
                        {"D1E", "Catégorie D1 avec remorque de plus de 750 kg"},
                        {"D", "Transport en commun de personnes"},
                        {"DE", "Catégorie D avec remorque de plus de 750 kg"}}));

    // "mail" is the type that lets the client window send a mail.
    c.addSeed(codeRows("codes", "CONTACT",
                       {{"tel", "Téléphone domicile"},
                        {"port", "Téléphone portable"},
                        {"bur", "Téléphone bureau"},
                        {"fax", "Télécopie"},
                        {"mail", "Adresse e-mail"},
                        {"web", "Site internet"}}));

    c.addSeed(codeRows("codes", "PAYS",
                       {{"FR", "France"},
                        {"GP", "Guadeloupe"},
                        {"MQ", "Martinique"},
                        {"GF", "Guyane"},
                        {"RE", "La Réunion"},
                        {"YT", "Mayotte"},
                        {"NC", "Nouvelle-Calédonie"},
                        {"PF", "Polynésie française"},
                        {"PM", "Saint-Pierre-et-Miquelon"},
                        {"MC", "Monaco"},
                        {"AD", "Andorre"},
                        {"BE", "Belgique"},
                        {"LU", "Luxembourg"},
                        {"CH", "Suisse"},
                        {"DE", "Allemagne"},
                        {"AT", "Autriche"},
                        {"IT", "Italie"},
                        {"ES", "Espagne"},
                        {"PT", "Portugal"},
                        {"NL", "Pays-Bas"},
                        {"GB", "Royaume-Uni"},
                        {"IE", "Irlande"},
                        {"DK", "Danemark"},
                        {"SE", "Suède"},
                        {"FI", "Finlande"},
                        {"NO", "Norvège"},
                        {"IS", "Islande"},
                        {"PL", "Pologne"},
                        {"CZ", "Tchéquie"},
                        {"SK", "Slovaquie"},
                        {"HU", "Hongrie"},
                        {"SI", "Slovénie"},
                        {"HR", "Croatie"},
                        {"RO", "Roumanie"},
                        {"BG", "Bulgarie"},
                        {"GR", "Grèce"},
                        {"CY", "Chypre"},
                        {"MT", "Malte"},
                        {"EE", "Estonie"},
                        {"LV", "Lettonie"},
                        {"LT", "Lituanie"},
                        {"TR", "Turquie"},
                        {"RU", "Russie"},
                        {"UA", "Ukraine"},
                        {"MA", "Maroc"},
                        {"DZ", "Algérie"},
                        {"TN", "Tunisie"},
                        {"SN", "Sénégal"},
                        {"CI", "Côte d'Ivoire"},
                        {"CM", "Cameroun"},
                        {"US", "États-Unis"},
                        {"CA", "Canada"},
                        {"BR", "Brésil"},
                        {"CN", "Chine"},
                        {"JP", "Japon"},
                        {"IN", "Inde"},
                        {"AU", "Australie"}}));

    // Geographic types of a client's home: the kind of building, then its setting.
    c.addSeed(codeRows("codes", "TGEOB",
                       {{"MI", "Maison individuelle"},
                        {"MM", "Maison mitoyenne"},
                        {"AP", "Appartement"},
                        {"IM", "Immeuble collectif"},
                        {"FE", "Ferme, bâtiment agricole"},
                        {"LC", "Local commercial ou professionnel"}}));
    c.addSeed(codeRows("codes", "TGEOE",
                       {{"CV", "Centre-ville"},
                        {"UR", "Zone urbaine"},
                        {"PU", "Zone périurbaine"},
                        {"RU", "Zone rurale"},
                        {"LI", "Littoral"},
                        {"MO", "Montagne"}}));

    // Guarantees with the product families they belong to; the picker lists the
    // highest ORDRE first.
    SeedRows guarantees{"codes", "LISTE_GARANTIES", {"CODE", "LIBELLE", "ORDRE", "FAMILLE"}, {}};
    const struct { const char *code, *label; int order; const char *families; } list[] = {
        {"RC", "Responsabilité civile", 100, "AUTO;MOTO;CYCLO;BATEAU;HAB;"},
        {"DR", "Défense et recours", 90, "AUTO;MOTO;CYCLO;BATEAU;HAB;"},
        {"GC", "Garantie du conducteur", 85, "AUTO;MOTO;CYCLO;"},
        {"INC", "Incendie", 80, "AUTO;MOTO;BATEAU;HAB;"},
        {"VOL", "Vol", 75, "AUTO;MOTO;CYCLO;BATEAU;HAB;"},
        {"BDG", "Bris de glace", 70, "AUTO;HAB;"},
        {"DC", "Dommages collision", 65, "AUTO;MOTO;"},
        {"DTA", "Dommages tous accidents", 60, "AUTO;MOTO;BATEAU;"},
        {"DDE", "Dégâts des eaux", 55, "HAB;"},
        {"TGN", "Tempête, grêle, neige", 50, "AUTO;MOTO;BATEAU;HAB;"},
        {"CATNAT", "Catastrophes naturelles", 45, "AUTO;MOTO;CYCLO;BATEAU;HAB;"},
        {"ASS", "Assistance", 40, "AUTO;MOTO;CYCLO;BATEAU;HAB;"},
        {"PJ", "Protection juridique", 35, "AUTO;MOTO;HAB;PRO;"},
        {"RCPRO", "Responsabilité civile professionnelle", 30, "PRO;"},
        {"PE", "Pertes d'exploitation", 25, "PRO;"},
        {"DEC", "Décès", 20, "PREV;"},
        {"ITT", "Incapacité temporaire de travail", 15, "PREV;"},
        {"INV", "Invalidité", 10, "PREV;"},
        {"FS", "Frais de santé", 5, "SANTE;"},
    };
    for (const auto &g : list)
        guarantees.rows.push_back({QString::fromUtf8(g.code), QString::fromUtf8(g.label),
                                   g.order, QString::fromUtf8(g.families)});
    c.addSeed(std::move(guarantees));
}

void addParameterLists(Catalogue &c)
{
    SeedRows params{"configuration", "PARAMETRES", {"TABLENAME", "CODE", "LIBELLE"}, {}};
    const auto addList = [&params](const char *list, std::initializer_list<CodeLabel> codes) {
        for (const CodeLabel &code : codes)
            params.rows.push_back({QString::fromUtf8(list), QString::fromUtf8(code.first),
                                   QString::fromUtf8(code.second)});
    };

    // Situation of a policy.
    addList("SITUATION", {{"AN", "Affaire nouvelle"},
                          {"AVT", "Avenant"},
                          {"ENCO", "En cours"},
                          {"RESI", "Résiliée"}});

    // Movement codes of policies and amendments.
    addList("MOUVEMENT", {{"SANS", "Sans mouvement"},
                          {"RESI", "Résiliation"},
                          {"RES1", "Résiliation à l'échéance"},
                          {"RES2", "Résiliation pour non-paiement"},
                          {"CGIM", "Changement d'immatriculation"},
                          {"CHAD", "Changement d'adresse"},
                          {"CHFR", "Changement de fractionnement"},
                          {"CHBE", "Changement de bénéficiaire"},
                          {"CHGA", "Changement de garanties"},
                          {"CHVE", "Changement de véhicule"},
                          {"CHRE", "Changement de risque"},
                          {"NOPA", "Mise en demeure pour non-paiement"}});

    // Portfolios "01" to "05".
    addList("PORTEFEUILLE", {{"01", "Particuliers"},
                             {"02", "Professionnels"},
                             {"03", "Entreprises"},
                             {"04", "Agricoles"},
                             {"05", "Divers"}});

    c.addSeed(std::move(params));
}

// The books of a new firm: the accounts of its bank, cash and journals and those the
// configuration names, so that the first posting finds them. The bank journal comes
// first: it is journal 1, the default one.
void addFirmAccounts(Catalogue &c)
{
    const std::vector<std::pair<const char *, QString>> accounts = {
        {"51200001", QStringLiteral("Banque")},
        {"53100000", QStringLiteral("Caisse")},
        {"ODJOURNA", QStringLiteral("Opérations diverses")},
        {"VENTEJOU", QStringLiteral("Journal de vente")},
        {"60400000", QStringLiteral("Achats de quittances")},
        {"70800000", QStringLiteral("Ventes de quittances")},
        {"70810000", QStringLiteral("Frais de Quittance")},
        {"70820000", QStringLiteral("Frais de Dossier")},
        {"70830000", QStringLiteral("Honoraires")},
        {"44571000", QStringLiteral("Tva collectée")},
        {"67100000", QStringLiteral("Pertes Except.")},
        {"77100000", QStringLiteral("Profits Except.")},
    };
    SeedRows chart{"compta", "NCOMPTE", {"NUM_COMPTE", "NUM_CLIENT", "LIB1", "LIB2", "DEBIT", "CREDIT", "SOLDE"}, {}};
    SeedRows journals{"compta", "JOURNAL_BANQUE", {"NUM_COMPTE", "LIB1", "LIB2"}, {}};
    for (size_t i = 0; i < accounts.size(); ++i) {
        const QString number = QString::fromLatin1(accounts[i].first);
        chart.rows.push_back({number, 0, accounts[i].second, QString(), 0.0, 0.0, 0.0});
        if (i < 4)
            journals.rows.push_back({number, accounts[i].second, QString()});
    }
    c.addSeed(chart);
    c.addSeed(journals);
}

}  // namespace

void addSeeds(Catalogue &c)
{
    addSingleRows(c);
    addFirmAccounts(c);
    addAdministratorOptions(c);
    addDeliveredCodes(c);
    addParameterLists(c);
}

}  // namespace store::catalogue

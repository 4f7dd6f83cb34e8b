/*
 * Fills an empty firm with invented but consistent clients, policies, family members, bank
 * accounts and reference lists, then hands over to the books step. fillDemoFirm first refuses a
 * bad count or a firm that has or had clients or policies, and logs in a system user with every
 * right. writeReferenceData then writes companies, families, products, captions and default
 * guarantees in one transaction. DemoWriter writes clients in batches of BatchSize, each batch in
 * its own transaction that also advances the client and policy counters. Every random value comes
 * from a Dice seeded with a fixed constant, so two runs with the same count and the same
 * postal-code list draw the same values. Dates are taken relative to the current day.
 */
#include "admin/Demo.h"

#include "admin/DemoBooks.h"

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "policies/RoutinesPolices.h"
#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/Money.h"
#include "store/PostalCodes.h"
#include "store/RowWriter.h"
#include "store/SqlDialect.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>
#include <vector>

// The demo firm is written straight into the tables with set-based inserts: one
// statement prepared per table and per transaction, values converted to their stored
// form by the catalogue, so that a hundred thousand clients take seconds, not minutes.
// Everything it writes is what the screens would have written for the same files.

namespace admin {

namespace {

using store::Money;

// Fixed seeds make every run draw the same sequence. Reference data has its own generator, so the
// number of clients requested does not change the companies' contacts or numbers.
constexpr quint32 ReferenceSeed = 0x41524431;   // companies, their contacts and numbers
constexpr quint32 ClientSeed = 0x434C4931;      // clients and everything hanging on them
// Clients per transaction. With 12000 clients the batches are 1–5000, 5001–10000 and 10001–12000.
constexpr int BatchSize = 5000;

// Policy numbers from the firm's counter ("AN" + five digits) stop here, leaving the
// counter (0 to 9999) room to propose free numbers after the demo. Further policies carry
// the company's own number, as brokers type it from the company's documents.
constexpr int LastCounterNumber = 9000;

// ---------------------------------------------------------------------------------------
// Reference data

struct CompanyDef {
    const char *code;
    const char *name;
};

// Invented companies; codes are at most five characters (CIES.CODE).
const CompanyDef Companies[] = {
    {"MDL", "MUTUELLE DU LITTORAL"},
    {"ARVA", "ARVERNE ASSURANCES"},
    {"GARPR", "GARONNE PRÉVOYANCE"},
    {"BOREA", "BORÉALE IARD"},
    {"CAPSU", "CAP SUD ASSURANCES"},
    {"LIGER", "LIGÉRIENNE MUTUELLE"},
    {"ALPRH", "ALPES ET RHÔNE ASSURANCES"},
    {"VAUBA", "VAUBAN RISQUES PROFESSIONNELS"},
    {"MCEV", "MUTUELLE DES CÉVENNES"},
    {"ARMOR", "ARMOR PRÉVOYANCE"},
    {"PVENT", "PLEIN VENT NAUTIQUE"},
    {"SEQPJ", "SÉQUANE PROTECTION JURIDIQUE"},
};

// The weights are relative within one kind of client, and zero means never drawn. PRO has
// weightPrivate 0, so only self-employed clients hold a professional policy.
struct FamilyDef {
    const char *code;
    const char *label;
    int feeCents;           // FRAIS_ECH: the firm's fee on each receipt
    // makePolicy draws the annual premium in cents between minAnnual×100 and maxAnnual×100.
    int minAnnual;          // annual premium with taxes, euros
    int maxAnnual;
    // Per mille of the gross premium. 780 keeps 78% as net premium. makePolicy passes it
    // multiplied by 10 as a Money rate.
    int netPerMille;        // share of the premium before taxes
    int commissionPerMille; // the firm's commission on the net premium
    int weightPrivate;      // how often a private client holds one
    int weightIndependent;  // how often a self-employed client holds one
    const char *portfolio;  // PORTEFEUILLE
};

// Codes follow the families named by the delivered guarantee list.
const FamilyDef Families[] = {
    {"AUTO", "AUTOMOBILE", 250, 380, 1450, 780, 120, 70, 50, "01"},
    {"MOTO", "DEUX-ROUES", 250, 180, 900, 780, 120, 10, 6, "01"},
    {"CYCLO", "CYCLOMOTEURS", 150, 90, 320, 780, 120, 3, 1, "01"},
    {"BATEAU", "NAVIGATION DE PLAISANCE", 250, 160, 950, 910, 150, 3, 3, "01"},
    {"HAB", "MULTIRISQUE HABITATION", 200, 140, 650, 880, 180, 70, 45, "01"},
    {"SANTE", "COMPLÉMENTAIRE SANTÉ", 0, 540, 2600, 880, 100, 40, 40, "01"},
    {"PREV", "PRÉVOYANCE", 0, 180, 1300, 910, 150, 15, 45, "01"},
    {"PRO", "RISQUES PROFESSIONNELS", 500, 350, 3200, 910, 150, 0, 90, "02"},
    {"EMPR", "ASSURANCE EMPRUNTEUR", 0, 110, 950, 910, 200, 15, 15, "01"},
    {"PNO", "PROPRIÉTAIRE NON OCCUPANT", 150, 85, 260, 910, 180, 5, 8, "01"},
};
// Sizes the taken and weights arrays in makePolicies.
constexpr int FamilyCount = int(std::size(Families));

// family and company hold codes that are matched by string against FamilyDef.code and
// CompanyDef.code, and proProduct names a code from this table.
struct ProductDef {
    const char *code;
    const char *label;
    const char *family;
    const char *company;
    // "O" or "N", copied as is to PRODUITS.ENCAISSEMENT and to each policy's ENC_CONFIE.
    const char *collected;  // ENCAISSEMENT: the firm collects the premiums
    // The comma-separated list is copied both to PRODUITS.GARANTIES and to the GARANTIES of every
    // policy of the product.
    const char *guarantees;
};

// Every family in Families has at least one product here. productFor relies on this, since it
// calls at() on the list of products it finds.
const ProductDef Products[] = {
    {"AUTO-MDL1", "AUTO ESSENTIELLE TIERS", "AUTO", "MDL", "O", "RC, DR, GC, ASS"},
    {"AUTO-MDL2", "AUTO TOUS RISQUES", "AUTO", "MDL", "O", "RC, DR, GC, INC, VOL, BDG, DTA, ASS"},
    {"AUTO-ARV", "ARVERNE AUTO CONFORT", "AUTO", "ARVA", "N", "RC, DR, GC, INC, VOL, BDG"},
    {"AUTO-CAP", "CAP SUD AUTO", "AUTO", "CAPSU", "O", "RC, DR, GC, INC, VOL, BDG, DC"},
    {"AUTO-BOR", "BORÉALE AUTO PLUS", "AUTO", "BOREA", "N", "RC, DR, GC, INC, VOL, BDG, DTA"},
    {"AUTO-ALP", "ALPES AUTO INTÉGRALE", "AUTO", "ALPRH", "O", "RC, DR, GC, INC, VOL, BDG, DTA, TGN"},
    {"MOTO-ARV", "ARVERNE DEUX-ROUES", "MOTO", "ARVA", "N", "RC, DR, GC, VOL"},
    {"MOTO-CAP", "CAP SUD MOTO", "MOTO", "CAPSU", "O", "RC, DR, GC, INC, VOL"},
    {"MOTO-ALP", "ALPES MOTO PASSION", "MOTO", "ALPRH", "O", "RC, DR, GC, INC, VOL, DC"},
    {"CYCLO-CAP", "CAP SUD CYCLO", "CYCLO", "CAPSU", "O", "RC, DR, GC"},
    {"CYCLO-MDL", "LITTORAL SCOOTER 50", "CYCLO", "MDL", "O", "RC, DR, VOL"},
    {"NAUT-PVT1", "PLAISANCE VOILE", "BATEAU", "PVENT", "O", "RC, DR, INC, VOL, DTA"},
    {"NAUT-PVT2", "PLAISANCE MOTEUR", "BATEAU", "PVENT", "O", "RC, DR, INC, VOL, DTA"},
    {"NAUT-MDL", "LITTORAL NAUTISME", "BATEAU", "MDL", "O", "RC, DR, VOL, TGN"},
    {"HAB-MDL", "HABITATION LITTORAL", "HAB", "MDL", "O", "RC, DR, INC, DDE, VOL, BDG, TGN, CATNAT"},
    {"HAB-ARV", "ARVERNE LOGIS", "HAB", "ARVA", "N", "RC, DR, INC, DDE, VOL, TGN, CATNAT"},
    {"HAB-BOR", "BORÉALE HABITAT", "HAB", "BOREA", "N", "RC, DR, INC, DDE, VOL, BDG, CATNAT"},
    {"HAB-LIG", "LIGÉRIENNE MULTIRISQUE", "HAB", "LIGER", "O", "RC, DR, INC, DDE, TGN, CATNAT, ASS"},
    {"HAB-ALP", "ALPES HABITATION", "HAB", "ALPRH", "O", "RC, DR, INC, DDE, VOL, TGN, CATNAT"},
    {"HAB-ARM", "ARMOR FOYER", "HAB", "ARMOR", "O", "RC, DR, INC, DDE, CATNAT"},
    {"SANTE-MCV1", "SANTÉ ÉQUILIBRE", "SANTE", "MCEV", "N", "FS"},
    {"SANTE-MCV2", "SANTÉ RENFORT", "SANTE", "MCEV", "N", "FS"},
    {"SANTE-GAR", "GARONNE SANTÉ FAMILLE", "SANTE", "GARPR", "N", "FS"},
    {"SANTE-LIG", "LIGÉRIENNE SANTÉ SENIOR", "SANTE", "LIGER", "N", "FS"},
    {"SANTE-ARM", "ARMOR SANTÉ INDÉPENDANTS", "SANTE", "ARMOR", "N", "FS"},
    {"PREV-GAR1", "PRÉVOYANCE TRAVAILLEURS NON SALARIÉS", "PREV", "GARPR", "N", "DEC, ITT, INV"},
    {"PREV-GAR2", "OBSÈQUES SÉRÉNITÉ", "PREV", "GARPR", "N", "DEC"},
    {"PREV-ARM", "ARMOR CAPITAL DÉCÈS", "PREV", "ARMOR", "N", "DEC, INV"},
    {"PREV-MCV", "CÉVENNES ARRÊT DE TRAVAIL", "PREV", "MCEV", "N", "ITT, INV"},
    {"PRO-VAU1", "RC PRO ARTISANS DU BÂTIMENT", "PRO", "VAUBA", "O", "RCPRO, PJ"},
    {"PRO-VAU2", "MULTIRISQUE COMMERCE", "PRO", "VAUBA", "O", "RCPRO, PE, PJ"},
    {"PRO-BOR", "BORÉALE PROFESSIONS LIBÉRALES", "PRO", "BOREA", "N", "RCPRO, PJ"},
    {"PRO-SEQ", "PROTECTION JURIDIQUE PRO", "PRO", "SEQPJ", "N", "PJ"},
    {"PRO-LIG", "LIGÉRIENNE AGRI PRO", "PRO", "LIGER", "O", "RCPRO, PE"},
    {"EMPR-GAR", "GARONNE EMPRUNTEUR", "EMPR", "GARPR", "N", "DEC, ITT, INV"},
    {"EMPR-ARM", "ARMOR PRÊT IMMOBILIER", "EMPR", "ARMOR", "N", "DEC, INV"},
    {"EMPR-BOR", "BORÉALE CRÉDIT SÉRÉNITÉ", "EMPR", "BOREA", "N", "DEC, ITT, INV"},
    {"PNO-MDL", "LITTORAL BAILLEUR", "PNO", "MDL", "O", "RC, DR, INC, DDE"},
    {"PNO-LIG", "LIGÉRIENNE PROPRIÉTAIRE", "PNO", "LIGER", "O", "RC, INC, DDE, CATNAT"},
    {"PNO-ARV", "ARVERNE LOGEMENT LOUÉ", "PNO", "ARVA", "N", "RC, INC, DDE"},
};

// Default guarantees of the families whose guarantees are the same for every product.
const std::pair<const char *, const char *> FamilyDefaultGuarantees[] = {
    {"AUTO", "RC"}, {"AUTO", "DR"}, {"AUTO", "GC"},
    {"MOTO", "RC"}, {"MOTO", "DR"}, {"MOTO", "GC"},
    {"CYCLO", "RC"}, {"CYCLO", "DR"},
    {"BATEAU", "RC"}, {"BATEAU", "DR"},
    {"HAB", "RC"}, {"HAB", "DR"}, {"HAB", "INC"}, {"HAB", "DDE"}, {"HAB", "CATNAT"},
    {"SANTE", "FS"},
    {"PREV", "DEC"}, {"PREV", "INV"},
    {"PRO", "RCPRO"}, {"PRO", "PJ"},
};

// Captions of the free fields R1 to R3 where the demo fills them.
const struct {
    // Written to LABELS_R only for these three families. The vehicle and home branches of
    // makePolicy fill R1 to R3 in the same order.
    const char *family;
    const char *r1, *r2, *r3;
} FreeFieldCaptions[] = {
    {"AUTO", "Immatriculation", "1re mise en circulation", "Usage"},
    {"MOTO", "Immatriculation", "1re mise en circulation", "Cylindrée"},
    {"HAB", "Surface (m²)", "Nombre de pièces", "Dépendances"},
};

struct BankDef {
    const char *name;
    const char *code;   // CODE_BQE
};

// The bank code is written to CODE_BQE and also enters the RIB key computed for each account.
const BankDef Banks[] = {
    {"BANQUE DES TROIS RIVIÈRES", "17450"},
    {"CRÉDIT DES PLAINES", "16820"},
    {"BANQUE ARMORIQUE ET LOIRE", "13590"},
    {"BANQUE DU VAL DE SAÔNE", "18240"},
    {"CAISSE MUTUELLE DES MONTS", "15760"},
    {"BANQUE COOPÉRATIVE DU MIDI", "14380"},
};

// ---------------------------------------------------------------------------------------
// People

const char *const Surnames[] = {
    "MARTIN", "BERNARD", "THOMAS", "PETIT", "ROBERT", "RICHARD", "DURAND", "DUBOIS", "MOREAU",
    "LAURENT", "SIMON", "MICHEL", "LEFÈBVRE", "LEROY", "ROUX", "DAVID", "BERTRAND", "MOREL",
    "FOURNIER", "GIRARD", "BONNET", "DUPONT", "LAMBERT", "FONTAINE", "ROUSSEAU", "VINCENT",
    "MULLER", "LEFÈVRE", "FAURE", "ANDRÉ", "MERCIER", "BLANC", "GUÉRIN", "BOYER", "GARNIER",
    "CHEVALIER", "FRANÇOIS", "LEGRAND", "GAUTHIER", "GARCIA", "PERRIN", "ROBIN", "CLÉMENT",
    "MORIN", "NICOLAS", "HENRY", "ROUSSEL", "MATHIEU", "GAUTIER", "MASSON", "MARCHAND",
    "DUVAL", "DENIS", "DUMONT", "MARIE", "LEMAIRE", "NOËL", "MEYER", "DUFOUR", "MEUNIER",
    "BRUN", "BLANCHARD", "GIRAUD", "JOLY", "RIVIÈRE", "LUCAS", "BRUNET", "GAILLARD", "BARBIER",
    "ARNAUD", "MARTINEZ", "GÉRARD", "ROCHE", "RENARD", "SCHMITT", "ROY", "LEROUX", "COLIN",
    "VIDAL", "CARON", "PICARD", "ROGER", "FABRE", "AUBERT", "LEMOINE", "RENAUD", "DUMAS",
    "LACROIX", "OLIVIER", "PHILIPPE", "BOURGEOIS", "PIERRE", "BENOÎT", "REY", "LECLERC",
    "PAYET", "ROLLAND", "LECLERCQ", "GUILLAUME", "LECOMTE", "JEAN", "DUPUY", "GUILLOT",
    "HUBERT", "BERGER", "CARPENTIER", "SANCHEZ", "DUPUIS", "MOULIN", "LOUIS", "DESCHAMPS",
    "HUET", "VASSEUR", "PEREZ", "BOUCHER", "FLEURY", "ROYER", "KLEIN", "JACQUET", "ADAM",
    "PARIS", "POIRIER", "MARTY", "AUBRY", "GUYOT", "CARRÉ", "CHARLES", "RENAULT",
    "CHARPENTIER", "MÉNARD", "MAILLARD", "BARON", "BERTIN", "BAILLY", "HERVÉ", "SCHNEIDER",
    "FERNANDEZ", "LE GALL", "COLLET", "LÉGER", "BOUVIER", "JULIEN", "PRÉVOST", "MILLET",
    "PERROT", "DANIEL", "LE ROUX", "COUSIN", "GERMAIN", "BRETON", "BESSON", "LANGLOIS", "RÉMY",
    "LE GOFF", "PELLETIER", "LÉVÊQUE", "PERRIER", "LEBLANC", "BARRÉ", "LEBRUN", "MARCHAL",
    "WEBER", "MALLET", "HAMON", "BOULANGER", "JACOB", "MONNIER", "MICHAUD", "RODRIGUEZ",
    "GUICHARD", "GILLET", "ÉTIENNE", "GRONDIN", "POULAIN", "TESSIER", "CHEVALLIER", "COLLIN",
    "CHAUVIN", "DA SILVA", "BOUCHET", "GAY", "LEMAÎTRE", "BÉNARD", "MARÉCHAL", "HUMBERT",
    "REYNAUD", "ANTOINE", "HOARAU", "PERRET", "BARTHÉLEMY", "CORDIER", "PICHON", "LEJEUNE",
    "GILBERT", "LAMY", "DELAUNAY", "PASQUIER", "CARLIER", "LAPORTE", "D'ARCY", "ŒILLET",
};

// Used for clients, spouses, children and company contacts alike, chosen by sex.
const char *const MaleFirstNames[] = {
    "JEAN", "PIERRE", "MICHEL", "ANDRÉ", "PHILIPPE", "ALAIN", "BERNARD", "JACQUES", "DANIEL",
    "CHRISTIAN", "PATRICK", "NICOLAS", "FRANÇOIS", "LAURENT", "STÉPHANE", "JULIEN", "THOMAS",
    "SÉBASTIEN", "DAVID", "ÉRIC", "FRÉDÉRIC", "OLIVIER", "CHRISTOPHE", "PASCAL", "THIERRY",
    "LUC", "ANTOINE", "MAXIME", "ALEXANDRE", "HUGO", "LUCAS", "LOUIS", "GABRIEL", "RAPHAËL",
    "ARTHUR", "JULES", "ADAM", "NOÉ", "ENZO", "MATHIS", "GÉRARD", "CLAUDE", "RENÉ", "YVES",
    "JÉRÔME", "CÉDRIC", "VINCENT", "FABRICE", "BENOÎT", "MATHIEU", "JEAN-PIERRE", "JEAN-LUC",
};

const char *const FemaleFirstNames[] = {
    "MARIE", "NATHALIE", "ISABELLE", "SYLVIE", "CATHERINE", "FRANÇOISE", "MARTINE", "CHRISTINE",
    "MONIQUE", "VALÉRIE", "SANDRINE", "STÉPHANIE", "CÉLINE", "SOPHIE", "AURÉLIE", "JULIE",
    "CAROLINE", "ÉMILIE", "CAMILLE", "LÉA", "MANON", "CHLOÉ", "EMMA", "JADE", "LOUISE", "ALICE",
    "INÈS", "ZOÉ", "HÉLÈNE", "ANNE", "BRIGITTE", "NICOLE", "JACQUELINE", "CHANTAL", "PATRICIA",
    "VÉRONIQUE", "LAURENCE", "AGNÈS", "DELPHINE", "VIRGINIE", "AUDREY", "MÉLANIE", "ÉLODIE",
    "MARGAUX", "LUCIE", "CLARA", "OCÉANE", "ANAÏS", "GAËLLE", "JOSÉPHINE", "MARIE-CLAIRE",
};

// weight counts only among ActiveProfessions. Retired and Student have 0 because pickProfession
// reaches them by age, before the weighted draw.
struct ProfessionDef {
    const char *male;
    const char *female;
    const char *csp;        // socio-professional category, two digits
    const char *regime;     // REGIME_SOC
    const char *category;   // CAT_PROF
    const char *employer;   // EMPLOYEUR; "*" for a company named after a person, "" for none
    const char *proProduct; // the professional product such a client holds, if any
    int weight;
};

// The weights add up to 95. A draw of 0–2 gives AGRICULTEUR, and 3–4 gives PLOMBIER.
const ProfessionDef ActiveProfessions[] = {
    {"AGRICULTEUR", "AGRICULTRICE", "10", "TNS", "INDÉPENDANT", "", "PRO-LIG", 3},
    {"PLOMBIER", "PLOMBIÈRE", "21", "TNS", "INDÉPENDANT", "", "PRO-VAU1", 2},
    {"ÉLECTRICIEN", "ÉLECTRICIENNE", "21", "TNS", "INDÉPENDANT", "", "PRO-VAU1", 2},
    {"MENUISIER", "MENUISIÈRE", "21", "TNS", "INDÉPENDANT", "", "PRO-VAU1", 2},
    {"BOULANGER", "BOULANGÈRE", "21", "TNS", "INDÉPENDANT", "", "PRO-VAU2", 1},
    {"COIFFEUR", "COIFFEUSE", "21", "TNS", "INDÉPENDANT", "", "PRO-VAU2", 1},
    {"COMMERÇANT", "COMMERÇANTE", "22", "TNS", "INDÉPENDANT", "", "PRO-VAU2", 5},
    {"CHEF ENTREPRISE", "CHEF ENTREPRISE", "23", "TNS", "INDÉPENDANT", "", "PRO-VAU2", 3},
    {"MÉDECIN", "MÉDECIN", "31", "TNS", "PROF. LIBÉRALE", "", "PRO-BOR", 2},
    {"AVOCAT", "AVOCATE", "31", "TNS", "PROF. LIBÉRALE", "", "PRO-BOR", 1},
    {"PHARMACIEN", "PHARMACIENNE", "31", "TNS", "PROF. LIBÉRALE", "", "PRO-BOR", 1},
    {"ARCHITECTE", "ARCHITECTE", "31", "TNS", "PROF. LIBÉRALE", "", "PRO-BOR", 1},
    {"KINÉ", "KINÉ", "31", "TNS", "PROF. LIBÉRALE", "", "PRO-BOR", 1},
    {"INGÉNIEUR", "INGÉNIEURE", "38", "SS", "CADRE", "*", "", 6},
    {"CADRE", "CADRE", "37", "SS", "CADRE", "*", "", 8},
    {"PROFESSEUR", "PROFESSEURE", "34", "SS", "FONCTIONNAIRE", "ÉDUC. NATIONALE", "", 5},
    {"INSTITUTEUR", "INSTITUTRICE", "42", "SS", "FONCTIONNAIRE", "ÉDUC. NATIONALE", "", 4},
    {"INFIRMIER", "INFIRMIÈRE", "43", "SS", "EMPLOYÉ", "CENTRE HOSPIT.", "", 5},
    {"TECHNICIEN", "TECHNICIENNE", "47", "SS", "EMPLOYÉ", "*", "", 6},
    {"COMPTABLE", "COMPTABLE", "46", "SS", "EMPLOYÉ", "*", "", 4},
    {"SECRÉTAIRE", "SECRÉTAIRE", "54", "SS", "EMPLOYÉ", "*", "", 5},
    {"VENDEUR", "VENDEUSE", "55", "SS", "EMPLOYÉ", "*", "", 6},
    {"AIDE-SOIGNANT", "AIDE-SOIGNANTE", "52", "SS", "EMPLOYÉ", "CENTRE HOSPIT.", "", 4},
    {"CHAUFFEUR", "CHAUFFEUSE", "64", "SS", "OUVRIER", "*", "", 4},
    {"OUVRIER", "OUVRIÈRE", "62", "SS", "OUVRIER", "*", "", 8},
    {"POLICIER", "POLICIÈRE", "53", "SS", "FONCTIONNAIRE", "MIN. INTÉRIEUR", "", 2},
    {"SANS PROFESSION", "SANS PROFESSION", "85", "NA", "SANS ACTIVITÉ", "", "", 3},
};

// Kept out of ActiveProfessions so the weighted draw can never produce them. Only the age tests in
// pickProfession do.
const ProfessionDef Retired = {"RETRAITÉ", "RETRAITÉE", "77", "SS", "RETRAITÉ", "", "", 0};
const ProfessionDef Student = {"ÉTUDIANT", "ÉTUDIANTE", "84", "NA", "ÉTUDIANT", "", "", 0};

// ---------------------------------------------------------------------------------------
// Places and things

const char *const StreetKinds[][2] = {
    {"RUE", "RUE"}, {"RUE", "RUE"}, {"RUE", "RUE"}, {"AVENUE", "AV"}, {"BOULEVARD", "BD"},
    {"PLACE", "PL"}, {"IMPASSE", "IMP"}, {"ALLÉE", "ALL"}, {"CHEMIN", "CHE"}, {"ROUTE", "RTE"},
    {"QUAI", "QUAI"}, {"COURS", "CRS"},
};

// Joined after a street kind. streetAddress falls back to the kind's abbreviation when the line is
// too long.
const char *const StreetNames[] = {
    "DE LA RÉPUBLIQUE", "VICTOR HUGO", "JEAN JAURÈS", "DES LILAS", "DU MOULIN", "DE LA GARE",
    "PASTEUR", "DES ÉCOLES", "DE LA LIBERTÉ", "DES TILLEULS", "GAMBETTA", "DE LA PAIX",
    "DU CHÂTEAU", "DES ROSES", "NATIONALE", "SAINT-MICHEL", "DE L'ÉGLISE", "DES ACACIAS",
    "FOCH", "CARNOT", "DE VERDUN", "DU STADE", "DES VIGNES", "DU PORT", "DES PÊCHEURS",
    "DU MARCHÉ", "DES PEUPLIERS", "DE LA FONTAINE", "MOLIÈRE", "DES CERISIERS",
};

const char *const SecondAddressLines[] = {
    "BÂTIMENT A", "BÂTIMENT B", "RÉSIDENCE LES PINS", "RÉSIDENCE DU PARC", "ESCALIER 2",
    "APPARTEMENT 12", "LE CLOS FLEURI", "LIEU-DIT LES CHAMPS",
};

const char *const Cars[] = {
    "RENAULT CLIO", "PEUGEOT 208", "CITROËN C3", "DACIA SANDERO", "TOYOTA YARIS",
    "VOLKSWAGEN GOLF", "PEUGEOT 3008", "RENAULT CAPTUR", "FIAT 500", "RENAULT MÉGANE",
    "PEUGEOT 308", "CITROËN C4", "SKODA OCTAVIA", "FORD FIESTA", "TESLA MODEL 3",
};
// The second column is the engine capacity. makePolicy writes it to R3 followed by " CM3".
const char *const Motorbikes[][2] = {
    {"YAMAHA MT-07", "689"}, {"HONDA CB500F", "471"}, {"KAWASAKI Z650", "649"},
    {"BMW R 1250 GS", "1254"}, {"PIAGGIO MP3", "399"}, {"TRIUMPH STREET TWIN", "900"},
};
const char *const Mopeds[] = {"PEUGEOT KISBEE", "MBK BOOSTER", "PIAGGIO ZIP", "YAMAHA NEO'S"};
// The second column is the kind of boat, written as the policy's MRQ_BIEN.
const char *const Boats[][2] = {
    {"VOILIER HABITABLE 9 M", "VOILIER"}, {"VOILIER DE SPORT 6 M", "VOILIER"},
    {"BATEAU À MOTEUR 6 M", "VEDETTE"}, {"SEMI-RIGIDE 5 M", "SEMI-RIGIDE"},
};

// Drawn for 8% of clients.
const char *const Notes[] = {
    "Préfère être contacté par courriel.",
    "Client recommandé par un voisin.",
    "Rendez-vous annuel en septembre pour le bilan des contrats.",
    "Souhaite regrouper ses contrats au cabinet.",
    "Joignable de préférence en fin de journée.",
};

// ---------------------------------------------------------------------------------------

class Dice
{
public:
    // All values come from one generator, so the order of calls decides every value. Adding,
    // removing or moving a single draw changes everything drawn after it.
    explicit Dice(quint32 seed) : m_gen(seed) {}

    // Returns a value from 0 to n−1. For n of 1 or less it returns 0 without drawing, so the
    // sequence does not advance.
    int below(int n) { return n <= 1 ? 0 : int(m_gen.bounded(n)); }
    // between(3, 5) is 3 + below(3), which gives 3, 4 or 5.
    int between(int low, int high) { return low + below(high - low + 1); }   // inclusive
    // chance(30) is true when the draw falls in 0–29, thirty outcomes out of a hundred.
    bool chance(int percent) { return below(100) < percent; }

    template <typename T, size_t N>
    const T &pick(const T (&list)[N]) { return list[below(int(N))]; }

    QString word(const char *const *list, int count) { return QString::fromUtf8(list[below(count)]); }
    template <size_t N>
    QString word(const char *const (&list)[N]) { return word(list, int(N)); }

    // Both ends are included. An empty or reversed range returns first without drawing.
    QDate dayBetween(const QDate &first, const QDate &last)
    {
        if (last <= first)
            return first;
        // The day count is converted to int. A range of 10 days gives below(11), so the last day
        // can be drawn.
        return first.addDays(below(int(first.daysTo(last)) + 1));
    }

    // Each character is drawn separately and the result stays a string, so leading zeros are kept,
    // as in "00417".
    QString digits(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }

private:
    QRandomGenerator m_gen;
};

QString utf8(const char *s) { return QString::fromUtf8(s); }

bool same(const char *a, const char *b) { return qstrcmp(a, b) == 0; }

// Fits a text into a field's width.
QString fit(const QString &s, int width) { return s.size() <= width ? s : s.left(width).trimmed(); }

// Empty strings become SQL NULL rather than '' in the written rows.
QVariant textOrNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// "401" or "706" followed by the company code, padded with "0" to five characters.
QString companyAccount(const char *prefix, const QString &code)
{
    // The code is padded or cut to five characters. "401" with "MDL" gives "401MDL00", and with
    // "GARPR" it gives "401GARPR".
    return QString::fromLatin1(prefix) + code.leftJustified(5, QLatin1Char('0'), true);
}

// Client 7 gets account "41100007".
QString clientAccount(int number) { return QString::number(41100000 + number); }

// Telephone numbers come from the blocks set aside for fiction, so that a demo never
// rings anyone: "01 99 00", "02 61 91", "03 53 01", "04 65 71", "05 36 49" by region of
// the postal code, "06 39 98" for mobiles.
QString phoneBlockOf(const QString &postalCode)
{
    // Departments are matched on the first two characters of the postal code. Any department not
    // listed, such as "69" or "13", falls through to the "04 65 71" block.
    static const QStringList paris = {"75", "77", "78", "91", "92", "93", "94", "95"};
    static const QStringList northWest = {"14", "18", "22", "27", "28", "29", "35", "36", "37", "41", "44",
                                          "45", "49", "50", "53", "56", "61", "72", "76", "85"};
    static const QStringList northEast = {"02", "08", "10", "21", "25", "39", "51", "52", "54", "55", "57",
                                          "58", "59", "60", "62", "67", "68", "70", "71", "80", "88", "89", "90"};
    static const QStringList southWest = {"09", "11", "12", "16", "17", "19", "23", "24", "31", "32", "33",
                                          "40", "46", "47", "64", "65", "79", "81", "82", "86", "87"};
    const QString dept = postalCode.left(2);
    if (paris.contains(dept))
        return QStringLiteral("01 99 00");
    if (northWest.contains(dept))
        return QStringLiteral("02 61 91");
    if (northEast.contains(dept))
        return QStringLiteral("03 53 01");
    if (southWest.contains(dept))
        return QStringLiteral("05 36 49");
    return QStringLiteral("04 65 71");
}

QString phone(Dice &dice, const QString &block)
{
    // Four random digits are split in pairs after the block, giving for example "01 99 00 12 34".
    const QString d = dice.digits(4);
    return block + QLatin1Char(' ') + d.left(2) + QLatin1Char(' ') + d.mid(2);
}

QString mobile(Dice &dice) { return phone(dice, QStringLiteral("06 39 98")); }

// The letters of a name as an e-mail address takes them: "Hélène Le Gall" -> "helene.legall".
QString mailPart(const QString &name)
{
    QString out;
    // Only a–z, 0–9 and '-' survive the folded name. The space in "LE GALL" and the apostrophe in
    // "D'ARCY" are dropped.
    for (const QChar c : store::foldForCompare(name))
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            out += c;
    return out;
}

QString mailAddress(Dice &dice, const QString &first, const QString &last)
{
    static const char *const domains[] = {"example.com", "example.org", "example.net"};
    QString local = mailPart(first) + QLatin1Char('.') + mailPart(last);
    // 30% of addresses get a number from 1 to 99 after the names. The domain is one of the three
    // example.* domains.
    if (dice.chance(30))
        local += QString::number(dice.between(1, 99));
    return local + QLatin1Char('@') + dice.word(domains);
}

QString streetAddress(Dice &dice)
{
    // kind[0] is the full word and kind[1] its abbreviation. "180 BOULEVARD DE LA RÉPUBLIQUE" has
    // 30 characters and so becomes "180 BD DE LA RÉPUBLIQUE" with 23. fit cuts anything still
    // longer than 25.
    const auto &kind = dice.pick(StreetKinds);
    const QString number = QString::number(dice.between(1, 180));
    const QString name = dice.word(StreetNames);
    QString line = number + QLatin1Char(' ') + utf8(kind[0]) + QLatin1Char(' ') + name;
    if (line.size() > 25)
        line = number + QLatin1Char(' ') + utf8(kind[1]) + QLatin1Char(' ') + name;
    return fit(line, 25);
}

QString plate(Dice &dice)
{
    // sizeof counts the terminating NUL, hence the −1, so the NUL is never drawn. The result looks
    // like "AB-042-CD".
    static const char letters[] = "ABCDEFGHJKLMNPQRSTVWXYZ";
    auto letter = [&] { return QChar::fromLatin1(letters[dice.below(int(sizeof letters) - 1)]); };
    return QString(letter()) + letter() + QLatin1Char('-') + QString::number(dice.between(1, 999)).rightJustified(3, u'0')
           + QLatin1Char('-') + letter() + letter();
}

// RIB key: 97 - ((89 x bank + 15 x branch + 3 x account) mod 97), for an all-digit account.
QString ribKey(const QString &bank, const QString &branch, const QString &account)
{
    // Computed in qint64 because the account part alone can reach eleven digits. The remainder
    // lies between 0 and 96, so the key lies between 1 and 97. A remainder of 90 gives "07".
    const qint64 sum = 89 * bank.toLongLong() + 15 * branch.toLongLong() + 3 * account.toLongLong();
    return QString::number(97 - sum % 97).rightJustified(2, u'0');
}

// "DE LYON", "D'ANGERS", "DU MANS": a town's name after "de".
QString ofTown(const QString &town)
{
    // "LE MANS" gives "DU MANS" and "LES ANDELYS" gives "DES ANDELYS". "LES ..." is not caught by
    // the "LE " test, because its third character is 'S'.
    if (town.startsWith(QLatin1String("LE ")))
        return QStringLiteral("DU ") + town.mid(3);
    if (town.startsWith(QLatin1String("LES ")))
        return QStringLiteral("DES ") + town.mid(4);
    // Only the first letter is folded and tested against the vowels and y. "HAVRE" therefore gets
    // "DE".
    const QString bare = store::foldForCompare(town.left(1));
    if (!bare.isEmpty() && QStringLiteral("aeiouy").contains(bare.at(0)))
        return QStringLiteral("D'") + town;
    return QStringLiteral("DE ") + town;
}

// Months between the first days of two months.
int monthsBetween(const QDate &from, const QDate &to)
{
    // Days are ignored. 31 January to 1 February counts 1, and March 2024 to February 2025 counts
    // 11.
    return (to.year() - from.year()) * 12 + to.month() - from.month();
}

// ---------------------------------------------------------------------------------------
// Writing

using store::RowWriter;

struct Place {
    QString town;
    QString code;
};

// One row of CLIENTS, built by makeClient. profession points into the static tables and is set for
// every client, which independent() and the writes rely on.
struct Client {
    int number = 0;
    QString title, sex, surname, firstName;
    QDate birth, entry;
    QDateTime modified;
    QString address1, address2;
    Place place;
    const ProfessionDef *profession = nullptr;
    QString professionName, employer;
    QString familySituation;   // SIT_FAMILLE
    int children = 0;
    QString buildingType, setting;   // GEOTYPE_1, GEOTYPE_2
    QString title2, surname2, firstName2;
    QString notes;

    // Subtracts a year when this year's birthday is still to come. Born 10 June 1980, the age on 1
    // June 2025 is 44.
    int age(const QDate &today) const
    {
        int years = today.year() - birth.year();
        if (today < birth.addYears(years))
            --years;
        return years;
    }
    // True for the TNS regime. It selects the self-employed weights in makePolicies and allows the
    // office line in writeContacts.
    bool independent() const { return same(profession->regime, "TNS"); }
    QString account() const { return clientAccount(number); }
};

// One FAMILLE row. Empty csp and regime, as for most children, are written as NULL.
struct Member {
    QString link, surname, firstName, sex, csp, regime;
    QDate birth;
};

// situation is "ENCO" while in force and "RESI" once terminated. A terminated policy keeps an
// invalid nextTerm, which is written as NULL.
struct Policy {
    QString number;
    const FamilyDef *family = nullptr;
    const ProductDef *product = nullptr;
    QString situation = QStringLiteral("ENCO");
    QString movement;
    QDate created, modified, effective, nextTerm, lastTerm;
    // Terms per year: 1, 2, 4 or 12.
    int fraction = 1;
    Money netAnnual, netTerm, grossAnnual, grossTerm, fee, commission;
    QString risk, property, index, r1, r2, r3;
    double bonus = 0;
    QString bonusMonth, bonusYear;
    bool directDebit = false;
    QString bank;
};

// Keeps the dice and the policy counters across calls, so consecutive batches continue one random
// sequence and one numbering. m_places refers to the caller's list, which must outlive the writer.
class DemoWriter
{
public:
    // counterStart is the firm's MAX_NUM_POLICE, clamped to 0–9999 by fillDemoFirm.
    DemoWriter(store::Database &db, const QList<Place> &places, const QString &user, int counterStart)
        : m_db(db), m_places(places), m_user(user), m_dice(ClientSeed), m_counter(counterStart)
    {
        // The day is read once, so every date in the run is relative to the same day even if the
        // run crosses midnight.
        m_today = QDate::currentDate();
        m_monthStart = QDate(m_today.year(), m_today.month(), 1);
        for (const ProfessionDef &p : ActiveProfessions)
            m_professionWeights += p.weight;
    }

    // These totals add up over every batch written by this writer.
    int policies() const { return m_policies; }
    int members() const { return m_members; }
    int bankAccounts() const { return m_bankAccounts; }
    int lastCounterNumber() const { return m_counter; }

    // Writes clients first to last in the caller's transaction.
    void writeClients(int first, int last)
    {
        // Clients are created by the routine the screens use; their other fields follow.
        RowWriter clients(m_db, QStringLiteral("clients"), QStringLiteral("CLIENTS"),
                          {"NUM_CLIENT", "SUIVI_PAR", "DATE_ENTREE", "DATE_MODIF", "TITRE", "NOM", "PRENOM",
                           "ADRESSE1", "ADRESSE2", "CODE_POSTAL", "VILLE", "PAYS", "CSP", "SIT_FAMILLE",
                           "REGIME_SOC", "NE_LE", "SEXE", "ENFANTS", "GEOTYPE_1", "GEOTYPE_2", "PROFESSION",
                           "EMPLOYEUR", "SELECTION", "NUM_CLI_LIE", "NUM_COMPTE", "SAISI_PAR", "NOTES",
                           "CAT_PROF", "TITRE2", "NOM2", "PRENOM2", "NUM_DOSSIER"},
                          RowWriter::UpdateByFirstColumn);
        RowWriter accounts(m_db, QStringLiteral("compta"), QStringLiteral("NCOMPTE"), {"NUM_COMPTE", "LIB2"},
                           RowWriter::UpdateByFirstColumn);
        RowWriter contacts(m_db, QStringLiteral("clients"), QStringLiteral("CONTACT"),
                           {"NUM_CLIENT", "TYPE_CONTACT", "NOM", "NUM_ADR"});
        RowWriter family(m_db, QStringLiteral("famille"), QStringLiteral("FAMILLE"),
                         {"NUM_CLIENT", "NUM", "LIEN_PAREN", "NOM_AUTRE", "PRENOM_AUT", "DATE_NAISS", "SEXE_AUTRE",
                          "CSP_AUTRE", "REGIME_AUT"});
        RowWriter banks(m_db, QStringLiteral("banques"), QStringLiteral("BANQUES"),
                        {"NUM_CLIENT", "NOM_TITULA", "PRENOM_TIT", "NOM_BQE", "AGENCE", "AD1_BQE", "CP_BQE",
                         "VILLE_BQE", "TEL_BQE", "CODE_BQE", "CODE_GUICH", "COMPTE", "CLE"});
        RowWriter paidPolicies(m_db, QStringLiteral("banques"), QStringLiteral("POLICES"),
                               {"NUM_COMPTE", "NUM_POLICE"});
        // Policies are created by the routine the screens use, with the family's default
        // guarantees; the demo's values fill the other fields.
        const QStringList policyFields = {"NUM_POLICE", "NUM_CLIENT", "NUM_COMPTE", "NOM", "PRENOM", "NOM2", "PRENOM2",
                            "TIT_CONTRACTAN", "NOM_CONTRACTAN", "PRE_CONTRACTAN", "ADR_CONTRACTAN",
                            "ADR2_CONTRACTAN", "CP_CONTRACTAN", "VILLE_CONTRACTAN", "SELECTION", "SITUATION",
                            "CODE_MVT", "PORTEFEUILLE", "APPORTEUR", "DATE_REALI", "DATE_MODIF",
                            "FAMILLE_PRODUIT", "COMPAGNIE", "CODE_PRODUIT", "LIBELLE_PRODUIT", "RISQUE",
                            "MRQ_BIEN", "GARANTIES", "INDICE", "BONUS", "BONUS_MOIS", "BONUS_ANNEE",
                            "DATE_EFFET", "JOUR_ECH", "MOIS_ECH", "FRACTION", "QUITERM", "DERQUIT",
                            "ENC_CONFIE", "PRELEV", "BANQUE", "PRIME_NETTE_AN", "PRIME_NETTE_FRA",
                            "PRIME_TTC_AN", "PRIME_TTC_FRA", "FRAIS_DOSSIER", "FRAIS_ECHEANCE",
                            "MONTANT_POLLICITATION", "PRIME_TTC_COMPT", "COM", "HONO_TTC", "TVA_HONO", "R1",
                            "R2", "R3"};

        // The client, its members and its policies are all drawn before anything is written for
        // it. The bank step then draws more values and may mark one of the held policies as paid
        // by direct debit.
        for (int number = first; number <= last; ++number) {
            const Client c = makeClient(number);
            const std::vector<Member> members = makeMembers(c);
            std::vector<Policy> held = makePolicies(c);

            clients::CreateClient(m_db, c.surname, c.number);
            // NUM_CLI_LIE and NUM_DOSSIER both take the client's own number, and PAYS is always
            // "FR".
            clients.write({c.number, m_user, c.entry, c.modified, c.title, c.surname, c.firstName, c.address1,
                           textOrNull(c.address2), c.place.code, c.place.town, QStringLiteral("FR"),
                           utf8(c.profession->csp), c.familySituation, utf8(c.profession->regime), c.birth, c.sex,
                           c.children, c.buildingType, c.setting, c.professionName, textOrNull(c.employer), false,
                           c.number, c.account(), m_user, textOrNull(c.notes), utf8(c.profession->category),
                           textOrNull(c.title2), textOrNull(c.surname2), textOrNull(c.firstName2), c.number});
            accounts.write({c.account(), c.firstName});
            writeContacts(contacts, c);

            // Member numbers restart at 1 for each client.
            int memberNumber = 0;
            for (const Member &m : members) {
                family.write({c.number, ++memberNumber, m.link, m.surname, m.firstName, m.birth, m.sex,
                              textOrNull(m.csp), textOrNull(m.regime)});
                ++m_members;
            }

            // A third of the clients pay one policy from a bank account of theirs.
            if (m_dice.chance(33)) {
                const BankDef &bank = m_dice.pick(Banks);
                const QString branch = m_dice.digits(5);
                // The client number is padded to six digits and followed by five random digits, so
                // client 42's account starts with "000042".
                const QString account = QString::number(c.number).rightJustified(6, u'0') + m_dice.digits(5);
                // The account pays a policy in force, a monthly one when there is one.
                Policy *paid = nullptr;
                // Keeps the first policy in force and replaces it only with a later monthly one
                // while the kept one is not monthly. An annual, a quarterly and a monthly policy
                // give the monthly one. With no policy in force, paid stays null: the bank row is
                // written but no policy is linked.
                for (Policy &p : held)
                    if (p.situation == QLatin1String("ENCO") && (!paid || (p.fraction == 12 && paid->fraction != 12)))
                        paid = &p;
                // The branch is named after the client's town and cut to 30 characters. Its phone
                // number comes from the block of the client's postal code.
                banks.write({c.number, c.surname, c.firstName, utf8(bank.name),
                             fit(QStringLiteral("AGENCE ") + ofTown(c.place.town), 30), streetAddress(m_dice),
                             c.place.code, c.place.town, phone(m_dice, phoneBlockOf(c.place.code)),
                             utf8(bank.code), branch, account, ribKey(utf8(bank.code), branch, account)});
                ++m_bankAccounts;
                // Set before the policy loop below, so PRELEV and BANQUE of that policy are
                // written as "O" and the bank's name.
                if (paid) {
                    paid->directDebit = true;
                    paid->bank = utf8(bank.name);
                    paidPolicies.write({account, paid->number});
                }
            }

            for (const Policy &p : held) {
                // The values follow policyFields one to one, because createPolicy pairs them by
                // index. FRAIS_DOSSIER, MONTANT_POLLICITATION, HONO_TTC and TVA_HONO are 0, and
                // PRIME_TTC_COMPT is the gross term plus the fee.
                createPolicy(c.number, policyFields, {p.number, c.number, c.account(), c.surname, c.firstName, textOrNull(c.surname2),
                                textOrNull(c.firstName2), c.title, c.surname, c.firstName, c.address1,
                                textOrNull(c.address2), c.place.code, c.place.town, false, p.situation,
                                textOrNull(p.movement), utf8(p.family->portfolio), m_user, p.created, p.modified,
                                utf8(p.family->code), utf8(p.product->company), utf8(p.product->code),
                                utf8(p.product->label), p.risk, textOrNull(p.property), utf8(p.product->guarantees),
                                textOrNull(p.index), p.bonus, textOrNull(p.bonusMonth), textOrNull(p.bonusYear),
                                p.effective, p.effective.day(), p.effective.month(), p.fraction,
                                p.nextTerm.isValid() ? QVariant(p.nextTerm) : QVariant(),
                                p.lastTerm.isValid() ? QVariant(p.lastTerm) : QVariant(), utf8(p.product->collected),
                                p.directDebit ? QStringLiteral("O") : QStringLiteral("N"), textOrNull(p.bank),
                                p.netAnnual.toDouble(), p.netTerm.toDouble(), p.grossAnnual.toDouble(),
                                p.grossTerm.toDouble(), 0.0, p.fee.toDouble(), 0.0, (p.grossTerm + p.fee).toDouble(),
                                p.commission.toDouble(), 0.0, 0.0, textOrNull(p.r1), textOrNull(p.r2),
                                textOrNull(p.r3)});
                ++m_policies;
            }
        }
    }

private:
    // values[0] must be the policy number. NUM_POLICE and NUM_CLIENT go to their own members, and
    // NULL values are left out of policy.fields rather than inserted.
    void createPolicy(int client, const QStringList &fields, const QVariantList &values)
    {
        policies::NewPolicy policy;
        policy.clientNumber = client;
        policy.number = values.first().toString();
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i) != QLatin1String("NUM_POLICE") && fields.at(i) != QLatin1String("NUM_CLIENT")
                && !values.at(i).isNull())
                policy.fields.insert(fields.at(i), values.at(i));
        policies::createPolicy(m_db, policy);
    }

    // Under 23 a client is a student 70% of the time, and from 63 retired 85% of the time.
    // Everyone else gets the weighted draw.
    const ProfessionDef &pickProfession(int age)
    {
        if (age < 23 && m_dice.chance(70))
            return Student;
        if (age >= 63 && m_dice.chance(85))
            return Retired;
        // With the weights totalling 95, a draw of 4 passes AGRICULTEUR (4 ≥ 3) and stops at
        // PLOMBIER (1 < 2).
        int n = m_dice.below(m_professionWeights);
        for (const ProfessionDef &p : ActiveProfessions) {
            if (n < p.weight)
                return p;
            n -= p.weight;
        }
        return ActiveProfessions[0];
    }

    QDate birthForAge(int age)
    {
        // Going back up to 364 further days keeps the age exact. For age 40 on 1 June 2025, the
        // birth falls between 2 June 1984 and 1 June 1985.
        return m_today.addYears(-age).addDays(-m_dice.below(365));
    }

    Client makeClient(int number)
    {
        Client c;
        c.number = number;
        c.sex = m_dice.chance(50) ? QStringLiteral("M") : QStringLiteral("F");
        // The mean of two uniform draws clusters ages toward the middle. Integer division gives a
        // range of 21 to 82.
        const int age = (m_dice.between(18, 90) + m_dice.between(25, 75)) / 2;
        c.birth = birthForAge(age);
        c.surname = m_dice.word(Surnames);
        c.firstName = c.sex == QLatin1String("M") ? m_dice.word(MaleFirstNames) : m_dice.word(FemaleFirstNames);

        // Over 25, the shares are 30% "C", 48% "M" and 14% "D". The last 8% are "V" only from age
        // 55; younger clients get "D" there.
        if (age < 25)
            c.familySituation = m_dice.chance(85) ? QStringLiteral("C") : QStringLiteral("M");
        else {
            const int r = m_dice.below(100);
            c.familySituation = r < 30 ? QStringLiteral("C")
                                : r < 78 ? QStringLiteral("M")
                                : r < 92 || age < 55 ? QStringLiteral("D")
                                         : QStringLiteral("V");
        }
        if (c.sex == QLatin1String("M"))
            c.title = QStringLiteral("M");
        else
            c.title = age < 30 && c.familySituation == QLatin1String("C") && m_dice.chance(40) ? QStringLiteral("MLE")
                                                                                              : QStringLiteral("MME");
        if (age >= 28 && c.familySituation != QLatin1String("C"))
            c.children = std::min(m_dice.between(0, 4), (age - 20) / 2);

        c.profession = &pickProfession(age);
        c.professionName = utf8(c.sex == QLatin1String("M") ? c.profession->male : c.profession->female);
        const QString employer = utf8(c.profession->employer);
        // "*" is replaced by SAS or SARL and a surname, cut to 15 characters. Other employers are
        // copied, and "" stays empty.
        if (employer == QLatin1String("*"))
            c.employer = fit((m_dice.chance(50) ? QStringLiteral("SAS ") : QStringLiteral("SARL ")) + m_dice.word(Surnames), 15);
        else
            c.employer = employer;

        // Uniform over the firm's postal-code list, so every town and code pair comes from that
        // list.
        c.place = m_places.at(m_dice.below(int(m_places.size())));
        c.address1 = streetAddress(m_dice);
        if (m_dice.chance(15))
            c.address2 = m_dice.word(SecondAddressLines);
        static const char *const buildings[] = {"AP", "AP", "AP", "MI", "MI", "MI", "MM", "MM", "IM", "LC"};
        static const char *const settings[] = {"CV", "CV", "UR", "UR", "UR", "PU", "PU", "RU", "LI", "MO"};
        // Farmers (CSP "10") always get "FE". Otherwise repeated entries weight the draw, so "AP"
        // comes three times in ten.
        c.buildingType = same(c.profession->csp, "10") ? QStringLiteral("FE") : m_dice.word(buildings);
        c.setting = m_dice.word(settings);

        // Married clients sometimes bring their spouse as the file's second person.
        if (c.familySituation == QLatin1String("M") && m_dice.chance(35)) {
            const bool husband = c.sex == QLatin1String("F");
            c.title2 = husband ? QStringLiteral("M") : QStringLiteral("MME");
            c.surname2 = c.surname;
            c.firstName2 = husband ? m_dice.word(MaleFirstNames) : m_dice.word(FemaleFirstNames);
        }

        // Entry is no earlier than the 18th birthday or 15 years ago, whichever is later. For a
        // 21-year-old, that is the 18th birthday.
        const QDate earliest = std::max(c.birth.addYears(18), m_today.addYears(-15));
        c.entry = m_dice.dayBetween(earliest, m_today);
        // 60% of files were last modified on their entry day. The time falls between 8:00 and
        // 18:59.
        const QDate modifiedDay = m_dice.chance(60) ? c.entry : m_dice.dayBetween(c.entry, m_today);
        c.modified = QDateTime(modifiedDay, QTime(m_dice.between(8, 18), m_dice.below(60), m_dice.below(60)));
        if (m_dice.chance(8))
            c.notes = m_dice.word(Notes);
        return c;
    }

    Member makeSpouse(const Client &c, const QString &firstName)
    {
        Member m;
        m.link = QStringLiteral("CONJOINT");
        m.sex = c.sex == QLatin1String("M") ? QStringLiteral("F") : QStringLiteral("M");
        m.surname = c.surname;
        m.firstName = !firstName.isEmpty() ? firstName
                      : m.sex == QLatin1String("M") ? m_dice.word(MaleFirstNames)
                                                    : m_dice.word(FemaleFirstNames);
        // The spouse's age is within five years of the client's, with a minimum of 18. The
        // profession draw gives only CSP and regime.
        const int age = std::max(18, c.age(m_today) + m_dice.between(-5, 5));
        m.birth = birthForAge(age);
        const ProfessionDef &p = pickProfession(age);
        m.csp = utf8(p.csp);
        m.regime = utf8(p.regime);
        return m;
    }

    std::vector<Member> makeMembers(const Client &c)
    {
        std::vector<Member> members;
        // A second person named on the file always becomes a spouse member with that first name.
        // Other married clients get an unnamed spouse 25% of the time.
        if (!c.surname2.isEmpty())
            members.push_back(makeSpouse(c, c.firstName2));
        else if (c.familySituation == QLatin1String("M") && m_dice.chance(25))
            members.push_back(makeSpouse(c, {}));
        // Children are born between 20 and 45 years after the client, and not after today. When
        // that window is empty, the loop writes no child.
        const QDate firstBirth = c.birth.addYears(20);
        const QDate lastBirth = std::min(m_today, c.birth.addYears(45));
        for (int i = 0; i < c.children && firstBirth < lastBirth; ++i) {
            // Each of the c.children is recorded only 20% of the time, so FAMILLE lists fewer
            // children than ENFANTS.
            if (!m_dice.chance(20))
                continue;
            Member m;
            m.link = QStringLiteral("ENFANT");
            m.sex = m_dice.chance(50) ? QStringLiteral("M") : QStringLiteral("F");
            m.surname = c.surname;
            m.firstName = m.sex == QLatin1String("M") ? m_dice.word(MaleFirstNames) : m_dice.word(FemaleFirstNames);
            m.birth = m_dice.dayBetween(firstBirth, lastBirth);
            // The age is taken as days divided by 365. Children from 6 to 24 get CSP "84", the one
            // Student has.
            const int years = int(m.birth.daysTo(m_today) / 365);
            if (years >= 6 && years <= 24)
                m.csp = QStringLiteral("84");
            members.push_back(m);
        }
        return members;
    }

    void writeContacts(RowWriter &contacts, const Client &c)
    {
        const QString who = fit(c.firstName + QLatin1Char(' ') + c.surname, 30);
        // A client without a home line always gets a mobile, so every client has at least one
        // phone contact.
        const bool home = m_dice.chance(55);
        const bool mobilePhone = !home || m_dice.chance(75);
        if (home)
            contacts.write({c.number, QStringLiteral("tel"), who, phone(m_dice, phoneBlockOf(c.place.code))});
        if (mobilePhone)
            contacts.write({c.number, QStringLiteral("port"), who, mobile(m_dice)});
        // Only self-employed clients can get an office line, in 60% of cases. 60% of all clients
        // get an e-mail address.
        if (c.independent() && m_dice.chance(60))
            contacts.write({c.number, QStringLiteral("bur"), who, phone(m_dice, phoneBlockOf(c.place.code))});
        if (m_dice.chance(60))
            contacts.write({c.number, QStringLiteral("mail"), who, mailAddress(m_dice, c.firstName, c.surname)});
    }

    QString nextPolicyNumber(const ProductDef &product)
    {
        // From counter 0, numbers run AN00001 to AN09000. After that they take the company code
        // and a seven-digit sequence shared by all companies, such as "MDL-0000001". A firm whose
        // counter already reaches 9000 gets only company numbers.
        if (m_counter < LastCounterNumber)
            return QStringLiteral("AN") + QString::number(++m_counter).rightJustified(5, u'0');
        return utf8(product.company) + QLatin1Char('-') + QString::number(++m_companyNumbers).rightJustified(7, u'0');
    }

    const ProductDef &productFor(const FamilyDef &family, const Client &c)
    {
        // A professional client holds its profession's own product 85% of the time. Otherwise any
        // product of the family is equally likely.
        if (same(family.code, "PRO") && c.profession->proProduct[0] && m_dice.chance(85))
            for (const ProductDef &p : Products)
                if (same(p.code, c.profession->proProduct))
                    return p;
        std::vector<const ProductDef *> offered;
        for (const ProductDef &p : Products)
            if (same(p.family, family.code))
                offered.push_back(&p);
        return *offered.at(size_t(m_dice.below(int(offered.size()))));
    }

    std::vector<Policy> makePolicies(const Client &c)
    {
        // One policy 40% of the time, two 35% and three 25%.
        const int count = [this] {
            const int r = m_dice.below(100);
            return r < 40 ? 1 : r < 75 ? 2 : 3;
        }();
        // A family already taken gets weight 0, so no client holds two policies of one family. A
        // zero total ends the loop early.
        bool taken[FamilyCount] = {};
        std::vector<Policy> result;
        for (int n = 0; n < count; ++n) {
            int total = 0;
            int weights[FamilyCount];
            for (int f = 0; f < FamilyCount; ++f) {
                weights[f] = taken[f] ? 0 : c.independent() ? Families[f].weightIndependent : Families[f].weightPrivate;
                total += weights[f];
            }
            if (total == 0)
                break;
            // With private weights, a draw of 75 subtracts AUTO's 70, leaving 5, which is below
            // MOTO's 10, so MOTO is chosen.
            int r = m_dice.below(total), chosen = 0;
            while (r >= weights[chosen])
                r -= weights[chosen++];
            taken[chosen] = true;
            result.push_back(makePolicy(c, Families[chosen]));
        }
        return result;
    }

    Policy makePolicy(const Client &c, const FamilyDef &family)
    {
        Policy p;
        p.family = &family;
        p.product = &productFor(family, c);
        p.number = nextPolicyNumber(*p.product);
        const auto is = [&family](const char *code) { return same(family.code, code); };

        // One in three policies is annual, one in six half-yearly, one in six quarterly and one in
        // three monthly. Health, prévoyance and loan policies are monthly eight times in ten.
        static const int fractions[] = {1, 1, 1, 1, 2, 2, 4, 4, 12, 12, 12, 12};
        static const int monthlyFractions[] = {12, 12, 12, 12, 12, 12, 12, 12, 4, 1};
        p.fraction = (is("SANTE") || is("PREV") || is("EMPR")) ? m_dice.pick(monthlyFractions)
                                                                            : m_dice.pick(fractions);
        // 1 gives 12 months, 2 gives 6, 4 gives 3 and 12 gives 1.
        const int monthsPerTerm = 12 / p.fraction;

        // Effective date: on or after the client's entry, most often on the first of a month.
        p.effective = m_dice.dayBetween(c.entry, m_today);
        // Moving the day to the 1st (70%) or to a day from 1 to 28 stays valid in every month.
        // That move can go before entry or after today, which the clamp below corrects.
        p.effective = QDate(p.effective.year(), p.effective.month(), m_dice.chance(70) ? 1 : m_dice.between(1, 28));
        p.effective = std::clamp(p.effective, c.entry, m_today);
        // Created up to 20 days before the effective date, but never before entry or after today.
        p.created = std::max(c.entry, p.effective.addDays(-m_dice.between(0, 20)));
        if (p.created > m_today)
            p.created = m_today;

        // Terms fall every monthsPerTerm months from the effective date.
        const auto term = [&](int k) { return p.effective.addMonths(k * monthsPerTerm); };
        // Whole years from the effective month to the current month.
        const int yearsHeld = monthsBetween(p.effective, m_monthStart) / 12;
        // 12% of policies held at least a year are terminated on an anniversary 1 to yearsHeld
        // years after the effective date. lastTerm is one term before the end, and "RES1" is drawn
        // three times in five.
        if (yearsHeld >= 1 && m_dice.chance(12)) {
            const QDate end = p.effective.addYears(m_dice.between(1, yearsHeld));
            static const char *const endings[] = {"RES1", "RES1", "RES1", "RESI", "RES2"};
            p.situation = QStringLiteral("RESI");
            p.movement = m_dice.word(endings);
            p.lastTerm = end.addMonths(-monthsPerTerm);
            p.modified = std::min(end, m_today);
        } else {
            // k starts from an estimate and is advanced to the first term on or after the current
            // month's first day. Effective 15 March 2024 and quarterly, on 1 June 2025, gives k =
            // 5: next term 15 June 2025, last term 15 March 2025.
            int k = std::max(0, monthsBetween(p.effective, m_monthStart) / monthsPerTerm);
            while (term(k) < m_monthStart)
                ++k;
            if (k == 0)
                k = 1;   // the first receipt was issued with the policy
            p.nextTerm = term(k);
            p.lastTerm = term(k - 1);
            p.modified = m_dice.dayBetween(p.created, m_today);
        }

        // Premiums: a gross premium per term in whole cents, the rest derived from it.
        const qint64 annualCents = m_dice.between(family.minAnnual * 100, family.maxAnnual * 100);
        // The annual cents are divided by the fraction with the remainder dropped, so the annual
        // premium is an exact multiple of the term. 123457 cents monthly gives 10288 per term and
        // 123456 a year. The cents are passed times 100, as for the fee.
        p.grossTerm = Money::fromUnits(annualCents / p.fraction * 100);
        p.grossAnnual = p.grossTerm * p.fraction;
        // Net and commission are both taken per term and multiplied up to the year. The per-mille
        // values are passed times 10 as rates, so 780 becomes 7800.
        p.netTerm = p.grossTerm.multipliedByRate(Money::fromUnits(family.netPerMille * 10));
        p.netAnnual = p.netTerm * p.fraction;
        p.commission = p.netTerm.multipliedByRate(Money::fromUnits(family.commissionPerMille * 10));
        p.fee = Money::fromUnits(qint64(family.feeCents) * 100);

        // The effective date moved by the whole years held. It supplies BONUS_ANNEE.
        const QDate anniversary = p.effective.addYears(std::max(0, monthsBetween(p.effective, m_monthStart) / 12));
        if (is("AUTO") || is("MOTO") || is("CYCLO")) {
            const QString registration = plate(m_dice);
            QString model;
            if (is("AUTO")) {
                model = m_dice.word(Cars);
                p.r3 = m_dice.chance(80) ? QStringLiteral("PROMENADE-TRAJET") : QStringLiteral("AFFAIRES");
            } else if (is("MOTO")) {
                const auto &bike = m_dice.pick(Motorbikes);
                model = utf8(bike[0]);
                p.r3 = utf8(bike[1]) + QStringLiteral(" CM3");
            } else {
                model = m_dice.word(Mopeds);
            }
            p.property = model;
            p.risk = model + QLatin1Char(' ') + registration;
            // Mopeds get neither free fields nor bonus. R2, the first registration year, goes up
            // to 12 years before the effective date but not before 1995. The bonus is 0.50 in 45%
            // of cases, otherwise 0.51 to 1.25.
            if (!is("CYCLO")) {
                p.r1 = registration;
                p.r2 = QString::number(std::max(p.effective.year() - m_dice.between(0, 12), 1995));
                p.bonus = m_dice.chance(45) ? 0.50 : m_dice.between(51, 125) / 100.0;
                p.bonusMonth = QString::number(p.effective.month()).rightJustified(2, u'0');
                p.bonusYear = QString::number(anniversary.year());
            }
        } else if (is("HAB")) {
            // "AP" and "IM" homes are flats with 1–5 rooms, and the others houses with 3–8. The
            // surface is 18 to 30 m² per room, and the index ranges from 950.0 to 1150.0.
            const bool flat = c.buildingType == QLatin1String("AP") || c.buildingType == QLatin1String("IM");
            const int rooms = flat ? m_dice.between(1, 5) : m_dice.between(3, 8);
            p.risk = (flat ? QStringLiteral("APPARTEMENT ") : QStringLiteral("MAISON ")) + QString::number(rooms)
                     + QStringLiteral(" PIÈCES");
            p.property = c.address1;
            p.r1 = QString::number(rooms * m_dice.between(18, 30));
            p.r2 = QString::number(rooms);
            static const char *const outbuildings[] = {"AUCUNE", "CAVE", "GARAGE", "GARAGE ET CAVE"};
            p.r3 = m_dice.word(outbuildings);
            p.index = QString::number(m_dice.between(9500, 11500) / 10.0, 'f', 1);
        } else if (is("BATEAU")) {
            const auto &boat = m_dice.pick(Boats);
            p.risk = utf8(boat[0]);
            p.property = utf8(boat[1]);
        } else if (is("SANTE")) {
            // Any child makes the plan "FAMILLE", married without children makes it "COUPLE", and
            // otherwise it is "ISOLÉ". The level runs from 1 to 4.
            const QString who = c.children > 0 ? QStringLiteral("FAMILLE")
                                : c.familySituation == QLatin1String("M") ? QStringLiteral("COUPLE")
                                                                          : QStringLiteral("ISOLÉ");
            p.risk = QStringLiteral("FORMULE %1 - NIVEAU %2").arg(who).arg(m_dice.between(1, 4));
        } else if (is("PREV")) {
            static const char *const covers[] = {"CAPITAL DÉCÈS 20 000 EUR", "CAPITAL DÉCÈS 50 000 EUR",
                                                 "CAPITAL DÉCÈS 100 000 EUR", "INDEMNITÉS JOURNALIÈRES 60 EUR",
                                                 "INDEMNITÉS JOURNALIÈRES 100 EUR"};
            p.risk = m_dice.word(covers);
        } else if (is("PRO")) {
            p.risk = QStringLiteral("ACTIVITÉ : ") + utf8(c.sex == QLatin1String("M") ? c.profession->male
                                                                                       : c.profession->female);
            p.index = QString::number(m_dice.between(9500, 11500) / 10.0, 'f', 1);
        } else if (is("EMPR")) {
            // A loan of 30 to 225 thousand euros in steps of 5, over 15, 20 or 25 years.
            p.risk = QStringLiteral("PRÊT IMMOBILIER %1 000 EUR SUR %2 ANS")
                         .arg(m_dice.between(6, 45) * 5)
                         .arg(m_dice.between(3, 5) * 5);
        } else if (is("PNO")) {
            // Cut to 60 characters once the town is appended.
            p.risk = fit(QStringLiteral("APPARTEMENT LOUÉ %1 PIÈCES - ").arg(m_dice.between(1, 4)) + c.place.town, 60);
            p.index = QString::number(m_dice.between(9500, 11500) / 10.0, 'f', 1);
        }
        return p;
    }

    store::Database &m_db;
    const QList<Place> &m_places;
    QString m_user;
    Dice m_dice;
    QDate m_today, m_monthStart;
    int m_professionWeights = 0;
    // The last AN number handed out. fillDemoFirm stores it in MAX_NUM_POLICE after each batch.
    int m_counter = 0;
    // The sequence of company-numbered policies, shared by all companies.
    int m_companyNumbers = 0;
    int m_policies = 0;
    int m_members = 0;
    int m_bankAccounts = 0;
};

// The postal-code list of the firm, so that every address is one the client window
// accepts; a firm without a readable list gets the largest towns.
QList<Place> placesOf(store::Database &db)
{
    store::PostalCodes list;
    QList<Place> places;
    if (list.load(store::DataRoot::resolve(db.dataRoot(), QStringLiteral("tables"))))
        for (int i = 0; i < list.count(); ++i)
            places.append({list.town(i), list.code(i)});
    // Used when the list did not load or holds no town. The three towns keep the uniform draws in
    // makeClient and writeReferenceData from running on an empty list.
    if (places.isEmpty())
        places = {{QStringLiteral("PARIS"), QStringLiteral("75001")},
                  {QStringLiteral("LYON"), QStringLiteral("69001")},
                  {QStringLiteral("MARSEILLE"), QStringLiteral("13001")}};
    return places;
}

qint64 countRows(store::Database &db, const QString &alias, const QString &table)
{
    // An alias the database does not have counts as empty. alias and table are put into the SQL
    // text, and every caller here passes literals.
    if (!db.databaseExists(alias))
        return 0;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1.\"%2\"").arg(alias, table)).toLongLong();
}

struct ReferenceCounts {
    int companies = 0;
    int products = 0;
};

// Companies with their contacts and accounts, families, products, free-field captions
// and default guarantees, in one transaction. A code the firm already has is kept as it is.
ReferenceCounts writeReferenceData(store::Database &db, const QList<Place> &places)
{
    // Its own generator, so these values do not depend on the number of clients.
    Dice dice(ReferenceSeed);
    ReferenceCounts counts;
    store::Transaction tx(db, {QStringLiteral("codes_cab"), QStringLiteral("compta"), QStringLiteral("configuration")});
    {
        RowWriter companies(db, QStringLiteral("codes_cab"), QStringLiteral("CIES"),
                            {"CODE", "LIBELLE", "NUM_COMPTE", "NUM_COMPTE2", "NUM_COURTIER"}, RowWriter::InsertUnlessExisting);
        RowWriter contacts(db, QStringLiteral("codes_cab"), QStringLiteral("CONTACTS_CIES"),
                           {"CODE_CIE", "NOM", "PRENOM", "FONCTION", "ADR1", "CP", "VILLE", "TEL", "FAX", "MAIL"});
        RowWriter accounts(db, QStringLiteral("compta"), QStringLiteral("NCOMPTE"),
                           {"NUM_COMPTE", "LIB1", "LIB2", "DEBIT", "CREDIT", "SOLDE"}, RowWriter::InsertUnlessExisting);
        for (const CompanyDef &company : Companies) {
            const QString code = utf8(company.code);
            const QString name = utf8(company.name);
            const QString account = companyAccount("401", code);
            const QString commissions = companyAccount("706", code);
            // The NUM_COURTIER digits are drawn before the write. A company the firm already has
            // is skipped, along with its accounts and contacts, which also skips their draws and
            // shifts later companies' values.
            if (!companies.write({code, name, account, commissions, QStringLiteral("C") + dice.digits(6)}))
                continue;
            ++counts.companies;
            accounts.write({account, name, QStringLiteral("COMPTE COMPAGNIE"), 0.0, 0.0, 0.0});
            accounts.write({commissions, name, QStringLiteral("COMMISSIONS"), 0.0, 0.0, 0.0});

            // One seat per company. Its three contacts share the street, town and phone block,
            // while TEL and FAX are drawn separately for each.
            const Place &seat = places.at(dice.below(int(places.size())));
            const QString street = streetAddress(dice);
            const QString block = phoneBlockOf(seat.code);
            static const char *const roles[] = {"INSPECTEUR COMMERCIAL", "GESTIONNAIRE SINISTRES",
                                                "SERVICE PRODUCTION"};
            for (const char *role : roles) {
                const bool male = dice.chance(50);
                const QString first = male ? dice.word(MaleFirstNames) : dice.word(FemaleFirstNames);
                const QString last = dice.word(Surnames);
                contacts.write({code, last, first, utf8(role), street, seat.code, seat.town, phone(dice, block),
                                phone(dice, block),
                                mailPart(first) + QLatin1Char('.') + mailPart(last) + QLatin1Char('@')
                                    + code.toLower() + QStringLiteral(".example")});
            }
        }

        RowWriter families(db, QStringLiteral("codes_cab"), QStringLiteral("FAMILLE_PRODUITS"),
                           {"CODE", "LIBELLE", "FRAIS_ECH"}, RowWriter::InsertUnlessExisting);
        for (const FamilyDef &f : Families)
            families.write({utf8(f.code), utf8(f.label), Money::fromUnits(qint64(f.feeCents) * 100).toDouble()});

        RowWriter products(db, QStringLiteral("codes_cab"), QStringLiteral("PRODUITS"),
                           {"CODE", "LIBELLE", "FAMILLE", "CODE_CIE", "ENCAISSEMENT", "GARANTIES"}, RowWriter::InsertUnlessExisting);
        // Only newly inserted products are counted.
        for (const ProductDef &p : Products)
            if (products.write({utf8(p.code), utf8(p.label), utf8(p.family), utf8(p.company), utf8(p.collected),
                                utf8(p.guarantees)}))
                ++counts.products;

        RowWriter captions(db, QStringLiteral("configuration"), QStringLiteral("LABELS_R"),
                           {"FAM_PROD", "R1", "R2", "R3"}, RowWriter::InsertUnlessExisting);
        for (const auto &c : FreeFieldCaptions)
            captions.write({utf8(c.family), utf8(c.r1), utf8(c.r2), utf8(c.r3)});

        // The firm's own default guarantees, if it has any, are left alone.
        if (countRows(db, QStringLiteral("configuration"), QStringLiteral("GAR_DEF_FAM_PROD")) == 0) {
            RowWriter defaults(db, QStringLiteral("configuration"), QStringLiteral("GAR_DEF_FAM_PROD"),
                               {"FAM_PROD", "CODE_GAR"});
            for (const auto &[family, guarantee] : FamilyDefaultGuarantees)
                defaults.write({utf8(family), utf8(guarantee)});
        }
    }
    tx.commit();
    return counts;
}

}  // namespace

DemoResult fillDemoFirm(store::Database &db, int clientCount, const std::function<void(int, int)> &progress)
{
    // Checked again here because callers other than runDemo may pass any count.
    if (clientCount < 1 || clientCount > MaxDemoClients)
        throw store::StoreError(store::StoreError::Usage,
                                QStringLiteral("Nombre de clients incorrect : %1 (1 à %2).").arg(clientCount).arg(MaxDemoClients));
    // Client and policy numbers are never reused: a firm that has (or had) clients or
    // policies is not a place for the demo's numbers 1, 2, 3...
    if (countRows(db, QStringLiteral("clients"), QStringLiteral("CLIENTS")) > 0
        || countRows(db, QStringLiteral("archive_clients"), QStringLiteral("CLIENTS")) > 0
        || countRows(db, QStringLiteral("polices"), QStringLiteral("POLICES")) > 0
        || countRows(db, QStringLiteral("archive_polices"), QStringLiteral("POLICES")) > 0)
        throw store::StoreError(store::StoreError::Refused,
                                QStringLiteral("Ce cabinet contient déjà des clients ou des polices : le cabinet de "
                                               "démonstration ne peut être créé que dans un cabinet vide."));

    const QList<Place> places = placesOf(db);
    // The demo fills every file and the firm's lists: every right, as the administration
    // tool it runs in.
    firm::logIn(db, firm::systemUser(firm::AccessLevel::Total, firm::AccessLevel::Total, firm::AccessLevel::Total,
                                     true));
    const QString user = firm::systemUserName();
    // The counters are read before writing. The batch loop keeps them as floors for what it
    // stores.
    const int firstClientMax = db.scalar(QStringLiteral("SELECT MAX_NUM_CLIENT FROM configuration.Configuration")).toInt();
    const int firstPolicyMax = db.scalar(QStringLiteral("SELECT MAX_NUM_POLICE FROM configuration.Configuration")).toInt();

    DemoResult result;
    const ReferenceCounts reference = writeReferenceData(db, places);
    result.companies = reference.companies;
    result.products = reference.products;

    // The counter stays within 0–9999.
    DemoWriter writer(db, places, user, std::clamp(firstPolicyMax, 0, 9999));
    // Reports 0 before the first batch, so a caller shows a counter at once.
    if (progress)
        progress(0, clientCount);
    for (int first = 1; first <= clientCount; first += BatchSize) {
        const int last = std::min(clientCount, first + BatchSize - 1);
        // Each batch commits on its own. A failure in a later batch leaves the earlier batches and
        // their counters written.
        store::Transaction tx(db, {QStringLiteral("clients"), QStringLiteral("archive_clients"), QStringLiteral("famille"),
                                   QStringLiteral("banques"), QStringLiteral("polices"), QStringLiteral("archive_polices"),
                                   QStringLiteral("compta"), QStringLiteral("configuration"), QStringLiteral("codes_cab"),
                                   QStringLiteral("evenements")});
        writer.writeClients(first, last);
        // The counters follow what is written, so that the next client or policy created by
        // hand gets a free number even if a later batch fails.
        db.exec(QStringLiteral("UPDATE configuration.Configuration SET MAX_NUM_CLIENT = ?, MAX_NUM_POLICE = ?"),
                {std::max(firstClientMax, last), std::max(firstPolicyMax, writer.lastCounterNumber())});
        tx.commit();
        if (progress)
            progress(last, clientCount);
    }

    result.clients = clientCount;
    result.policies = writer.policies();
    result.familyMembers = writer.members();
    result.bankAccounts = writer.bankAccounts();

    // The books cover at most DemoBooksClients of the clients and are dated from today.
    const DemoBooksResult books = fillDemoBooks(db, std::min(clientCount, DemoBooksClients), QDate::currentDate());
    result.receipts = books.receipts;
    result.settlements = books.settlements;
    result.deposits = books.deposits;
    result.journalEntries = books.journalEntries;
    return result;
}

}  // namespace admin

// Policy records: the proposed numbers and their counter, creation with the family's
// default guarantees, renaming across every table that holds the number, migration to
// another client, fractions and premium relations, the new-policy flag, the list of new
// policies without receipt, the pollicitation codes, and who may do what. Each event is
// written whole or not at all.

#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "policies/Pollicitations.h"
#include "policies/RoutinesPolices.h"
#include "store/Database.h"
#include "store/Table.h"
#include "support/FailureInjection.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QtTest>
#include <optional>

using store::Database;
using store::Money;

namespace {

using support::sql;

using support::count;

// Tests for the policy routines and the policies data module, run against a fresh firm database.
// For each test, init builds a TestFirm, makes the session user an administrator with every right,
// and adds clients 1 and 2. The helpers below insert rows directly with SQL, so each test starts
// from a known state. The test then calls a policies:: routine, or drives TDataModulePolices
// through showPolicy, edit and post, and reads the tables back. Where a call must be refused,
// refusalOf captures the message, and two snapshots show that no table changed. today() gives the
// current date in ISO form, which is the default creation date and the expected
// DATE_REALI/DATE_MODIF.
QString today() { return QDate::currentDate().toString(Qt::ISODate); }

// Every column is derived from `number`, so later checks can predict it. For client 1 this gives
// dossier 501, account 41100001, NOM2 "DURAND-BIS", address "1 RUE DES LILAS" / "BAT 1" and
// SUIVI_PAR "SUIVI1".
void addClient(Database &db, int number, const QString &nom, const QString &prenom = QStringLiteral("JEAN"))
{
    sql(db,
        QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NUM_DOSSIER, TITRE, NOM, PRENOM, NOM2, PRENOM2, ADRESSE1,"
                       " ADRESSE2, CODE_POSTAL, VILLE, SUIVI_PAR, NUM_COMPTE) VALUES (?, ?, 'M', ?, ?, ?, ?, ?, ?, ?, ?,"
                       " ?, ?)"),
        {number, 500 + number, nom, prenom, nom + QStringLiteral("-BIS"), QStringLiteral("ANNE"),
         QStringLiteral("%1 RUE DES LILAS").arg(number), QStringLiteral("BAT %1").arg(number), QStringLiteral("75011"),
         QStringLiteral("PARIS"), QStringLiteral("SUIVI%1").arg(number), QString::number(41100000 + number)});
}

// The account is derived as in addClient (client 2 → 41100002), so it matches that client's
// account. NOM is always 'ANCIEN', fraction 12 and company AXA, which lets tests tell the inserted
// values from values taken from the client. The `made` default is evaluated on each call, so it is
// the current date at that moment.
void addPolicy(Database &db, const QString &number, int client, const QString &situation = QStringLiteral("ENCO"),
               const QString &made = today())
{
    sql(db,
        QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, SITUATION, DATE_REALI,"
                       " RISQUE, FRACTION, COMPAGNIE) VALUES (?, ?, ?, 'ANCIEN', ?, ?, 'PEUGEOT 208', 12, 'AXA')"),
        {number, client, QString::number(41100000 + client), situation, made});
}

// Only the number, client and archive type are written. An archived row is enough for proposal,
// creation, rename and migration to treat the number as taken.
void addArchivedPolicy(Database &db, const QString &number, int client = 99)
{
    sql(db, QStringLiteral("INSERT INTO archive_polices.POLICES (NUM_POLICE, NUM_CLIENT, TYPE_ARCH) VALUES (?, ?, 'SUPPR')"),
        {number, client});
}

// The UPDATE has no WHERE clause, so it sets MAX_NUM_POLICE on every row of the configuration
// table.
void setCounter(Database &db, int value)
{
    sql(db, QStringLiteral("UPDATE configuration.Configuration SET MAX_NUM_POLICE = ?"), {value});
}

// Reads the stored policy counter through the same helper used for the COUNT queries.
int counter(Database &db) { return count(db, QStringLiteral("SELECT MAX_NUM_POLICE FROM configuration.Configuration")); }

// Counts every live policy row, whatever its client or situation.
int policyCount(Database &db) { return count(db, QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")); }

using support::refusalOf;

// Every table a policy number or a policy's client reaches, as text, to show that a
// refused or failed event left each of them exactly as it was.
QStringList snapshot(Database &db)
{
    // The configuration table and the pollicitation codes are included, so an unwanted counter
    // change or code change also shows as a difference.
    return support::snapshot(db, {
        "polices.POLICES",  "polices.GARANTIES", "polices.POLLICIT",  "polices.AVENANTS",
        "polices.HISTORIQUE_AVTS", "polices.HISTORIQUE_BONUS", "compta.COMPTA", "compta.COMPTAR",
        "compta.PAIEMENT",  "compta.ACOMPTES",   "sinistres.SINISTRES", "banques.POLICES",
        "configuration.Configuration", "codes_cab.POLLICITATION"});
}

// Where a policy number is held: every table a rename must rewrite.
const char *const numberHolders[] = {
    "polices.POLICES",  "polices.GARANTIES", "polices.POLLICIT",  "polices.AVENANTS", "polices.HISTORIQUE_AVTS",
    "polices.HISTORIQUE_BONUS", "compta.COMPTA", "compta.COMPTAR", "compta.PAIEMENT", "compta.ACOMPTES",
    "sinistres.SINISTRES", "banques.POLICES"};

// The table name is spliced into the SQL text, so only the fixed names in numberHolders are
// passed. COLLATE FR is applied so that the lookup can also match the lower-case receipt copies
// written by addPolicyFile. The rename checks expect one such match per compta table.
int rowsWithNumber(Database &db, const char *table, const QString &number)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUM_POLICE = ? COLLATE FR").arg(QLatin1String(table)),
                 {number});
}

// Policy `number` of client 1 with one row in every table that holds a policy number;
// the receipts carry the number in lower case, as an old entry may.
void addPolicyFile(Database &db, const QString &number)
{
    // One transaction spans the four databases the inserts touch, so the whole file is written by
    // the commit at the end.
    store::Transaction tx(db, {"polices", "compta", "sinistres", "banques"});
    // The policy row itself, for client 1 and account 41100001.
    addPolicy(db, number, 1);
    // These tables only need the number column filled for a rename to have a row to rewrite.
    for (const char *table : {"polices.GARANTIES", "polices.POLLICIT", "polices.AVENANTS", "polices.HISTORIQUE_AVTS",
                              "polices.HISTORIQUE_BONUS", "banques.POLICES"})
        sql(db, QStringLiteral("INSERT INTO %1 (NUM_POLICE) VALUES (?)").arg(QLatin1String(table)), {number});
    // Receipt-side rows get the lower-case number and client 1's account. A rename must still find
    // them by case-insensitive lookup.
    for (const char *table : {"compta.COMPTA", "compta.COMPTAR", "compta.PAIEMENT", "compta.ACOMPTES"})
        sql(db, QStringLiteral("INSERT INTO %1 (NUM_POLICE, NUM_COMPTE) VALUES (?, '41100001')").arg(QLatin1String(table)),
            {number.toLower()});
    // The claim number is prefixed onto the policy number, so two files built in one test get
    // different claim numbers.
    sql(db, QStringLiteral("INSERT INTO sinistres.SINISTRES (NUM_SINISTRE, NUM_POLICE, NUM_CLIENT) VALUES (?, ?, 1)"),
        {QStringLiteral("2024") + number, number});
    tx.commit();
}

// The family's FRAIS_ECH is the fee a new policy of this family takes. One default-guarantee row
// is inserted per code, in the order given. The creation test relies on that order, not on an
// alphabetical one.
void addFamily(Database &db, const QString &code, double fees, const QStringList &defaults)
{
    sql(db, QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE, FRAIS_ECH) VALUES (?, ?, ?)"),
        {code, QStringLiteral("Famille ") + code, fees});
    for (const QString &g : defaults)
        sql(db, QStringLiteral("INSERT INTO configuration.GAR_DEF_FAM_PROD (FAM_PROD, CODE_GAR) VALUES (?, ?)"),
            {code, g});
}

// Each guarantee becomes "CODE:MONTANT:FRANCHISE", ordered by NUM_SERIE; a default guarantee reads
// e.g. "RC:0:0". A policy with no guarantees gives an empty list.
QStringList guaranteesOf(Database &db, const QString &number)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE_GAR, MONTANT, FRANCHISE FROM polices.GARANTIES"
                                         " WHERE NUM_POLICE = ? ORDER BY NUM_SERIE"),
                          {number});
    QStringList codes;
    while (q.next())
        codes << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return codes;
}

// The field name is spliced into the SQL text, while the number is bound. Tests only pass column
// names they write themselves.
QVariant policyField(Database &db, const QString &number, const QString &field)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_POLICE = ?").arg(field), {number});
}

}  // namespace

// Each private slot is one QtTest test function. State lives only in m_firm, which is rebuilt
// before every test (and every data row) and dropped after it.
class TestPolicyNumbering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before each test function and before each data row, so no test sees
    // another's rows. The user gets every right here; readOnlyAccessIsRefused lowers the policies
    // access only after its setup is done.
    void init()
    {
        // A new TestFirm gives a database holding only what TestFirm itself creates, plus what is
        // inserted below.
        m_firm = std::make_unique<TestFirm>();
        firm::CurrentUser user = TestFirm::everyRight();
        user.userName = QStringLiteral("ADMIN");
        user.administrator = true;
        firm::session().currentUser = user;
        // Clients 1 and 2 give the tests a known client and a second one to migrate to. Their
        // names DURAND/PAUL and LEROY/CLAIRE appear in many expected values.
        addClient(m_firm->db(), 1, QStringLiteral("DURAND"), QStringLiteral("PAUL"));
        addClient(m_firm->db(), 2, QStringLiteral("LEROY"), QStringLiteral("CLAIRE"));
    }
    // Destroying the firm after each test discards its database before the next init.
    void cleanup() { m_firm.reset(); }

    // Each *_data slot fills the rows for the slot of the same name, which QtTest then runs once
    // per row, between init and cleanup.
    void proposal_data();
    void proposal();
    void everyNumberTakenIsRefusedAndTheCounterStays();

    void creationFromTheClientTakesTheClientsAddress();
    void creationFromAPolicyTakesThatPolicysAddress();
    void creationWithAFamilyBringsItsDefaultGuaranteesInTableOrder();
    void creationRefusals_data();
    void creationRefusals();
    void changingTheFamilyReplacesTheGuarantees();

    void renameLeavesNoRowWithTheOldNumber();
    void renameRefusals_data();
    void renameRefusals();
    void renameOfTheCaseOnly();
    void renamingTheScreensPolicyKeepsItsPendingChanges();
    void renameFailingHalfwayLeavesEverythingAsItWas_data();
    void renameFailingHalfwayLeavesEverythingAsItWas();

    void migration_data();
    void migration();
    void migrationRefusals_data();
    void migrationRefusals();

    void fractions_data();
    void fractions();
    void theModuleRefusesAFractionThatIsNotAllowed();
    void premiumRelations_data();
    void premiumRelations();
    void premiumRelationOnTheScreensPolicy_data();
    void premiumRelationOnTheScreensPolicy();
    void newPolicyFlagFollowsTheTotalOnlyForTheNewPolicy();

    void newPoliciesWithoutReceipt();

    void pollicitationCodes();
    void renamingAPollicitationCodeMovesItsPolicies();

    void readOnlyAccessIsRefused_data();
    void readOnlyAccessIsRefused();

private:
    // Owned per test; null between cleanup and the next init.
    std::unique_ptr<TestFirm> m_firm;
};

// --- Numbers -----------------------------------------------------------------------------

void TestPolicyNumbering::proposal_data()
{
    // stored is the counter written before proposing; live and archived are numbers already taken
    // in each table; expected is the proposal.
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("live");
    QTest::addColumn<QStringList>("archived");
    QTest::addColumn<QString>("expected");

    // The counter holds the last number given, so 41 proposes 42, written as "AN" plus five
    // zero-padded digits: AN00042.
    QTest::newRow("next number") << 41 << QStringList() << QStringList() << "AN00042";
    QTest::newRow("from zero") << 0 << QStringList() << QStringList() << "AN00001";
    // A live policy already on AN00042 is passed over, so the proposal moves on to 43.
    QTest::newRow("live number passed over") << 41 << QStringList{"AN00042"} << QStringList() << "AN00043";
    QTest::newRow("archived number passed over") << 41 << QStringList() << QStringList{"AN00042"} << "AN00043";
    // Case is ignored: a live "an00042" and an archived "An00043" both count as taken, so the
    // proposal is AN00044.
    QTest::newRow("lower case is the same number") << 41 << QStringList{"an00042"} << QStringList{"An00043"}
                                                   << "AN00044";
    QTest::newRow("a run of taken numbers") << 41 << QStringList{"AN00042", "AN00043"} << QStringList{"AN00044"}
                                            << "AN00045";
    // After 9999 the counter wraps to 0, so the proposal is AN00000, not AN10000.
    QTest::newRow("wrap from 9999 to 0") << 9999 << QStringList() << QStringList() << "AN00000";
    // From 9998 the candidates are 9999 (taken), then 0 after the wrap (taken), then 1, so the
    // proposal is AN00001.
    QTest::newRow("wrap passing over taken numbers") << 9998 << QStringList{"AN09999", "AN00000"} << QStringList()
                                                     << "AN00001";
    // A stored counter above the range restarts at 0 instead of producing a longer number.
    QTest::newRow("counter out of range restarts at 0") << 12345 << QStringList() << QStringList() << "AN00000";
    // Only an exact "AN" plus five-digit number blocks a candidate. Longer, shorter, prefixed or
    // suffixed numbers leave AN00042 free.
    QTest::newRow("numbers of other forms take nothing")
        << 41 << QStringList{"AN000420", "AN42", "XAN00042", "AN00042 B"} << QStringList() << "AN00042";
}

void TestPolicyNumbering::proposal()
{
    QFETCH(int, stored);
    QFETCH(QStringList, live);
    QFETCH(QStringList, archived);
    QFETCH(QString, expected);
    Database &db = m_firm->db();
    // The counter is written before the taken numbers, and no policy row depends on it.
    setCounter(db, stored);
    for (const QString &n : live)
        addPolicy(db, n, 1);
    for (const QString &n : archived)
        addArchivedPolicy(db, n);

    QCOMPARE(policies::proposePolicyNumber(db), expected);
    // The counter holds the number proposed, before any policy is created under it.
    QCOMPARE(counter(db), expected.mid(2).toInt());
    // Proposing writes no policy: the live count is still just the rows inserted above.
    QCOMPARE(policyCount(db), live.size());
}

void TestPolicyNumbering::everyNumberTakenIsRefusedAndTheCounterStays()
{
    Database &db = m_firm->db();
    {
        // One transaction covers all inserts across both policy databases, so the many rows are
        // written in a single commit.
        store::Transaction tx(db, {"polices", "archive_polices"});
        // Every counter value from 0 to MaxPolicyCounter gets a number: odd values go to the
        // archive and even ones stay live. No candidate is left free, and both tables take part in
        // the search.
        for (int n = 0; n <= policies::MaxPolicyCounter; ++n) {
            if (n % 2)
                addArchivedPolicy(db, policies::policyNumberFromCounter(n));
            else
                addPolicy(db, policies::policyNumberFromCounter(n), 1);
        }
        tx.commit();
    }
    // With counter 41 the search starts at AN00042. That is the number the refusal names, even
    // though the search goes on through every other value.
    setCounter(db, 41);
    const QStringList before = snapshot(db);
    QCOMPARE(refusalOf([&] { policies::proposePolicyNumber(db); }),
             QStringLiteral("Erreur lors de l'attribution du numéro de la nouvelle police : Le numéro AN00042 n'est "
                            "pas disponible, veuillez contacter votre administrateur."));
    // A failed search must not move the counter, otherwise the next proposal would start somewhere
    // else.
    QCOMPARE(counter(db), 41);
    QCOMPARE(snapshot(db), before);
}

// --- Creation ----------------------------------------------------------------------------

void TestPolicyNumbering::creationFromTheClientTakesTheClientsAddress()
{
    Database &db = m_firm->db();
    policies::NewPolicy p;
    p.clientNumber = 1;
    // The number is given with spaces around it; creation trims them and returns the stored form.
    p.number = QStringLiteral("  AN00007 ");
    QCOMPARE(policies::createPolicy(db, p), QStringLiteral("AN00007"));

    // One row must exist under the trimmed number; the lambda reads its columns by name.
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM polices.POLICES WHERE NUM_POLICE = 'AN00007'"));
    QVERIFY(q.next());
    const auto v = [&q](const char *field) { return q.value(QLatin1String(field)); };
    // The client, account and both name pairs come from client 1 as built by addClient.
    QCOMPARE(v("NUM_CLIENT").toInt(), 1);
    QCOMPARE(v("NUM_COMPTE").toString(), QStringLiteral("41100001"));
    QCOMPARE(v("NOM").toString(), QStringLiteral("DURAND"));
    QCOMPARE(v("PRENOM").toString(), QStringLiteral("PAUL"));
    QCOMPARE(v("NOM2").toString(), QStringLiteral("DURAND-BIS"));
    QCOMPARE(v("PRENOM2").toString(), QStringLiteral("ANNE"));
    // The contracting party is filled from the client's title, names and address; APPORTEUR takes
    // the client's SUIVI_PAR value.
    QCOMPARE(v("TIT_CONTRACTAN").toString(), QStringLiteral("M"));
    QCOMPARE(v("NOM_CONTRACTAN").toString(), QStringLiteral("DURAND"));
    QCOMPARE(v("PRE_CONTRACTAN").toString(), QStringLiteral("PAUL"));
    QCOMPARE(v("ADR_CONTRACTAN").toString(), QStringLiteral("1 RUE DES LILAS"));
    QCOMPARE(v("ADR2_CONTRACTAN").toString(), QStringLiteral("BAT 1"));
    QCOMPARE(v("CP_CONTRACTAN").toString(), QStringLiteral("75011"));
    QCOMPARE(v("VILLE_CONTRACTAN").toString(), QStringLiteral("PARIS"));
    QCOMPARE(v("APPORTEUR").toString(), QStringLiteral("SUIVI1"));
    // Defaults for a new policy: situation ENCO, not selected, both dates today.
    QCOMPARE(v("SITUATION").toString(), QStringLiteral("ENCO"));
    QCOMPARE(v("SELECTION").toInt(), 0);
    QCOMPARE(v("DATE_REALI").toString(), today());
    QCOMPARE(v("DATE_MODIF").toString(), today());
    // With no fields given, fraction and family stay null and the annual premium is zero, so no
    // default guarantee is added.
    QVERIFY(v("FRACTION").isNull());
    QVERIFY(v("FAMILLE_PRODUIT").isNull());
    QCOMPARE(v("PRIME_TTC_AN").toDouble(), 0.0);
    QVERIFY(guaranteesOf(db, QStringLiteral("AN00007")).isEmpty());
    // Creation writes exactly one "Insertion police" event keyed by the new number.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM evenements.EVENEMENTS WHERE TEXTE = 'Insertion police'"
                                      " AND CLE = 'AN00007'")),
             1);
}

void TestPolicyNumbering::creationFromAPolicyTakesThatPolicysAddress()
{
    Database &db = m_firm->db();
    // The source policy belongs to the same client, but its address and account are changed below.
    // This shows which values come from the policy rather than the client.
    addPolicy(db, QStringLiteral("SRC1"), 1);
    // ADR2_CONTRACTAN is set to null so the check can see that a null is copied too, not replaced
    // by the client's "BAT 1".
    sql(db, QStringLiteral("UPDATE polices.POLICES SET NUM_COMPTE = '41199999', ADR_CONTRACTAN = 'AILLEURS',"
                           " ADR2_CONTRACTAN = NULL, CP_CONTRACTAN = '13001', VILLE_CONTRACTAN = 'MARSEILLE',"
                           " APPORTEUR = 'DUPONT' WHERE NUM_POLICE = 'SRC1'"));
    policies::NewPolicy p;
    p.clientNumber = 1;
    p.number = QStringLiteral("AN00008");
    // The source is named in lower case, so the lookup of the source policy ignores case.
    p.addressFromPolicy = QStringLiteral("src1");
    policies::createPolicy(db, p);

    const QString n = QStringLiteral("AN00008");
    // Account, address, postcode, town and APPORTEUR all come from SRC1, not from client 1.
    QCOMPARE(policyField(db, n, "NUM_COMPTE").toString(), QStringLiteral("41199999"));
    QCOMPARE(policyField(db, n, "ADR_CONTRACTAN").toString(), QStringLiteral("AILLEURS"));
    QVERIFY(policyField(db, n, "ADR2_CONTRACTAN").isNull());
    QCOMPARE(policyField(db, n, "CP_CONTRACTAN").toString(), QStringLiteral("13001"));
    QCOMPARE(policyField(db, n, "VILLE_CONTRACTAN").toString(), QStringLiteral("MARSEILLE"));
    QCOMPARE(policyField(db, n, "APPORTEUR").toString(), QStringLiteral("DUPONT"));
    // Names always come from the client.
    QCOMPARE(policyField(db, n, "NOM").toString(), QStringLiteral("DURAND"));
    QCOMPARE(policyField(db, n, "NOM_CONTRACTAN").toString(), QStringLiteral("DURAND"));
}

void TestPolicyNumbering::creationWithAFamilyBringsItsDefaultGuaranteesInTableOrder()
{
    Database &db = m_firm->db();
    // Two families are defined, so only AUTO's defaults must appear, in the order RC, VOL, BDG.
    // That is insertion order; alphabetical order would put BDG first.
    addFamily(db, QStringLiteral("AUTO"), 7.5, {"RC", "VOL", "BDG"});
    addFamily(db, QStringLiteral("HAB"), 3, {"DDE"});

    policies::NewPolicy p;
    p.clientNumber = 2;
    p.number = QStringLiteral("AN00009");
    // The family is given in lower case and stored as "AUTO". Fraction and annual premium are
    // passed as ordinary fields.
    p.fields = {{QStringLiteral("FAMILLE_PRODUIT"), QStringLiteral("auto")},
                {QStringLiteral("FRACTION"), 4},
                {QStringLiteral("PRIME_TTC_AN"), 820.4}};
    policies::createPolicy(db, p);

    // Default guarantees arrive with zero amount and zero deductible.
    QCOMPARE(guaranteesOf(db, QStringLiteral("AN00009")), (QStringList{"RC:0:0", "VOL:0:0", "BDG:0:0"}));
    QCOMPARE(policyField(db, QStringLiteral("AN00009"), "FAMILLE_PRODUIT").toString(), QStringLiteral("AUTO"));
    // No fee was given, so the family's FRAIS_ECH of 7.5 fills FRAIS_ECHEANCE.
    QCOMPARE(policyField(db, QStringLiteral("AN00009"), "FRAIS_ECHEANCE").toDouble(), 7.5);
    QCOMPARE(policyField(db, QStringLiteral("AN00009"), "FRACTION").toInt(), 4);
    QCOMPARE(policyField(db, QStringLiteral("AN00009"), "PRIME_TTC_AN").toDouble(), 820.4);

    // Fees given by the caller are kept.
    p.number = QStringLiteral("AN00010");
    // The same NewPolicy is reused under a new number. The explicit fee of 2 must win over the
    // family's 7.5.
    p.fields.insert(QStringLiteral("FRAIS_ECHEANCE"), 2);
    policies::createPolicy(db, p);
    QCOMPARE(policyField(db, QStringLiteral("AN00010"), "FRAIS_ECHEANCE").toDouble(), 2.0);
}

void TestPolicyNumbering::creationRefusals_data()
{
    // An empty field name means the row tests only the number and client; otherwise field/value is
    // added to the new policy's fields.
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");

    // Two spaces trim to an empty number.
    QTest::newRow("empty number") << "  " << 1 << "" << QVariant() << "Le numéro de police ne peut être vide.";
    // "taken1" clashes with the live "TAKEN1"; the message quotes the number as typed.
    QTest::newRow("live number, other case") << "taken1" << 1 << "" << QVariant()
                                             << "Le numéro de police taken1 est déjà utilisé.";
    // "OLD1" clashes with the archived "old1", so the archive check ignores case too.
    QTest::newRow("archived number") << "OLD1" << 1 << "" << QVariant() << "Le numéro de police OLD1 est déjà utilisé.";
    // The number is longer than the 20 characters the message allows.
    QTest::newRow("too long") << "AN0000000000000000001" << 1 << "" << QVariant()
                              << "Le numéro de police « AN0000000000000000001 » est trop long : 20 caractères au plus.";
    // Only clients 1 and 2 exist, so 77 is refused before anything is written.
    QTest::newRow("unknown client") << "AN1" << 77 << "" << QVariant() << "Le client 77 n'existe pas.";
    // 5 is outside the allowed set 1, 2, 3, 4, 6, 12.
    QTest::newRow("fraction 5") << "AN1" << 1 << "FRACTION" << QVariant(5)
                                << "Le fractionnement « 5 » est incorrect : il doit valoir 1, 2, 3, 4, 6 ou 12.";
    QTest::newRow("unknown family") << "AN1" << 1 << "FAMILLE_PRODUIT" << QVariant("VELO")
                                    << "La famille de produits VELO n'existe pas.";
    // A field name that is not a column of the policy table is refused by name.
    QTest::newRow("unknown field") << "AN1" << 1 << "PRIME_FOLLE" << QVariant(1)
                                   << "La table des polices n'a pas de champ PRIME_FOLLE.";
    // NUM_POLICE may only come from the number member, not from the fields map.
    QTest::newRow("number set twice") << "AN1" << 1 << "NUM_POLICE" << QVariant("AN2")
                                      << "Le champ NUM_POLICE est donné par la création de la police.";
}

void TestPolicyNumbering::creationRefusals()
{
    QFETCH(QString, number);
    QFETCH(int, client);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    Database &db = m_firm->db();
    // The live number is upper case and the archived one lower case, so case-insensitivity is
    // tested in both directions.
    addPolicy(db, QStringLiteral("TAKEN1"), 1);
    addArchivedPolicy(db, QStringLiteral("old1"));
    // Family AUTO exists, so only the unknown family VELO can trigger the family refusal.
    addFamily(db, QStringLiteral("AUTO"), 0, {"RC"});
    // The snapshot is taken after setup, so any write by the refused creation shows as a
    // difference.
    const QStringList before = snapshot(db);

    policies::NewPolicy p;
    p.clientNumber = client;
    p.number = number;
    if (!field.isEmpty())
        p.fields.insert(field, value);
    // The exact message must match, and the snapshot must not change.
    QCOMPARE(refusalOf([&] { policies::createPolicy(db, p); }), message);
    QCOMPARE(snapshot(db), before);
}

void TestPolicyNumbering::changingTheFamilyReplacesTheGuarantees()
{
    Database &db = m_firm->db();
    addFamily(db, QStringLiteral("AUTO"), 7.5, {"RC", "VOL"});
    addFamily(db, QStringLiteral("HAB"), 3, {"DDE", "INC"});
    addPolicy(db, QStringLiteral("P1"), 1);
    // P1 starts with a guarantee that has an amount; a family change must remove it along with its
    // amount.
    sql(db, QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE, CODE_GAR, MONTANT) VALUES ('P1', 'ASS', 1000)"));
    addPolicy(db, QStringLiteral("P2"), 1);
    // P2's guarantee must survive P1's change of family.
    sql(db, QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE, CODE_GAR) VALUES ('P2', 'PJ')"));

    policies::TDataModulePolices module(db);
    module.open();
    // The policy is opened by its lower-case number.
    QVERIFY(module.showPolicy(QStringLiteral("p1")));
    // Changing to "hab" replaces P1's guarantees with HAB's defaults DDE and INC. It stores "HAB"
    // and takes the family's fee 3.
    module.changeFamily(QStringLiteral("hab"));
    QCOMPARE(guaranteesOf(db, QStringLiteral("P1")), (QStringList{"DDE:0:0", "INC:0:0"}));
    QCOMPARE(policyField(db, QStringLiteral("P1"), "FAMILLE_PRODUIT").toString(), QStringLiteral("HAB"));
    QCOMPARE(policyField(db, QStringLiteral("P1"), "FRAIS_ECHEANCE").toDouble(), 3.0);
    // The module's guarantee cursor shows the two new rows, not just the table.
    QCOMPARE(module.garanties().recordCount(), 2);
    // Another policy's guarantees are not touched; an unknown family changes nothing.
    QCOMPARE(guaranteesOf(db, QStringLiteral("P2")), QStringList{"PJ:0:0"});
    // The snapshot before the unknown family shows that the refusal writes nothing.
    const QStringList before = snapshot(db);
    QCOMPARE(refusalOf([&] { module.changeFamily(QStringLiteral("VELO")); }),
             QStringLiteral("La famille de produits VELO n'existe pas."));
    QCOMPARE(snapshot(db), before);

    // Fees already set are kept; a family without defaults leaves no guarantee.
    sql(db, QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, FRAIS_ECH) VALUES ('PRO', 9)"));
    module.changeFamily(QStringLiteral("PRO"));
    QVERIFY(guaranteesOf(db, QStringLiteral("P1")).isEmpty());
    QCOMPARE(policyField(db, QStringLiteral("P1"), "FRAIS_ECHEANCE").toDouble(), 3.0);
}

// --- Renaming ----------------------------------------------------------------------------

void TestPolicyNumbering::renameLeavesNoRowWithTheOldNumber()
{
    Database &db = m_firm->db();
    // Two full files exist, so the rename must touch only AN00012's rows.
    addPolicyFile(db, QStringLiteral("AN00012"));
    addPolicyFile(db, QStringLiteral("AN00013"));
    // The old number is given in lower case and the new one with spaces. Lookup ignores case, and
    // the new number is stored trimmed as "NEW-12".
    policies::renamePolicy(db, QStringLiteral("an00012"), QStringLiteral(" NEW-12 "));

    // Each holder table, including the compta tables with lower-case numbers, must have no old
    // row, one new row, and still one AN00013 row.
    for (const char *table : numberHolders) {
        QCOMPARE(rowsWithNumber(db, table, QStringLiteral("AN00012")), 0);
        QCOMPARE(rowsWithNumber(db, table, QStringLiteral("NEW-12")), 1);
        QCOMPARE(rowsWithNumber(db, table, QStringLiteral("AN00013")), 1);   // the other policy stays
    }
    // The event names the old number as stored ("AN00012", not the lower-case form passed) and the
    // new one trimmed.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM evenements.EVENEMENTS"
                                      " WHERE TEXTE = 'Modification du numéro de police : AN00012 devient NEW-12'")),
             1);
}

void TestPolicyNumbering::renameRefusals_data()
{
    QTest::addColumn<QString>("newNumber");
    QTest::addColumn<QString>("message");
    // A single space trims to an empty number.
    QTest::newRow("empty") << " " << "Le numéro de police ne peut être vide.";
    // A live number, an archived number and a differently cased live number all give the same
    // short message. It differs from creation's wording.
    QTest::newRow("live number") << "AN00013" << "Numéro déjà utilisé !";
    QTest::newRow("live number, other case") << "an00013" << "Numéro déjà utilisé !";
    QTest::newRow("archived number") << "OLD1" << "Numéro déjà utilisé !";
    // Too long: the same length limit and message as creation.
    QTest::newRow("too long") << "AN0000000000000000012"
                              << "Le numéro de police « AN0000000000000000012 » est trop long : 20 caractères au plus.";
}

void TestPolicyNumbering::renameRefusals()
{
    QFETCH(QString, newNumber);
    QFETCH(QString, message);
    Database &db = m_firm->db();
    addPolicyFile(db, QStringLiteral("AN00012"));
    addPolicyFile(db, QStringLiteral("AN00013"));
    // An archived OLD1 is added so the archive is also checked on rename.
    addArchivedPolicy(db, QStringLiteral("OLD1"));
    const QStringList before = snapshot(db);
    // Each refusal must leave every holder table and the counter as they were.
    QCOMPARE(refusalOf([&] { policies::renamePolicy(db, QStringLiteral("AN00012"), newNumber); }), message);
    QCOMPARE(snapshot(db), before);
}

void TestPolicyNumbering::renameOfTheCaseOnly()
{
    Database &db = m_firm->db();
    // The whole file, receipts included, is written under the lower-case number.
    addPolicyFile(db, QStringLiteral("an00012"));
    // Renaming to the same number in another case is accepted, not refused as already taken.
    policies::renamePolicy(db, QStringLiteral("an00012"), QStringLiteral("AN00012"));
    // The upper-case form is checked both on the policy and in a receipt table, so the receipts
    // follow the new case too.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM polices.POLICES WHERE NUM_POLICE = 'AN00012'")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_POLICE = 'AN00012'")), 1);
}

void TestPolicyNumbering::renamingTheScreensPolicyKeepsItsPendingChanges()
{
    Database &db = m_firm->db();
    addPolicyFile(db, QStringLiteral("AN00012"));
    policies::TDataModulePolices module(db);
    module.open();
    // The second argument true is also passed when a new policy is shown elsewhere; here the flag
    // is still expected to be set after the rename.
    QVERIFY(module.showPolicy(QStringLiteral("AN00012"), true));
    store::Table &p = module.polices();
    // The pending edit changes RISQUE, and the typed number is also placed in NUM_POLICE, as the
    // screen's field would do.
    p.edit();
    p.setValue(QStringLiteral("RISQUE"), QStringLiteral("CLIO"));
    p.setValue(QStringLiteral("NUM_POLICE"), QStringLiteral("AN00099"));   // typed in the opened field

    // Renaming the module's current policy writes the pending RISQUE change under the new number;
    // it is not lost.
    module.renameCurrentPolicy(QStringLiteral("AN00099"));
    // The cursor now shows AN00099, the row saved with RISQUE "CLIO", and the guarantee cursor
    // still shows the file's one guarantee.
    QCOMPARE(p.text(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00099"));
    QCOMPARE(policyField(db, QStringLiteral("AN00099"), "RISQUE").toString(), QStringLiteral("CLIO"));
    QCOMPARE(module.garanties().recordCount(), 1);
    QVERIFY(module.isNewPolicy());
    // Nothing in any holder table is left under AN00012.
    for (const char *table : numberHolders)
        QCOMPARE(rowsWithNumber(db, table, QStringLiteral("AN00012")), 0);

    // Through the cursor alone the number cannot change: its rows would be left behind.
    p.edit();
    // Posting a changed NUM_POLICE straight from the cursor is refused: the row would move while
    // its other rows stayed behind.
    p.setValue(QStringLiteral("NUM_POLICE"), QStringLiteral("AN00100"));
    QVERIFY(refusalOf([&] { p.post(); }).startsWith(QStringLiteral("Le numéro d'une police se change")));
    // After cancel, the policy is still AN00099 of client 1.
    p.cancel();
    QCOMPARE(policyField(db, QStringLiteral("AN00099"), "NUM_CLIENT").toInt(), 1);
}

void TestPolicyNumbering::renameFailingHalfwayLeavesEverythingAsItWas_data()
{
    // Each row makes an update on a different holder table fail, so the rollback is checked
    // wherever the rename breaks off.
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::newRow("in the receipts") << "compta" << "COMPTAR";
    QTest::newRow("in the claims") << "sinistres" << "SINISTRES";
    QTest::newRow("in the bank accounts") << "banques" << "POLICES";
    QTest::newRow("on the policy itself, last") << "polices" << "POLICES";
}

void TestPolicyNumbering::renameFailingHalfwayLeavesEverythingAsItWas()
{
    QFETCH(QString, database);
    QFETCH(QString, table);
    Database &db = m_firm->db();
    addPolicyFile(db, QStringLiteral("AN00012"));
    // The injected failure makes any update on the named table fail with "panne"; it is held in
    // `failure` for the rest of the test.
    const auto failure = support::failOn(db, database + QLatin1Char('.') + table, support::Operation::Update,
                                         QStringLiteral("panne"));
    const QStringList before = snapshot(db);
    // The refusal passes on the injected message.
    QVERIFY(refusalOf([&] { policies::renamePolicy(db, QStringLiteral("AN00012"), QStringLiteral("AN00099")); })
                .contains(QStringLiteral("panne")));
    // Rows already rewritten before the failure must be back, so the snapshot is identical.
    QCOMPARE(snapshot(db), before);
    // The failed rename must leave no transaction open on the database.
    QVERIFY(!db.inTransaction());
}

// --- Migration ---------------------------------------------------------------------------

void TestPolicyNumbering::migration_data()
{
    QTest::addColumn<bool>("moveReceipts");
    // true moves the unpaid receipts to the new client; false leaves every receipt with client 1.
    QTest::newRow("with the unpaid receipts") << true;
    QTest::newRow("without the receipts") << false;
}

void TestPolicyNumbering::migration()
{
    QFETCH(bool, moveReceipts);
    Database &db = m_firm->db();
    // The policy has a premium, movement code and address of its own. The checks can then tell
    // values kept from the policy apart from values taken from client 2.
    addPolicy(db, QStringLiteral("AN00012"), 1);
    sql(db, QStringLiteral("UPDATE polices.POLICES SET PRIME_TTC_AN = 480, CODE_MVT = 'SANS', ADR_CONTRACTAN = 'ANCIENNE'"
                           " WHERE NUM_POLICE = 'AN00012'"));
    // One guarantee, which the copy must carry.
    sql(db, QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE, CODE_GAR) VALUES ('AN00012', 'RC')"));
    // Receipts: unpaid, unpaid in lower case, paid, part-paid by deposit shares, paid
    // with a future payment, validated, with a payment on it, and one in the history.
    struct Receipt {
        // Receipt situation, validation flag (nullptr stores NULL) and paid amount.
        const char *situation;
        const char *valide;
        double paye;
    };
    // Seven receipts. Only the first two are unpaid, not validated and have nothing paid, and the
    // second has a lower-case situation and null VALIDE. The validated one ("I","O") and the one
    // with 25 paid must stay.
    const Receipt receipts[] = {{"I", "N", 0}, {"i", nullptr, 0}, {"R", "N", 0}, {"A", "N", 0},
                                {"V", "N", 0}, {"I", "O", 0},     {"I", "N", 25}};
    for (const Receipt &r : receipts)
        sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, NUM_COMPTE, LIB1, LIB2, SITUATION, VALIDE, PAYE)"
                               " VALUES ('AN00012', '41100001', 'DURAND', 'PAUL', ?, ?, ?)"),
            {QString::fromLatin1(r.situation), r.valide ? QVariant(QString::fromLatin1(r.valide)) : QVariant(), r.paye});
    // A history receipt, which must stay with client 1 in both modes.
    sql(db, QStringLiteral("INSERT INTO compta.COMPTAR (NUM_POLICE, NUM_COMPTE, LIB1) VALUES ('AN00012', '41100001',"
                           " 'DURAND')"));

    // Migration with a lower-case number returns "XAN00012": the former record takes the number
    // with an X in front, and the copy keeps AN00012.
    QCOMPARE(policies::migratePolicy(db, QStringLiteral("an00012"), 2, moveReceipts), QStringLiteral("XAN00012"));

    // The former record stays with client 1, terminated.
    QCOMPARE(policyField(db, QStringLiteral("XAN00012"), "NUM_CLIENT").toInt(), 1);
    QCOMPARE(policyField(db, QStringLiteral("XAN00012"), "SITUATION").toString(), QStringLiteral("RESI"));
    QCOMPARE(policyField(db, QStringLiteral("XAN00012"), "CODE_MVT").toString(), QStringLiteral("RESI"));
    QCOMPARE(policyField(db, QStringLiteral("XAN00012"), "NOM").toString(), QStringLiteral("ANCIEN"));
    // The copy carries the number to client 2, with its names, account and address.
    const QString n = QStringLiteral("AN00012");
    // Client, account, names and contracting party's names and address all come from client 2, as
    // built by addClient.
    QCOMPARE(policyField(db, n, "NUM_CLIENT").toInt(), 2);
    QCOMPARE(policyField(db, n, "NUM_COMPTE").toString(), QStringLiteral("41100002"));
    QCOMPARE(policyField(db, n, "NOM").toString(), QStringLiteral("LEROY"));
    QCOMPARE(policyField(db, n, "PRENOM").toString(), QStringLiteral("CLAIRE"));
    QCOMPARE(policyField(db, n, "NOM2").toString(), QStringLiteral("LEROY-BIS"));
    QCOMPARE(policyField(db, n, "NOM_CONTRACTAN").toString(), QStringLiteral("LEROY"));
    QCOMPARE(policyField(db, n, "PRE_CONTRACTAN").toString(), QStringLiteral("CLAIRE"));
    QCOMPARE(policyField(db, n, "ADR_CONTRACTAN").toString(), QStringLiteral("2 RUE DES LILAS"));
    QCOMPARE(policyField(db, n, "ADR2_CONTRACTAN").toString(), QStringLiteral("BAT 2"));
    QCOMPARE(policyField(db, n, "VILLE_CONTRACTAN").toString(), QStringLiteral("PARIS"));
    // ... and everything else of the policy as it was.
    QCOMPARE(policyField(db, n, "SITUATION").toString(), QStringLiteral("ENCO"));
    QCOMPARE(policyField(db, n, "CODE_MVT").toString(), QStringLiteral("SANS"));
    QCOMPARE(policyField(db, n, "RISQUE").toString(), QStringLiteral("PEUGEOT 208"));
    QCOMPARE(policyField(db, n, "FRACTION").toInt(), 12);
    QCOMPARE(policyField(db, n, "PRIME_TTC_AN").toDouble(), 480.0);
    QCOMPARE(policyField(db, n, "DATE_REALI").toString(), today());
    // The copy is a new row with a higher NUM_SERIE than the former record's.
    QVERIFY(policyField(db, n, "NUM_SERIE").toInt() > policyField(db, QStringLiteral("XAN00012"), "NUM_SERIE").toInt());
    // The RC guarantee is found under AN00012, so it follows the copy.
    QCOMPARE(guaranteesOf(db, n), QStringList{"RC:0:0"});

    // Only the unpaid receipts move, with the new client's names.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_COMPTE = '41100002'"
                                      " AND LIB1 = 'LEROY' AND LIB2 = 'CLAIRE'")),
             moveReceipts ? 2 : 0);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_COMPTE = '41100001'"
                                      " AND LIB1 = 'DURAND'")),
             moveReceipts ? 5 : 7);
    // The history receipt never moves.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTAR WHERE NUM_COMPTE = '41100001'")), 1);
    // All seven receipts still carry AN00012, none XAN00012, so moved or not they stay with the
    // number the copy holds.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_POLICE = 'AN00012'")), 7);
}

void TestPolicyNumbering::migrationRefusals_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("setup");
    // Column holding the table to fail on; empty means no failure is injected.
    QTest::addColumn<QString>("failingTable");   // fails on the operation below
    QTest::addColumn<support::Operations>("failingOperation");
    QTest::addColumn<QString>("message");
    // An empty set of operations, for rows that inject nothing.
    const support::Operations none;
    // Client 77 does not exist.
    QTest::newRow("unknown client") << 77 << "" << "" << none << "Numéro de client inexistant";
    // Migrating to the current owner is refused.
    QTest::newRow("same client") << 1 << "" << "" << none << "La police AN00012 appartient déjà au client 1.";
    // An archived "xan00012" blocks the former number XAN00012, regardless of case, before
    // anything is moved.
    QTest::newRow("former number archived")
        << 2 << "INSERT INTO archive_polices.POLICES (NUM_POLICE) VALUES ('xan00012')" << "" << none
        << "Le numéro XAN00012 est déjà utilisé : la police n'a pas été migrée.";
    // A failing receipt update must undo the whole migration.
    QTest::newRow("failure on the receipts")
        << 2 << "" << "compta.COMPTA" << support::Operations(support::Operation::Update) << "panne";
    // A failing insert of the copy into the policy table must undo everything too.
    QTest::newRow("failure on the copy")
        << 2 << "" << "polices.POLICES" << support::Operations(support::Operation::Insert) << "panne";
}

void TestPolicyNumbering::migrationRefusals()
{
    QFETCH(int, client);
    QFETCH(QString, setup);
    QFETCH(QString, failingTable);
    QFETCH(support::Operations, failingOperation);
    QFETCH(QString, message);
    Database &db = m_firm->db();
    addPolicy(db, QStringLiteral("AN00012"), 1);
    // One unpaid receipt, so a receipt move is attempted when receipts are moved.
    sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, NUM_COMPTE, SITUATION) VALUES ('AN00012', '41100001',"
                           " 'I')"));
    if (!setup.isEmpty())
        sql(db, setup);
    // The failure is only created for rows that name a table, and the optional keeps it for the
    // rest of the test.
    std::optional<support::InjectedFailure> failure;
    if (!failingTable.isEmpty())
        failure.emplace(support::failOn(db, failingTable, failingOperation, QStringLiteral("panne")));
    const QStringList before = snapshot(db);
    // The message is matched by containment, since the injected "panne" may come wrapped; QVERIFY2
    // prints the expected text on failure.
    QVERIFY2(refusalOf([&] { policies::migratePolicy(db, QStringLiteral("AN00012"), client, true); }).contains(message),
             qPrintable(message));
    // Whatever went wrong, no table may differ from before.
    QCOMPARE(snapshot(db), before);
}

// --- Fractions and premiums --------------------------------------------------------------

void TestPolicyNumbering::fractions_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("allowed");
    // Only 1, 2, 3, 4, 6 and 12 are allowed fractions.
    for (int n : {1, 2, 3, 4, 6, 12})
        QTest::addRow("%d", n) << QVariant(n) << true;
    // Zero, negatives, 5, 7 to 11 and 24 all need the warning.
    for (int n : {0, -1, 5, 7, 8, 9, 10, 11, 24})
        QTest::addRow("%d", n) << QVariant(n) << false;
    // An empty value is not allowed either, so it warns.
    QTest::newRow("empty") << QVariant() << false;
    // Text is trimmed and read as a number, so " 12 " passes while "1x" does not.
    QTest::newRow("text 12") << QVariant(QStringLiteral(" 12 ")) << true;
    QTest::newRow("text 1x") << QVariant(QStringLiteral("1x")) << false;
    // A whole-valued double such as 4.0 counts as 4; 4.5 matches no allowed fraction.
    QTest::newRow("4.0 as read") << QVariant(4.0) << true;
    QTest::newRow("4.5") << QVariant(4.5) << false;
}

void TestPolicyNumbering::fractions()
{
    QFETCH(QVariant, value);
    QFETCH(bool, allowed);
    // The warning is needed exactly when the value is not an allowed fraction.
    QCOMPARE(policies::needsFractionWarning(value), !allowed);
}

void TestPolicyNumbering::theModuleRefusesAFractionThatIsNotAllowed()
{
    Database &db = m_firm->db();
    addPolicy(db, QStringLiteral("P1"), 1);
    policies::TDataModulePolices module(db);
    module.open();
    QVERIFY(module.showPolicy(QStringLiteral("P1")));
    // P1 was created with fraction 12, so no warning is shown at first.
    QVERIFY(module.fractionWarning().isEmpty());
    store::Table &p = module.polices();
    // Each disallowed value is refused on post with the value in the message. The cancel restores
    // the cursor, and the stored fraction stays 12.
    for (int fraction : {0, 5, 24}) {
        p.edit();
        p.setValue(QStringLiteral("FRACTION"), fraction);
        QCOMPARE(refusalOf([&] { p.post(); }),
                 QStringLiteral("Le fractionnement « %1 » est incorrect : il doit valoir 1, 2, 3, 4, 6 ou 12.")
                     .arg(fraction));
        p.cancel();
        QCOMPARE(policyField(db, QStringLiteral("P1"), "FRACTION").toInt(), 12);
    }
    // An allowed value posts, and DATE_MODIF is set to today.
    p.edit();
    p.setValue(QStringLiteral("FRACTION"), 6);
    p.post();
    QCOMPARE(policyField(db, QStringLiteral("P1"), "FRACTION").toInt(), 6);
    QCOMPARE(policyField(db, QStringLiteral("P1"), "DATE_MODIF").toString(), today());
    // An empty fraction may be stored (a new policy has none); the screen warns of it.
    p.edit();
    // Posting an empty fraction is accepted, but fractionWarning then returns the warning text.
    p.setValue(QStringLiteral("FRACTION"), QVariant());
    p.post();
    QCOMPARE(module.fractionWarning(),
             QStringLiteral("ATTENTION!!! Le fractionnement est INCORRECT ! Veuillez le modifier"));
}

void TestPolicyNumbering::premiumRelations_data()
{
    QTest::addColumn<QString>("annual");
    QTest::addColumn<int>("fraction");
    QTest::addColumn<QString>("term");        // annual / fraction, four decimals
    QTest::addColumn<QString>("backAnnual");  // that term × fraction
    // 1200 / 12 = 100 exactly, and back to 1200.
    QTest::newRow("1200 / 12") << "1200" << 12 << "100.0000" << "1200.0000";
    QTest::newRow("1000 / 4") << "1000" << 4 << "250.0000" << "1000.0000";
    // 100 / 3 = 33.33333…, kept as 33.3333. Back, 33.3333 × 3 = 99.9999, so the annual premium is
    // not restored.
    QTest::newRow("100 / 3 rounds down") << "100" << 3 << "33.3333" << "99.9999";
    // 1000 / 6 = 166.66666… rounds up to 166.6667, and 166.6667 × 6 = 1000.0002.
    QTest::newRow("1000 / 6 rounds up") << "1000" << 6 << "166.6667" << "1000.0002";
    // 0.0002 / 4 = 0.00005, a tie that rounds to the even 0.0000.
    QTest::newRow("tie to even, down") << "0.0002" << 4 << "0.0000" << "0.0000";
    // 0.0006 / 4 = 0.00015, a tie that rounds to the even 0.0002; back, × 4 = 0.0008.
    QTest::newRow("tie to even, up") << "0.0006" << 4 << "0.0002" << "0.0008";
    // The negative tie rounds the same way, to -0.0002.
    QTest::newRow("negative tie") << "-0.0006" << 4 << "-0.0002" << "-0.0008";
    // 820.40 / 12 = 68.36666… → 68.3667, and × 12 = 820.4004.
    QTest::newRow("cents") << "820.40" << 12 << "68.3667" << "820.4004";
}

void TestPolicyNumbering::premiumRelations()
{
    QFETCH(QString, annual);
    QFETCH(int, fraction);
    QFETCH(QString, term);
    QFETCH(QString, backAnnual);
    // Every annual string in the data parses, so the result is dereferenced directly.
    const Money a = *Money::parse(annual);
    const Money t = policies::termPremiumFromAnnual(a, fraction);
    QCOMPARE(t.toString4(), term);
    // The term is multiplied back by the fraction without any further rounding, as the backAnnual
    // column shows.
    QCOMPARE(policies::annualPremiumFromTerm(t, fraction).toString4(), backAnnual);
}

void TestPolicyNumbering::premiumRelationOnTheScreensPolicy_data()
{
    // left names the premium field the user has just left; the other field is derived from it when
    // it is empty.
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("fraction");
    QTest::addColumn<double>("annual");
    QTest::addColumn<double>("term");
    QTest::addColumn<double>("expectedAnnual");
    QTest::addColumn<double>("expectedTerm");
    // Annual 1200 with fraction 12 and an empty term gives a term of 100.
    QTest::newRow("annual left, term empty") << "PRIME_TTC_AN" << 12 << 1200.0 << 0.0 << 1200.0 << 100.0;
    // Both filled: the typed term 90 is kept, not recomputed.
    QTest::newRow("both filled") << "PRIME_TTC_AN" << 12 << 1200.0 << 90.0 << 1200.0 << 90.0;
    // The term is left with an empty annual: 33.3333 × 4 = 133.3332.
    QTest::newRow("term left, annual empty") << "PRIME_TTC_FRA" << 4 << 0.0 << 33.3333 << 133.3332 << 33.3333;
    // With fraction 0 or 5 nothing is derived, and the term stays 0.
    QTest::newRow("fraction 0") << "PRIME_TTC_AN" << 0 << 1200.0 << 0.0 << 1200.0 << 0.0;
    QTest::newRow("fraction 5") << "PRIME_TTC_AN" << 5 << 1200.0 << 0.0 << 1200.0 << 0.0;
    // The net premium pair follows the same rule: 100 / 3 → 33.3333.
    QTest::newRow("net premiums") << "PRIME_NETTE_AN" << 3 << 100.0 << 0.0 << 100.0 << 33.3333;
}

void TestPolicyNumbering::premiumRelationOnTheScreensPolicy()
{
    QFETCH(QString, left);
    QFETCH(int, fraction);
    QFETCH(double, annual);
    QFETCH(double, term);
    QFETCH(double, expectedAnnual);
    QFETCH(double, expectedTerm);
    // A net field in `left` selects the NETTE pair; otherwise the TTC pair is read and written.
    const bool net = left.startsWith(QLatin1String("PRIME_NETTE"));
    const QString annualField = net ? QStringLiteral("PRIME_NETTE_AN") : QStringLiteral("PRIME_TTC_AN");
    const QString termField = net ? QStringLiteral("PRIME_NETTE_FRA") : QStringLiteral("PRIME_TTC_FRA");
    Database &db = m_firm->db();
    addPolicy(db, QStringLiteral("P1"), 1);
    // A fraction the program would refuse can come from older data.
    sql(db, QStringLiteral("UPDATE polices.POLICES SET FRACTION = ?, %1 = ?, %2 = ?").arg(annualField, termField),
        {fraction, annual, term});

    policies::TDataModulePolices module(db);
    module.open();
    QVERIFY(module.showPolicy(QStringLiteral("P1")));
    // The relation is applied on the module's current policy, and its result is read back from the
    // table.
    module.applyPremiumRelation(left);
    QCOMPARE(policyField(db, QStringLiteral("P1"), annualField).toDouble(), expectedAnnual);
    QCOMPARE(policyField(db, QStringLiteral("P1"), termField).toDouble(), expectedTerm);
}

void TestPolicyNumbering::newPolicyFlagFollowsTheTotalOnlyForTheNewPolicy()
{
    Database &db = m_firm->db();
    addPolicy(db, QStringLiteral("OLD"), 1);
    policies::TDataModulePolices module(db);
    module.open();

    // Types a term of 100, dossier fees of 15, term fees of 5 and a pollicitation amount of 8 on
    // the current policy, then posts.
    const auto typeTerms = [&module] {
        store::Table &p = module.polices();
        p.edit();
        p.setValue(QStringLiteral("PRIME_TTC_FRA"), 100.0);
        p.setValue(QStringLiteral("FRAIS_DOSSIER"), 15.0);
        p.setValue(QStringLiteral("FRAIS_ECHEANCE"), 5.0);
        p.setValue(QStringLiteral("MONTANT_POLLICITATION"), 8.0);
        p.post();
    };

    // A number found but no policy created: no flag.
    QVERIFY(!module.showPolicy(QStringLiteral("NOWHERE"), true));
    QVERIFY(!module.isNewPolicy());

    policies::NewPolicy n;
    n.clientNumber = 1;
    n.number = QStringLiteral("AN00001");
    // The number returned by createPolicy is shown with true, which sets the new-policy flag.
    QVERIFY(module.showPolicy(policies::createPolicy(db, n), true));
    QVERIFY(module.isNewPolicy());
    typeTerms();
    // For the new policy the total follows what was typed: 100 + 15 + 5 + 8 = 128.
    QCOMPARE(policyField(db, QStringLiteral("AN00001"), "PRIME_TTC_COMPT").toDouble(), 128.0);
    // Posting does not clear the flag.
    QVERIFY(module.isNewPolicy());

    // Another current policy drops the flag; the older policy keeps its typed total.
    QVERIFY(module.showPolicy(QStringLiteral("OLD")));
    // Showing another policy clears the flag.
    QVERIFY(!module.isNewPolicy());
    // OLD's total is set to 99 behind the module's back, and refresh makes the cursor see it
    // before typing.
    sql(db, QStringLiteral("UPDATE polices.POLICES SET PRIME_TTC_COMPT = 99 WHERE NUM_POLICE = 'OLD'"));
    module.polices().refresh();
    typeTerms();
    // OLD is not the new policy, so its total stays 99 and is not recomputed to 128.
    QCOMPARE(policyField(db, QStringLiteral("OLD"), "PRIME_TTC_COMPT").toDouble(), 99.0);
}

// --- New policies without receipt ---------------------------------------------------------

void TestPolicyNumbering::newPoliciesWithoutReceipt()
{
    Database &db = m_firm->db();
    // A fixed reference day keeps the windows independent of the clock.
    const QDate day(2024, 5, 20);
    const auto made = [&day](int daysAgo) { return day.addDays(-daysAgo).toString(Qt::ISODate); };
    // Each policy probes one rule. Same-day A/B show the order within a day, and TEN/ELEVEN show
    // the window edge. A lower-case terminated situation is left out, as are policies with a
    // receipt (lower-case) or a history receipt. A policy of client 55 does not exist as a client
    // and is left out too.
    addPolicy(db, QStringLiteral("B-TODAY"), 1, QStringLiteral("ENCO"), made(0));
    addPolicy(db, QStringLiteral("A-TODAY"), 2, QStringLiteral("AVT"), made(0));
    addPolicy(db, QStringLiteral("TEN"), 1, QStringLiteral("ENCO"), made(10));
    addPolicy(db, QStringLiteral("ELEVEN"), 1, QStringLiteral("ENCO"), made(11));
    addPolicy(db, QStringLiteral("TERMINATED"), 1, QStringLiteral("resi"), made(1));
    addPolicy(db, QStringLiteral("WITH-RECEIPT"), 1, QStringLiteral("ENCO"), made(1));
    addPolicy(db, QStringLiteral("WITH-HISTORY"), 1, QStringLiteral("ENCO"), made(1));
    addPolicy(db, QStringLiteral("NO-CLIENT"), 55, QStringLiteral("ENCO"), made(1));
    sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE) VALUES ('with-receipt')"));
    // A receipt with no policy number must not hide any policy from the list.
    sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE) VALUES (NULL)"));
    sql(db, QStringLiteral("INSERT INTO compta.COMPTAR (NUM_POLICE) VALUES ('WITH-HISTORY')"));

    const auto numbers = [&db, &day](int days) {
        QStringList result;
        for (const policies::PolicyWithoutReceipt &p : policies::newPoliciesWithoutReceipt(db, days, day))
            result << p.numPolice;
        return result;
    };
    // A 10-day window includes the policy made 10 days ago but not the one made 11 days ago. The
    // expected order is newest first, and by number within a day.
    QCOMPARE(numbers(10), (QStringList{"A-TODAY", "B-TODAY", "TEN"}));
    QCOMPARE(numbers(11), (QStringList{"A-TODAY", "B-TODAY", "TEN", "ELEVEN"}));
    // A zero window still includes the reference day itself.
    QCOMPARE(numbers(0), (QStringList{"A-TODAY", "B-TODAY"}));   // at least one day

    // The first entry is A-TODAY of client 2: dossier 502 (500 + 2), company AXA, and LEROY/CLAIRE
    // from the client row.
    const policies::PolicyWithoutReceipt first = policies::newPoliciesWithoutReceipt(db, 10, day).constFirst();
    QCOMPARE(first.numDossier.toInt(), 502);
    QCOMPARE(first.compagnie, QStringLiteral("AXA"));
    QCOMPARE(first.dateReali, day);
    QCOMPARE(first.nom, QStringLiteral("LEROY"));
    QCOMPARE(first.prenom, QStringLiteral("CLAIRE"));
    QCOMPARE(first.fraction.toInt(), 12);

    // With the default window, the two policies made on the reference day make the answer true.
    QVERIFY(policies::hasNewPoliciesWithoutReceipt(db, day));
    // Only the policy made eleven days ago left: no question at exit.
    sql(db, QStringLiteral("DELETE FROM polices.POLICES WHERE NUM_POLICE <> 'ELEVEN'"));
    // Only ELEVEN is left. The default window does not reach it, while an 11-day window does.
    QVERIFY(!policies::hasNewPoliciesWithoutReceipt(db, day));
    QVERIFY(policies::hasNewPoliciesWithoutReceipt(db, day, 11));
}

// --- Pollicitation codes -----------------------------------------------------------------

void TestPolicyNumbering::pollicitationCodes()
{
    Database &db = m_firm->db();
    // Company AXA with its two accounts, which setPollicitationCompany copies onto a code.
    sql(db, QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2) VALUES ('AXA', 'AXA',"
                           " '401AXA00', '706AXA00')"));
    // The code is trimmed to "A", and the returned value is the new row's NUM_SERIE.
    const qint64 a = policies::addPollicitation(db, QStringLiteral(" A "));
    QCOMPARE(db.scalar(QStringLiteral("SELECT CODE FROM codes_cab.POLLICITATION WHERE NUM_SERIE = ?"), {a}).toString(),
             QStringLiteral("A"));
    // "a" duplicates "A" regardless of case; the message quotes the code as typed.
    QCOMPARE(refusalOf([&] { policies::addPollicitation(db, QStringLiteral("a")); }),
             QStringLiteral("Le code de pollicitation « a » existe déjà."));
    QCOMPARE(refusalOf([&] { policies::addPollicitation(db, QStringLiteral("  ")); }),
             QStringLiteral("Le code de pollicitation ne peut être vide."));
    const qint64 b = policies::addPollicitation(db, QStringLiteral("B"));
    // Renaming B to "a" or to an empty code is refused just as adding is.
    QCOMPARE(refusalOf([&] { policies::renamePollicitation(db, b, QStringLiteral("a")); }),
             QStringLiteral("Le code de pollicitation « a » existe déjà."));
    QCOMPARE(refusalOf([&] { policies::renamePollicitation(db, b, QString()); }),
             QStringLiteral("Le code de pollicitation ne peut être vide."));

    // The company is found from its lower-case code. Its first account goes to NUM_COMPTE and its
    // second to NUM_COMPTE_CIOS.
    policies::setPollicitationCompany(db, a, QStringLiteral("axa"));
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE_CIE, NUM_COMPTE, NUM_COMPTE_CIOS FROM codes_cab.POLLICITATION"
                                         " WHERE NUM_SERIE = ?"),
                          {a});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("AXA"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("401AXA00"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("706AXA00"));
    q.finish();
    // An unknown company is refused by name.
    QCOMPARE(refusalOf([&] { policies::setPollicitationCompany(db, a, QStringLiteral("NONE")); }),
             QStringLiteral("La compagnie NONE n'existe pas."));

    // A code a policy carries stays; a free one goes.
    addPolicy(db, QStringLiteral("P1"), 1);
    // P1 carries "a", in lower case, and that still counts as use of code A.
    sql(db, QStringLiteral("UPDATE polices.POLICES SET CODE_POLLICITATION = 'a'"));
    QCOMPARE(refusalOf([&] { policies::deletePollicitation(db, a); }),
             QStringLiteral("Ce code est utilisé par au moins une police, vous ne pouvez pas le supprimer"));
    // B is carried by no policy, so it is deleted and only A remains.
    policies::deletePollicitation(db, b);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM codes_cab.POLLICITATION")), 1);

    // Choosing a code on the policy brings its value; Delete in the list clears both.
    sql(db, QStringLiteral("UPDATE codes_cab.POLLICITATION SET VALEUR = 8.5"));
    policies::TDataModulePolices module(db);
    module.open();
    QVERIFY(module.showPolicy(QStringLiteral("P1")));
    // Choosing "a" stores the code as "A" and copies its value 8.5 into MONTANT_POLLICITATION.
    module.setPollicitationCode(QStringLiteral("a"));
    QCOMPARE(policyField(db, QStringLiteral("P1"), "CODE_POLLICITATION").toString(), QStringLiteral("A"));
    QCOMPARE(policyField(db, QStringLiteral("P1"), "MONTANT_POLLICITATION").toDouble(), 8.5);
    // An unknown code is refused.
    QCOMPARE(refusalOf([&] { module.setPollicitationCode(QStringLiteral("ZZ")); }),
             QStringLiteral("Le code de pollicitation ZZ n'existe pas."));
    // An empty code clears the code to null and the amount to zero.
    module.setPollicitationCode(QString());
    QVERIFY(policyField(db, QStringLiteral("P1"), "CODE_POLLICITATION").isNull());
    QCOMPARE(policyField(db, QStringLiteral("P1"), "MONTANT_POLLICITATION").toDouble(), 0.0);
}

void TestPolicyNumbering::renamingAPollicitationCodeMovesItsPolicies()
{
    Database &db = m_firm->db();
    // Code A with value 12.25; P1 carries "A", P2 "a" and P3 "C", each with its own amount.
    const qint64 a = policies::addPollicitation(db, QStringLiteral("A"));
    sql(db, QStringLiteral("UPDATE codes_cab.POLLICITATION SET VALEUR = 12.25"));
    addPolicy(db, QStringLiteral("P1"), 1);
    addPolicy(db, QStringLiteral("P2"), 1);
    addPolicy(db, QStringLiteral("P3"), 1);
    sql(db, QStringLiteral("UPDATE polices.POLICES SET CODE_POLLICITATION = 'A', MONTANT_POLLICITATION = 3"
                           " WHERE NUM_POLICE = 'P1'"));
    sql(db, QStringLiteral("UPDATE polices.POLICES SET CODE_POLLICITATION = 'a', MONTANT_POLLICITATION = 4"
                           " WHERE NUM_POLICE = 'P2'"));
    sql(db, QStringLiteral("UPDATE polices.POLICES SET CODE_POLLICITATION = 'C', MONTANT_POLLICITATION = 5"
                           " WHERE NUM_POLICE = 'P3'"));

    // The rename returns 2, the count of policies moved. P1 and P2 match regardless of case and
    // get code B and the code's value 12.25 in place of their own amounts.
    QCOMPARE(policies::renamePollicitation(db, a, QStringLiteral("B")), 2);
    for (const char *p : {"P1", "P2"}) {
        QCOMPARE(policyField(db, QLatin1String(p), "CODE_POLLICITATION").toString(), QStringLiteral("B"));
        QCOMPARE(policyField(db, QLatin1String(p), "MONTANT_POLLICITATION").toDouble(), 12.25);
    }
    // P3 carries another code and keeps both its code and its amount.
    QCOMPARE(policyField(db, QStringLiteral("P3"), "CODE_POLLICITATION").toString(), QStringLiteral("C"));
    QCOMPARE(policyField(db, QStringLiteral("P3"), "MONTANT_POLLICITATION").toDouble(), 5.0);
}

// --- Access -------------------------------------------------------------------------------

void TestPolicyNumbering::readOnlyAccessIsRefused_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("action");
    // Seven actions, each tried under two access levels, give fourteen rows named like "Lecture
    // seule, propose".
    const QStringList actions{"propose", "create", "rename", "migrate", "defaults", "post", "pollicitation"};
    for (const auto &[level, name] : {std::pair{firm::AccessLevel::ReadOnly, "Lecture seule"},
                                      std::pair{firm::AccessLevel::None, "Aucun"}})
        for (const QString &a : actions)
            QTest::addRow("%s, %s", name, qPrintable(a)) << int(level) << a;
}

// The same refusal message is expected for every action, and no table may change.
void TestPolicyNumbering::readOnlyAccessIsRefused()
{
    QFETCH(int, access);
    QFETCH(QString, action);
    Database &db = m_firm->db();
    // The family, policy, code and open module are all set up while the user still has every
    // right.
    addFamily(db, QStringLiteral("AUTO"), 0, {"RC"});
    addPolicy(db, QStringLiteral("P1"), 1);
    const qint64 code = policies::addPollicitation(db, QStringLiteral("A"));
    policies::TDataModulePolices module(db);
    module.open();
    QVERIFY(module.showPolicy(QStringLiteral("P1")));
    const QStringList before = snapshot(db);

    // Only the policies access level is lowered, and only after setup and the snapshot.
    firm::session().currentUser.policies = firm::AccessLevel(access);
    const QString refused = refusalOf([&] {
        if (action == QLatin1String("propose"))
            policies::proposePolicyNumber(db);
        else if (action == QLatin1String("create"))
            policies::createPolicy(db, {1, QStringLiteral("AN1"), {}, {}});
        else if (action == QLatin1String("rename"))
            policies::renamePolicy(db, QStringLiteral("P1"), QStringLiteral("P9"));
        else if (action == QLatin1String("migrate"))
            policies::migratePolicy(db, QStringLiteral("P1"), 2, true);
        else if (action == QLatin1String("defaults"))
            policies::applyFamilyDefaultGuarantees(db, QStringLiteral("P1"), QStringLiteral("AUTO"));
        else if (action == QLatin1String("post")) {
            // The post path edits the current policy through the cursor, so the module's own save
            // is checked, not only the routines.
            module.polices().edit();
            module.polices().setValue(QStringLiteral("RISQUE"), QStringLiteral("AUTRE"));
            module.polices().post();
        } else
            policies::renamePollicitation(db, code, QStringLiteral("B"));
    });
    // Every action gives the same access message, whether the level is read-only or none.
    QCOMPARE(refused, QStringLiteral("Vos droits d'accès au fichier polices ne permettent pas cette opération."));
    QCOMPARE(snapshot(db), before);
}

// Generates a main that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestPolicyNumbering)
#include "tst_policynumbering.moc"

// Client numbers: the two numbering modes, the similar-name check, creation, renumbering
// and renaming, each as one event that is written whole or not at all.

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "support/FailureInjection.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QtTest>

using clients::ClientNames;
using store::Database;

namespace {

using support::sql;

using support::count;

// Inserts a live client whose account comes from clientAccountNumber and whose NUM_CLI_LIE is its
// own number, so every seeded client starts linked to itself. The unlinking test relies on this
// when it expects client 7 to keep 7.
void addClient(Database &db, int number, const QString &nom = QStringLiteral("CLIENT"))
{
    sql(db, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, NUM_COMPTE, NUM_CLI_LIE) VALUES (?, ?, ?, ?)"),
        {number, nom, clients::clientAccountNumber(number), number});
}

// Writes only to the archive, with a fixed name and archive type and no account row. The number
// counts as taken, but the accounting tables are left untouched.
void addArchivedClient(Database &db, int number)
{
    sql(db, QStringLiteral("INSERT INTO archive_clients.CLIENTS (NUM_CLIENT, NOM, TYPE_ARCH) VALUES (?, 'ANCIEN', 'SUPPR')"),
        {number});
}

// Sets both settings in one UPDATE with no WHERE, so every Configuration row gets them. firstFree
// is stored as 1 or 0, and max is the MAX_NUM_CLIENT counter that automatic numbering reads and
// raises.
void setNumbering(Database &db, bool firstFree, int max)
{
    sql(db, QStringLiteral("UPDATE configuration.Configuration SET ATTRIB_1ER_NUM_CLIENT_LIB = ?, MAX_NUM_CLIENT = ?"),
        {firstFree ? 1 : 0, max});
}

// count is used throughout these tests to read any single integer result, not only COUNT(*). Here
// it reads the counter's current value.
int maxNumClient(Database &db)
{
    return count(db, QStringLiteral("SELECT MAX_NUM_CLIENT FROM configuration.Configuration"));
}

using support::refusalOf;

// Every table a client's number or account reaches, as text, to show that a refused or
// failed event left each of them exactly as it was.
QStringList snapshot(Database &db)
{
    // Configuration is listed so that a refused event which had already raised MAX_NUM_CLIENT
    // would show up as a difference.
    return support::snapshot(db, {
        "clients.CLIENTS",   "clients.CONTACT",    "clients.PERMIS",     "clients.DISPONIBILITES",
        "clients.RELATIONS", "clients.PARRAIN",    "famille.FAMILLE",    "famille.HOBBIES", "banques.BANQUES",
        "polices.POLICES",   "compta.COMPTA",      "compta.COMPTAR",     "compta.PAIEMENT",
        "compta.NCOMPTE",    "compta.ACOMPTES",    "sinistres.SINISTRES", "animation.contacts",
        "animation.courriers", "animation.actions", "configuration.Configuration"});
}

// Where renumbering must leave no trace of the old number: table, field, and whether
// the field holds the account number (else the client number).
struct Reference {
    const char *table;
    const char *field;
    // When true, the lookup compares against the client's account string from clientAccountNumber,
    // not against the bare client number.
    bool account;
};
// A table appears twice when it carries both the account and the client number. Besides
// NUM_CLIENT, the sponsor link NUM_PAR_CLI, the linked-client NUM_CLI_LIE and HOBBIES' NUM_CLI are
// covered. The renumbering test requires each entry to have rows before the change, so any entry
// added here must also be seeded by addClientFile.
const Reference references[] = {
    {"compta.PAIEMENT", "NUM_COMPTE", true},     {"compta.COMPTA", "NUM_COMPTE", true},
    {"compta.COMPTAR", "NUM_COMPTE", true},      {"compta.ACOMPTES", "NUM_COMPTE", true},
    {"compta.NCOMPTE", "NUM_COMPTE", true},      {"polices.POLICES", "NUM_COMPTE", true},
    {"clients.CLIENTS", "NUM_COMPTE", true},     {"compta.NCOMPTE", "NUM_CLIENT", false},
    {"polices.POLICES", "NUM_CLIENT", false},    {"clients.CLIENTS", "NUM_CLIENT", false},
    {"clients.PERMIS", "NUM_CLIENT", false},     {"clients.CONTACT", "NUM_CLIENT", false},
    {"clients.DISPONIBILITES", "NUM_CLIENT", false}, {"clients.RELATIONS", "NUM_CLIENT", false},
    {"clients.PARRAIN", "NUM_CLIENT", false},    {"famille.FAMILLE", "NUM_CLIENT", false},
    {"banques.BANQUES", "NUM_CLIENT", false},    {"sinistres.SINISTRES", "NUM_CLIENT", false},
    {"animation.contacts", "NUM_CLIENT", false}, {"animation.courriers", "NUM_CLIENT", false},
    {"animation.actions", "NUM_CLIENT", false},  {"clients.CLIENTS", "NUM_CLI_LIE", false},
    {"clients.PARRAIN", "NUM_PAR_CLI", false},   {"famille.HOBBIES", "NUM_CLI", false},
};

// Table and field names cannot be bound as parameters, so they are spliced in with arg from the
// constant array. Only the compared value is bound.
int referenceCount(Database &db, const Reference &r, int client)
{
    const QVariant value = r.account ? QVariant(clients::clientAccountNumber(client)) : QVariant(client);
    return count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(r.table), QLatin1String(r.field)),
                 {value});
}

// Client `n` with one row in every table that hangs on it, its policy "P<n>".
void addClientFile(Database &db, int n)
{
    // For client 12 the tests expect this to be 41100012, following the created-client rows where
    // 123 gives 41100123.
    const QString account = clients::clientAccountNumber(n);
    const QString policy = QStringLiteral("P%1").arg(n);
    // One transaction covers the seven schemas written below and is committed at the end, so the
    // whole file is seeded as one unit.
    store::Transaction tx(db, {"clients", "compta", "polices", "famille", "banques", "animation", "sinistres"});
    // The name MARTIN is what the renaming test expects the untouched client to keep.
    addClient(db, n, QStringLiteral("MARTIN"));
    sql(db, QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, NUM_CLIENT, LIB1) VALUES (?, ?, 'MARTIN')"), {account, n});
    sql(db, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM) VALUES (?, ?, ?, 'MARTIN')"),
        {policy, n, account});
    // Both ledgers get the same line, tied to the account and to the client's policy.
    for (const char *table : {"compta.COMPTA", "compta.COMPTAR"})
        sql(db, QStringLiteral("INSERT INTO %1 (NUM_COMPTE, NUM_POLICE, TOT_DEBIT) VALUES (?, ?, 120.5)").arg(QLatin1String(table)),
            {account, policy});
    sql(db, QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, MONTANT, CREDIT) VALUES (?, 120.5, 120.5)"), {account});
    sql(db, QStringLiteral("INSERT INTO compta.ACOMPTES (NUM_COMPTE, MONTANT, SITUATION) VALUES (?, 30, 'D')"), {account});
    // These tables only need the client number. Their other columns take their defaults.
    for (const char *table : {"clients.PERMIS", "clients.CONTACT", "clients.DISPONIBILITES", "clients.RELATIONS",
                              "clients.PARRAIN", "famille.FAMILLE", "banques.BANQUES", "animation.contacts",
                              "animation.courriers", "animation.actions"})
        sql(db, QStringLiteral("INSERT INTO %1 (NUM_CLIENT) VALUES (?)").arg(QLatin1String(table)), {n});
    // The client goes into NUM_CLI, the field the reference list checks. NUM_CLIENT holds a
    // constant 1 and is not checked.
    sql(db, QStringLiteral("INSERT INTO famille.HOBBIES (NUM_CLI, NUM_CLIENT, NOM_HOBBY) VALUES (?, 1, 'VOILE')"), {n});
    // The claim number ends with the client number, so the claims of clients 12 and 13 never
    // clash. Each claim is tied to both the policy and the client.
    sql(db, QStringLiteral("INSERT INTO sinistres.SINISTRES (NUM_SINISTRE, NUM_POLICE, NUM_CLIENT) VALUES (?, ?, ?)"),
        {QStringLiteral("2024%1").arg(n), policy, n});
    tx.commit();
}

// Letters are stored in this folder under names that start with the client number. Renumbering
// renames them, and a name clash there is a reason for refusal.
QString lettersFolder(const TestFirm &firm)
{
    return store::DataRoot::resolve(firm.dataRoot(), QStringLiteral("courriers"));
}

// Creates or truncates the file with a few bytes. Only its existence and name matter to the tests.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("lettre");
}

}  // namespace

// Each test builds its own TestFirm, so no data is shared between them. The session user is
// global, though, and is reset by init before each one.
class TestClientNumbering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before every test function and every data row. It restores an administrator
    // with every right, because some tests lower the administrator flag or the clients access
    // level on firm::session(), which outlives each test.
    void init()
    {
        firm::CurrentUser user = TestFirm::everyRight();
        user.userName = QStringLiteral("ADMIN");
        user.administrator = true;
        firm::session().currentUser = user;
    }

    void nextNumberFollowsTheNumberingMode_data()
    {
        QTest::addColumn<QList<int>>("live");
        QTest::addColumn<QList<int>>("archived");
        QTest::addColumn<bool>("firstFree");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expected");   // -1: refused
        QTest::addColumn<int>("maxAfter");

        using L = QList<int>;
        // First-free mode takes the lowest unused number from 1 up: with 1, 2, 3 and 5 taken it
        // gives 4. A maxAfter of 0 shows it never touches the counter.
        QTest::newRow("first free, a gap") << L{1, 2, 3, 5} << L{} << true << 0 << 4 << 0;
        QTest::newRow("first free, no gap") << L{1, 2, 3, 4, 5} << L{} << true << 0 << 6 << 0;
        QTest::newRow("first free, no client") << L{} << L{} << true << 0 << 1 << 0;
        // Insertion order does not matter: 5, 2, 1, 3 still leaves 4 as the first hole.
        QTest::newRow("first free, entered out of order") << L{5, 2, 1, 3} << L{} << true << 0 << 4 << 0;
        // An archived client holds its number. With 3 archived, 1 to 4 are all taken, so the
        // answer is 5.
        QTest::newRow("first free, gap held by an archived client") << L{1, 2, 4} << L{3} << true << 0 << 5 << 0;
        // Numbers repeated in the archive, or present both live and archived, are taken only once.
        // 1, 2 and 3 are taken, so 4 is next.
        QTest::newRow("first free, archive repeats live numbers") << L{1, 2} << L{2, 2, 3} << true << 0 << 4 << 0;
        // Numbers below 1 fill no slot: -4 and 0 are ignored, 1 is taken, and the answer is 2.
        QTest::newRow("first free, numbers below 1 ignored") << L{-4, 0, 1} << L{} << true << 0 << 2 << 0;
        // MAX 40 is ignored in this mode: the first hole is 2, and the counter stays at 40.
        QTest::newRow("first free leaves MAX as it is") << L{1} << L{} << true << 40 << 2 << 40;
        // Automatic mode gives MAX + 1 and writes it back. From 40, the result and the stored
        // counter are both 41.
        QTest::newRow("auto, MAX 40") << L{} << L{} << false << 40 << 41 << 41;
        // 41 is held by an archived client and is skipped, so both the number and the counter
        // become 42.
        QTest::newRow("auto, 41 archived") << L{} << L{41} << false << 40 << 42 << 42;
        QTest::newRow("auto, 41 and 42 entered by hand") << L{41, 42} << L{} << false << 40 << 43 << 43;
        // With MAX 3 the hole at 2 stays unused. Automatic mode only counts upward, to 4.
        QTest::newRow("auto, gaps below MAX stay unused") << L{1, 3} << L{} << false << 3 << 4 << 4;
        // 99999 is the ceiling. With MAX already there, the call is refused and the counter stays
        // at 99999.
        QTest::newRow("auto, MAX at 99999") << L{} << L{} << false << 99999 << -1 << 99999;
        // With MAX 99998, the only candidate, 99999, is archived. The call is refused and the
        // counter is not moved to 99999.
        QTest::newRow("auto, 99999 archived") << L{} << L{99999} << false << 99998 << -1 << 99998;
    }
    void nextNumberFollowsTheNumberingMode()
    {
        QFETCH(QList<int>, live);
        QFETCH(QList<int>, archived);
        QFETCH(bool, firstFree);
        QFETCH(int, max);
        QFETCH(int, expected);
        QFETCH(int, maxAfter);
        TestFirm firm;
        Database &db = firm.db();
        for (int n : live)
            addClient(db, n);
        for (int n : archived)
            addArchivedClient(db, n);
        setNumbering(db, firstFree, max);

        if (expected < 0)
            QCOMPARE(refusalOf([&] { clients::NextClientNumber(db); }),
                     QStringLiteral("Plus aucun numéro de client n'est libre jusqu'à 99999."));
        else
            QCOMPARE(clients::NextClientNumber(db), expected);
        // This check runs in both branches, so a refusal must also leave the counter as it was.
        QCOMPARE(maxNumClient(db), maxAfter);
    }

    void noFreeNumberOnceEveryNumberIsTaken()
    {
        TestFirm firm;
        Database &db = firm.db();
        // A recursive CTE fills 1 to 99998 in a single statement rather than 99998 separate
        // inserts. With 99999 archived, every number from 1 to 99999 is taken.
        sql(db, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 99998)"
                               " INSERT INTO clients.CLIENTS (NUM_CLIENT) SELECT x FROM n"));
        addArchivedClient(db, 99999);
        setNumbering(db, true, 0);
        // -1 is the shown result of both finders when no number is free. NextClientNumber turns
        // that case into the refusal below.
        QCOMPARE(clients::firstFreeClientNumber(db), -1);
        QCOMPARE(clients::proposedClientNumber(db), -1);
        QCOMPARE(refusalOf([&] { clients::NextClientNumber(db); }),
                 QStringLiteral("Plus aucun numéro de client n'est libre jusqu'à 99999."));
        // Freeing exactly one number in the middle shows the search covers the whole range, not
        // only its ends.
        sql(db, QStringLiteral("DELETE FROM clients.CLIENTS WHERE NUM_CLIENT = 77777"));
        QCOMPARE(clients::NextClientNumber(db), 77777);
    }

    void proposalFollowsTheHighestLiveOrArchivedNumber_data()
    {
        QTest::addColumn<QList<int>>("live");
        QTest::addColumn<QList<int>>("archived");
        QTest::addColumn<int>("expected");
        using L = QList<int>;
        // The proposal is one above the highest live or archived number, and 1 when there is none.
        // For example, live 3, 9, 4 gives 10, and an archived 12 outranks a live 3 to give 13.
        QTest::newRow("no client") << L{} << L{} << 1;
        QTest::newRow("live only") << L{3, 9, 4} << L{} << 10;
        QTest::newRow("highest archived") << L{3} << L{12} << 13;
        // When 99999 is taken there is no number above it, so the proposal falls back to the first
        // free number. With 1, 2, 4 taken, that is 3.
        QTest::newRow("last number taken: first free") << L{1, 2, 4, 99999} << L{} << 3;
    }
    void proposalFollowsTheHighestLiveOrArchivedNumber()
    {
        QFETCH(QList<int>, live);
        QFETCH(QList<int>, archived);
        QFETCH(int, expected);
        TestFirm firm;
        for (int n : live)
            addClient(firm.db(), n);
        for (int n : archived)
            addArchivedClient(firm.db(), n);
        QCOMPARE(clients::proposedClientNumber(firm.db()), expected);
    }

    void numberUsedLooksInTheArchiveOnlyWhenAsked_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("includeArchive");
        QTest::addColumn<bool>("used");
        // Client 3 is live and counts as used either way. The archived 7 counts only when
        // includeArchive is true, and 5 belongs to nobody.
        QTest::newRow("live") << 3 << false << true;
        QTest::newRow("archived, live only") << 7 << false << false;
        QTest::newRow("archived, archive too") << 7 << true << true;
        QTest::newRow("nobody's") << 5 << true << false;
    }
    void numberUsedLooksInTheArchiveOnlyWhenAsked()
    {
        QFETCH(int, number);
        QFETCH(bool, includeArchive);
        QFETCH(bool, used);
        TestFirm firm;
        addClient(firm.db(), 3);
        addArchivedClient(firm.db(), 7);
        QCOMPARE(clients::IsClientNumberUsed(firm.db(), number, includeArchive), used);
    }

    void numberingModeIsAnAdministratorsSetting()
    {
        TestFirm firm;
        Database &db = firm.db();
        // The setting must read back as written in both directions before the non-administrator
        // case is tried.
        clients::setFirstFreeNumbering(db, true);
        QVERIFY(clients::isFirstFreeNumbering(db));
        clients::setFirstFreeNumbering(db, false);
        QVERIFY(!clients::isFirstFreeNumbering(db));

        // Only this test's session user loses the flag, since init restores it before the next
        // test.
        firm::session().currentUser.administrator = false;
        QCOMPARE(refusalOf([&] { clients::setFirstFreeNumbering(db, true); }),
                 QStringLiteral("Le mode d'attribution des numéros de clients est réservé aux administrateurs."));
        // The flag is still false from the earlier write, which proves the refused call stored
        // nothing.
        QVERIFY(!clients::isFirstFreeNumbering(db));
    }

    void soundexCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // A code is the first letter followed by three digits. DUPONT and DUPOND share D153, while
        // DURAND gets D653.
        QTest::newRow("DUPONT") << "DUPONT" << "D153";
        QTest::newRow("DUPOND") << "DUPOND" << "D153";
        QTest::newRow("DURAND") << "DURAND" << "D653";
        QTest::newRow("lower case") << "dupont" << "D153";
        // Accents are folded before coding, so Dupönt codes like DUPONT. An accented first letter
        // keeps its base letter: Émery gives E560.
        QTest::newRow("accents folded") << "Dupönt" << "D153";
        QTest::newRow("accented first letter") << "Émery" << "E560";
        // The ligature is spelt as OE before coding: Œuvrard gives O166.
        QTest::newRow("ligature spelt out") << "Œuvrard" << "O166";
        QTest::newRow("cedilla") << "FRANÇOIS" << "F652";
        // Non-letters such as hyphens, spaces and apostrophes are dropped before coding, so all
        // three spellings give D153.
        QTest::newRow("hyphen ignored") << "DU-PONT" << "D153";
        QTest::newRow("space and apostrophe ignored") << " D'UPONT" << "D153";
        // P and F share a class, so F after the first letter adds no digit, giving P236.
        QTest::newRow("first letter's class not repeated") << "PFISTER" << "P236";
        // An H between S and C does not separate them, so C repeats S's class and is skipped:
        // A261.
        QTest::newRow("H between one class") << "ASHCRAFT" << "A261";
        // A vowel between two letters of one class lets the digit repeat: N, M and N each give 5,
        // so H555.
        QTest::newRow("vowel separates one class") << "HONEYMAN" << "H555";
        // In TYMCZAK, C and Z are adjacent in one class and collapse to a single 2. The K after
        // the vowel adds another 2, giving T522.
        QTest::newRow("repeated class collapsed") << "TYMCZAK" << "T522";
        // Short codes are padded with zeros, and WASHINGTON stops after three digits at W252.
        QTest::newRow("padded") << "LEE" << "L000";
        QTest::newRow("cut at four") << "WASHINGTON" << "W252";
        // With no letter at all the code is an empty string rather than a padded one.
        QTest::newRow("digits only") << "123" << "";
        QTest::newRow("empty") << "" << "";
    }
    void soundexCode()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(clients::soundexCode(name), code);
    }

    void similarNamesShareTheSoundexCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("similar");
        // Against the names seeded below, DUPONT matches clients 1, 2, 4, 5 and 7 (D153). It
        // misses DURAND (D653) and TUPONT, whose first letter differs.
        QTest::newRow("DUPONT") << "DUPONT" << QList<int>{1, 2, 4, 5, 7};
        QTest::newRow("typed in lower case") << "dupond" << QList<int>{1, 2, 4, 5, 7};
        // émeri codes as E560, like ÉMERY and EMMERY, clients 8 and 9.
        QTest::newRow("accented") << "émeri" << QList<int>{8, 9};
        QTest::newRow("nobody") << "ZOLA" << QList<int>{};
        // A name with no letters has an empty code and matches no client.
        QTest::newRow("no letter") << "1234" << QList<int>{};
    }
    void similarNamesShareTheSoundexCode()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, similar);
        TestFirm firm;
        Database &db = firm.db();
        const QStringList names{"DUPONT", "DUPOND", "DURAND", "Dupönt", " DUPONT", "TUPONT", "DU PONT", "ÉMERY",
                                "EMMERY"};
        for (int i = 0; i < names.size(); ++i)
            addClient(db, i + 1, names.at(i));
        addArchivedClient(db, 50);   // archived clients are not offered

        QList<int> found;
        for (const clients::SimilarClient &c : clients::similarClients(db, typed))
            found << c.number;
        // Sorting means the check does not depend on the order in which similarClients returns
        // matches.
        std::sort(found.begin(), found.end());
        QCOMPARE(found, similar);
    }

    void createdClientHasItsRowAndAccount_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("account");
        // The account is 411 followed by the number padded to five digits: 1 gives 41100001, and
        // 99999 gives 41199999.
        QTest::newRow("1") << 1 << "41100001";
        QTest::newRow("123") << 123 << "41100123";
        QTest::newRow("99999, the last 411 account") << 99999 << "41199999";
    }
    void createdClientHasItsRowAndAccount()
    {
        QFETCH(int, number);
        QFETCH(QString, account);
        TestFirm firm;
        Database &db = firm.db();
        setNumbering(db, false, 5);
        // Taken one second early because the stored ISO text has no milliseconds. A modification
        // made within the same second could otherwise compare as earlier.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // The name is expected to come back trimmed and upper-cased with its accents kept, and the
        // call returns the number used.
        QCOMPARE(clients::CreateClient(db, QStringLiteral("  durand-Lévêque "), number), number);

        QSqlQuery c = db.exec(QStringLiteral("SELECT NOM, SAISI_PAR, SUIVI_PAR, DATE_ENTREE, DATE_MODIF, SELECTION,"
                                             " NUM_DOSSIER, NUM_CLI_LIE, NUM_COMPTE, PAYS, PRENOM"
                                             " FROM clients.CLIENTS WHERE NUM_CLIENT = ?"),
                              {number});
        QVERIFY(c.next());
        QCOMPARE(c.value(0).toString(), QStringLiteral("DURAND-LÉVÊQUE"));
        // Both the entered-by and followed-by users are the session user name set in init.
        QCOMPARE(c.value(1).toString(), QStringLiteral("ADMIN"));
        QCOMPARE(c.value(2).toString(), QStringLiteral("ADMIN"));
        QCOMPARE(c.value(3).toString(), QDate::currentDate().toString(Qt::ISODate));
        QVERIFY(QDateTime::fromString(c.value(4).toString(), Qt::ISODate) >= before);
        QCOMPARE(c.value(5).toInt(), 0);
        // A new client's file number and linked-client number both equal its own number, and its
        // first name stays NULL.
        QCOMPARE(c.value(6).toInt(), number);
        QCOMPARE(c.value(7).toInt(), number);
        QCOMPARE(c.value(8).toString(), account);
        QCOMPARE(c.value(9).toString(), QStringLiteral("FR"));
        QVERIFY(c.value(10).isNull());
        // The result set is released before the next query runs on the same database.
        c.finish();

        QSqlQuery a = db.exec(QStringLiteral("SELECT NUM_CLIENT, LIB1, LIB2, DEBIT, CREDIT, SOLDE FROM compta.NCOMPTE"
                                             " WHERE NUM_COMPTE = ?"),
                              {account});
        QVERIFY(a.next());
        QCOMPARE(a.value(0).toInt(), number);
        QCOMPARE(a.value(1).toString(), QStringLiteral("DURAND-LÉVÊQUE"));
        QCOMPARE(a.value(2).toString(), QString());
        // The new account row starts with a zero debit, credit and balance, and an empty second
        // label.
        QCOMPARE(a.value(3).toDouble(), 0.0);
        QCOMPARE(a.value(4).toDouble(), 0.0);
        QCOMPARE(a.value(5).toDouble(), 0.0);
        // Exactly one account row is created for the number.
        QVERIFY(!a.next());
        a.finish();
        QCOMPARE(maxNumClient(db), 5);   // creation leaves the counter alone
    }

    void creationKeepsAnAccountRowThatExists()
    {
        TestFirm firm;
        Database &db = firm.db();
        // Client 9's account, 41100009, already exists with its own label and balances.
        sql(db, QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, NUM_CLIENT, LIB1, DEBIT, SOLDE)"
                               " VALUES ('41100009', 9, 'ANCIEN', 10, 10)"));
        clients::CreateClient(db, QStringLiteral("NOUVEAU"), 9);
        // Creation must neither add a second account row nor overwrite the existing label.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM compta.NCOMPTE WHERE NUM_COMPTE = '41100009'")), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIB1 FROM compta.NCOMPTE WHERE NUM_COMPTE = '41100009'")).toString(),
                 QStringLiteral("ANCIEN"));
    }

    void creationRefusedCreatesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("Le numéro de client doit être compris entre 1 et 99999.");
        // A number is in use whether the client is live (5) or archived (6), and both cases give
        // the same message.
        QTest::newRow("number of a live client") << "DUPONT" << 5 << "Numéro de client déjà utilisé !";
        QTest::newRow("number of an archived client") << "DUPONT" << 6 << "Numéro de client déjà utilisé !";
        // The allowed range is 1 to 99999, so 0 and 100000 are both refused.
        QTest::newRow("zero") << "DUPONT" << 0 << range;
        QTest::newRow("past 99999") << "DUPONT" << 100000 << range;
        // A name of spaces counts as empty, which shows trimming happens before the check.
        QTest::newRow("empty name") << "   " << 7 << "Le nom du client ne peut être vide.";
        // 31 characters is one over the limit, and the message quotes the rejected name.
        QTest::newRow("name too long") << QString(31, QLatin1Char('A')) << 7
                                       << QStringLiteral("Le nom « %1 » est trop long : 30 caractères au plus.")
                                              .arg(QString(31, QLatin1Char('A')));
    }
    void creationRefusedCreatesNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, message);
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addArchivedClient(db, 6);
        const QStringList before = snapshot(db);
        QCOMPARE(refusalOf([&] { clients::CreateClient(db, name, number); }), message);
        // Equal snapshots show nothing was written, neither the client row, the account nor the
        // counter.
        QCOMPARE(snapshot(db), before);
    }

    void renumberingMovesEveryRowOfTheClient_data()
    {
        QTest::addColumn<int>("maxBefore");
        QTest::addColumn<int>("maxAfter");
        // MAX_NUM_CLIENT is raised to the new number only when it is lower: 20 becomes 30, while
        // 50 stays 50.
        QTest::newRow("MAX raised to the new number") << 20 << 30;
        QTest::newRow("MAX already higher") << 50 << 50;
    }
    void renumberingMovesEveryRowOfTheClient()
    {
        QFETCH(int, maxBefore);
        QFETCH(int, maxAfter);
        TestFirm firm;
        Database &db = firm.db();
        addClientFile(db, 12);
        addClientFile(db, 13);   // a bystander, who must keep every row
        addClient(db, 14);
        // Client 12 already links to itself. Client 14 now links to 12 as well, so a second
        // client's NUM_CLI_LIE must follow the change.
        sql(db, QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLI_LIE = 12 WHERE NUM_CLIENT IN (12, 14)"));
        // Client 13's sponsor becomes 12, giving the NUM_PAR_CLI entry its only row for client 12.
        sql(db, QStringLiteral("UPDATE clients.PARRAIN SET NUM_PAR_CLI = 12 WHERE NUM_CLIENT = 13"));
        setNumbering(db, false, maxBefore);
        const QString folder = lettersFolder(firm);
        touch(folder + QStringLiteral("/12_2024-03-01_relance.docx"));
        // This file starts with 120, not 12_, so it belongs to another number and must keep its
        // name.
        touch(folder + QStringLiteral("/120_2024-03-01_autre.docx"));
        touch(folder + QStringLiteral("/12_notes.txt"));

        // Counts are taken per reference before the change, both for the client being renumbered
        // and for the bystander.
        QList<int> oldCounts, bystanderCounts;
        for (const Reference &r : references) {
            oldCounts << referenceCount(db, r, 12);
            bystanderCounts << referenceCount(db, r, 13);
        }

        clients::RenumberClient(db, 12, 30);

        for (int i = 0; i < int(std::size(references)); ++i) {
            const Reference &r = references[i];
            const QByteArray where = QByteArray(r.table) + "." + r.field;
            // Each reference must have had rows, or a count of zero before and after would pass
            // without proving anything.
            QVERIFY2(oldCounts.at(i) > 0, where);
            QVERIFY2(referenceCount(db, r, 12) == 0, where);
            // The same number of rows now carry 30, or its account when the field is an account.
            QVERIFY2(referenceCount(db, r, 30) == oldCounts.at(i), where);
            QVERIFY2(referenceCount(db, r, 13) == bystanderCounts.at(i), where);
        }
        // The link from client 14 now points at the new number 30.
        QCOMPARE(db.scalar(QStringLiteral("SELECT NUM_CLI_LIE FROM clients.CLIENTS WHERE NUM_CLIENT = 14")).toInt(), 30);
        QCOMPARE(maxNumClient(db), maxAfter);

        // The dated letter is renamed to 30_. The 120_ file and the notes file keep their names.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/30_2024-03-01_relance.docx")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/12_2024-03-01_relance.docx")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/120_2024-03-01_autre.docx")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/12_notes.txt")));
    }

    void renumberingRefusedChangesNothing_data()
    {
        QTest::addColumn<int>("newNumber");
        QTest::addColumn<QString>("message");
        // 13 is live and 40 archived, so both are taken. 100000 is outside the range.
        QTest::newRow("number of a live client") << 13 << "Numéro déjà utilisé !";
        QTest::newRow("number of an archived client") << 40 << "Numéro déjà utilisé !";
        QTest::newRow("past 99999") << 100000 << "Le numéro de client doit être compris entre 1 et 99999.";
        // No client 31 exists, but its account 41100031 already has a payment line, seeded in the
        // test below.
        QTest::newRow("account already has lines")
            << 31 << "Le compte 41100031 est déjà utilisé en comptabilité : le numéro du client n'a pas été modifié.";
        // Renaming 12's letter to 32 would land on the letter seeded under that name.
        QTest::newRow("letter of that name exists")
            << 32 << "Le courrier « 32_2024-03-01_relance.docx » existe déjà : le numéro du client n'a pas été modifié.";
    }
    void renumberingRefusedChangesNothing()
    {
        QFETCH(int, newNumber);
        QFETCH(QString, message);
        TestFirm firm;
        Database &db = firm.db();
        addClientFile(db, 12);
        addClient(db, 13);
        addArchivedClient(db, 40);
        sql(db, QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, MONTANT) VALUES ('41100031', 5)"));
        const QString folder = lettersFolder(firm);
        touch(folder + QStringLiteral("/12_2024-03-01_relance.docx"));
        touch(folder + QStringLiteral("/32_2024-03-01_relance.docx"));
        const QStringList before = snapshot(db);

        // Each refusal is checked against its exact message, then against an unchanged database
        // and the old letter name.
        QCOMPARE(refusalOf([&] { clients::RenumberClient(db, 12, newNumber); }), message);
        QCOMPARE(snapshot(db), before);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/12_2024-03-01_relance.docx")));
    }

    void renumberingThatFailsHalfwayLeavesEverythingAsItWas()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClientFile(db, 12);
        addClient(db, 14);
        sql(db, QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLI_LIE = 12 WHERE NUM_CLIENT = 14"));
        const QString folder = lettersFolder(firm);
        touch(folder + QStringLiteral("/12_2024-03-01_relance.docx"));
        // The claims are rewritten after the accounts, policies and client details.
        auto failure = support::failOn(db, QStringLiteral("sinistres.SINISTRES"), support::Operation::Update,
                                       QStringLiteral("panne simulée"));
        // The snapshot is taken after the failure is armed, so only the renumbering attempt can
        // change it.
        const QStringList before = snapshot(db);

        // The message only has to contain the injected text, because the refusal may wrap it in
        // text of its own.
        QVERIFY(refusalOf([&] { clients::RenumberClient(db, 12, 30); }).contains(QStringLiteral("panne simulée")));
        // The accounts, policies and client rows already rewritten before the claims must all be
        // back as they were.
        QCOMPARE(snapshot(db), before);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/12_2024-03-01_relance.docx")));
        // The letter must not be renamed when the database change fails.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/30_2024-03-01_relance.docx")));

        // Once the cause is gone the same renumbering goes through.
        failure.remove();
        clients::RenumberClient(db, 12, 30);
        // The claim now carries the new number, which shows the failed attempt left nothing in the
        // way.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM sinistres.SINISTRES WHERE NUM_CLIENT = 30")), 1);
    }

    void renamingCarriesTheNames_data()
    {
        QTest::addColumn<QStringList>("given");   // NOM, PRENOM, NOM2, PRENOM2; "-" not given
        QTest::addColumn<QStringList>("client");
        QTest::addColumn<QStringList>("account");   // LIB1, LIB2
        // Only the fields given change, and they are upper-cased. The account's LIB1 and LIB2
        // follow NOM and PRENOM.
        QTest::newRow("name") << QStringList{"durand", "-", "-", "-"} << QStringList{"DURAND", "ANNE", "", ""}
                              << QStringList{"DURAND", "ANNE"};
        QTest::newRow("first name") << QStringList{"-", "élise", "-", "-"} << QStringList{"MARTIN", "ÉLISE", "", ""}
                                    << QStringList{"MARTIN", "ÉLISE"};
        // The second person's names reach the client and policy rows, but the account labels stay
        // MARTIN and ANNE.
        QTest::newRow("second person") << QStringList{"-", "-", "roux", "paul"}
                                       << QStringList{"MARTIN", "ANNE", "ROUX", "PAUL"}
                                       << QStringList{"MARTIN", "ANNE"};
    }
    void renamingCarriesTheNames()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, client);
        QFETCH(QStringList, account);
        TestFirm firm;
        Database &db = firm.db();
        addClientFile(db, 12);
        addClientFile(db, 13);
        // With no WHERE, both clients get a first name and empty second names, so the ||
        // concatenation below never meets NULL, which would make the whole result NULL.
        sql(db, QStringLiteral("UPDATE clients.CLIENTS SET PRENOM = 'ANNE', NOM2 = '', PRENOM2 = ''"));
        sql(db, QStringLiteral("UPDATE compta.NCOMPTE SET LIB2 = 'ANNE'"));
        sql(db, QStringLiteral("UPDATE polices.POLICES SET PRENOM = 'ANNE', NOM2 = '', PRENOM2 = ''"));

        ClientNames names;
        // "-" becomes an empty optional, meaning the field is not changed. Any other text is
        // passed as the new value.
        const auto pick = [&](int i) { return given.at(i) == QLatin1String("-") ? std::nullopt : std::optional(given.at(i)); };
        names.nom = pick(0);
        names.prenom = pick(1);
        names.nom2 = pick(2);
        names.prenom2 = pick(3);
        clients::renameClient(db, 12, names);

        // The four names are joined into one scalar, so a single comparison checks all of them.
        const QString fields = QStringLiteral("NOM || '|' || PRENOM || '|' || NOM2 || '|' || PRENOM2");
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM clients.CLIENTS WHERE NUM_CLIENT = 12").arg(fields)).toString(),
                 client.join(QLatin1Char('|')));
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_CLIENT = 12").arg(fields)).toString(),
                 client.join(QLatin1Char('|')));
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIB1 || '|' || LIB2 FROM compta.NCOMPTE WHERE NUM_CLIENT = 12")).toString(),
                 account.join(QLatin1Char('|')));
        // The other client keeps its names everywhere.
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_CLIENT = 13").arg(fields)).toString(),
                 QStringLiteral("MARTIN|ANNE||"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIB1 || '|' || LIB2 FROM compta.NCOMPTE WHERE NUM_CLIENT = 13")).toString(),
                 QStringLiteral("MARTIN|ANNE"));
    }

    void renamingToAnEmptyNameIsRefused()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClientFile(db, 12);
        const QStringList before = snapshot(db);
        ClientNames names;
        // NOM is blank once trimmed, so renaming is refused even though a valid first name is
        // given.
        names.nom = QStringLiteral("  ");
        names.prenom = QStringLiteral("Paul");
        QCOMPARE(refusalOf([&] { clients::renameClient(db, 12, names); }),
                 QStringLiteral("Le nom du client ne peut être vide."));
        QCOMPARE(snapshot(db), before);
    }

    void departingClientUnlinksItsLinkedClients()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addClient(db, 6);
        addClient(db, 7);
        // Client 6 now links to 5, while client 5 still links to itself from addClient.
        sql(db, QStringLiteral("UPDATE clients.CLIENTS SET NUM_CLI_LIE = 5 WHERE NUM_CLIENT = 6"));
        clients::removeClientLinks(db, 5);
        // Both links to 5 are cleared, client 5's own and client 6's, giving two NULLs.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLI_LIE IS NULL")), 2);
        // Client 7's link to itself is untouched.
        QCOMPARE(count(db, QStringLiteral("SELECT NUM_CLI_LIE FROM clients.CLIENTS WHERE NUM_CLIENT = 7")), 7);
    }

    void readOnlyOrNoAccessIsRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("access");
        // Four actions at two access levels give eight rows. The level is stored as an int column
        // and cast back in the test.
        for (const char *action : {"create", "renumber", "rename", "next number"}) {
            QTest::addRow("%s, read only", action) << QString::fromLatin1(action) << int(firm::AccessLevel::ReadOnly);
            QTest::addRow("%s, none", action) << QString::fromLatin1(action) << int(firm::AccessLevel::None);
        }
    }
    void readOnlyOrNoAccessIsRefused()
    {
        QFETCH(QString, action);
        QFETCH(int, access);
        TestFirm firm;
        Database &db = firm.db();
        addClientFile(db, 12);
        // Automatic mode with MAX 12 makes "next number" a write as well, since it would raise the
        // counter.
        setNumbering(db, false, 12);
        const QStringList before = snapshot(db);
        // The access level is lowered after seeding and the snapshot, so only the action under
        // test runs with it.
        firm::session().currentUser.clients = firm::AccessLevel(access);

        const QString message = refusalOf([&] {
            if (action == QLatin1String("create"))
                clients::CreateClient(db, QStringLiteral("DUPONT"), 20);
            else if (action == QLatin1String("renumber"))
                clients::RenumberClient(db, 12, 20);
            else if (action == QLatin1String("rename"))
                clients::renameClient(db, 12, ClientNames{QStringLiteral("DURAND"), {}, {}, {}});
            else
                clients::NextClientNumber(db);
        });
        // Every action and level gives the same message, and the snapshot shows nothing was
        // written.
        QCOMPARE(message, QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas cette opération."));
        QCOMPARE(snapshot(db), before);
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestClientNumbering)
#include "tst_clientnumbering.moc"

// Finding policies without a window: the client of a policy number, a client's policy
// numbers, and the client window's search by "N° police" or "Risque" (nearest prefix).

#include "policies/RoutinesPolices.h"
#include "store/Database.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QtTest>

using policies::PolicySearchField;
using store::Database;
using support::sql;

namespace {

// Inserts one policy row with fixed name, situation and fraction; the account number is 41100000
// plus the client, so client 3 gets "41100003".
void addPolicy(Database &db, const char *number, int client, const char *risk)
{
    sql(db,
        QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, SITUATION, RISQUE, FRACTION)"
                       " VALUES (?, ?, ?, 'DUPONT', 'ENCO', ?, 12)"),
        {QString::fromUtf8(number), client, QString::number(41100000 + client), QString::fromUtf8(risk)});
}

// Clients 1 to 4, each with policies whose numbers and risks differ by their endings.
struct Policies {
    TestFirm firm;
    Database &db = firm.db();

    Policies()
    {
        // AB100, AB2 and AB200 share the prefix "AB". In number order AB100 comes first, then AB2,
        // then AB200, so a search on "AB" expects client 1.
        addPolicy(db, "AB100", 1, "Maison Lyon");
        addPolicy(db, "AB200", 2, "Peugeot 208");
        addPolicy(db, "AB2", 3, "Péniche");
        addPolicy(db, "CD700", 4, "Entrepôt");
        // A second policy for client 1, inserted last but first in number order, so the client's
        // list must come back sorted rather than in insertion order.
        addPolicy(db, "AA900", 1, "Auto");
    }
};

}  // namespace

class TestPolicySearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nearestPolicyGivesItsClient_data();
    void nearestPolicyGivesItsClient();
    void clientOfAPolicyNumber();
    void policyNumbersOfAClientInOrder();
};

void TestPolicySearch::nearestPolicyGivesItsClient_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("client");   // 0: none
    // The data column holds an int, so each enum value is cast here and cast back in the test.
    const int number = int(PolicySearchField::Number), risk = int(PolicySearchField::Risk);
    QTest::newRow("exact number before a longer one") << number << "AB2" << 3;
    QTest::newRow("exact number, any case") << number << "ab200" << 2;
    QTest::newRow("prefix: the first in number order") << number << "AB" << 1;
    // "AB3XYZ" matches nothing and is expected to shorten to "AB", whose first policy in number
    // order, AB100, belongs to client 1.
    QTest::newRow("no match: shortened until one") << number << "AB3XYZ" << 1;
    QTest::newRow("shortened to the first letter") << number << "CZ" << 4;
    // Even "Z" matches no number, so no client is found.
    QTest::newRow("nothing at all") << number << "ZZ" << 0;
    QTest::newRow("empty text") << number << "" << 0;
    QTest::newRow("risk, any case") << risk << "peugeot 208" << 2;
    QTest::newRow("risk by prefix") << risk << "Mai" << 1;
    QTest::newRow("risk with accents") << risk << "Péni" << 3;
}

void TestPolicySearch::nearestPolicyGivesItsClient()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(int, client);
    Policies p;
    // value_or(0) turns "no client" into the 0 that the data rows use.
    QCOMPARE(policies::clientOfNearestPolicy(p.db, PolicySearchField(field), text).value_or(0), client);
}

void TestPolicySearch::clientOfAPolicyNumber()
{
    Policies p;
    // The leading and trailing spaces and the lower case still find CD700.
    QCOMPARE(policies::clientOfPolicy(p.db, QStringLiteral(" cd700 ")), 4);
    // An unknown number is expected to be refused with this message, not answered with a client.
    QCOMPARE(support::refusalOf([&] { policies::clientOfPolicy(p.db, QStringLiteral("XX1")); }),
             QStringLiteral("Aucune police n'est sélectionnée."));
}

void TestPolicySearch::policyNumbersOfAClientInOrder()
{
    Policies p;
    QCOMPARE(policies::policyNumbersOfClient(p.db, 1), (QStringList{"AA900", "AB100"}));
    // A client without policies gives an empty list, not a refusal.
    QCOMPARE(policies::policyNumbersOfClient(p.db, 9), QStringList());
}

QTEST_GUILESS_MAIN(TestPolicySearch)
#include "tst_policysearch.moc"

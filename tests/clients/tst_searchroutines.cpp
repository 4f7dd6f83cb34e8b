// The searches' routines over a small firm: which clients, policies and receipts each
// set of boxes finds, in which order, and what is said when nothing is.
#include "clients/SearchRoutines.h"
#include "firm/Session.h"
#include "receipts/ReceiptLookup.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/StoreError.h"
#include "support/TestFirm.h"

#include <QtTest>

#include <memory>

using clients::ClientSearchBoxes;
using clients::PolicySearchBoxes;
using store::Money;

// Registers the two box structs with Qt's type system, which lets the data tables hold them in
// columns and lets QFETCH read them back.
Q_DECLARE_METATYPE(ClientSearchBoxes)
Q_DECLARE_METATYPE(PolicySearchBoxes)

class TestSearchRoutines : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and kept for the whole run, so every test searches the same
    // rows; the expected lists below depend on those rows and on no test writing to them.
    std::unique_ptr<TestFirm> m_firm;
    // Valid only after initTestCase has created m_firm.
    store::Database &db() { return m_firm->db(); }

    // Collects the NUM_POLICE value of each receipt in the order the lookup returned them. For
    // receipts that value holds tags R1 to R5, so it yields receipt tags, and callers can compare
    // the order as well as the contents.
    static QStringList policiesOf(const QList<receipts::ListedReceipt> &found)
    {
        QStringList tags;
        for (const receipts::ListedReceipt &r : found)
            tags << r.policy;
        return tags;
    }

private Q_SLOTS:
    // Runs once before any test; the three inserts below are the whole data set every search in
    // this class works on.
    void initTestCase()
    {
        m_firm = std::make_unique<TestFirm>();
        // Names with and without accents, a second name, an underscore that a pattern
        // must not take as "any character".
        db().exec(QStringLiteral(
            "INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, NOM2, ADRESSE1, CODE_POSTAL, VILLE, PROFESSION)"
            " VALUES (1, 'DUPONT', 'JEAN', NULL, '1 RUE HAUTE', '44000', 'NANTES', 'MÉDECIN'),"
            " (2, 'ÉMERY', 'ÉMILIE', NULL, '3 QUAI BAS', '75011', 'PARIS', 'AVOCAT'),"
            " (3, 'EMERY', 'ALAIN', NULL, '8 RUE NEUVE', '75001', 'PARIS', 'NOTAIRE'),"
            " (4, 'MARTIN', 'LUC', 'DUPONT', '2 RUE HAUTE', '44100', 'NANTES', 'ARTISAN'),"
            " (5, 'DU_PONT', 'MARC', NULL, '5 PLACE', '13000', 'MARSEILLE', 'PILOTE')"));
        // 'an200' is stored in lower case so a policy-number search in another case can be
        // checked, and ORPHAN names client 999, which has no row in CLIENTS.
        db().exec(QStringLiteral(
            "INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM, PRENOM, NOM2, RISQUE, COMPAGNIE, FAMILLE_PRODUIT,"
            " CODE_PRODUIT, APPORTEUR) VALUES"
            " ('AN100', 1, 'DUPONT', 'JEAN', NULL, 'RENAULT CLIO', 'AXA', 'AUTO', 'P1', 'AP1'),"
            " ('an200', 4, 'MARTIN', 'LUC', 'DUPONT', 'MAISON NANTES', 'MMA', 'HAB', 'P2', 'AP1'),"
            " ('AN300', 4, 'MARTIN', 'LUC', 'DUPONT', 'RENAULT MEGANE', 'AXA', 'AUTO', 'P1', 'AP2'),"
            " ('ORPHAN', 999, 'PERDU', NULL, NULL, 'BATEAU', 'AXA', 'NAV', 'P9', NULL)"));
        // Receipts tagged by NUM_POLICE; one on a company's account.
        db().exec(QStringLiteral(
            "INSERT INTO compta.COMPTA (NUM_POLICE, NUM_COMPTE, LIB1, LIB2, CIE, TOTAL_CIE, TOT_DEBIT, NET_CLIENT, NET_CIE,"
            " SITUATION, ECHEANCE) VALUES"
            " ('R1', '41100001', 'DUPONT', 'JEAN', 'AXA', 95, 0, 0, 0, 'I', '2026-01-15'),"
            " ('R2', '41100002', 'ÉMERY', 'ÉMILIE', 'MMA', 0, -105, 0, 0, 'R', '2026-01-31'),"
            " ('R3', '41100001', 'DUPONT', 'JEAN', 'AXA', 0, 0, 0, 111, 'I', '2026-02-01'),"
            " ('R4', '401AXA00', 'AXA', '', 'AXA', 100, 0, 0, 0, 'I', '2026-01-20'),"
            " ('R5', '41100004', 'MARTIN', 'LUC', 'MMA', 0, 0, 89.99, 0, 'I', '2026-01-14')"));
    }

    // Each row gives the boxes filled in, the client numbers expected in that order, the message
    // expected (empty when none) and the name of the sort order the search chose.
    void clientSearch_data()
    {
        QTest::addColumn<ClientSearchBoxes>("boxes");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("order");
        // Starts from default boxes and lets each row set only the boxes it needs, so every other
        // box stays empty.
        const auto boxes = [](std::function<void(ClientSearchBoxes &)> fill) {
            ClientSearchBoxes b;
            fill(b);
            return b;
        };
        // "dup" finds client 1 by NOM DUPONT and client 4 by NOM2 DUPONT, but not DU_PONT, whose
        // third letter is the underscore.
        QTest::newRow("name prefix, NOM or NOM2") << boxes([](auto &b) { b.name = "dup"; }) << QList<int>{1, 4} << ""
                                                   << "Nom client";
        // The expected order, 3 then 2, is the same here and in the next row, so typing the accent
        // or not changes neither the match nor the order.
        QTest::newRow("name without accent finds accented")
            << boxes([](auto &b) { b.name = "emer"; }) << QList<int>{3, 2} << "" << "Nom client";
        QTest::newRow("name with accent finds unaccented")
            << boxes([](auto &b) { b.name = "ÉMER"; }) << QList<int>{3, 2} << "" << "Nom client";
        // Were the underscore taken as any character, "du_" would also match DUPONT (client 1) and
        // NOM2 DUPONT (client 4); only DU_PONT (client 5) is expected.
        QTest::newRow("underscore typed is an underscore")
            << boxes([](auto &b) { b.name = "du_"; }) << QList<int>{5} << "" << "Nom client";
        // 75001 finds client 3 but not client 2, whose code 75011 shares the first four digits.
        QTest::newRow("five-character postal code matched whole")
            << boxes([](auto &b) { b.postalCode = "75001"; }) << QList<int>{3} << "" << "Code postal";
        // "75" is taken as a prefix and finds both Paris codes, 75001 and 75011.
        QTest::newRow("department prefix") << boxes([](auto &b) { b.postalCode = "75"; }) << QList<int>{3, 2} << ""
                                           << "Code postal";
        // Both boxes must hold: "nan" alone finds clients 1 and 4, but only client 4 has a code
        // starting 441 (44100 against 44000).
        QTest::newRow("town and department together")
            << boxes([](auto &b) {
                   b.town = "nan";
                   b.postalCode = "441";
               })
            << QList<int>{4} << "" << "Ville";
        // "med" finds MÉDECIN, so the accent is ignored in the profession box as in the name box.
        QTest::newRow("profession without accent") << boxes([](auto &b) { b.profession = "med"; }) << QList<int>{1}
                                                   << "" << "Profession";
        // The rows are non-empty, so the test does check the sort order, and here it must stay
        // empty.
        QTest::newRow("address, no order of its own")
            << boxes([](auto &b) { b.address1 = "2 rue"; }) << QList<int>{4} << "" << "";
        // The number is trimmed, and "zzz" alone matches nobody, so finding client 4 shows the
        // name box was not applied.
        QTest::newRow("number wins over the name")
            << boxes([](auto &b) {
                   b.clientNumber = " 4 ";
                   b.name = "zzz";
               })
            << QList<int>{4} << "" << "N° client";
        // A non-integer number gives no rows and a message, yet the order is still named after the
        // number box.
        QTest::newRow("number that is no number")
            << boxes([](auto &b) { b.clientNumber = "12a"; }) << QList<int>{} << "Le N° de client doit être un nombre entier."
            << "N° client";
        // AN200 finds the stored 'an200' of client 4, and the name "zzz" does not filter it out.
        QTest::newRow("policy number in another case")
            << boxes([](auto &b) {
                   b.policyNumber = "AN200";
                   b.name = "zzz";
               })
            << QList<int>{4} << "" << "Nom client";
        // An unknown policy gets its own message instead of the generic no-result one, and leaves
        // the order empty.
        QTest::newRow("policy number unknown")
            << boxes([](auto &b) { b.policyNumber = "AN999"; }) << QList<int>{}
            << "Aucun client ayant cette police / police inexistante." << "";
        // ORPHAN exists but its client 999 does not, and that case gets the same message as a
        // policy that does not exist.
        QTest::newRow("policy of a client that does not exist")
            << boxes([](auto &b) { b.policyNumber = "orphan"; }) << QList<int>{}
            << "Aucun client ayant cette police / police inexistante." << "";
        // Case is ignored, but the risk must equal the whole stored text: the next row shows that
        // "renault" alone finds nothing.
        QTest::newRow("risk, whole") << boxes([](auto &b) { b.risk = "renault clio"; }) << QList<int>{1} << "" << "";
        QTest::newRow("risk, a beginning is not enough")
            << boxes([](auto &b) { b.risk = "renault"; }) << QList<int>{}
            << "Aucun client ayant ce risque / risque inexistant." << "";
        // With no special box in play, an empty result gets the generic message.
        QTest::newRow("nothing matches") << boxes([](auto &b) { b.name = "zzz"; }) << QList<int>{}
                                         << "Aucun résultat correspondant à vos critères." << "Nom client";
        // "%" is matched literally; as no name contains one, it finds nothing instead of every
        // client.
        QTest::newRow("a percent sign is a percent sign")
            << boxes([](auto &b) { b.name = "%"; }) << QList<int>{}
            << "Aucun résultat correspondant à vos critères." << "Nom client";
        // A box holding only spaces counts as empty; with every box empty nothing is searched and
        // no message is given.
        QTest::newRow("every box empty: nothing searched")
            << boxes([](auto &b) { b.name = "   "; }) << QList<int>{} << "" << "";
    }
    // Compares the client numbers in result order, then the message.
    void clientSearch()
    {
        QFETCH(ClientSearchBoxes, boxes);
        QFETCH(QList<int>, expected);
        QFETCH(QString, message);
        QFETCH(QString, order);
        const clients::ClientSearchResult result = clients::advancedClientSearch(db(), boxes);
        QList<int> numbers;
        for (const clients::FoundClient &c : result.clients)
            numbers << c.number;
        QCOMPARE(numbers, expected);
        QCOMPARE(result.message, message);
        // The sort order is compared only when the search ran, that is when rows or a message are
        // expected; the all-empty row leaves it unchecked.
        if (!expected.isEmpty() || !message.isEmpty())
            QCOMPARE(result.sortOrder, order);
    }

    // Same columns as the client search, but the expected values are policy numbers, kept in
    // result order.
    void policySearch_data()
    {
        QTest::addColumn<PolicySearchBoxes>("boxes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("order");
        const auto boxes = [](std::function<void(PolicySearchBoxes &)> fill) {
            PolicySearchBoxes b;
            fill(b);
            return b;
        };
        // Client number 4 alone would give an200 and AN300; getting only AN100 shows that the
        // policy number overrides the other boxes.
        QTest::newRow("policy number in another case, other boxes ignored")
            << boxes([](auto &b) {
                   b.policyNumber = "an100";
                   b.clientNumber = "4";
               })
            << QStringList{"AN100"} << "" << "N° police";
        // Client 4's NOM is MARTIN, so "dup" holds through its NOM2 DUPONT; both of its policies
        // are kept.
        QTest::newRow("client number and name both hold")
            << boxes([](auto &b) {
                   b.clientNumber = "4";
                   b.name = "dup";
               })
            << QStringList{"an200", "AN300"} << "" << "N° client";
        // Client 1 is DUPONT, so adding "martin" leaves nothing, and the order is still named
        // after the number box.
        QTest::newRow("client number and a name it does not have")
            << boxes([](auto &b) {
                   b.clientNumber = "1";
                   b.name = "martin";
               })
            << QStringList{} << "Aucun résultat correspondant à vos critères." << "N° client";
        // ap1 introduced AN100 and an200; this box sets no sort order.
        QTest::newRow("introducer alone leaves the order") << boxes([](auto &b) { b.introducer = "ap1"; })
                                                           << QStringList{"AN100", "an200"} << "" << "";
        // ORPHAN is found although its client does not exist, so a policy search does not need the
        // client row.
        QTest::newRow("company") << boxes([](auto &b) { b.company = "axa"; }) << QStringList{"AN100", "AN300", "ORPHAN"}
                                 << "" << "Code cie";
        // Both boxes must hold: AUTO with P1 keeps AN100 and AN300, and the order is named after
        // the product box.
        QTest::newRow("family and product") << boxes([](auto &b) {
            b.productFamily = "auto";
            b.product = "P1";
        }) << QStringList{"AN100", "AN300"} << "" << "N° produit";
        // Unlike the client search, where the risk must be whole, a prefix is enough here.
        QTest::newRow("risk prefix") << boxes([](auto &b) { b.risk = "renault"; }) << QStringList{"AN100", "AN300"} << ""
                                     << "Risque";
        QTest::newRow("client number that is no number")
            << boxes([](auto &b) { b.clientNumber = "x1"; }) << QStringList{}
            << "Le N° de client doit être un nombre entier." << "N° client";
    }
    // Unlike clientSearch, the sort order is always compared, including for the rows that expect a
    // message.
    void policySearch()
    {
        QFETCH(PolicySearchBoxes, boxes);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        QFETCH(QString, order);
        const clients::PolicySearchResult result = clients::advancedPolicySearch(db(), boxes);
        QStringList numbers;
        for (const clients::FoundPolicy &p : result.policies)
            numbers << p.policyNumber;
        QCOMPARE(numbers, expected);
        QCOMPARE(result.message, message);
        QCOMPARE(result.sortOrder, order);
    }

    // Sets the policies access to None and expects the search to throw instead of returning. The
    // user is put back on both paths before QFAIL or QCOMPARE, since either can return from the
    // function; otherwise later tests would run without access.
    void aUserWithoutAccessIsRefused()
    {
        const firm::CurrentUser before = firm::session().currentUser;
        firm::session().currentUser.policies = firm::AccessLevel::None;
        PolicySearchBoxes boxes;
        boxes.risk = QStringLiteral("renault");
        try {
            clients::advancedPolicySearch(db(), boxes);
            firm::session().currentUser = before;
            QFAIL("the search ran");
        } catch (const store::StoreError &e) {
            firm::session().currentUser = before;
            QCOMPARE(e.text(), QStringLiteral("Accès au fichier polices interdit."));
        }
    }

    // The amount and the margin are parsed as Money; the margin is a percentage of the amount.
    void receiptsByAmount_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QStringList>("expected");
        // R1 95 (total cie), R2 -105 (debit), R3 111 (net cie), R4 100, R5 89.99 (net client).
        QTest::newRow("100 at 10 %: 95 and -105 in, 111 and 89.99 out") << "100" << "10"
                                                                        << QStringList{"R1", "R2", "R4"};
        // The sign is dropped: -100 selects the same three receipts as 100.
        QTest::newRow("a negative amount searches its size") << "-100" << "10" << QStringList{"R1", "R2", "R4"};
        // With a zero margin only 111 itself matches, so the net company amount of R3 is searched
        // too.
        QTest::newRow("no margin: exactly") << "111" << "0" << QStringList{"R3"};
        // 5 % of 100 puts the bounds at 95 and 105; R1 (95) and R2 (debit -105, size 105) sit
        // exactly on them and are kept.
        QTest::newRow("both bounds included") << "100" << "5" << QStringList{"R1", "R2", "R4"};
        // 4.99 % gives bounds 95.01 and 104.99, which leave out R1 and R2 and keep only R4 at 100.
        QTest::newRow("just inside the bounds") << "100" << "4.99" << QStringList{"R4"};
    }
    // The parsed values are dereferenced without a check, so each string in the table must parse.
    // The tags are sorted because this lookup's order is not what is being tested.
    void receiptsByAmount()
    {
        QFETCH(QString, amount);
        QFETCH(QString, margin);
        QFETCH(QStringList, expected);
        const QList<receipts::ListedReceipt> found =
            receipts::receiptsNearAmount(db(), *Money::parse(amount), *Money::parse(margin));
        QStringList tags = policiesOf(found);
        tags.sort();
        QCOMPARE(tags, expected);
    }

    // Client 1 owns account 41100001 and so receipts R1 and R3. Client 0 has no account, and
    // 100000 does not fit the five digits after 411, so both return nothing.
    void receiptsByClientNameAndDate()
    {
        QCOMPARE(policiesOf(receipts::receiptsOfClientAccount(db(), 1)), (QStringList{"R1", "R3"}));
        QCOMPARE(policiesOf(receipts::receiptsOfClientAccount(db(), 0)), QStringList{});
        QCOMPARE(policiesOf(receipts::receiptsOfClientAccount(db(), 100000)), QStringList{});
        // "emil" finds ÉMILIE in the second name without its accent, and "Dup" ignores case; "_"
        // matches no name, because no stored name contains an underscore.
        QCOMPARE(policiesOf(receipts::receiptsByName(db(), QStringLiteral("emil"))), QStringList{"R2"});
        QCOMPARE(policiesOf(receipts::receiptsByName(db(), QStringLiteral("Dup"))), (QStringList{"R1", "R3"}));
        QCOMPARE(policiesOf(receipts::receiptsByName(db(), QStringLiteral("_"))), QStringList{});
        // Both days of the period included, by due date.
        QCOMPARE(policiesOf(receipts::receiptsDueBetween(db(), QDate(2026, 1, 15), QDate(2026, 1, 31))),
                 (QStringList{"R1", "R4", "R2"}));
    }

    // An account names a client only when it is 411 followed by five digits that are not all zero;
    // the client is the number those digits form.
    void onlyAClientAccountNamesAClient_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("client");   // 0: none
        // 41100042 → digits 00042 → client 42.
        QTest::newRow("client 42") << "41100042" << 42;
        // 41199999 → 99999, the largest client a five-digit account can hold.
        QTest::newRow("last client") << "41199999" << 99999;
        QTest::newRow("company account") << "401AXA00" << 0;
        QTest::newRow("bank account") << "51200000" << 0;
        // Seven characters instead of eight, so no client.
        QTest::newRow("too short") << "4110042" << 0;
        // All five digits zero is no client.
        QTest::newRow("client 0") << "41100000" << 0;
        // A letter among the five digits is no client.
        QTest::newRow("letters") << "411000A2" << 0;
    }
    // value_or(0) maps "no client" to 0, the value the data table uses for that case.
    void onlyAClientAccountNamesAClient()
    {
        QFETCH(QString, account);
        QFETCH(int, client);
        QCOMPARE(receipts::clientOfAccount(account).value_or(0), client);
    }
};

QTEST_MAIN(TestSearchRoutines)
#include "tst_searchroutines.moc"

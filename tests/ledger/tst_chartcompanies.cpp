// A company's code and accounts: changing the code carries the two accounts, their lines
// and every stored company code with it, archives and term runs included, in one event;
// a code or account already used is refused.

#include "ledger/CompanyAccounts.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "store/Schema.h"
#include "store/TermRunDatabases.h"

#include <QtTest>

using namespace books;
using support::refusalOf;

// Each slot builds its own Books, so a code changed or an account created in one case never
// reaches another.
class TestChartCompanies : public QObject
{
    Q_OBJECT

private:
    // Posts one balanced entry of 30 EUR dated 15 June 2024, debiting CompanyAccount and crediting
    // CommissionAccount, so that both of the company's accounts carry lines a code change has to
    // move.
    static void postCommission(Books &b)
    {
        receipts::EntryLine common;
        common.valueDate = QDate(2024, 6, 15).startOfDay();
        common.label = QStringLiteral("COMMISSION");
        receipts::EntryBuilder e(common);
        e.debit(QString::fromLatin1(CompanyAccount), eur("30"));
        e.credit(QString::fromLatin1(CommissionAccount), eur("30"));
        receipts::writeEntry(b.db, e);
    }

private Q_SLOTS:
    // The expected accounts are the code in upper case after 401 or 706, padded with zeros to
    // eight characters: "q" gives "Q", then "401Q" plus "0000"; a five-letter code fills the eight
    // characters with no padding.
    void accountsOfACode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("commission");
        QTest::newRow("three letters") << "XYZ" << "401XYZ00" << "706XYZ00";
        QTest::newRow("five letters") << "ABCDE" << "401ABCDE" << "706ABCDE";
        QTest::newRow("one letter, lower case") << "q" << "401Q0000" << "706Q0000";
    }
    void accountsOfACode()
    {
        QFETCH(QString, code);
        QFETCH(QString, account);
        QFETCH(QString, commission);
        // The two functions differ only in the prefix, as every row shows.
        QCOMPARE(ledger::companyAccountFor(code), account);
        QCOMPARE(ledger::commissionAccountFor(code), commission);
    }

    // Seeds the code in every kind of store the change must reach: fixed schemas, the policy
    // archive, claims and a registered term run database.
    void codeChangeReachesEveryTable()
    {
        Books b;
        postCommission(b);
        // A client receipt adds more data to the books before the change.
        b.receipt(ClientA, "100", "90", "10");
        b.sql("INSERT INTO codes_cab.PRODUITS (CODE, CODE_CIE) VALUES ('AUTO', 'ABC')");
        // The archived policy is written in lower case, 'abc', while every other row uses 'ABC'.
        b.sql("INSERT INTO archive_polices.POLICES (NUM_POLICE, NUM_CLIENT, COMPAGNIE) VALUES ('AR00001', 9, 'abc')");
        b.sql("INSERT INTO sinistres.SINISTRES (COMPAGNIE) VALUES ('ABC')");
        // The run for June 2024 is registered and then created from the template, so the change
        // has to find it through the register and not through a fixed schema name.
        const QString run = store::TermRunDatabases::runName(6, 2024);
        store::TermRunDatabases::registerRun(b.db, run);
        store::Schema::createDatabase(b.db, store::TermRunDatabases::TemplateDatabase, run);
        // The QUITERM row holds the code in CODE_CIE and the company's name in COMPAGNIE; only the
        // first may change.
        b.sql(QStringLiteral("INSERT INTO %1.QUITERM (NUM_POLICE, CODE_CIE, COMPAGNIE) VALUES ('AN00001', 'ABC', 'ABC ASSURANCES')")
                  .arg(run)
                  .toUtf8()
                  .constData());

        // The new code is given in lower case and comes back upper-cased, which is the form every
        // later query looks for.
        QCOMPARE(ledger::changeCompanyCode(b.db, QStringLiteral("ABC"), QStringLiteral("xyz")), QStringLiteral("XYZ"));

        // CODE and both account numbers move to XYZ, while LIBELLE keeps "ASSURANCES ABC": text
        // inside a label is not treated as a code.
        QCOMPARE(support::texts(b.db, QStringLiteral("SELECT CODE || ' ' || LIBELLE || ' ' || NUM_COMPTE || ' ' || NUM_COMPTE2 FROM codes_cab.CIES")),
                 QStringList{QStringLiteral("XYZ ASSURANCES ABC 401XYZ00 706XYZ00")});
        // Exactly the two lines from postCommission, in serial order, now sit on the new company
        // account and the new commission account.
        QCOMPARE(support::texts(b.db, QStringLiteral("SELECT NUM_COMPTE FROM compta.PAIEMENT ORDER BY NUM_SERIE")),
                 (QStringList{"401XYZ00", "706XYZ00"}));
        QVERIFY(receipts::accountExists(b.db, QStringLiteral("401XYZ00")));
        // The old account leaves the chart, so it is renamed rather than copied.
        QVERIFY(!receipts::accountExists(b.db, QString::fromLatin1(CompanyAccount)));
        // Each table must hold at least one row with the new code; the test checks for presence,
        // not an exact count.
        for (const char *sql : {"SELECT COUNT(*) FROM compta.COMPTA WHERE CIE = 'XYZ'",
                                "SELECT COUNT(*) FROM polices.POLICES WHERE COMPAGNIE = 'XYZ'",
                                "SELECT COUNT(*) FROM codes_cab.PRODUITS WHERE CODE_CIE = 'XYZ'",
                                "SELECT COUNT(*) FROM codes_cab.POLLICITATION WHERE CODE_CIE = 'XYZ'",
                                "SELECT COUNT(*) FROM archive_polices.POLICES WHERE COMPAGNIE = 'XYZ'",
                                "SELECT COUNT(*) FROM sinistres.SINISTRES WHERE COMPAGNIE = 'XYZ'"})
            QVERIFY2(support::count(b.db, QString::fromUtf8(sql)) >= 1, sql);
        // The single QUITERM row in the term run now carries XYZ in CODE_CIE.
        QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM %1.QUITERM WHERE CODE_CIE = 'XYZ'").arg(run)), 1);
        // The company's name in the term run is not a code.
        QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM %1.QUITERM WHERE COMPAGNIE = 'ABC ASSURANCES'").arg(run)), 1);
        // The change leaves the fixture reporting no fault.
        QCOMPARE(b.faults(), QStringList());
    }

    // The blank row "  " expects the empty-code message, so the code is trimmed before that check.
    // "DEF" belongs to the company seeded in refusals(). "BQ" pads to 401BQ000, which refusals()
    // charts beforehand under another label.
    void refusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << "  " << "Le code de la compagnie ne peut être vide.";
        QTest::newRow("six characters") << "ABCDEF" << "Le code de la compagnie fait 5 caractères au plus.";
        QTest::newRow("another company's code") << "DEF" << "Le code DEF est déjà celui de la compagnie DEF ASSURANCES.";
        QTest::newRow("account already charted")
            << "BQ" << "Le compte 401BQ000 existe déjà dans le plan comptable : modification impossible.";
    }
    // Each refused change must leave the four tables exactly as the snapshot found them, so no
    // table is partly written.
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, refusal);
        Books b;
        postCommission(b);
        b.sql("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2) VALUES ('DEF', 'DEF ASSURANCES', '401DEF00', '706DEF00')");
        receipts::createAccount(b.db, QStringLiteral("401BQ000"), QStringLiteral("AUTRE"), {});
        const QStringList before = support::snapshot(b.db, {"codes_cab.CIES", "compta.NCOMPTE", "compta.PAIEMENT", "polices.POLICES"});
        // refusalOf yields the refusal's text; the other tests read "(accepté)" when nothing is
        // refused.
        QCOMPARE(refusalOf([&] { ledger::changeCompanyCode(b.db, QStringLiteral("ABC"), code); }), refusal);
        QCOMPARE(support::snapshot(b.db, {"codes_cab.CIES", "compta.NCOMPTE", "compta.PAIEMENT", "polices.POLICES"}), before);
    }

    // Passing true targets the commission account (NUM_COMPTE2), as the query that follows
    // confirms.
    void accountChange()
    {
        Books b;
        postCommission(b);
        b.sql("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2) VALUES ('DEF', 'DEF ASSURANCES', '401DEF00', '706DEF00')");
        // 706DEF00 is DEF's commission account, so it cannot also be ABC's.
        QCOMPARE(refusalOf([&] { ledger::changeCompanyAccount(b.db, QStringLiteral("ABC"), true, QStringLiteral("706DEF00")); }),
                 QStringLiteral("Le compte 706DEF00 est déjà celui de la compagnie DEF : modification impossible."));
        // An account of five characters is accepted and returned as typed, with no padding to
        // eight.
        QCOMPARE(ledger::changeCompanyAccount(b.db, QStringLiteral("ABC"), true, QStringLiteral("70611")), QStringLiteral("70611"));
        QCOMPARE(support::texts(b.db, QStringLiteral("SELECT NUM_COMPTE2 FROM codes_cab.CIES WHERE CODE = 'ABC'")), QStringList{"70611"});
        // The commission line posted earlier follows the account to 70611.
        QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE NUM_COMPTE = '70611'")), 1);
        // A label change rewrites LIB1 on both of the company's accounts, including the commission
        // account just renamed to 70611.
        ledger::changeCompanyLabel(b.db, QStringLiteral("ABC"), QStringLiteral("ABC MUTUELLE"));
        QCOMPARE(support::texts(b.db, QStringLiteral("SELECT LIB1 FROM compta.NCOMPTE WHERE NUM_COMPTE IN ('401ABC00', '70611') ORDER BY 1")),
                 (QStringList{"ABC MUTUELLE", "ABC MUTUELLE"}));
        QCOMPARE(b.faults(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestChartCompanies)
#include "tst_chartcompanies.moc"

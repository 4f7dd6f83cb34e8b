// The books check a firm runs on itself: groups that do not balance, lines on accounts
// missing from the chart, totals that differ from the lines.

#include "ledger/BookCheck.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QtTest>

using support::sql;

class TestCheckBooks : public QObject
{
    Q_OBJECT

private:
    // Two accounts with one balanced entry of 120.50 between them, totals in step.
    static void balancedBooks(store::Database &db)
    {
        sql(db, QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, LIB1, DEBIT, CREDIT, SOLDE) VALUES "
                               "('41100001', 'DUPONT', 0, 120.5, -120.5), ('51299999', 'BANQUE TEST', 120.5, 0, 120.5)"));
        sql(db, QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DEBIT, CREDIT, MONTANT, DR, CONTREPART) VALUES "
                               "('41100001', 0, 120.5, 120.5, 'R', 1), ('51299999', 120.5, 0, -120.5, 'D', 1)"));
    }

private Q_SLOTS:
    void soundBooksPass()
    {
        TestFirm firm;
        balancedBooks(firm.db());
        // The O.D. clearing account moves without lines; only its balance must match.
        sql(firm.db(), QStringLiteral("UPDATE compta.NCOMPTE SET DEBIT = 35, CREDIT = 35, SOLDE = 0 WHERE NUM_COMPTE = 'ODJOURNA'"));
        QCOMPARE(ledger::checkBooks(firm.db()), QStringList());
    }

    void faultsAreNamed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("fault");
        QTest::newRow("unbalanced group")
            << "UPDATE compta.PAIEMENT SET DEBIT = 120.49 WHERE NUM_COMPTE = '51299999'"
            << "Écriture 1 déséquilibrée : débit 120.49, crédit 120.50 (2 ligne(s))";
        QTest::newRow("a ten-thousandth off")
            << "UPDATE compta.PAIEMENT SET CREDIT = 120.5001 WHERE NUM_COMPTE = '41100001'"
            << "Écriture 1 déséquilibrée : débit 120.50, crédit 120.5001 (2 ligne(s))";
        QTest::newRow("line on an unknown account")
            << "INSERT INTO compta.PAIEMENT (NUM_COMPTE, DEBIT, CREDIT, CONTREPART) VALUES ('47199999', 0, 0, 2)"
            << "Compte 47199999 absent du plan comptable (1 ligne(s))";
        QTest::newRow("totals apart from the lines")
            << "UPDATE compta.NCOMPTE SET DEBIT = 100, SOLDE = -20.5 WHERE NUM_COMPTE = '41100001'"
            << "Compte 41100001 : totaux débit 100.00 / crédit 120.50, ses lignes donnent 0.00 / 120.50";
        QTest::newRow("balance apart from the totals")
            << "UPDATE compta.NCOMPTE SET SOLDE = 0 WHERE NUM_COMPTE = '51299999'"
            << "Compte 51299999 : solde 0.00 au lieu de 120.50 (débit moins crédit)";
        QTest::newRow("clearing account off balance")
            << "UPDATE compta.NCOMPTE SET DEBIT = 10, CREDIT = 0, SOLDE = 10 WHERE NUM_COMPTE = 'ODJOURNA'"
            << "Compte ODJOURNA : solde 10.00, ses lignes donnent 0.00";
    }
    void faultsAreNamed()
    {
        QFETCH(QString, damage);
        QFETCH(QString, fault);
        TestFirm firm;
        balancedBooks(firm.db());
        sql(firm.db(), damage);
        const QStringList faults = ledger::checkBooks(firm.db());
        QVERIFY2(faults.contains(fault), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestCheckBooks)
#include "tst_checkbooks.moc"

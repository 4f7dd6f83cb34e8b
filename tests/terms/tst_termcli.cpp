// ardo-admin term: a month prepared and validated from the command line, what it prints,
// and the words it refuses.

#include "terms/TermFixture.h"

#include "support/AdminRun.h"

#include <QtTest>

using namespace termfixture;

// Drives the command line through support::runAdmin on the fixture's data folder. Exit codes and
// the exact text printed are checked.
class TestTermCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gives each test a session user with every right before it runs.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void prepareThenValidateAMonth();
    void refusedWords_data();
    void refusedWords();
};

void TestTermCli::prepareThenValidateAMonth()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    a.nextTerm = QStringLiteral("2026-06-15");
    f.policy(a);
    PolicyRow x = a;
    x.number = QStringLiteral("X1");
    x.company = QStringLiteral("XYZ");
    x.entrusted = QStringLiteral("N");
    f.policy(x);
    PolicyRow broken = a;
    broken.number = QStringLiteral("B1");
    // B1 goes to the error journal. M1's fraction of 12 keeps it out of the lines and is counted
    // in the last sentence of the output.
    broken.fraction = 5;
    f.policy(broken);
    PolicyRow monthly = a;
    monthly.number = QStringLiteral("M1");
    monthly.fraction = 12;
    f.policy(monthly);
    // The firm's data root is the folder passed after "term".
    const QString dir = f.firm.dataRoot();

    // Preparing prints one summary. The 2 lines are A1 and X1, with B1 in error and M1 counted as
    // monthly.
    support::AdminRun r = support::runAdmin({QStringLiteral("term"), dir, QStringLiteral("prepare"), QStringLiteral("--month"),
                                             QStringLiteral("06/2026")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("Quittancement terme 06/2026 (qt202606) créé : 2 ligne(s) à quittancer, 1 police(s) au "
                                   "journal d'erreurs, 0 avec une date de prochain quittancement erronée.\n"
                                   "Il y a 1 quittances avec un fractionnement à 12 Qui n'ont pas été quittancées.\n"));

    // Nothing is ticked yet: the validation issues nothing.
    r = support::runAdmin({QStringLiteral("term"), dir, QStringLiteral("validate"), QStringLiteral("--month"),
                           QStringLiteral("06/2026")});
    // A validation that issues nothing still succeeds, and COMPTA stays empty.
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")), 0);

    // --all chooses every company. "maj-h" answers the not-entrusted question as the screen's "MàJ
    // + création d'une Quittance en H" does.
    r = support::runAdmin({QStringLiteral("term"), dir, QStringLiteral("validate"), QStringLiteral("--month"),
                           QStringLiteral("06/2026"), QStringLiteral("--all"), QStringLiteral("--not-entrusted"),
                           QStringLiteral("maj-h")});
    QCOMPARE(r.exitCode, 0);
    // Each company validates one line for 105.00 €. Together they make 210.00 €, with X1's receipt
    // counted apart as the one in H.
    QCOMPARE(r.out, QStringLiteral("ABC : 1 ligne(s) validée(s), 1 quittance(s), 105.00 €\n"
                                   "XYZ : 1 ligne(s) validée(s), 1 quittance(s), 105.00 €\n"
                                   "Validation effectuée : 2 ligne(s), 1 quittance(s) et 1 quittance(s) en H, 2 police(s) "
                                   "mise(s) à jour, 2 ligne(s) d'historique de bonus ; total 210.00 €.\n"));
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_POLICE || ' ' || SITUATION FROM compta.COMPTA ORDER BY NUM_POLICE")),
             (QStringList{"A1 I", "X1 H"}));

    // Enriching the month with the same companies adds nothing and says so.
    r = support::runAdmin({QStringLiteral("term"), dir, QStringLiteral("prepare"), QStringLiteral("--month"),
                           QStringLiteral("6/2026")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("2 compagnie(s) déjà présente(s)")), qPrintable(r.out));
    QVERIFY2(r.out.contains(terms::nothingAddedMessage()), qPrintable(r.out));

    // Both check commands must pass on the books and data the validation left.
    r = support::runAdmin({QStringLiteral("check-books"), dir});
    QCOMPARE(r.exitCode, 0);
    r = support::runAdmin({QStringLiteral("check"), dir});
    QCOMPARE(r.exitCode, 0);
}

void TestTermCli::refusedWords_data()
{
    // The words follow "term DIR" on the command line.
    QTest::addColumn<QStringList>("words");   // after "term DIR"
    QTest::addColumn<QString>("error");

    QTest::newRow("no operation") << QStringList{"--month", "06/2026"} << "indiquez l'opération : prepare, validate ou import.";
    QTest::newRow("no month") << QStringList{"prepare"} << "indiquez le mois du quittancement (--month MM/AAAA).";
    QTest::newRow("month 13") << QStringList{"prepare", "--month", "13/2026"}
                              << "mois incorrect : « 13/2026 » (MM/AAAA attendu).";
    QTest::newRow("two-digit year") << QStringList{"prepare", "--month", "06/26"}
                                    << "mois incorrect : « 06/26 » (MM/AAAA attendu).";
    // "abc" is accepted whatever its case. Only NOPE is named as unknown.
    QTest::newRow("unknown company") << QStringList{"prepare", "--month", "06/2026", "--companies", "abc,NOPE"}
                                     << "compagnie(s) inconnue(s) : NOPE.";
    // July is never prepared, so validating it is refused.
    QTest::newRow("validate a month never prepared") << QStringList{"validate", "--month", "07/2026"}
                                                     << "Le quittancement terme de 07/2026 n'existe pas.";
    QTest::newRow("reinit on validate") << QStringList{"validate", "--month", "06/2026", "--reinit"}
                                        << "l'option --reinit ne s'applique pas à « validate ».";
    // "oui" is not one of the three answers accepted.
    QTest::newRow("wrong not-entrusted answer") << QStringList{"validate", "--month", "06/2026", "--not-entrusted", "oui"}
                                                << "--not-entrusted attend « maj », « maj-h » ou « ignorer » (et non "
                                                   "« oui »).";
    QTest::newRow("unknown option") << QStringList{"prepare", "--month", "06/2026", "--force"}
                                    << "option inconnue : --force";
}

// Every refused command exits with 1 and prints the prefixed message on standard error. It must
// leave June's lines as they were and must not create July.
void TestTermCli::refusedWords()
{
    QFETCH(QStringList, words);
    QFETCH(QString, error);
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    f.prepare(6, 2026);
    // June's lines are saved before the run so any write by a refused command shows up.
    const QStringList before = f.lines({6, 2026}, "QUITERM");

    const support::AdminRun r = support::runAdmin(QStringList{QStringLiteral("term"), f.firm.dataRoot()} + words);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("ardo-admin : ") + error);
    QCOMPARE(f.lines({6, 2026}, "QUITERM"), before);
    QVERIFY(!terms::runExists(f.db, {7, 2026}));
}

QTEST_MAIN(TestTermCli)
#include "tst_termcli.moc"

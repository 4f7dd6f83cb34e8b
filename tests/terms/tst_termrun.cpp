// The monthly term run: which policies the preparation puts in QUITERM or in ERREURS and
// with what dates, enrichment and reinitialisation, the validation's receipts, schedules
// and bonus rows, a second validation, and the check and copy of a firm holding runs.

#include "terms/TermFixture.h"

#include "ledger/BookCheck.h"
#include "receipts/Accounts.h"
#include "store/FirmCopy.h"
#include "store/Schema.h"
#include "store/TermRunDatabases.h"

#include <QtTest>
#include <memory>

using namespace termfixture;
using terms::RunMonth;

// Qt test class whose private slots QTest runs as test functions. The `*_data` slots feed rows to
// the slot of the same name. Only `dueRule` and `validationMovesDaysAcrossShortMonths` use the
// shared firm; every other test builds its own `TermFirm`, so its tables start from the fixture
// alone.
class TestTermRun : public QObject
{
    Q_OBJECT

private:
    // One firm kept from `initTestCase` to `cleanupTestCase` and used by every row of the two
    // data-driven tests that take it. Each such row must therefore clear the run and the policies
    // left by the previous row before it adds its own.
    std::unique_ptr<TermFirm> shared;

private Q_SLOTS:
    // Built once, before the first test function runs.
    void initTestCase() { shared = std::make_unique<TermFirm>(); }
    void cleanupTestCase() { shared.reset(); }
    // Runs before every test function and before each data row. It restores full rights, because
    // `validationNeedsRights` lowers them on the session and would otherwise leave later tests
    // refused.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void dueRule_data();
    void dueRule();
    void monthlyPoliciesAreCountedNotIssued();
    void companiesNotChosenAreLeftOut();
    void enrichAddsOnlyNewCompaniesAndPolicies();
    void enrichReplacesFormerErrorLines();
    void reinitialiseReplacesTheRunAtomically();
    void cancelledPreparationOfANewMonthLeavesNoRun();
    void createRefusesAnExistingRun();

    void validationIssuesReceiptsMovesPoliciesAndWritesBonus();
    void validationMovesDaysAcrossShortMonths_data();
    void validationMovesDaysAcrossShortMonths();
    void notEntrustedPolicies_data();
    void notEntrustedPolicies();
    void untickedLinesAndOtherCompaniesAreNotValidated();
    void secondValidationIssuesNothing();
    void linesInTroubleStayUnvalidated_data();
    void linesInTroubleStayUnvalidated();
    void reviewEditRecomputesAndTicks();
    void indexByProductChangesPendingLinesAndTheirPolicies();
    void validationNeedsRights();

    void checkAndCopyKnowTheRuns();
};

// One policy alone in the firm, prepared for the run's month: where its line lands and
// with which dates or reason.
void TestTermRun::dueRule_data()
{
    // The first three columns are QVariant so that a row can pass an empty value (the "fraction
    // empty" row) as well as 0, and the two must be told apart.
    QTest::addColumn<QVariant>("fraction");
    QTest::addColumn<QVariant>("anniversary");
    QTest::addColumn<QVariant>("day");
    QTest::addColumn<QString>("nextTerm");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("runMonth");
    QTest::addColumn<QString>("table");     // "QUITERM", "ERREURS" or "" for no line
    QTest::addColumn<QString>("expected");  // "ASSUR_AU|ASSUR_DU|COMMENTAIRES" (prefix of the reason)

    // Text the preparation appends to the comment of a line that is due but whose next term is
    // missing or in another month; rows expect it after the two dates.
    const QString warning = terms::wrongNextTermWarning();
    // Annual, anniversary month 6, day 15, run of June 2026: the line is due on 2026-06-15, and
    // its start is one full period (12 months) earlier, 2025-06-15.
    QTest::newRow("annual, its month") << QVariant(1) << QVariant(6) << QVariant(15) << "2026-06-15" << "ENCO" << "100"
                                       << 6 << "QUITERM" << "2026-06-15|2025-06-15|";
    QTest::newRow("annual, another month") << QVariant(1) << QVariant(7) << QVariant(15) << "2026-07-15" << "ENCO"
                                           << "100" << 6 << "" << "";
    // Fraction 2 gives a term every 6 months counted from month 12, so December and June. June is
    // due, and the start is six months back, 2025-12-01.
    QTest::newRow("semi-annual, six months off") << QVariant(2) << QVariant(12) << QVariant(1) << "2026-06-01" << "ENCO"
                                                 << "" << 6 << "QUITERM" << "2026-06-01|2025-12-01|";
    // Fraction 3 gives terms every 4 months from February (2, 6, 10). June is due, starting four
    // months back on 2026-02-10.
    QTest::newRow("three a year, every four months") << QVariant(3) << QVariant(2) << QVariant(10) << "2026-06-10"
                                                     << "ENCO" << "" << 6 << "QUITERM" << "2026-06-10|2026-02-10|";
    // Quarterly from February falls in months 2, 5, 8 and 11, so a June run writes neither a line
    // nor an error.
    QTest::newRow("quarterly, month 2 not in June") << QVariant(4) << QVariant(2) << QVariant(10) << "2026-08-10"
                                                    << "ENCO" << "" << 6 << "" << "";
    QTest::newRow("quarterly, month 2 in May") << QVariant(4) << QVariant(2) << QVariant(10) << "2026-05-10" << "ENCO"
                                               << "" << 5 << "QUITERM" << "2026-05-10|2026-02-10|";
    // June has 30 days, so day 31 is clamped to 2026-06-30 for the due date. The start in March
    // keeps its 31.
    QTest::newRow("quarterly, day 31 in a 30-day month") << QVariant(4) << QVariant(3) << QVariant(31) << "2026-06-30"
                                                         << "ENCO" << "" << 6 << "QUITERM" << "2026-06-30|2026-03-31|";
    // February 2026 has 28 days, so both the due date and the start a year earlier are clamped to
    // the 28th.
    QTest::newRow("annual, day 31 in February") << QVariant(1) << QVariant(2) << QVariant(31) << "2026-02-28" << "ENCO"
                                                << "" << 2 << "QUITERM" << "2026-02-28|2025-02-28|";
    // Here the clamping hits the start, not the due date: May keeps 31, while the quarter starting
    // in February becomes 2026-02-28.
    QTest::newRow("quarterly, day 31, term starts in February") << QVariant(4) << QVariant(2) << QVariant(31)
                                                                << "2026-05-31" << "ENCO" << "" << 5 << "QUITERM"
                                                                << "2026-05-31|2026-02-28|";
    // Fraction 6 means a term every two months; from April that gives June, with the start on
    // 2026-04-03.
    QTest::newRow("every two months") << QVariant(6) << QVariant(4) << QVariant(3) << "2026-06-03" << "ENCO" << ""
                                      << 6 << "QUITERM" << "2026-06-03|2026-04-03|";
    // This policy is due by its anniversary, so it still gets a normal QUITERM line. Only the
    // warning marks that its next term (2027) is not this month's.
    QTest::newRow("due, next term names another month") << QVariant(1) << QVariant(6) << QVariant(15) << "2027-06-15"
                                                        << "ENCO" << "" << 6 << "QUITERM"
                                                        << "2026-06-15|2025-06-15|" + warning;
    QTest::newRow("due, no next term at all") << QVariant(1) << QVariant(6) << QVariant(15) << "" << "ENCO" << "" << 6
                                              << "QUITERM" << "2026-06-15|2025-06-15|" + warning;
    // Resiliated and suspended policies are left out entirely. The next row shows the situation
    // code matches whatever its case.
    QTest::newRow("resiliated") << QVariant(1) << QVariant(6) << QVariant(15) << "2026-06-15" << "RESI" << "" << 6 << ""
                                << "";
    QTest::newRow("suspended, lower case") << QVariant(1) << QVariant(6) << QVariant(15) << "2026-06-15" << "susp" << ""
                                           << 6 << "" << "";
    // A fraction outside the allowed set goes to ERREURS in any month (the next row has
    // anniversary January and still errs in June). The due date uses the run month with the
    // policy's day, and the start is empty.
    QTest::newRow("fraction 5") << QVariant(5) << QVariant(6) << QVariant(15) << "2026-06-15" << "ENCO" << "" << 6
                                << "ERREURS" << "2026-06-15||Fractionnement incorrect : 5";
    QTest::newRow("fraction 5, any month") << QVariant(5) << QVariant(1) << QVariant(15) << "2026-01-15" << "ENCO" << ""
                                           << 6 << "ERREURS" << "2026-06-15||Fractionnement incorrect : 5";
    QTest::newRow("fraction 24") << QVariant(24) << QVariant(6) << QVariant(15) << "" << "ENCO" << "" << 6 << "ERREURS"
                                 << "2026-06-15||Fractionnement incorrect : 24";
    // A zero fraction and an empty fraction give the same reason.
    QTest::newRow("fraction 0") << QVariant(0) << QVariant(6) << QVariant(15) << "" << "ENCO" << "" << 6 << "ERREURS"
                                << "2026-06-15||Fractionnement ou mois d'échéance nul";
    QTest::newRow("fraction empty") << QVariant() << QVariant(6) << QVariant(15) << "" << "ENCO" << "" << 6
                                    << "ERREURS" << "2026-06-15||Fractionnement ou mois d'échéance nul";
    // With fraction 1 the dates can still be computed, so this error line carries both the due
    // date and the start despite month 0.
    QTest::newRow("anniversary month 0") << QVariant(1) << QVariant(0) << QVariant(15) << "" << "ENCO" << "" << 6
                                         << "ERREURS" << "2026-06-15|2025-06-15|Fractionnement ou mois d'échéance nul";
    QTest::newRow("anniversary month 13") << QVariant(1) << QVariant(13) << QVariant(15) << "" << "ENCO" << "" << 6
                                          << "ERREURS" << "2026-06-15|2025-06-15|Mois d'échéance illisible : 13";
    // Day 0 is reported as unreadable, yet the dates are written with day 1. Validation later
    // reads it as the 1st (see `validationMovesDaysAcrossShortMonths`).
    QTest::newRow("day 0 when due") << QVariant(1) << QVariant(6) << QVariant(0) << "2026-06-01" << "ENCO" << "" << 6
                                    << "ERREURS" << "2026-06-01|2025-06-01|Jour d'échéance illisible : 0";
    // Day 32 leaves both dates empty. The next row shows it yields no line at all when the
    // anniversary does not fall in the run month.
    QTest::newRow("day 32 when due") << QVariant(1) << QVariant(6) << QVariant(32) << "2026-06-30" << "ENCO" << "" << 6
                                     << "ERREURS" << "||Jour d'échéance illisible : 32";
    QTest::newRow("day 32, not due") << QVariant(1) << QVariant(7) << QVariant(32) << "2026-07-30" << "ENCO" << "" << 6
                                     << "" << "";
    // The letter O in place of zero makes the index unreadable. The following row shows that a
    // comma is accepted as the decimal separator.
    QTest::newRow("unreadable index") << QVariant(1) << QVariant(6) << QVariant(15) << "2026-06-15" << "ENCO" << "1O2"
                                      << 6 << "ERREURS" << "2026-06-15|2025-06-15|Indice illisible : 1O2";
    QTest::newRow("index with a comma") << QVariant(1) << QVariant(6) << QVariant(15) << "2026-06-15" << "ENCO"
                                        << "102,5" << 6 << "QUITERM" << "2026-06-15|2025-06-15|";
    // Fraction 2 from January falls due in January and July, so June is not due. A next term set
    // in June is still flagged in ERREURS, with dates taken from that next term and its start six
    // months earlier.
    QTest::newRow("next term in the month but not due") << QVariant(2) << QVariant(1) << QVariant(5) << "2026-06-05"
                                                        << "ENCO" << "" << 6 << "ERREURS"
                                                        << "2026-06-05|2025-12-05|Prochain quittancement dans le mois";
}

// Each row rebuilds a one-policy firm inside the shared fixture, prepares the run month of 2026,
// then checks which table holds the single line and what it contains.
void TestTermRun::dueRule()
{
    QFETCH(QVariant, fraction);
    QFETCH(QVariant, anniversary);
    QFETCH(QVariant, day);
    QFETCH(QString, nextTerm);
    QFETCH(QString, situation);
    QFETCH(QString, index);
    QFETCH(int, runMonth);
    QFETCH(QString, table);
    QFETCH(QString, expected);

    TermFirm &f = *shared;
    const RunMonth month{runMonth, 2026};
    // A previous row may have left a run for the same month. Without this removal, the Create
    // preparation would refuse the existing run (see `createRefusesAnExistingRun`) and `r.created`
    // would fail.
    terms::removeRun(f.db, month);
    f.db.exec(QStringLiteral("DELETE FROM polices.POLICES"));
    PolicyRow p;
    p.number = QStringLiteral("AN00001");
    p.fraction = fraction;
    p.month = anniversary;
    p.day = day;
    p.nextTerm = nextTerm;
    p.situation = situation;
    p.index = index;
    f.policy(p);

    // Default preparation mode, with the fixture's default company choice.
    const terms::PrepareResult r = f.prepare(runMonth, 2026);
    QVERIFY(r.created);
    const QStringList lines = f.lines(month, "QUITERM");
    const QStringList errors = f.lines(month, "ERREURS");
    // The counts returned by the preparation must match the rows actually written to each table.
    QCOMPARE(r.lines, int(lines.size()));
    QCOMPARE(r.errors, int(errors.size()));
    if (table.isEmpty()) {
        QCOMPARE(lines, QStringList());
        QCOMPARE(errors, QStringList());
        return;
    }
    // `found` is the table the row expects; the other table must stay empty.
    const QStringList &found = table == QLatin1String("QUITERM") ? lines : errors;
    QCOMPARE(found.size(), 1);
    QCOMPARE((table == QLatin1String("QUITERM") ? errors : lines), QStringList());
    // The prefix check runs first so a failing row prints the real line. ERREURS reasons may
    // continue past the expected text; row 284 shows "Fractionnement incorrect : 5" followed by
    // the allowed fractions.
    QVERIFY2(found.first().startsWith(QStringLiteral("AN00001|") + expected), qPrintable(found.first()));
    if (table == QLatin1String("QUITERM")) {
        // A QUITERM line, unlike an error line, must match exactly, with an empty comment when
        // there is no warning.
        QCOMPARE(found.first(), QStringLiteral("AN00001|") + expected);
        // A line starts unticked, with the policy's amounts and the premium kept to compare.
        QSqlQuery q = f.db.exec(QStringLiteral("SELECT PRIME_TTC, ANC_PRIME_TTC, COMMISSION, NETCIE, S, VALIDE, CODE_CIE,"
                                               " COMPAGNIE, NUM_BORDEREAU, MOIS, ANNEE FROM %1")
                                    .arg(month.table("QUITERM")));
        QVERIFY(q.next());
        // No amounts are set on the row, so these come from the fixture's policy. The company net
        // is premium minus commission: 100 − 12 = 88.
        QCOMPARE(q.value(0).toDouble(), 100.0);
        QCOMPARE(q.value(1).toDouble(), 100.0);
        QCOMPARE(q.value(2).toDouble(), 12.0);
        QCOMPARE(q.value(3).toDouble(), 88.0);
        QCOMPARE(q.value(4).toInt(), 0);
        QCOMPARE(q.value(5).toInt(), 0);
        QCOMPARE(q.value(6).toString(), QStringLiteral("ABC"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("ASSURANCES ABC"));
        // The slip number is the run's name, the same text that appears as `qt202606` in the table
        // prefixes and in the receipts' LIB.
        QCOMPARE(q.value(8).toString(), month.name());
        QCOMPARE(q.value(9).toInt(), runMonth);
        QCOMPARE(q.value(10).toInt(), 2026);
    }
}

// Monthly policies (fraction 12) get no line. They are only counted, so with two of them and one
// annual policy, `lines` is 1 and `monthly` is 2.
void TestTermRun::monthlyPoliciesAreCountedNotIssued()
{
    TermFirm f;
    for (const char *n : {"M1", "M2"}) {
        PolicyRow p;
        p.number = QString::fromLatin1(n);
        p.fraction = 12;
        p.month = 1;
        f.policy(p);
    }
    PolicyRow annual;
    annual.number = QStringLiteral("A1");
    f.policy(annual);
    const terms::PrepareResult r = f.prepare(6, 2026);
    QCOMPARE(r.monthly, 2);
    QCOMPARE(r.lines, 1);
    QCOMPARE(terms::monthlyMessage(r.monthly),
             QStringLiteral("Il y a 2 quittances avec un fractionnement à 12\nQui n'ont pas été quittancées."));
}

// Only the companies passed to the preparation are taken. ABC's A1 is not chosen, and ZZZ has no
// line either, so X1 is the single line.
void TestTermRun::companiesNotChosenAreLeftOut()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    PolicyRow x = a;
    x.number = QStringLiteral("X1");
    x.company = QStringLiteral("xyz");   // codes compare without regard to case
    f.policy(x);
    PolicyRow unknown = a;
    unknown.number = QStringLiteral("U1");
    unknown.company = QStringLiteral("ZZZ");
    f.policy(unknown);

    f.prepare(6, 2026, terms::PrepareMode::Create, {QStringLiteral("XYZ"), QStringLiteral("ZZZ")});
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_POLICE FROM qt202606.QUITERM")), QStringList{"X1"});
    // The policy was stored with the code "xyz", yet the run reports its company as XYZ.
    QCOMPARE(terms::companiesWithLines(f.db, {6, 2026}, terms::LineFilter::Any), QStringList{"XYZ"});
}

// Enrichment adds companies that have no line in the run yet and skips those that do. Newly
// created policies of an already present company are not picked up, and a policy already in the
// run is never taken twice.
void TestTermRun::enrichAddsOnlyNewCompaniesAndPolicies()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    f.prepare(6, 2026, terms::PrepareMode::Create, {QStringLiteral("ABC")});
    // A policy of ABC created after the preparation: ABC is in the run already, so an
    // enrichment leaves it alone.
    PolicyRow late = a;
    late.number = QStringLiteral("A2");
    f.policy(late);
    PolicyRow x = a;
    x.number = QStringLiteral("X1");
    x.company = QStringLiteral("XYZ");
    f.policy(x);
    PolicyRow xBroken = x;
    xBroken.number = QStringLiteral("X2");
    xBroken.fraction = 5;
    f.policy(xBroken);
    // A1 changed company since it was taken: it is in the run, it is not taken twice.
    f.db.exec(QStringLiteral("UPDATE polices.POLICES SET COMPAGNIE = 'XYZ' WHERE NUM_POLICE = 'A1'"));

    // ABC is skipped (count 1). XYZ brings X1 as a line and X2 as an error; A1, now under XYZ, is
    // already in the run and adds nothing.
    const terms::PrepareResult r = f.prepare(6, 2026, terms::PrepareMode::Enrich, {QStringLiteral("ABC"), QStringLiteral("XYZ")});
    QVERIFY(!r.created);
    QCOMPARE(r.skippedCompanies, 1);
    QCOMPARE(r.lines, 1);
    QCOMPARE(r.errors, 1);
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_POLICE FROM qt202606.QUITERM ORDER BY NUM_POLICE")),
             (QStringList{"A1", "X1"}));
    // Enriching with nothing new adds nothing.
    const terms::PrepareResult again = f.prepare(6, 2026, terms::PrepareMode::Enrich, {QStringLiteral("ABC"), QStringLiteral("XYZ")});
    // Both companies now have lines, so both are skipped and nothing is added; the run still holds
    // A1 and X1.
    QCOMPARE(again.lines, 0);
    QCOMPARE(again.skippedCompanies, 2);
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM qt202606.QUITERM")), 2);
}

// A company whose only policy is in error has no QUITERM line, so each enrichment takes it again.
// The error line must be replaced, leaving exactly one.
void TestTermRun::enrichReplacesFormerErrorLines()
{
    TermFirm f;
    PolicyRow x;
    x.number = QStringLiteral("X2");
    x.company = QStringLiteral("XYZ");
    x.fraction = 5;
    f.policy(x);
    f.prepare(6, 2026, terms::PrepareMode::Create, {QStringLiteral("ABC")});
    f.prepare(6, 2026, terms::PrepareMode::Enrich, {QStringLiteral("XYZ")});
    // XYZ has still no line (its only policy is in error): enriching with it again
    // replaces the error line instead of doubling it.
    f.prepare(6, 2026, terms::PrepareMode::Enrich, {QStringLiteral("XYZ")});
    // The full reason lists the allowed fractions after the prefix the `dueRule` rows check.
    QCOMPARE(f.lines({6, 2026}, "ERREURS"), QStringList{"X2|2026-06-15||Fractionnement incorrect : 5 (1, 2, 3, 4, 6 ou 12)"});
}

// Reinitialisation rebuilds the whole run from the policies. A cancelled rebuild must leave the
// former run untouched, edits included, rather than half replaced.
void TestTermRun::reinitialiseReplacesTheRunAtomically()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    f.prepare(6, 2026);
    // These edits mark the old run so it can be told apart from a rebuilt one: premium 130 instead
    // of 100, and the line ticked.
    f.db.exec(QStringLiteral("UPDATE qt202606.QUITERM SET PRIME_TTC = 130, S = 1"));

    // Cancelled half way: the old run is kept as it was.
    {
        // The 5998 extra policies (B2 to B5999) are committed together under one transaction on
        // the polices database, giving the preparation enough rows to report progress more than
        // once.
        store::Transaction fill(f.db, {QStringLiteral("polices")});
        for (int i = 2; i < 6000; ++i) {
            PolicyRow p = a;
            p.number = QStringLiteral("B%1").arg(i);
            f.policy(p);
        }
        fill.commit();
    }
    int calls = 0;
    // The callback returns false to cancel. Here the first call continues, and the second call
    // cancels provided some policies have been done, so the preparation stops part way through.
    const terms::PrepareResult cancelled = terms::prepareRun(
        f.db, {{6, 2026}, terms::PrepareMode::Reinitialise, {QStringLiteral("ABC")}},
        [&calls](int done, int) { return ++calls < 2 || done == 0; });
    QVERIFY(cancelled.cancelled);
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT PRIME_TTC FROM qt202606.QUITERM")), QStringList{"130"});

    // A full run gives 5999 lines (A1 plus 5998). None keeps the tick or the 130 premium of the
    // cancelled attempt.
    const terms::PrepareResult r = f.prepare(6, 2026, terms::PrepareMode::Reinitialise, {QStringLiteral("ABC")});
    QCOMPARE(r.lines, 5999);
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM qt202606.QUITERM WHERE S = 1 OR PRIME_TTC <> 100")), 0);
}

// A new month whose preparation is cancelled at the very first progress call must leave no run:
// neither in the database nor as a table folder on disk.
void TestTermRun::cancelledPreparationOfANewMonthLeavesNoRun()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    const terms::PrepareResult r =
        terms::prepareRun(f.db, {{6, 2026}, terms::PrepareMode::Create, {QStringLiteral("ABC")}},
                          [](int, int) { return false; });
    QVERIFY(r.cancelled);
    QVERIFY(!terms::runExists(f.db, {6, 2026}));
    QVERIFY(!QFileInfo::exists(f.firm.dataRoot() + QStringLiteral("/tables/quiterm/qt202606")));
    // The month can be prepared afterwards.
    QCOMPARE(f.prepare(6, 2026).lines, 1);
}

// Create refuses a month already prepared, Enrich refuses a month not prepared, and a month
// outside 1–12 is refused. Each text is the message the user sees.
void TestTermRun::createRefusesAnExistingRun()
{
    TermFirm f;
    f.prepare(6, 2026);
    QCOMPARE(support::refusalOf([&] { f.prepare(6, 2026); }),
             QStringLiteral("Le quittancement pour cette date a déjà été fait (06/2026)."));
    QCOMPARE(support::refusalOf([&] { f.prepare(7, 2026, terms::PrepareMode::Enrich); }),
             QStringLiteral("Le quittancement terme de 07/2026 n'existe pas."));
    QCOMPARE(support::refusalOf([&] { f.prepare(13, 2026); }), QStringLiteral("Mois de quittancement incorrect."));
}

// ---------------------------------------------------------------------------------------

void TestTermRun::validationIssuesReceiptsMovesPoliciesAndWritesBonus()
{
    // Validation of ticked lines writes one receipt per policy in COMPTA. It moves each policy's
    // next term on by one period, copies the edited values onto the policy, and writes a
    // bonus-history row for policies in their anniversary month.
    TermFirm f;
    PolicyRow annual;
    annual.number = QStringLiteral("A1");
    annual.fileFees = 15;
    annual.termFees = 5;
    annual.pollicitation = 8;
    annual.nextTerm = QStringLiteral("2026-06-15");
    f.policy(annual);
    PolicyRow semi;
    semi.number = QStringLiteral("S1");
    semi.fraction = 2;
    semi.month = 12;
    semi.day = 1;
    semi.nextTerm = QStringLiteral("2026-06-01");
    semi.bonus = 0.5;
    f.policy(semi);
    f.prepare(6, 2026);
    const RunMonth june{6, 2026};
    // The review: a new premium and index for A1.
    const int a1 = f.db.scalar(QStringLiteral("SELECT NUM_SERIE FROM qt202606.QUITERM WHERE NUM_POLICE = 'A1'")).toInt();
    // The fields, matched against the policy fields checked below, are net premium 90, premium
    // 110, commission 13, bonus 0.9, index "104", then a flag.
    terms::saveLine(f.db, june, a1,
                    {*store::Money::parse(QStringLiteral("90")), *store::Money::parse(QStringLiteral("110")),
                     *store::Money::parse(QStringLiteral("13")), *store::Money::parse(QStringLiteral("0.9")),
                     QStringLiteral("104"), false});
    // Validation takes only ticked lines, so both ABC lines are ticked first.
    terms::tickLines(f.db, june, {QStringLiteral("ABC")}, true);

    // A fixed time so the receipts' DATE_JOUR can be compared exactly.
    const QDateTime now(QDate(2026, 5, 28), QTime(10, 30, 0));
    const terms::ValidationReport r = terms::validateRun(f.db, {june, {QStringLiteral("ABC")}, terms::NotEntrusted::Ignore, now});
    QCOMPARE(r.receipts.size(), 2);
    QCOMPARE(r.linesValidated, 2);
    QCOMPARE(r.policiesMoved, 2);
    QCOMPARE(r.bonusRows, 1);   // only A1 is in its anniversary month
    QCOMPARE(r.messages, QStringList());

    // The 22 columns are read in this order and joined with "|" to compare whole receipts.
    QSqlQuery q = f.db.exec(QStringLiteral(
        "SELECT NUM_POLICE, CODE, CIE, LIB, ECHEANCE, NUM_COMPTE, LIB1, LIB2, QIT_CIE_HT, TOTAL_CIE, CIO_TOT, FRAIS_CBT,"
        " MONTANT_POLLICITATION, FRAIS_QIT, FRAIS_TOT, TOT_DEBIT, NET_CLIENT, NET_CIE, SITUATION, CONFIE, CODSAISIE,"
        " DATE_JOUR FROM compta.COMPTA ORDER BY NUM_POLICE"));
    QStringList receipts;
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < 22; ++i)
            v << q.value(i).toString();
        receipts << v.join(QLatin1Char('|'));
    }
    // For A1: fees total 20 = 15 file + 5 term; debit 138 = 110 premium + 20 fees + 8
    // pollicitation; company net 97 = 110 − 13. For S1, with no set fees, the debit is 100 + 5 =
    // 105 and the company net 100 − 12 = 88.
    QCOMPARE(receipts,
             (QStringList{"A1|QT|ABC|qt202606|2026-06-15|41100001|DUPONT|Jean|90|110|13|15|8|5|20|138|138|97|I|O|ADMIN|"
                          "2026-05-28T10:30:00",
                          "S1|QT|ABC|qt202606|2026-06-01|41100001|DUPONT|Jean|80|100|12|0|0|5|5|105|105|88|I|O|ADMIN|"
                          "2026-05-28T10:30:00"}));

    // A1 moves a year on and takes the reviewed values; S1 six months.
    QCOMPARE(f.policyField(QStringLiteral("A1"), "QUITERM"), QStringLiteral("2027-06-15"));
    QCOMPARE(f.policyField(QStringLiteral("A1"), "DERQUIT"), QStringLiteral("2026-06-15"));
    QCOMPARE(f.policyField(QStringLiteral("A1"), "PRIME_TTC_FRA").toDouble(), 110.0);
    QCOMPARE(f.policyField(QStringLiteral("A1"), "PRIME_NETTE_FRA").toDouble(), 90.0);
    QCOMPARE(f.policyField(QStringLiteral("A1"), "COM").toDouble(), 13.0);
    QCOMPARE(f.policyField(QStringLiteral("A1"), "BONUS").toDouble(), 0.9);
    QCOMPARE(f.policyField(QStringLiteral("A1"), "INDICE"), QStringLiteral("104"));
    // The policy keeps the receipt total, 138.
    QCOMPARE(f.policyField(QStringLiteral("A1"), "PRIME_TTC_COMPT").toDouble(), 138.0);
    QCOMPARE(f.policyField(QStringLiteral("S1"), "QUITERM"), QStringLiteral("2026-12-01"));
    QCOMPARE(f.policyField(QStringLiteral("S1"), "DERQUIT"), QStringLiteral("2026-06-01"));
    // The history keeps the bonus held before the edit (0.95, not the new 0.9), for month 6 of
    // 2025.
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_POLICE || ' ' || BONUS || ' ' || MOIS || ' ' || ANNEE"
                                                 " FROM polices.HISTORIQUE_BONUS")),
             QStringList{"A1 0.95 6 2025"});
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM qt202606.QUITERM WHERE VALIDE = 1")), 2);
    // No accounting line: the books stay as they were, balanced.
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT")), 0);
    QCOMPARE(ledger::checkBooks(f.db), QStringList());

    // In December the semi-annual policy is due again and moves to June of next year.
    f.prepare(12, 2026, terms::PrepareMode::Create, {QStringLiteral("ABC")});
    // An empty company list still ticks the ABC line, since the validation below finds it.
    terms::tickLines(f.db, {12, 2026}, {}, true);
    const terms::ValidationReport december =
        terms::validateRun(f.db, {{12, 2026}, {QStringLiteral("ABC")}, terms::NotEntrusted::Ignore, now});
    QCOMPARE(december.receipts.size(), 1);
    QCOMPARE(f.policyField(QStringLiteral("S1"), "QUITERM"), QStringLiteral("2027-06-01"));
    QCOMPARE(f.policyField(QStringLiteral("S1"), "DERQUIT"), QStringLiteral("2026-12-01"));
    // S1's anniversary month is 12, so the December validation writes its history row, for
    // December 2025.
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM polices.HISTORIQUE_BONUS WHERE NUM_POLICE = 'S1'"
                                                 " AND MOIS = '12' AND ANNEE = '2025'")),
             1);
}

void TestTermRun::validationMovesDaysAcrossShortMonths_data()
{
    QTest::addColumn<int>("fraction");
    QTest::addColumn<int>("anniversary");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("runMonth");
    QTest::addColumn<int>("runYear");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("nextTerm");
    QTest::addColumn<QString>("lastIssue");

    // Day 31 is clamped in each month it does not fit. The last-issue date is the clamped next
    // term carried back one period, so it can differ from the receipt's due date: 2027-02-28 less
    // three months gives 2026-11-28, not 2026-11-30.
    QTest::newRow("quarterly, 31st, November, common year") << 4 << 2 << 31 << 11 << 2026 << "2026-11-30"
                                                            << "2027-02-28" << "2026-11-28";
    // 2028 is a leap year, so the next term lands on February 29 and the last issue becomes
    // 2027-11-29.
    QTest::newRow("quarterly, 31st, November, before a leap year") << 4 << 2 << 31 << 11 << 2027 << "2027-11-30"
                                                                   << "2028-02-29" << "2027-11-29";
    QTest::newRow("monthly, 31st, January") << 12 << 1 << 31 << 1 << 2026 << "2026-01-31" << "2026-02-28"
                                            << "2026-01-28";
    QTest::newRow("annual, 31st, December into next year") << 1 << 12 << 31 << 12 << 2026 << "2026-12-31"
                                                           << "2027-12-31" << "2026-12-31";
    QTest::newRow("every two months, 30th, December") << 6 << 2 << 30 << 12 << 2026 << "2026-12-30" << "2027-02-28"
                                                      << "2026-12-28";
    // A stored day of 0 is used as the 1st throughout, and is written back as 1.
    QTest::newRow("day 0 reads as the 1st") << 1 << 6 << 0 << 6 << 2026 << "2026-06-01" << "2027-06-01" << "2026-06-01";
}

void TestTermRun::validationMovesDaysAcrossShortMonths()
{
    QFETCH(int, fraction);
    QFETCH(int, anniversary);
    QFETCH(int, day);
    QFETCH(int, runMonth);
    QFETCH(int, runYear);
    QFETCH(QString, due);
    QFETCH(QString, nextTerm);
    QFETCH(QString, lastIssue);

    // Shares the firm with `dueRule`, so each row clears the run, the policies and the receipts;
    // the receipt check below reads every row of COMPTA.
    TermFirm &f = *shared;
    const RunMonth month{runMonth, runYear};
    terms::removeRun(f.db, month);
    f.db.exec(QStringLiteral("DELETE FROM polices.POLICES"));
    f.db.exec(QStringLiteral("DELETE FROM compta.COMPTA"));
    PolicyRow p;
    p.number = QStringLiteral("AN00001");
    p.fraction = fraction;
    p.month = anniversary;
    p.day = day;
    f.policy(p);
    // The line is added by hand: monthly and day-0 policies are not selected.
    terms::prepareRun(f.db, {month, terms::PrepareMode::Create, {}});
    terms::addPolicy(f.db, month, p.number);
    terms::tickLines(f.db, month, {}, true);
    // An empty date-time is passed as the validation time.
    const terms::ValidationReport r = terms::validateRun(f.db, {month, {QStringLiteral("ABC")}, terms::NotEntrusted::Ignore, {}});
    QCOMPARE(r.messages, QStringList());
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT ECHEANCE FROM compta.COMPTA")), QStringList{due});
    QCOMPARE(f.policyField(p.number, "QUITERM"), nextTerm);
    QCOMPARE(f.policyField(p.number, "DERQUIT"), lastIssue);
    QCOMPARE(f.policyField(p.number, "JOUR_ECH").toInt(), day == 0 ? 1 : day);
}

void TestTermRun::notEntrustedPolicies_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("situations");   // of the receipts written, by policy
    QTest::addColumn<QString>("notEntrustedNextTerm");

    // The enum is carried as an int in the data column and cast back when fetched. E1 is entrusted
    // and always receipted with situation I. N1 is marked "n": it is moved on under both update
    // choices, gets a receipt in situation H only with UpdateAndRecord, and is left at 2026-06-15
    // when ignored.
    QTest::newRow("MàJ seule") << int(terms::NotEntrusted::UpdateOnly) << QStringList{"E1 I"} << "2027-06-15";
    QTest::newRow("MàJ + quittance en H") << int(terms::NotEntrusted::UpdateAndRecord) << QStringList{"E1 I", "N1 H"}
                                          << "2027-06-15";
    QTest::newRow("Les ignorer") << int(terms::NotEntrusted::Ignore) << QStringList{"E1 I"} << "2026-06-15";
}

void TestTermRun::notEntrustedPolicies()
{
    QFETCH(int, choice);
    QFETCH(QStringList, situations);
    QFETCH(QString, notEntrustedNextTerm);

    TermFirm f;
    PolicyRow entrusted;
    entrusted.number = QStringLiteral("E1");
    entrusted.nextTerm = QStringLiteral("2026-06-15");
    f.policy(entrusted);
    PolicyRow kept = entrusted;
    kept.number = QStringLiteral("N1");
    kept.entrusted = QStringLiteral("n");
    f.policy(kept);
    f.prepare(6, 2026);
    terms::tickLines(f.db, {6, 2026}, {}, true);
    const terms::ValidationReport r =
        terms::validateRun(f.db, {{6, 2026}, {QStringLiteral("ABC")}, terms::NotEntrusted(choice), {}});
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_POLICE || ' ' || SITUATION FROM compta.COMPTA ORDER BY NUM_POLICE")),
             situations);
    QCOMPARE(f.policyField(QStringLiteral("N1"), "QUITERM"), notEntrustedNextTerm);
    // Either way the line is done.
    QCOMPARE(r.linesValidated, 2);
    // Only the receipts the firm collects are handed to the due notices.
    QCOMPARE(r.receipts.size(), 1);
}

// Only lines that are ticked and belong to a chosen company are validated. X1 is ticked but its
// company is not chosen, and A2 is chosen but not ticked.
void TestTermRun::untickedLinesAndOtherCompaniesAreNotValidated()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    PolicyRow a2 = a;
    a2.number = QStringLiteral("A2");
    f.policy(a2);
    PolicyRow x = a;
    x.number = QStringLiteral("X1");
    x.company = QStringLiteral("XYZ");
    f.policy(x);
    f.prepare(6, 2026);
    f.db.exec(QStringLiteral("UPDATE qt202606.QUITERM SET S = 1 WHERE NUM_POLICE IN ('A1', 'X1')"));
    // Both companies are listed as having lines to validate, although only A1 and X1 are ticked.
    QCOMPARE(terms::companiesWithLines(f.db, {6, 2026}, terms::LineFilter::ToValidate), (QStringList{"ABC", "XYZ"}));
    // The company is passed in lower case and still matches ABC.
    terms::validateRun(f.db, {{6, 2026}, {QStringLiteral("abc")}, terms::NotEntrusted::Ignore, {}});
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_POLICE FROM compta.COMPTA")), QStringList{"A1"});
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_POLICE FROM qt202606.QUITERM WHERE VALIDE = 1")),
             QStringList{"A1"});
    QCOMPARE(f.policyField(QStringLiteral("A2"), "DERQUIT"), QString());
}

// A quarterly policy, day 31, from February. The November validation moves it to 2027-02-28 (as in
// the matching `validationMovesDaysAcrossShortMonths` row), so validating the rebuilt November run
// again must issue nothing.
void TestTermRun::secondValidationIssuesNothing()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    a.day = 31;
    a.fraction = 4;
    a.month = 2;
    f.policy(a);
    const RunMonth november{11, 2026};
    f.prepare(11, 2026);
    terms::tickLines(f.db, november, {}, true);
    QCOMPARE(terms::validateRun(f.db, {november, {QStringLiteral("ABC")}, terms::NotEntrusted::Ignore, {}}).receipts.size(), 1);

    // The same month prepared again from scratch and validated again: the policy has been
    // moved on for this term already, so nothing is issued or moved.
    f.prepare(11, 2026, terms::PrepareMode::Reinitialise);
    terms::tickLines(f.db, november, {}, true);
    const terms::ValidationReport again =
        terms::validateRun(f.db, {november, {QStringLiteral("ABC")}, terms::NotEntrusted::Ignore, {}});
    QCOMPARE(again.receipts.size(), 0);
    // The line still counts as validated, yet no receipt is written; the message gives the clamped
    // due date 30/11/2026.
    QCOMPARE(again.alreadyIssued, 1);
    QCOMPARE(again.linesValidated, 1);
    QCOMPARE(again.messages, QStringList{"La police n°A1 est déjà quittancée au 30/11/2026 : rien n'est émis."});
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")), 1);
    QCOMPARE(f.policyField(QStringLiteral("A1"), "QUITERM"), QStringLiteral("2027-02-28"));

    // A term receipt written otherwise for the same due date is not doubled either.
    f.db.exec(QStringLiteral("UPDATE polices.POLICES SET DERQUIT = '2026-08-28', QUITERM = '2026-11-30'"));
    f.prepare(11, 2026, terms::PrepareMode::Reinitialise);
    terms::tickLines(f.db, november, {}, true);
    const terms::ValidationReport third =
        terms::validateRun(f.db, {november, {QStringLiteral("ABC")}, terms::NotEntrusted::Ignore, {}});
    QCOMPARE(third.receipts.size(), 0);
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")), 1);
    QCOMPARE(ledger::checkBooks(f.db), QStringList());
}

void TestTermRun::linesInTroubleStayUnvalidated_data()
{
    QTest::addColumn<QString>("policyChange");
    QTest::addColumn<QString>("lineChange");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("validated");

    // In the failing rows the policy or line changes after ticking. Bad fraction or index leaves
    // the line unvalidated; a deleted policy still validates its line (1) with a warning. No row
    // writes a receipt.
    QTest::newRow("fraction became 0") << "UPDATE polices.POLICES SET FRACTION = 0" << ""
                                       << "La police n°A1 a un fractionnement incorrect !" << 0;
    QTest::newRow("fraction 7") << "UPDATE polices.POLICES SET FRACTION = 7" << ""
                                << "La police n°A1 a un fractionnement incorrect !" << 0;
    QTest::newRow("policy deleted") << "DELETE FROM polices.POLICES" << ""
                                    << "Avertissement : police A1 du quittancement terme non trouvée dans le fichier "
                                       "Polices, elle ne pourra pas être mise à jour."
                                    << 1;
    QTest::newRow("index typed wrong") << "" << "UPDATE qt202606.QUITERM SET INDIC = 'douze'"
                                       << "La police n°A1 a un indice illisible (douze) : elle n'est pas validée." << 0;
}

void TestTermRun::linesInTroubleStayUnvalidated()
{
    QFETCH(QString, policyChange);
    QFETCH(QString, lineChange);
    QFETCH(QString, message);
    QFETCH(int, validated);

    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    f.prepare(6, 2026);
    terms::tickLines(f.db, {6, 2026}, {}, true);
    if (!policyChange.isEmpty())
        f.db.exec(policyChange);
    if (!lineChange.isEmpty())
        f.db.exec(lineChange);
    const terms::ValidationReport r = terms::validateRun(f.db, {{6, 2026}, {QStringLiteral("ABC")}, terms::NotEntrusted::Ignore, {}});
    QCOMPARE(r.messages, QStringList{message});
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")), 0);
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM qt202606.QUITERM WHERE VALIDE = 1")), validated);
    // Only rows that change the policy can read it back: the DELETE row leaves none, and the index
    // row leaves the policy untouched.
    if (policyChange.startsWith(QLatin1String("UPDATE")))
        QCOMPARE(f.policyField(QStringLiteral("A1"), "DERQUIT"), QString());
}

// Saving a line computes the company net as premium minus commission. The line is ticked only when
// the premium differs from the former one, and a non-numeric index is refused without changing the
// line.
void TestTermRun::reviewEditRecomputesAndTicks()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    f.prepare(6, 2026);
    const RunMonth june{6, 2026};
    const int id = f.db.scalar(QStringLiteral("SELECT NUM_SERIE FROM qt202606.QUITERM")).toInt();
    const auto eur = [](const char *t) { return *store::Money::parse(QString::fromLatin1(t)); };

    // Same premium, other commission: not ticked, net recomputed.
    terms::saveLine(f.db, june, id, {eur("80"), eur("100"), eur("20"), eur("0.95"), QStringLiteral("102.5"), false});
    std::optional<terms::TermLine> l = terms::readLine(f.db, june, id);
    QVERIFY(!l->ticked);
    QCOMPARE(l->companyNet, eur("80"));
    QCOMPARE(l->rise, 0.0);
    // A new premium ticks the line and gives the rise over the former premium.
    terms::saveLine(f.db, june, id, {eur("80"), eur("107.5"), eur("20"), eur("0.95"), QStringLiteral("102.5"), false});
    l = terms::readLine(f.db, june, id);
    QVERIFY(l->ticked);
    QCOMPARE(l->companyNet, eur("87.5"));
    QCOMPARE(l->rise, 7.5);
    QCOMPARE(l->previousPremium, eur("100"));
    QCOMPARE(support::refusalOf([&] {
                 terms::saveLine(f.db, june, id, {eur("80"), eur("100"), eur("20"), eur("1"), QStringLiteral("x"), true});
             }),
             QStringLiteral("L'indice « x » n'est pas un nombre."));
    // The refused save changed nothing, so the premium is still the 107.5 from before.
    QCOMPARE(terms::readLine(f.db, june, id)->premium, eur("107.5"));
}

// The run screen's "Modifier l'indice par Code Produit": the lines still to validate of
// the products ticked, and their policies; a validated line, its policy and the other
// products keep their index; a value that is no number changes nothing.
void TestTermRun::indexByProductChangesPendingLinesAndTheirPolicies()
{
    TermFirm f;
    for (const char *number : {"P1A", "P1B", "P2A"}) {
        PolicyRow row;
        row.number = QString::fromLatin1(number);
        f.policy(row);
    }
    // The product code is the first two characters of the number: P1A and P1B are product P1, P2A
    // is P2.
    f.db.exec(QStringLiteral("UPDATE polices.POLICES SET CODE_PRODUIT = SUBSTR(NUM_POLICE, 1, 2)"));
    f.prepare(6, 2026);
    const RunMonth june{6, 2026};
    // P1B is marked validated so it must be left alone by the index change.
    f.db.exec(QStringLiteral("UPDATE qt202606.QUITERM SET VALIDE = 1 WHERE NUM_POLICE = 'P1B'"));
    const auto lineIndex = [&f](const char *policy) {
        return f.db.scalar(QStringLiteral("SELECT INDIC FROM qt202606.QUITERM WHERE NUM_POLICE = ?"),
                           {QString::fromLatin1(policy)})
            .toString();
    };

    const QStringList before = support::snapshot(f.db, {"qt202606.QUITERM", "polices.POLICES"});
    // A non-numeric value is refused, and the snapshot shows both tables exactly as they were.
    QCOMPARE(support::refusalOf([&] { terms::setRunIndexForProducts(f.db, june, {QStringLiteral("P1")}, "cent"); }),
             QStringLiteral("La valeur d'indice doit être un nombre."));
    QCOMPARE(support::snapshot(f.db, {"qt202606.QUITERM", "polices.POLICES"}), before);

    // The product code matches in any case. The return value 1 counts only P1A, the single pending
    // P1 line; the new value lands in both the text column INDIC and the numeric INDICE, and on
    // the policy.
    QCOMPARE(terms::setRunIndexForProducts(f.db, june, {QStringLiteral("p1")}, QStringLiteral("110.25")), 1);
    QCOMPARE(lineIndex("P1A"), QStringLiteral("110.25"));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT INDICE FROM qt202606.QUITERM WHERE NUM_POLICE = 'P1A'")).toDouble(), 110.25);
    QCOMPARE(f.policyField(QStringLiteral("P1A"), "INDICE"), QStringLiteral("110.25"));
    QCOMPARE(lineIndex("P1B"), QStringLiteral("102.5"));
    QCOMPARE(f.policyField(QStringLiteral("P1B"), "INDICE"), QStringLiteral("102.5"));
    QCOMPARE(lineIndex("P2A"), QStringLiteral("102.5"));
    QCOMPARE(f.policyField(QStringLiteral("P2A"), "INDICE"), QStringLiteral("102.5"));
}

// Validation needs write access to policies, and preparation needs write access to accounting;
// each refusal must leave no receipt and no run.
void TestTermRun::validationNeedsRights()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    f.prepare(6, 2026);
    terms::tickLines(f.db, {6, 2026}, {}, true);
    firm::session().currentUser.policies = firm::AccessLevel::ReadOnly;
    QCOMPARE(support::refusalOf([&] {
                 terms::validateRun(f.db, {{6, 2026}, {QStringLiteral("ABC")}, terms::NotEntrusted::Ignore, {}});
             }),
             QStringLiteral("Vos droits d'accès aux polices ne permettent pas de valider le quittancement."));
    // Full rights are restored first, so that only accounting is read-only for the preparation
    // check.
    firm::session().currentUser = TestFirm::everyRight();
    firm::session().currentUser.accounting = firm::AccessLevel::ReadOnly;
    QCOMPARE(support::refusalOf([&] { f.prepare(7, 2026); }),
             QStringLiteral("Vos droits d'accès à la comptabilité ne permettent pas cette opération."));
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")), 0);
    QVERIFY(!terms::runExists(f.db, {7, 2026}));
}

// The schema check and the firm copy must both recognise a run's own database. The edited premium
// 123 shows the copy carries the data across instead of preparing the run again.
void TestTermRun::checkAndCopyKnowTheRuns()
{
    TermFirm f;
    PolicyRow a;
    a.number = QStringLiteral("A1");
    f.policy(a);
    f.prepare(6, 2026);
    f.db.exec(QStringLiteral("UPDATE qt202606.QUITERM SET PRIME_TTC = 123"));
    QCOMPARE(store::Schema::check(f.db), QStringList());
    QCOMPARE(store::TermRunDatabases::existingRuns(f.db), QStringList{"qt202606"});

    // Only done when the firm is not on a server.
    if (!f.firm.isServer()) {
        // A run whose table lost a column is reported by the check.
        f.db.exec(QStringLiteral("DROP INDEX qt202606.ERREURS__ORD_NUM_POLICE"));
        QVERIFY(store::Schema::check(f.db).join(QLatin1Char('\n')).contains(QStringLiteral("qt202606.ERREURS")));
        // The index is recreated with the FR collation so the copy below starts from a schema the
        // check accepts.
        f.db.exec(QStringLiteral("CREATE INDEX qt202606.ERREURS__ORD_NUM_POLICE ON ERREURS (NUM_POLICE COLLATE FR)"));
    }

    QTemporaryDir target;
    const QString copy = target.path() + QStringLiteral("/copie");
    // The copy is opened from its own path, so every check below reads the copied files and not
    // the firm's.
    store::copyFirm(f.firm.dataRoot(), copy);
    store::Database copied(copy);
    QCOMPARE(store::TermRunDatabases::existingRuns(copied), QStringList{"qt202606"});
    QCOMPARE(support::texts(copied, QStringLiteral("SELECT NUM_POLICE FROM qt202606.QUITERM")), QStringList{"A1"});
    QCOMPARE(copied.scalar(QStringLiteral("SELECT PRIME_TTC FROM qt202606.QUITERM")).toDouble(), 123.0);
    QCOMPARE(store::Schema::check(copied), QStringList());
}

// QTEST_MAIN supplies the `main` function. The moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_MAIN(TestTermRun)
#include "tst_termrun.moc"

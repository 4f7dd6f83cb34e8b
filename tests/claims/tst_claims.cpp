// The claim file's routines over real firms: numbering, the copies a claim takes, its
// details, the cost and the payment of the indemnities paid through the firm, deletion,
// the advanced search and the printed lists.

#include "claims/ClaimDetails.h"
#include "claims/ClaimReports.h"
#include "claims/ClaimSearch.h"
#include "claims/ClaimStore.h"
#include "claims/Claims.h"
#include "printing/ReportRegistry.h"
#include "printing/ReportRenderer.h"
#include "printing/PdfText.h"
#include "receipts/BooksFixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace books;
using support::count;

namespace {

// The books' firm with a policy of client 1 at company ABC, risk and product filled in.
struct ClaimFirm : Books {
    // Fills policy AN00001 with a situation, risk, product code and label, guarantees, portfolio
    // and effect date, and gives client 1 a title and an address, so that a claim created from
    // that policy has values to copy. It also seeds the settlement codes, claim states and action
    // code that the choosers, actions and indemnities look up by code.
    ClaimFirm()
    {
        // Only AN00001 is given situation ENCO here; the in-force test expects this policy to be
        // in force and AN00002, left as the fixture made it, not to be.
        sql("UPDATE polices.POLICES SET SITUATION = 'ENCO', RISQUE = 'PEUGEOT 208', CODE_PRODUIT = 'AUTO1',"
            " LIBELLE_PRODUIT = 'Auto confort', GARANTIES = 'RC;VOL', PORTEFEUILLE = 'P1', DATE_EFFET = '2023-05-01'"
            " WHERE NUM_POLICE = 'AN00001'");
        sql("UPDATE clients.CLIENTS SET TITRE = 'M', ADRESSE1 = '3 rue Haute', CODE_POSTAL = '75011', VILLE = 'PARIS'"
            " WHERE NUM_CLIENT = 1");
        // CAB marks an indemnity paid through the firm, which adds to the claim's cost and posts a
        // payment; CIE marks one paid by the company, which touches neither, as the indemnity
        // tests show. The labels are what LIB_REGL receives.
        sql("INSERT INTO sinistres.REGL_SIN (CODE, LIBELLE) VALUES ('CAB', 'Réglé par le cabinet'),"
            " ('CIE', 'Réglé par la compagnie')");
        // The labels are what a claim's LIB_SIT receives when the code is chosen directly or
        // through an action.
        sql("INSERT INTO sinistres.SITUATION_SINISTRE (CODE, LIBELLE) VALUES ('EXP', 'En expertise'),"
            " ('REG', 'Réglé')");
        // The label is copied into an action's LIB_ACTION when its code is chosen.
        sql("INSERT INTO sinistres.ACT_SIN (CODE, LIBELLE) VALUES ('REL', 'Relance compagnie')");
    }

    // Only the serial (NUM_SERIE) is kept; tests that need the claim number read it back with
    // claimField.
    int claim(const char *policy = "AN00001", int year = 2024)
    {
        return claims::CreerSinistre(db, QString::fromLatin1(policy), year).serial;
    }
    // The field name is pasted into the SQL text while the serial is bound, so only column names
    // written in the tests may be passed. A NULL column reads back as an empty string.
    QString claimField(int serial, const char *field)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM sinistres.SINISTRES WHERE NUM_SERIE = ?").arg(QLatin1String(field)),
                         {serial})
            .toString();
    }
    // Reading through receipts::moneyOf lets tests compare with Money values such as
    // eur("1350.00") instead of text.
    Money cost(int serial)
    {
        return receipts::moneyOf(db.scalar(QStringLiteral("SELECT COUT FROM sinistres.SINISTRES WHERE NUM_SERIE = ?"),
                                           {serial}));
    }
    // Every indemnity built here is dated 3 June 2024, which is the DATE_REGL that the payment
    // rows show, and carries the reference "CHQ 1234". The third and sixth members stay default.
    claims::Indemnity indemnity(const char *code, const char *amount)
    {
        return {QDate(2024, 6, 3), QString::fromLatin1(code), {}, eur(amount), QStringLiteral("CHQ 1234"), {}};
    }
    // Taken before and after a refused call to prove that neither the claim nor its third parties,
    // actions or indemnities were written.
    QStringList claimTables()
    {
        return support::snapshot(db, {"sinistres.SINISTRES", "sinistres.TIERS", "sinistres.ACT_REA",
                                      "sinistres.INDEMNITES"});
    }
};

}  // namespace

// Each private slot is a test run by QTest; a slot with a _data twin runs once for each row that
// the twin adds.
class TestClaims : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberIsTheYearFollowedByTheSerial_data();
    void numberIsTheYearFollowedByTheSerial();
    void numbersStayUniqueAcrossYears();
    void yearTyped_data();
    void yearTyped();
    void aYearWithoutFourDigitsCreatesNothing();
    void aNumberAlreadyUsedCreatesNothing();
    void claimCopiesThePolicyAndTheClient();
    void choosersCopyTheRowChosen();
    void closingStampsTheDateOnce();
    void actionGivesTheClaimItsState();
    void firmPaidIndemnityAddsToTheCostAndPostsItsPaymentBalanced();
    void otherIndemnitiesLeaveCostAndBooks();
    void firmPaidIndemnityWithoutJournalWritesNothing_data();
    void firmPaidIndemnityWithoutJournalWritesNothing();
    void paidIndemnityKeepsItsAmountAndCode();
    void deletingAnIndemnityRecomputesTheCostAndKeepsTheLines();
    void deletingAClaimRemovesAllItsDetails();
    void clientWindowDeletesOnlyTheClientsClaims();
    void readOnlyUsersWriteNothing();
    void advancedSearch_data();
    void advancedSearch();
    void companyListGreysCompaniesWithoutClaims();
    void claimListPrintsThePeriodAndItsCompanies_data();
    void claimListPrintsThePeriodAndItsCompanies();
};

// The number is the year followed by the serial with no padding: serial 1 gives five characters,
// 20061, and serial 1234 gives eight, 20061234.
void TestClaims::numberIsTheYearFollowedByTheSerial_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("number");
    QTest::newRow("2006 + 1: five characters") << 2006 << 1 << QStringLiteral("20061");
    QTest::newRow("2006 + 1234: eight characters") << 2006 << 1234 << QStringLiteral("20061234");
    QTest::newRow("2024 + 57") << 2024 << 57 << QStringLiteral("202457");
}

void TestClaims::numberIsTheYearFollowedByTheSerial()
{
    QFETCH(int, year);
    QFETCH(int, serial);
    QFETCH(QString, number);
    ClaimFirm f;
    // The counter is raised so that the next claim is expected to get exactly this serial; with
    // serial 1 a fresh table already gives it.
    if (serial > 1)
        f.db.raiseAutoIncrementCounter(QStringLiteral("sinistres"), QStringLiteral("SINISTRES"), serial - 1);
    const claims::CreatedClaim created = claims::CreerSinistre(f.db, QStringLiteral("AN00001"), year);
    // The returned serial, the returned number and the stored NUM_SINISTRE must all agree, and a
    // new claim starts with CLOTURE at 0.
    QCOMPARE(created.serial, serial);
    QCOMPARE(created.number, number);
    QCOMPARE(f.claimField(serial, "NUM_SINISTRE"), number);
    QCOMPARE(f.claimField(serial, "CLOTURE").toInt(), 0);
}

// The serial never restarts with the year: 2006, 2007, then 2006 again gives 20061, 20072, 20063,
// so a repeated year still yields a new number.
void TestClaims::numbersStayUniqueAcrossYears()
{
    ClaimFirm f;
    QStringList numbers;
    for (const int year : {2006, 2007, 2006, 2025})
        numbers << claims::CreerSinistre(f.db, QStringLiteral("AN00001"), year).number;
    QCOMPARE(numbers, (QStringList{"20061", "20072", "20063", "20254"}));
    // Four claims with four distinct NUM_SINISTRE values.
    QCOMPARE(count(f.db, "SELECT COUNT(DISTINCT NUM_SINISTRE) FROM sinistres.SINISTRES"), 4);
}

// The year read is expected to stay 0 in every Invalid row. The test passes 2024 as the current
// year, so 2025 is Future rather than Valid.
void TestClaims::yearTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("year");
    QTest::newRow("this year") << "2024" << int(claims::YearCheck::Valid) << 2024;
    // Blanks around the digits are trimmed before the check.
    QTest::newRow("blanks around") << " 2006 " << int(claims::YearCheck::Valid) << 2006;
    QTest::newRow("next year asks") << "2025" << int(claims::YearCheck::Future) << 2025;
    QTest::newRow("three digits") << "999" << int(claims::YearCheck::Invalid) << 0;
    QTest::newRow("two digits") << "24" << int(claims::YearCheck::Invalid) << 0;
    QTest::newRow("five digits") << "20241" << int(claims::YearCheck::Invalid) << 0;
    // Four characters are not enough: a year starting with zero is refused.
    QTest::newRow("leading zero") << "0999" << int(claims::YearCheck::Invalid) << 0;
    QTest::newRow("letters") << "20a4" << int(claims::YearCheck::Invalid) << 0;
    QTest::newRow("sign") << "-2024" << int(claims::YearCheck::Invalid) << 0;
    QTest::newRow("empty") << "" << int(claims::YearCheck::Invalid) << 0;
}

// read starts at 0, which is what every Invalid row expects afterwards.
void TestClaims::yearTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, check);
    QFETCH(int, year);
    int read = 0;
    // The current year is passed in as 2024, so the rows do not depend on the clock.
    QCOMPARE(int(claims::checkClaimYear(typed, 2024, &read)), check);
    QCOMPARE(read, year);
}

// 999 and 10000 fail on the digit count, and 0 and -1 are refused with the same message. An
// unknown policy is refused with a message naming it.
void TestClaims::aYearWithoutFourDigitsCreatesNothing()
{
    ClaimFirm f;
    for (const int year : {999, 10000, 0, -1})
        QCOMPARE(refusalOf([&] { claims::CreerSinistre(f.db, QStringLiteral("AN00001"), year); }),
                 claims::invalidYearMessage());
    QCOMPARE(refusalOf([&] { claims::CreerSinistre(f.db, QStringLiteral("AN99999"), 2024); }),
             QStringLiteral("La police AN99999 n'existe pas."));
    // No claim row exists after the five refusals, so each one comes before anything is inserted.
    QCOMPARE(count(f.db, "SELECT COUNT(*) FROM sinistres.SINISTRES"), 0);
}

void TestClaims::aNumberAlreadyUsedCreatesNothing()
{
    ClaimFirm f;
    // A claim of the old system numbered with a three-digit year: 200 then 62. The next
    // serial is 2, and 2006 followed by 2 gives the same digits.
    f.sql("INSERT INTO sinistres.SINISTRES (NUM_SINISTRE, NUM_POLICE) VALUES ('20062', 'AN00002')");
    // Snapshot taken after the old claim is inserted, so only the refused creation is measured.
    const QStringList before = f.claimTables();
    // The refusal names the clashing number 20062, and the tables are unchanged afterwards.
    QCOMPARE(refusalOf([&] { claims::CreerSinistre(f.db, QStringLiteral("AN00001"), 2006); }),
             QStringLiteral("Le numéro de sinistre 20062 est déjà utilisé : aucun sinistre n'a été créé."));
    QCOMPARE(f.claimTables(), before);
}

// Creating a claim copies columns of the policy and of its client into the claim row. For example,
// NUM_PRODUIT receives CODE_PRODUIT AUTO1, FAM_PRODUIT receives the product label and GARANTIE
// receives GARANTIES.
void TestClaims::claimCopiesThePolicyAndTheClient()
{
    ClaimFirm f;
    const int serial = f.claim();
    const QStringList fields{"NUM_POLICE", "SITUATION", "DATE_EFFET", "COMPAGNIE", "RISQUE", "NUM_PRODUIT",
                             "FAM_PRODUIT", "GARANTIE", "PORTEFEUILLE", "NUM_CLIENT", "TITRE_CLI", "NOM_CLIENT",
                             "PRENOM_CLIENT", "ADR1_CLI", "CP_CLI", "VILLE_CLI"};
    QStringList values;
    for (const QString &field : fields)
        values << f.claimField(serial, field.toLatin1().constData());
    QCOMPARE(values, (QStringList{"AN00001", "ENCO", "2023-05-01", "ABC", "PEUGEOT 208", "AUTO1", "Auto confort",
                                  "RC;VOL", "P1", "1", "M", "DUPONT", "Jean", "3 rue Haute", "75011", "PARIS"}));
    // The lowercase policy number is still found, so the lookup ignores case.
    QVERIFY(claims::isPolicyInForce(f.db, QStringLiteral("an00001")));
    QVERIFY(!claims::isPolicyInForce(f.db, QStringLiteral("AN00002")));
}

void TestClaims::choosersCopyTheRowChosen()
{
    ClaimFirm f;
    const int serial = f.claim();
    // Case 13 carries XY and RESPONSABLE, which chooseIdaCase must copy into the claim.
    f.sql("INSERT INTO sinistres.IDA (CAS, XY, RESPONSABLE) VALUES ('13', '3/1', 50)");
    f.sql("INSERT INTO sinistres.NAT_SIN (CODE, LIBELLE) VALUES ('DDE', 'Dégât des eaux')");
    // Two experts of the same name: the one chosen is copied, by its serial.
    const int first = claims::savePerson(f.db, claims::PersonList::Experts, 0,
                                         {{"NOM", "LEROY"}, {"PRENOM", "Paul"}, {"VILLE", "LYON"}});
    // Passing 0 creates a row; passing an existing serial, as further down, rewrites that row. The
    // returned serials tell the two experts apart.
    const int second = claims::savePerson(f.db, claims::PersonList::Experts, 0,
                                          {{"NOM", "LEROY"}, {"PRENOM", "Marc"}, {"TEL", "0102030405"}});
    QVERIFY(first != second);
    claims::choosePerson(f.db, serial, claims::PersonList::Experts, second);
    claims::chooseIdaCase(f.db, serial, QStringLiteral("13"));
    // Codes are given in lowercase, yet CODE_SIT and NATURE_SIN are stored in uppercase and the
    // state's label is copied.
    claims::chooseClaimState(f.db, serial, QStringLiteral("exp"));
    claims::chooseClaimNature(f.db, serial, QStringLiteral("dde"));
    QCOMPARE(f.claimField(serial, "PRENOM_EXP"), QStringLiteral("Marc"));
    QCOMPARE(f.claimField(serial, "TEL_EXP"), QStringLiteral("0102030405"));
    // The chosen expert has no city, and VILLE_EXP is empty. This shows the copy comes from the
    // row chosen by serial, not from the first expert of that name.
    QCOMPARE(f.claimField(serial, "VILLE_EXP"), QString());
    QCOMPARE(f.claimField(serial, "XY"), QStringLiteral("3/1"));
    QCOMPARE(f.claimField(serial, "RESPONSABLE").toDouble(), 50.0);
    QCOMPARE(f.claimField(serial, "CODE_SIT"), QStringLiteral("EXP"));
    QCOMPARE(f.claimField(serial, "LIB_SIT"), QStringLiteral("En expertise"));
    QCOMPARE(f.claimField(serial, "NATURE_SIN"), QStringLiteral("DDE"));
    // The expert's row changes later: the claim keeps its copy until chosen again.
    claims::savePerson(f.db, claims::PersonList::Experts, second, {{"NOM", "LEROY"}, {"PRENOM", "Marcel"}});
    QCOMPARE(f.claimField(serial, "PRENOM_EXP"), QStringLiteral("Marc"));
    // An unknown state code is refused with a message quoting the code as typed.
    QCOMPARE(refusalOf([&] { claims::chooseClaimState(f.db, serial, QStringLiteral("XXX")); }),
             QStringLiteral("La situation « XXX » n'existe pas."));
    // A name of one blank counts as missing, and no repairer row is written.
    QCOMPARE(refusalOf([&] { claims::savePerson(f.db, claims::PersonList::Repairers, 0, {{"NOM", " "}}); }),
             QStringLiteral("Le nom est obligatoire."));
    QCOMPARE(count(f.db, "SELECT COUNT(*) FROM sinistres.REPARATEURS"), 0);
}

// The first closing stamps 1 July 2024. Reopening only clears CLOTURE, and closing again on 1
// September keeps the first date.
void TestClaims::closingStampsTheDateOnce()
{
    ClaimFirm f;
    const int serial = f.claim();
    claims::setClaimClosed(f.db, serial, true, QDate(2024, 7, 1));
    QCOMPARE(f.claimField(serial, "CLOTURE").toInt(), 1);
    QCOMPARE(f.claimField(serial, "DATE_CLOTURE"), QStringLiteral("2024-07-01"));
    claims::setClaimClosed(f.db, serial, false, QDate(2024, 8, 1));
    QCOMPARE(f.claimField(serial, "CLOTURE").toInt(), 0);
    claims::setClaimClosed(f.db, serial, true, QDate(2024, 9, 1));
    QCOMPARE(f.claimField(serial, "DATE_CLOTURE"), QStringLiteral("2024-07-01"));
}

void TestClaims::actionGivesTheClaimItsState()
{
    ClaimFirm f;
    const int serial = f.claim();
    // The action's codes are typed in lowercase. Its state moves the claim to REG with the label
    // Réglé, and the action takes its label from ACT_SIN.
    const int action = claims::saveAction(f.db, serial, 0,
                                          {{"DATE", QDate(2024, 6, 1)}, {"CODE_ACTION", "rel"}, {"SITUATION", "reg"}});
    QCOMPARE(f.claimField(serial, "CODE_SIT"), QStringLiteral("REG"));
    QCOMPARE(f.claimField(serial, "LIB_SIT"), QStringLiteral("Réglé"));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT LIB_ACTION FROM sinistres.ACT_REA WHERE NUM_SERIE = ?"), {action}).toString(),
             QStringLiteral("Relance compagnie"));
    // Editing the action to another state moves the claim with it; one without state leaves it.
    claims::saveAction(f.db, serial, action, {{"SITUATION", "EXP"}});
    QCOMPARE(f.claimField(serial, "CODE_SIT"), QStringLiteral("EXP"));
    // An action without a state leaves the claim at EXP.
    claims::saveAction(f.db, serial, 0, {{"DATE", QDate(2024, 6, 2)}, {"COMMENTAIRE", "appel"}});
    QCOMPARE(f.claimField(serial, "CODE_SIT"), QStringLiteral("EXP"));
    // 31 February is not a date, so the action is refused, and only the two earlier actions exist.
    QCOMPARE(refusalOf([&] { claims::saveAction(f.db, serial, 0, {{"DATE", "31/02/2024"}}); }),
             QStringLiteral("Date non valide"));
    QCOMPARE(count(f.db, "SELECT COUNT(*) FROM sinistres.ACT_REA"), 2);
}

void TestClaims::firmPaidIndemnityAddsToTheCostAndPostsItsPaymentBalanced()
{
    ClaimFirm f;
    const int serial = f.claim();
    const QString number = f.claimField(serial, "NUM_SINISTRE");
    // The last line number is noted so that linesAfter and groupsAfter show only what these two
    // payments post.
    const int before = f.lastLine();
    // The lowercase code still counts as paid through the firm. The two indemnities go through two
    // different bank journals.
    claims::addIndemnity(f.db, serial, f.indemnity("cab", "1250.40"), QString::fromLatin1(Bank));
    claims::addIndemnity(f.db, serial, f.indemnity("CAB", "99.60"), QString::fromLatin1(Bank2));
    // The cost is the sum of the firm-paid indemnities: 1250.40 + 99.60 = 1350.00.
    QCOMPARE(f.cost(serial), eur("1350.00"));
    // Per indemnity, the journal's credit line first, then the company's debit line.
    QCOMPARE(f.linesAfter(before), (QStringList{"51200001 R 1250.40", "401ABC00 D 1250.40", "51200002 R 99.60",
                                                "401ABC00 D 99.60"}));
    // One balanced group per indemnity.
    QCOMPARE(f.groupsAfter(before).size(), 2);
    // The first two payment rows after the noted serial belong to the first indemnity: one named
    // after the bank and one after the company.
    QSqlQuery q = f.db.exec(QStringLiteral("SELECT CODE, LIBELLE, BANQCAB, DATE_REGL, OBS, NOM, VALIDE, SITUATION"
                                           " FROM compta.PAIEMENT WHERE NUM_SERIE > ? ORDER BY NUM_SERIE LIMIT 2"),
                            {before});
    QStringList lines;
    while (q.next())
        lines << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString().left(10), q.value(4).toString(), q.value(5).toString(),
                             q.value(6).toString(), q.value(7).toString()}
                     .join(QLatin1Char('|'));
    // OBS is built from the claim number, the policy and the client's name and first name.
    const QString obs = number + QStringLiteral(" AN00001 DUPONT Jean");
    // Both rows carry code RSI, the bank account of the first journal, VALIDE N and SITUATION R.
    QCOMPARE(lines, (QStringList{"RSI|REGL. INDEMNITE|51200001|2024-06-03|" + obs + "|BANQUE POPULAIRE|N|R",
                                 "RSI|REGL. INDEMNITE|51200001|2024-06-03|" + obs + "|ASSURANCES ABC|N|R"}));
    // Only the first indemnity went through Bank, so its credit is 1250.40, while the company
    // account is debited with both, 1350.00.
    QCOMPARE(f.creditOf(Bank), eur("1250.40"));
    QCOMPARE(f.debitOf(CompanyAccount), eur("1350.00"));
    QCOMPARE(f.faults(), QStringList());
    // Both indemnities received CAB's label, the first one although its code was typed in
    // lowercase.
    QCOMPARE(count(f.db, "SELECT COUNT(*) FROM sinistres.INDEMNITES WHERE LIB_REGL = 'Réglé par le cabinet'"), 2);
}

void TestClaims::otherIndemnitiesLeaveCostAndBooks()
{
    ClaimFirm f;
    const int serial = f.claim();
    // Snapshot of the books, so the test can show that an indemnity paid by the company posts
    // nothing.
    const QStringList books = f.snapshot();
    // No journal is passed, which is enough for a CIE indemnity.
    const int indemnity = claims::addIndemnity(f.db, serial, f.indemnity("CIE", "800"));
    // The cost stays zero through adding 800, changing to 900 and deleting.
    QCOMPARE(f.cost(serial), Money());
    claims::updateIndemnity(f.db, indemnity, f.indemnity("CIE", "900"));
    QCOMPARE(f.cost(serial), Money());
    claims::deleteIndemnity(f.db, indemnity);
    QCOMPARE(f.cost(serial), Money());
    QCOMPARE(f.snapshot(), books);
}

// An empty journal stands for a cancelled journal choice. The update rows break the claim's
// company or the company's account before the attempt.
void TestClaims::firmPaidIndemnityWithoutJournalWritesNothing_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("companyUpdate");
    QTest::addColumn<QString>("message");
    QTest::newRow("journal choice cancelled") << QString() << QString() << claims::noPaymentMessage();
    QTest::newRow("not a bank journal") << "VENTEJOU" << QString()
                                        << "Le journal VENTEJOU n'est pas un journal de banque : aucun paiement n'a "
                                           "été enregistré.";
    // The update has no WHERE clause and changes every claim, and only one exists here.
    QTest::newRow("company missing") << QString::fromLatin1(Bank) << "UPDATE sinistres.SINISTRES SET COMPAGNIE = 'ZZZ'"
                                     << "La compagnie « ZZZ » du sinistre est introuvable : aucun paiement n'a été "
                                        "enregistré.";
    QTest::newRow("company account missing") << QString::fromLatin1(Bank)
                                             << "UPDATE codes_cab.CIES SET NUM_COMPTE = '' WHERE CODE = 'ABC'"
                                             << "La compagnie « ABC » n'a pas de compte comptable : aucun paiement "
                                                "n'a été enregistré.";
    // An account missing from the chart is refused with the receipts module's own message.
    QTest::newRow("company account not charted") << QString::fromLatin1(Bank)
                                                 << "UPDATE codes_cab.CIES SET NUM_COMPTE = '401ZZZ00' WHERE CODE = 'ABC'"
                                                 << receipts::unknownAccountMessage(QStringLiteral("401ZZZ00"));
}

void TestClaims::firmPaidIndemnityWithoutJournalWritesNothing()
{
    QFETCH(QString, journal);
    QFETCH(QString, companyUpdate);
    QFETCH(QString, message);
    ClaimFirm f;
    const int serial = f.claim();
    // Only rows that give an update run one.
    if (!companyUpdate.isEmpty())
        f.db.exec(companyUpdate);
    const QStringList books = f.snapshot();
    const QStringList claimRows = f.claimTables();
    // Every case is refused with its message, and neither the books nor the claim tables change,
    // so the indemnity row itself is not written either.
    QCOMPARE(refusalOf([&] { claims::addIndemnity(f.db, serial, f.indemnity("CAB", "300"), journal); }), message);
    QCOMPARE(f.snapshot(), books);
    QCOMPARE(f.claimTables(), claimRows);
}

void TestClaims::paidIndemnityKeepsItsAmountAndCode()
{
    ClaimFirm f;
    const int serial = f.claim();
    const int paid = claims::addIndemnity(f.db, serial, f.indemnity("CAB", "300"), QString::fromLatin1(Bank));
    const int other = claims::addIndemnity(f.db, serial, f.indemnity("CIE", "50"));
    const QStringList rows = f.claimTables();
    // Once posted, a firm-paid indemnity's code and amount are fixed.
    const QString fixed = QStringLiteral("Le paiement de cette indemnité est enregistré en comptabilité : son code et "
                                         "son montant ne se modifient plus.");
    // Changing the amount from 300 to 400 is refused.
    QCOMPARE(refusalOf([&] { claims::updateIndemnity(f.db, paid, f.indemnity("CAB", "400")); }), fixed);
    // Changing the code to CIE is refused as well.
    QCOMPARE(refusalOf([&] { claims::updateIndemnity(f.db, paid, f.indemnity("CIE", "300")); }), fixed);
    // A company-paid indemnity cannot become firm-paid by an update, because the payment is only
    // taken when an indemnity is created.
    QCOMPARE(refusalOf([&] { claims::updateIndemnity(f.db, other, f.indemnity("CAB", "50")); }),
             QStringLiteral("Une indemnité réglée par le cabinet se saisit avec son paiement : créez-en une nouvelle."));
    QCOMPARE(f.claimTables(), rows);
    // Same code and amount with only a new remark is accepted. The cost stays 300, since the CIE
    // indemnity of 50 never counts.
    claims::Indemnity note = f.indemnity("CAB", "300");
    note.obs = QStringLiteral("chèque remis en main propre");
    claims::updateIndemnity(f.db, paid, note);
    QCOMPARE(f.cost(serial), eur("300"));
    QCOMPARE(count(f.db, "SELECT COUNT(*) FROM sinistres.INDEMNITES WHERE OBS = 'chèque remis en main propre'"), 1);
}

void TestClaims::deletingAnIndemnityRecomputesTheCostAndKeepsTheLines()
{
    ClaimFirm f;
    const int serial = f.claim();
    const int a = claims::addIndemnity(f.db, serial, f.indemnity("CAB", "300"), QString::fromLatin1(Bank));
    claims::addIndemnity(f.db, serial, f.indemnity("CAB", "45.55"), QString::fromLatin1(Bank));
    // Payment rows are counted after both payments, to show that deleting an indemnity leaves them
    // in place.
    const int lines = count(f.db, "SELECT COUNT(*) FROM compta.PAIEMENT");
    claims::deleteIndemnity(f.db, a);
    // The cost is recomputed from what remains: 300 + 45.55 less the deleted 300 gives 45.55.
    QCOMPARE(f.cost(serial), eur("45.55"));
    QCOMPARE(count(f.db, "SELECT COUNT(*) FROM compta.PAIEMENT"), lines);
    // The books still show no faults with the payment lines kept.
    QCOMPARE(f.faults(), QStringList());
    // Deleting the same indemnity again is refused as gone.
    QCOMPARE(refusalOf([&] { claims::deleteIndemnity(f.db, a); }), claims::goneMessage());
}

void TestClaims::deletingAClaimRemovesAllItsDetails()
{
    ClaimFirm f;
    const int doomed = f.claim();
    const int kept = f.claim();
    // Each claim gets two third parties, two actions and two indemnities, one CIE and one CAB paid
    // through Bank, so each detail table holds four rows.
    for (const int claim : {doomed, kept}) {
        claims::saveThirdParty(f.db, claim, 0, {{"NOM_TIERS", "BERNARD"}});
        claims::saveThirdParty(f.db, claim, 0, {{"NOM_TIERS", "PETIT"}, {"OBS_TIERS", "Témoin"}});
        claims::saveAction(f.db, claim, 0, {{"DATE", QDate(2024, 6, 1)}});
        claims::saveAction(f.db, claim, 0, {{"DATE", QDate(2024, 6, 2)}});
        claims::addIndemnity(f.db, claim, f.indemnity("CIE", "10"));
        claims::addIndemnity(f.db, claim, f.indemnity("CAB", "20"), QString::fromLatin1(Bank));
    }
    // The number is read before deletion because the detail tables are checked by NUM_SINISTRE.
    const QString number = f.claimField(doomed, "NUM_SINISTRE");
    const int lines = count(f.db, "SELECT COUNT(*) FROM compta.PAIEMENT");
    claims::deleteClaim(f.db, doomed);
    // Each detail table loses the deleted claim's two rows and keeps the other claim's two.
    for (const char *table : {"TIERS", "ACT_REA", "INDEMNITES"}) {
        QCOMPARE(count(f.db, QStringLiteral("SELECT COUNT(*) FROM sinistres.%1 WHERE NUM_SINISTRE = ?").arg(table), {number}),
                 0);
        QCOMPARE(count(f.db, QStringLiteral("SELECT COUNT(*) FROM sinistres.%1").arg(table)), 2);
    }
    QCOMPARE(count(f.db, "SELECT COUNT(*) FROM sinistres.SINISTRES"), 1);
    // The posted payments stay in the books after the claim is deleted.
    QCOMPARE(count(f.db, "SELECT COUNT(*) FROM compta.PAIEMENT"), lines);
    QCOMPARE(refusalOf([&] { claims::deleteClaim(f.db, doomed); }), claims::goneMessage());
}

void TestClaims::clientWindowDeletesOnlyTheClientsClaims()
{
    ClaimFirm f;
    const int ofClient1 = f.claim("AN00001");
    const int ofClient2 = f.claim("AN00002");
    // claimOfClient gives the claim number only when the serial is a claim of that client. Another
    // client's claim and an unknown serial give no value.
    QCOMPARE(claims::claimOfClient(f.db, 1, ofClient1), std::optional<QString>(f.claimField(ofClient1, "NUM_SINISTRE")));
    QVERIFY(!claims::claimOfClient(f.db, 1, ofClient2));
    QVERIFY(!claims::claimOfClient(f.db, 1, 999));
    // claimSerialOf finds a serial again from a claim number.
    QCOMPARE(claims::claimSerialOf(f.db, f.claimField(ofClient2, "NUM_SINISTRE")), std::optional<int>(ofClient2));
}

void TestClaims::readOnlyUsersWriteNothing()
{
    ClaimFirm f;
    const int serial = f.claim();
    const QStringList rows = f.claimTables();
    // The rights over the claim file are read from the policies access level, as the message
    // naming the claim file shows.
    firm::session().currentUser.policies = firm::AccessLevel::ReadOnly;
    const QString refused = QStringLiteral("Vos droits d'accès au fichier sinistres ne permettent pas cette opération.");
    // Creating, adding a third party and deleting are all refused with the same message, and
    // nothing is written.
    QCOMPARE(refusalOf([&] { f.claim(); }), refused);
    QCOMPARE(refusalOf([&] { claims::saveThirdParty(f.db, serial, 0, {{"NOM_TIERS", "X"}}); }), refused);
    QCOMPARE(refusalOf([&] { claims::deleteClaim(f.db, serial); }), refused);
    QCOMPARE(f.claimTables(), rows);
    // Paying an indemnity through the firm posts: it needs the accounting rights too.
    firm::session().currentUser.policies = firm::AccessLevel::Total;
    // Full rights on claims, but read-only accounting.
    firm::session().currentUser.accounting = firm::AccessLevel::ReadOnly;
    // A firm-paid indemnity posts, so it is refused on the accounting rights, and the claim tables
    // stay as they were.
    QCOMPARE(refusalOf([&] { claims::addIndemnity(f.db, serial, f.indemnity("CAB", "5"), QString::fromLatin1(Bank)); }),
             QStringLiteral("Vos droits d'accès à la comptabilité ne permettent pas cette opération."));
    QCOMPARE(f.claimTables(), rows);
}

// The claims searched are 20241 and 20242 on AN00001 and 20243 on AN00002, dated 15 January, 10
// February and 11 February 2024; only 20241 has company number S-77.
void TestClaims::advancedSearch_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("companyClaim");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("found");
    // A null date leaves that end of the period open.
    const QDate none;
    // With no criterion at all the search returns nothing rather than every claim.
    QTest::newRow("nothing filled finds nothing") << "" << "" << "" << "" << none << none << QStringList();
    QTest::newRow("policy, case ignored") << "" << "an00002" << "" << "" << none << none << QStringList{"20243"};
    // The family is matched ignoring case. 20243 falls in the period but its policy was not given
    // that product label, so only 20242 is found.
    QTest::newRow("family and period") << "AUTO CONFORT" << "" << "" << "" << QDate(2024, 2, 1) << QDate(2024, 3, 31)
                                       << QStringList{"20242"};
    // Claim 20242, dated 10 February, is kept when the period ends on that day.
    QTest::newRow("last day included") << "" << "" << "" << "" << QDate(2024, 1, 1) << QDate(2024, 2, 10)
                                       << QStringList{"20241", "20242"};
    // The company's claim number is matched ignoring case.
    QTest::newRow("company's number") << "" << "" << "" << "s-77" << none << none << QStringList{"20241"};
    // Claim 20243 belongs to AN00002, yet it is found with AN00001 typed as the policy: the number
    // alone decides.
    QTest::newRow("claim number alone") << "" << "AN00001" << "20243" << "" << none << none << QStringList{"20243"};
    // A quote in the policy finds nothing and is not refused.
    QTest::newRow("quote typed") << "" << "AN'01" << "" << "" << none << none << QStringList();
    QTest::newRow("nothing matches") << "" << "AN00001" << "" << "" << QDate(2020, 1, 1) << QDate(2020, 12, 31)
                                     << QStringList();
}

void TestClaims::advancedSearch()
{
    QFETCH(QString, family);
    QFETCH(QString, policy);
    QFETCH(QString, number);
    QFETCH(QString, companyClaim);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, found);
    ClaimFirm f;
    f.claim("AN00001");
    f.claim("AN00001");
    f.claim("AN00002");
    // The updates address serials 1 to 3, which the three claims created in a fresh firm receive.
    f.sql("UPDATE sinistres.SINISTRES SET DATE_SIN = '2024-01-15', NUM_SIN_CIE = 'S-77' WHERE NUM_SERIE = 1");
    f.sql("UPDATE sinistres.SINISTRES SET DATE_SIN = '2024-02-10' WHERE NUM_SERIE = 2");
    f.sql("UPDATE sinistres.SINISTRES SET DATE_SIN = '2024-02-11' WHERE NUM_SERIE = 3");
    const claims::ClaimCriteria criteria{family, policy, number, companyClaim, from, to};
    QStringList numbers;
    for (const claims::FoundClaim &c : claims::searchClaims(f.db, criteria))
        numbers << c.number;
    QCOMPARE(numbers, found);
}

void TestClaims::companyListGreysCompaniesWithoutClaims()
{
    ClaimFirm f;
    // AAA gets no claim and must still be listed, with a count of 0.
    f.sql("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES ('AAA', 'SANS SINISTRE'), ('XYZ', 'AUTRE')");
    f.claim();
    f.claim();
    // The company is written in lowercase and still counted under XYZ, so codes are matched
    // ignoring case.
    f.sql("UPDATE sinistres.SINISTRES SET COMPAGNIE = 'xyz' WHERE NUM_SERIE = 2");
    QStringList list;
    for (const claims::CompanyChoice &c : claims::companiesForClaimList(f.db))
        list << QStringLiteral("%1:%2").arg(c.code).arg(c.claims);
    // Each company is listed as code:count in code order.
    QCOMPARE(list, (QStringList{"AAA:0", "ABC:1", "XYZ:1"}));
}

void TestClaims::claimListPrintsThePeriodAndItsCompanies_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::newRow("by date") << false;
    QTest::newRow("grouped by company") << true;
}

void TestClaims::claimListPrintsThePeriodAndItsCompanies()
{
    QFETCH(bool, grouped);
    ClaimFirm f;
    f.sql("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES ('XYZ', 'MUTUELLE XYZ')");
    for (int i = 0; i < 4; ++i)
        f.claim();
    // In the period, 1 March to 31 March 2024, are claim 1 on the first day, claim 2 on the last
    // day and claim 4 on 15 March; claim 3 falls on 1 April.
    f.sql("UPDATE sinistres.SINISTRES SET DATE_SIN = '2024-03-01', EVALUATION = 1000, COUT = 0 WHERE NUM_SERIE = 1");
    f.sql("UPDATE sinistres.SINISTRES SET DATE_SIN = '2024-03-31', EVALUATION = 250.5, COMPAGNIE = 'XYZ'"
          " WHERE NUM_SERIE = 2");
    f.sql("UPDATE sinistres.SINISTRES SET DATE_SIN = '2024-04-01' WHERE NUM_SERIE = 3");   // after the period
    f.sql("UPDATE sinistres.SINISTRES SET DATE_SIN = '2024-03-15', COMPAGNIE = 'XYZ' WHERE NUM_SERIE = 4");

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sinistres.pdf"));
    claims::ClaimListReport report(f.db, QDate(2024, 3, 1), QDate(2024, 3, 31), {"ABC", "XYZ"}, grouped);
    QVERIFY(!report.isEmpty());
    printing::renderToPdf(report, pdf);
    const QStringList lines = support::pdfLines(support::pdfText(pdf));
    const QString text = lines.join(QLatin1Char('\n'));
    // QVERIFY2 prints the whole extracted text when the period line is missing.
    QVERIFY2(text.contains(QStringLiteral("du 01/03/2024 au 31/03/2024")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("20241")) && text.contains(QStringLiteral("20242")));
    QVERIFY(!text.contains(QStringLiteral("20243")));
    // 1250.50 is the evaluations of claims 1 and 2, 1000 + 250.5; claim 4 has none set.
    QVERIFY(text.contains(QStringLiteral("1250.50")));
    // Three claims are counted: 1, 2 and 4.
    QVERIFY(text.contains(QStringLiteral("Total : 3 sinistre(s)")));
    // The company heading appears only in the grouped layout.
    QCOMPARE(text.contains(QStringLiteral("Compagnie XYZ MUTUELLE XYZ")), grouped);
    // One company only; a period without claim says so.
    claims::ClaimListReport onlyAbc(f.db, QDate(2024, 3, 1), QDate(2024, 3, 31), {"abc"}, grouped);
    QVERIFY(!onlyAbc.isEmpty());
    claims::ClaimListReport empty(f.db, QDate(2023, 1, 1), QDate(2023, 12, 31), {"ABC", "XYZ"}, grouped);
    QVERIFY(empty.isEmpty());
    // A list with no company selected is empty.
    claims::ClaimListReport noCompany(f.db, QDate(2024, 3, 1), QDate(2024, 3, 31), {}, grouped);
    QVERIFY(noCompany.isEmpty());
    // Each layout is registered under the name that reportName gives for it.
    QVERIFY(printing::reportRegistry().contains(claims::ClaimListReport::reportName(grouped)));
}

QTEST_MAIN(TestClaims)
#include "tst_claims.moc"

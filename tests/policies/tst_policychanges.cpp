// A policy's life after its creation: amendments and the former values they keep, the
// bonus-malus with its history and the two-digit years of that history, the building
// index of chosen products, the guarantees a family offers, and the payment lines of a
// policy's receipts. Each change is written whole or refused with nothing written.
#include "firm/Session.h"
#include "policies/PolicyChanges.h"
#include "store/Database.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QSqlQuery>
#include <QtTest>

using store::Database;
using store::Money;
using support::refusalOf;
using support::sql;
using support::texts;

namespace {

// Every right except the policies access, which is set to the given level under the user name
// ADMIN.
void logIn(firm::AccessLevel policies)
{
    firm::CurrentUser user = TestFirm::everyRight();
    user.userName = QStringLiteral("ADMIN");
    user.policies = policies;
    firm::session().currentUser = user;
}

// Dumps the four tables an amendment or bonus change can touch, so that a refusal can be shown to
// have written nothing.
QStringList snapshot(Database &db)
{
    return support::snapshot(db, {"polices.POLICES", "polices.AVENANTS", "polices.HISTORIQUE_BONUS",
                                  "polices.GARANTIES"});
}

// The field name is placed into the SQL text and the policy number is bound as a parameter. A NULL
// field reads as an empty string.
QString policyText(Database &db, const char *field, const QString &number = QStringLiteral("AN00001"))
{
    return db.scalar(QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_POLICE = ?").arg(QLatin1String(field)),
                     {number})
        .toString();
}

}  // namespace

// A new firm is built for each test and dropped after it, so every test starts from the same two
// policies and two amendments.
class TestPolicyChanges : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFirm> m_firm;
    Database &db() { return m_firm->db(); }

    // The lower-case `risque` is what was typed. The `risk` values, in the order mark, risk,
    // family, company, product code, product label and guarantees, are what the tests find on the
    // policy afterwards.
    policies::Amendment riskAmendment()
    {
        policies::Amendment a;
        a.effectiveDate = QDate(2024, 6, 1);
        a.situationCode = QStringLiteral("ENCO");
        a.situationLabel = QStringLiteral("En cours");
        a.movementCode = QStringLiteral("CHVE");
        a.comments = QStringLiteral("typed by the user");
        a.risque = QStringLiteral("peugeot 3008");
        a.risk = {QStringLiteral("PEUGEOT"), QStringLiteral("PEUGEOT 3008"), QStringLiteral("AUTO"), QStringLiteral("MAAF"),
                  QStringLiteral("P2"), QStringLiteral("Auto tous risques"), QStringLiteral("RC DR VOL")};
        return a;
    }

private Q_SLOTS:
    // AN00001 has bonus 0.95 from month 03 of 2020. AN00002 has bonus 0 with no month or year.
    // Amendments 1 and 4 already exist for AN00001.
    void init()
    {
        m_firm = std::make_unique<TestFirm>();
        logIn(firm::AccessLevel::Total);
        sql(db(), QStringLiteral(
                      "INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, SITUATION, CODE_MVT, MRQ_BIEN, RISQUE,"
                      " FAMILLE_PRODUIT, COMPAGNIE, CODE_PRODUIT, LIBELLE_PRODUIT, GARANTIES, TIT_CONTRACTAN,"
                      " NOM_CONTRACTAN, PRE_CONTRACTAN, ADR_CONTRACTAN, CP_CONTRACTAN, VILLE_CONTRACTAN, BONUS,"
                      " BONUS_MOIS, BONUS_ANNEE, FRACTION) VALUES"
                      " ('AN00001', 1, '41100001', 'ENCO', 'AN', 'RENAULT', 'CLIO', 'AUTO', 'MAAF', 'P1', 'Auto tiers',"
                      " 'RC DR', 'M', 'DUPONT', 'JEAN', '1 RUE HAUTE', '69001', 'LYON', 0.95, '03', '2020', 12),"
                      " ('AN00002', 1, '41100001', 'ENCO', 'AN', '', 'MAISON', 'HAB', 'MAAF', 'H1', 'Habitation',"
                      " '', 'M', 'DUPONT', 'JEAN', '1 RUE HAUTE', '69001', 'LYON', 0, NULL, NULL, 1)"));
        sql(db(), QStringLiteral("INSERT INTO polices.AVENANTS (NUM_POLICE, NUM_MVT, CODE_MVT, LIBELLE) VALUES"
                                 " ('AN00001', 1, 'AN', 'premier'), ('AN00001', 4, 'AN', 'quatrième')"));
    }
    void cleanup() { m_firm.reset(); }

    // A new risk amendment: written when accepted, numbered after the highest, its
    // comment the former risk, the policy with the new risk and the chosen codes.
    void aRiskAmendmentChangesTheRiskAndKeepsTheFormerOne()
    {
        // The number is given in lower case and the policy is still found. The new number is the
        // highest, 4, plus one, not the count plus one.
        const int number = policies::saveAmendment(db(), QStringLiteral("an00001"), riskAmendment());
        QCOMPARE(number, 5);
        // The label holds the former mark, risk, family, company, product code, product label and
        // guarantees, joined by spaces.
        QCOMPARE(texts(db(), QStringLiteral("SELECT LIBELLE FROM polices.AVENANTS WHERE NUM_MVT = 5")),
                 QStringList{QStringLiteral("RENAULT CLIO AUTO MAAF P1 Auto tiers RC DR")});
        // The risk is stored in upper case, whatever case was typed.
        QCOMPARE(texts(db(), QStringLiteral("SELECT RISQUE || '|' || CODE_MVT || '|' || DATE_EFFET FROM polices.AVENANTS"
                                            " WHERE NUM_MVT = 5")),
                 QStringList{QStringLiteral("PEUGEOT 3008|CHVE|2024-06-01")});
        QCOMPARE(policyText(db(), "RISQUE"), QStringLiteral("PEUGEOT 3008"));
        QCOMPARE(policyText(db(), "CODE_PRODUIT"), QStringLiteral("P2"));
        QCOMPARE(policyText(db(), "GARANTIES"), QStringLiteral("RC DR VOL"));
        QCOMPARE(policyText(db(), "CODE_MVT"), QStringLiteral("CHVE"));

        // Opened again and accepted with other values: the former risk stays in its
        // comment, and the policy is not touched again.
        sql(db(), QStringLiteral("UPDATE polices.POLICES SET SITUATION = 'SUSP', RISQUE = 'AUTRE'"
                                 " WHERE NUM_POLICE = 'AN00001'"));
        policies::Amendment again = riskAmendment();
        // Number 5 edits the existing amendment instead of adding a new one.
        again.number = 5;
        again.comments = QStringLiteral("nouveau commentaire");
        again.situationCode = QStringLiteral("RESI");
        again.effectiveDate = QDate(2024, 7, 1);
        QCOMPARE(policies::saveAmendment(db(), QStringLiteral("AN00001"), again), 5);
        // The label still holds the first former risk, while the situation and the date take their
        // new values.
        QCOMPARE(texts(db(), QStringLiteral("SELECT LIBELLE || '|' || CODE_SITUATION || '|' || DATE_EFFET"
                                            " FROM polices.AVENANTS WHERE NUM_MVT = 5")),
                 QStringList{QStringLiteral("RENAULT CLIO AUTO MAAF P1 Auto tiers RC DR|RESI|2024-07-01")});
        QCOMPARE(policyText(db(), "SITUATION"), QStringLiteral("SUSP"));
        QCOMPARE(policyText(db(), "RISQUE"), QStringLiteral("AUTRE"));
    }

    void anAddressAmendmentStoresTheFormerAddressNotTheTypedComment()
    {
        policies::Amendment a = riskAmendment();
        // The movement code is given in lower case.
        a.movementCode = QStringLiteral("chad");
        // The holder fields are title, name, first name, two address lines, postcode and city. The
        // second address line is empty here.
        a.holder = {QStringLiteral("MME"), QStringLiteral("MARTIN"), QStringLiteral("ANNE"), QStringLiteral("2 RUE BASSE"),
                    QString(), QStringLiteral("44000"), QStringLiteral("NANTES")};
        // AN00002 has no amendments yet, so its first one is number 1.
        QCOMPARE(policies::saveAmendment(db(), QStringLiteral("AN00002"), a), 1);
        // These are the former holder fields joined by spaces. The empty second address line
        // leaves the double space before 69001.
        QCOMPARE(texts(db(), QStringLiteral("SELECT LIBELLE FROM polices.AVENANTS WHERE NUM_POLICE = 'AN00002'")),
                 QStringList{QStringLiteral("M DUPONT JEAN 1 RUE HAUTE  69001 LYON")});
        QCOMPARE(policyText(db(), "NOM_CONTRACTAN", QStringLiteral("AN00002")), QStringLiteral("MARTIN"));
        QCOMPARE(policyText(db(), "VILLE_CONTRACTAN", QStringLiteral("AN00002")), QStringLiteral("NANTES"));
        // The risk of an address amendment is not the page's: it stays.
        QCOMPARE(policyText(db(), "RISQUE", QStringLiteral("AN00002")), QStringLiteral("MAISON"));
    }

    void aRefusedAmendmentWritesNothing_data()
    {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << "AN00001" << QDate() << 0 << int(firm::AccessLevel::Total)
                                 << "Date d'effet incorrecte";
        QTest::newRow("unknown policy") << "ZZ" << QDate(2024, 1, 1) << 0 << int(firm::AccessLevel::Total)
                                        << "La police ZZ n'existe pas.";
        QTest::newRow("unknown amendment") << "AN00001" << QDate(2024, 1, 1) << 9 << int(firm::AccessLevel::Total)
                                           << "L'avenant 9 de la police AN00001 n'existe pas.";
        // ReadOnly access to policies is refused even though the other rights are total.
        QTest::newRow("read-only user") << "AN00001" << QDate(2024, 1, 1) << 0 << int(firm::AccessLevel::ReadOnly)
                                        << "Vos droits d'accès au fichier polices ne permettent pas cette opération.";
    }
    void aRefusedAmendmentWritesNothing()
    {
        QFETCH(QString, policy);
        QFETCH(QDate, date);
        QFETCH(int, number);
        QFETCH(int, access);
        QFETCH(QString, message);
        logIn(firm::AccessLevel(access));
        const QStringList before = snapshot(db());
        policies::Amendment a = riskAmendment();
        a.effectiveDate = date;
        a.number = number;
        // refusalOf returns the refusal's message, and "(accepté)" when nothing is refused.
        QCOMPARE(refusalOf([&] { policies::saveAmendment(db(), policy, a); }), message);
        QCOMPARE(snapshot(db()), before);
    }

    // The bounds 0.50 and 3.50 are both accepted, 0.49 and 3.51 are both refused, and 0 is refused
    // as well.
    void theBonusMustLieWithinItsBounds_data()
    {
        QTest::addColumn<QString>("coefficient");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0.49") << "0.49" << false;
        QTest::newRow("0.50") << "0.50" << true;
        QTest::newRow("3.50") << "3.50" << true;
        QTest::newRow("3.51") << "3.51" << false;
        QTest::newRow("0") << "0" << false;
    }
    void theBonusMustLieWithinItsBounds()
    {
        QFETCH(QString, coefficient);
        QFETCH(bool, accepted);
        const QStringList before = snapshot(db());
        // Month "1" is stored as "01", and year "24" is stored with its century.
        const QString outcome = refusalOf([&] {
            policies::setNewBonus(db(), QStringLiteral("AN00001"), *Money::parse(coefficient), QStringLiteral("1"),
                                  QStringLiteral("24"), true);
        });
        if (!accepted) {
            QCOMPARE(outcome, policies::refusedBonusMessage());
            QCOMPARE(snapshot(db()), before);
            return;
        }
        QCOMPARE(outcome, QStringLiteral("(accepté)"));
        QCOMPARE(Money::fromDouble(db().scalar(QStringLiteral("SELECT BONUS FROM polices.POLICES WHERE NUM_POLICE = 'AN00001'"))
                                       .toDouble()),
                 *Money::parse(coefficient));
        QCOMPARE(policyText(db(), "BONUS_MOIS"), QStringLiteral("01"));
        QCOMPARE(policyText(db(), "BONUS_ANNEE"), QStringLiteral("2024"));
    }

    // The former bonus goes to the history only when asked and when it is not 0. That is why
    // AN00002's 0 leaves no row.
    void theFormerBonusGoesToTheHistoryWhenAsked_data()
    {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("kept") << "AN00001" << true << QStringList{QStringLiteral("0.95|03|2020")};
        QTest::newRow("not asked") << "AN00001" << false << QStringList{};
        QTest::newRow("former bonus 0") << "AN00002" << true << QStringList{};
    }
    void theFormerBonusGoesToTheHistoryWhenAsked()
    {
        QFETCH(QString, policy);
        QFETCH(bool, keep);
        QFETCH(QStringList, history);
        policies::setNewBonus(db(), policy, *Money::parse(QStringLiteral("0.90")), QStringLiteral("04"),
                              QStringLiteral("2021"), keep);
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("SELECT BONUS, MOIS, ANNEE FROM polices.HISTORIQUE_BONUS WHERE NUM_POLICE = ?"),
                                {policy});
        while (q.next())
            rows << Money::fromDouble(q.value(0).toDouble()).toString() + QLatin1Char('|') + q.value(1).toString()
                        + QLatin1Char('|') + q.value(2).toString();
        QCOMPARE(rows, history);
    }

    // With the current year given, a typed year above its last two digits takes the previous
    // century and one at or below takes the current century. One digit counts as two with a
    // leading 0, four digits stay as typed, and an empty year stays empty.
    void aTwoDigitYearTakesItsCentury_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("currentYear");
        QTest::addColumn<QString>("year");
        QTest::newRow("98 in 2024") << "98" << 2024 << "1998";
        QTest::newRow("05 in 2024") << "05" << 2024 << "2005";
        QTest::newRow("24 in 2024") << "24" << 2024 << "2024";
        QTest::newRow("25 in 2024") << "25" << 2024 << "1925";
        QTest::newRow("7 in 2024") << "7" << 2024 << "2007";
        QTest::newRow("four digits") << "1987" << 2024 << "1987";
        QTest::newRow("empty") << "" << 2024 << "";
    }
    void aTwoDigitYearTakesItsCentury()
    {
        QFETCH(QString, typed);
        QFETCH(int, currentYear);
        QFETCH(QString, year);
        QCOMPARE(policies::fullBonusYear(typed, currentYear), year);
    }

    void theIndexChangesThePoliciesOfTheCheckedProductsOnly()
    {
        // Only H1 and I9 are expected to be offered; the AUTO product P1 is not.
        sql(db(), QStringLiteral("INSERT INTO codes_cab.PRODUITS (CODE, LIBELLE, FAMILLE, CODE_CIE) VALUES"
                                 " ('H1', 'Habitation', 'HAB', 'MAAF'), ('P1', 'Auto tiers', 'AUTO', 'MAAF'),"
                                 " ('I9', 'Immeuble', 'IMM', 'AXA')"));
        QStringList captions;
        for (const policies::IndexProduct &p : policies::indexProducts(db()))
            captions << p.caption();
        QCOMPARE(captions, (QStringList{QStringLiteral("MAAF - HAB (H1) Habitation"),
                                        QStringLiteral("AXA - IMM (I9) Immeuble")}));
        // A comma is not accepted as the decimal separator.
        QCOMPARE(refusalOf([&] { policies::setIndexForProducts(db(), {QStringLiteral("H1")}, QStringLiteral("12,5")); }),
                 QStringLiteral("La valeur d'indice doit être un nombre."));
        // The codes match whatever their case. The result is 1 because only AN00002 uses H1 and no
        // policy uses I9.
        QCOMPARE(policies::setIndexForProducts(db(), {QStringLiteral("h1"), QStringLiteral("I9")}, QStringLiteral("812.4")),
                 1);
        QCOMPARE(policyText(db(), "INDICE", QStringLiteral("AN00002")), QStringLiteral("812.4"));
        // AN00001's product P1 was not chosen, so its index stays empty.
        QCOMPARE(policyText(db(), "INDICE", QStringLiteral("AN00001")), QString());
    }

    void aFamilyListNamesWholeItems_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("names");
        // Items are separated by ";" and compared whole, ignoring case. The last separator is
        // optional, and an empty family matches nothing.
        QTest::newRow("second item") << "AUTO;HAB;" << "HAB" << true;
        QTest::newRow("other case") << "auto;hab;" << "HAB" << true;
        QTest::newRow("prefix of an item") << "HABI;" << "HAB" << false;
        QTest::newRow("item inside a code") << "AUTOMOBILE;" << "AUTO" << false;
        QTest::newRow("no last separator") << "AUTO;HAB" << "HAB" << true;
        QTest::newRow("empty family") << "AUTO;" << "" << false;
    }
    void aFamilyListNamesWholeItems()
    {
        QFETCH(QString, list);
        QFETCH(QString, family);
        QFETCH(bool, names);
        QCOMPARE(policies::familyListNames(list, family), names);
    }

    void thePickerOffersTheFamilysGuaranteesAndAddsOnlyNewOnes()
    {
        // The list is emptied first, so only these three guarantees are considered.
        sql(db(), QStringLiteral("DELETE FROM codes.LISTE_GARANTIES"));
        sql(db(), QStringLiteral("INSERT INTO codes.LISTE_GARANTIES (CODE, LIBELLE, ORDRE, FAMILLE) VALUES"
                                 " ('RC', 'Responsabilité', 100, 'AUTO;HAB;'), ('VOL', 'Vol', 50, 'HABI;'),"
                                 " ('DDE', 'Dégâts des eaux', 80, 'hab;')"));
        QStringList offered;
        for (const policies::GuaranteeChoice &g : policies::guaranteesOfFamily(db(), QStringLiteral("HAB")))
            offered << g.code;
        // RC and DDE name HAB, in any case. VOL names only HABI.
        QCOMPARE(offered, (QStringList{QStringLiteral("RC"), QStringLiteral("DDE")}));

        sql(db(), QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE, CODE_GAR, MONTANT) VALUES ('AN00002', 'RC', 500)"));
        // "rc" matches the policy's existing RC regardless of case, so only DDE is added, at 0.00.
        // RC keeps its 500.
        QCOMPARE(policies::addGuarantees(db(), QStringLiteral("AN00002"), {QStringLiteral("rc"), QStringLiteral("DDE")}), 1);
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("SELECT CODE_GAR, MONTANT FROM polices.GARANTIES WHERE NUM_POLICE = 'AN00002'"
                                               " ORDER BY CODE_GAR"));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + Money::fromDouble(q.value(1).toDouble()).toString();
        QCOMPARE(rows, (QStringList{QStringLiteral("DDE|0.00"), QStringLiteral("RC|500.00")}));
    }

    // The payments of a policy follow its receipts into the history; a line covering two
    // of its receipts gives two rows; the "QT" lines and other policies' receipts do not
    // show.
    void thePaymentsOfAPolicyIncludeThoseOfItsSettledReceipts()
    {
        // Receipt 10 belongs to AN00001 and receipt 11 to AN00002, in the open receipts. Receipt 7
        // of AN00001 is in COMPTAR.
        sql(db(), QStringLiteral("INSERT INTO compta.COMPTA (NUM_SERIE, NUM_POLICE, NUM_COMPTE, CODE, CIE, ECHEANCE, TOT_DEBIT)"
                                 " VALUES (10, 'AN00001', '41100001', 'TE', 'MAAF', '2024-02-01', 120.5),"
                                 " (11, 'AN00002', '41100001', 'TE', 'MAAF', '2024-02-01', 80)"));
        sql(db(), QStringLiteral("INSERT INTO compta.COMPTAR (NUM_SERIE, NUM_POLICE, NUM_COMPTE) VALUES"
                                 " (7, 'AN00001', '41100001')"));
        // NSQ lists the receipts each payment covers. "deux" names 10 twice among "10;11;10", the
        // QT line is excluded, and "autre" covers only AN00002's receipt.
        sql(db(), QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, CODE, LIBELLE, CREDIT, NSQ) VALUES"
                                 " ('41100001', '2024-01-05T00:00:00', 'CHQ', 'ancien', 50, '7'),"
                                 " ('41100001', '2024-02-05T00:00:00', 'CHQ', 'deux', 200, '10;11;10'),"
                                 " ('41100001', '2024-02-06T00:00:00', 'QT', 'quittance', 0, '10'),"
                                 " ('41100001', '2024-02-07T00:00:00', 'CHQ', 'autre', 80, '11')"));
        QStringList rows;
        for (const policies::PolicyPayment &p :
             policies::paymentsOfPolicy(db(), QStringLiteral("41100001"), QStringLiteral("AN00001")))
            rows << p.label + QLatin1Char('|') + p.credit.toString();
        // "deux" gives two rows for AN00001's two mentions of receipt 10. "ancien" is reached
        // through COMPTAR's receipt 7 and comes last.
        QCOMPARE(rows, (QStringList{QStringLiteral("deux|200.00"), QStringLiteral("deux|200.00"),
                                    QStringLiteral("ancien|50.00")}));

        QStringList receipts;
        // Receipt 10 is found with its policy, due date and total of 120.50. Receipt 99 gives the
        // "Non Trouvée" line.
        for (const policies::PaymentReceipt &r : policies::receiptsOfPayment(db(), QStringLiteral("10;99")))
            receipts << (r.found ? r.policy + QLatin1Char('|') + r.dueDate.toString(QStringLiteral("dd/MM/yyyy"))
                                       + QLatin1Char('|') + r.total.toString()
                                 : QStringLiteral("Non Trouvée"));
        QCOMPARE(receipts, (QStringList{QStringLiteral("AN00001|01/02/2024|120.50"), QStringLiteral("Non Trouvée")}));
    }
};

// No widget is built, so a non-GUI application is enough.
QTEST_GUILESS_MAIN(TestPolicyChanges)
#include "tst_policychanges.moc"

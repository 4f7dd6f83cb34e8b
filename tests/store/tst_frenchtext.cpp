/*
 * Checks the French-aware text helpers foldForCompare, compareFrench, equalsFrench and
 * startsWithFrench against one another. The folded string from foldForCompare serves as the
 * reference: each comparison or prefix test must give the same sign or answer as a plain QString
 * compare or startsWith on the folded forms. Most slots pair a _data table with a checker. One
 * slot crosses a fixed list of awkward texts pair by pair, and one sorts a name list to pin the
 * order users see.
 */
#include <QtTest>

#include "store/FrenchText.h"

#include <algorithm>

using namespace store;

namespace {
// Collapses any comparison result to -1, 0 or 1, since compareFrench and QString::compare promise
// only the sign. For example, sign(-7) is (0) - (1) = -1.
int sign(int v) { return (v > 0) - (v < 0); }
} // namespace

class TestFrenchText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldDropsCaseAccentsAndLigatures_data();
    void foldDropsCaseAccentsAndLigatures();
    void compareAgreesWithTheFoldedForms_data();
    void compareAgreesWithTheFoldedForms();
    void everyPairOrdersAsItsFoldedForms();
    void sortedNamesFollowFrenchExpectations();
    void startsWithIgnoresCaseAndAccents_data();
    void startsWithIgnoresCaseAndAccents();
};

void TestFrenchText::foldDropsCaseAccentsAndLigatures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    QTest::newRow("ascii") << "Dupont-Martin" << "dupont-martin";
    QTest::newRow("acute capital") << "Émile" << "emile";
    QTest::newRow("all French accents") << "àâäçéèêëîïôöùûüÿ" << "aaaceeeeiioouuuy";
    QTest::newRow("capital accents") << "ÀÂÇÉÈÊËÎÏÔÙÛÜŸ" << "aaceeeeiiouuuy";
    QTest::newRow("oe ligature") << "Œuvre" << "oeuvre";
    QTest::newRow("small oe ligature") << "cœur" << "coeur";
    QTest::newRow("ae ligature") << "Lætitia" << "laetitia";
    QTest::newRow("capital ae") << "ÆGIR" << "aegir";
    // ß folds to two letters, so the folded string can be longer than its input.
    QTest::newRow("sharp s") << "Straße" << "strasse";
    // Built from UTF-8 bytes so the accent is a separate mark after a plain E, not one precomposed
    // letter. It must fold the same as the "acute capital" row.
    QTest::newRow("already decomposed") << QString::fromUtf8("E\xCC\x81mile") << "emile";
    QTest::newRow("digits and spaces kept") << "Saint-Étienne 42000" << "saint-etienne 42000";
    QTest::newRow("empty") << "" << "";
}

void TestFrenchText::foldDropsCaseAccentsAndLigatures()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(foldForCompare(text), folded);
    // The expected value is already folded, so compareFrench must also count it equal to the raw
    // text.
    QCOMPARE(compareFrench(text, folded), 0);
}

void TestFrenchText::compareAgreesWithTheFoldedForms_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("accent and case") << "Émile" << "EMILE" << 0;
    QTest::newRow("ligature against letters") << "ŒUVRE" << "oeuvre" << 0;
    QTest::newRow("sharp s against ss") << "Strasse" << "STRAßE" << 0;
    QTest::newRow("decomposed against composed") << QString::fromUtf8("e\xCC\x80lve") << "ÈLVE" << 0;
    QTest::newRow("ascii case only") << "dupont" << "DUPONT" << 0;
    QTest::newRow("ascii order ignores case") << "abc" << "ABD" << -1;
    QTest::newRow("prefix sorts first") << "Paris" << "PARIS 15" << -1;
    // "Éveux" folds to "eveux", which extends "eve", so the longer text sorts after it.
    QTest::newRow("longer sorts after") << "Éveux" << "EVE" << 1;
    // "é" must not sort after "z" as its code would make it.
    QTest::newRow("accent sorts with its letter") << "étoile" << "zèbre" << -1;
    // The folded forms are "oedipe" and "oeuf". They first differ at the third letter, where d <
    // u, hence -1.
    QTest::newRow("oe ligature sorts as o-e") << "Œdipe" << "Oeuf" << -1;
    // "oeuf" against "of" differs at the second letter, e < f. The ligature must act as two
    // letters, not as one letter against 'O'.
    QTest::newRow("ligature against o-f") << "Œuf" << "Of" << -1;
    // Texts outside the Latin table take the slow way and must agree with it.
    QTest::newRow("greek case") << "ΣΟΦΙΑ" << "σοφια" << 0;
    QTest::newRow("curly apostrophe") << "L’Haÿ" << "l’hay" << 0;
    QTest::newRow("mixed latin and greek") << "Éta η" << "eta Η" << 0;
    QTest::newRow("empty against text") << "" << "a" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
}

void TestFrenchText::compareAgreesWithTheFoldedForms()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // Each row is checked both ways round, so compareFrench must give opposite signs when its
    // arguments swap.
    QCOMPARE(sign(compareFrench(a, b)), expected);
    QCOMPARE(sign(compareFrench(b, a)), -expected);
    QCOMPARE(sign(foldForCompare(a).compare(foldForCompare(b))), expected);
    // equalsFrench must be true exactly for the rows that expect 0.
    QCOMPARE(equalsFrench(a, b), expected == 0);
}

void TestFrenchText::everyPairOrdersAsItsFoldedForms()
{
    // Mixes of plain ASCII runs, accented letters, loose combining marks, ligatures and
    // characters outside the Latin range, so that every way through the comparison meets
    // every other.
    const QStringList texts{
        "", "e", "E", "é", QString::fromUtf8("e\xCC\x81"), QString::fromUtf8("e\xCC\x81" "a"), "ea",
        "eb", "oe", "Œ", "œa", "of", "ss", "ß", "st", "Saint-Denis", "SAINT DENIS", "Saint-Dénis",
        "L’Isle", "L'Isle", "Ωmega", "ωmegb", "ǅ", "dž", "dz", "Ŀ", "l·", "ﬁn", "fin",
    };
    // Every ordered pair is tried, each text against itself included. That is 29 × 29 = 841
    // comparisons and 841 prefix checks.
    for (const QString &a : texts) {
        for (const QString &b : texts) {
            const int expected = sign(foldForCompare(a).compare(foldForCompare(b)));
            // QFAIL stops at the first mismatch and names the pair, since the pairs are not
            // separate data rows.
            if (sign(compareFrench(a, b)) != expected)
                QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\"").arg(a, b)));
            // The same pairs also cover an empty prefix and prefixes longer than the text.
            if (startsWithFrench(a, b) != foldForCompare(a).startsWith(foldForCompare(b)))
                QFAIL(qPrintable(QStringLiteral("\"%1\" starts with \"%2\"").arg(a, b)));
        }
    }
}

void TestFrenchText::sortedNamesFollowFrenchExpectations()
{
    QStringList names{"Zola", "école", "Eclair", "ÉCOLE", "Ève", "evian", "Œuvre", "Ouest",
                      "oeil", "Abbé", "abbaye"};
    // "école" and "ÉCOLE" compare equal, so only a stable sort keeps them in input order as the
    // expected list needs.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return compareFrench(a, b) < 0; });
    // "abbaye" precedes "Abbé" because folded "abbaye" beats "abbe" at a < e. "oeil" precedes
    // "Œuvre" at i < u, which precedes "Ouest" at e < u.
    const QStringList expected{"abbaye", "Abbé", "Eclair", "école", "ÉCOLE", "Ève", "evian",
                               "oeil", "Œuvre", "Ouest", "Zola"};
    QCOMPARE(names, expected);
}

void TestFrenchText::startsWithIgnoresCaseAndAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("starts");

    QTest::newRow("accented text, plain prefix") << "Évreux" << "evr" << true;
    QTest::newRow("plain text, accented prefix") << "EVREUX" << "Év" << true;
    // "o" is a prefix of folded "oeuvre", so a prefix may stop halfway through the letters a
    // ligature folds to.
    QTest::newRow("half a ligature") << "Œuvre" << "o" << true;
    QTest::newRow("whole ligature") << "oeuvre" << "Œu" << true;
    QTest::newRow("empty prefix") << "Paris" << "" << true;
    QTest::newRow("whole text") << "Paris" << "PARIS" << true;
    QTest::newRow("prefix longer than text") << "Pau" << "Paul" << false;
    QTest::newRow("different letter") << "Lyon" << "Li" << false;
    QTest::newRow("outside the Latin table") << "Ωmega" << "ω" << true;
}

void TestFrenchText::startsWithIgnoresCaseAndAccents()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(bool, starts);
    QCOMPARE(startsWithFrench(text, prefix), starts);
    // The expectation must also hold for the folded-string prefix rule, keeping the two in step.
    QCOMPARE(foldForCompare(text).startsWith(foldForCompare(prefix)), starts);
}

QTEST_APPLESS_MAIN(TestFrenchText)
#include "tst_frenchtext.moc"

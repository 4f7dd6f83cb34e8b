/*
 * Exercises store::Money, a fixed-point amount held as a signed 64-bit count of ten-thousandths
 * (fromUnits(1) prints as 0.0001), through data-driven QtTest slots. Conversions from double,
 * typed text and screen entry come first, then display, arithmetic, division by a rate or a count,
 * splitting, overflow and compile-time use. Most rounding rows are ties checked in both
 * directions, because every rounding path must round half to even. Failures show three ways:
 * StoreError with French text for unreadable stored doubles, an empty optional from parse, and
 * std::invalid_argument or std::overflow_error from arithmetic.
 */
#include <QtTest>

#include "store/Money.h"
#include "store/StoreError.h"

#include <limits>

using store::Money;

namespace {
// The extreme unit counts. In ten-thousandths maxUnits reads as 922337203685477.5807 and minUnits
// as -922337203685477.5808, as the parse and toString rows show.
constexpr qint64 maxUnits = std::numeric_limits<qint64>::max();
constexpr qint64 minUnits = std::numeric_limits<qint64>::min();

// Flattens the shares into raw unit counts, so a whole split result compares against one QList row
// and QtTest prints both lists when they differ.
QList<qint64> unitsOf(const std::vector<Money> &shares)
{
    QList<qint64> units;
    for (Money m : shares)
        units.append(m.units());
    return units;
}
} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromDoubleRoundsTheShortestDecimalHalfToEven_data();
    void fromDoubleRoundsTheShortestDecimalHalfToEven();
    void fromDoubleRefusesWhatIsNoAmount_data();
    void fromDoubleRefusesWhatIsNoAmount();
    void toDoubleReadsBackAsTheSameAmount_data();
    void toDoubleReadsBackAsTheSameAmount();

    void parseAcceptsTypedAmounts_data();
    void parseAcceptsTypedAmounts();
    void parseRefusesCommasAndGarbage_data();
    void parseRefusesCommasAndGarbage();
    void enteredAmountsHaveTwoDecimalsWithinTheBound_data();
    void enteredAmountsHaveTwoDecimalsWithinTheBound();

    void toStringShowsRoundedDecimals_data();
    void toStringShowsRoundedDecimals();

    void sumsAreExactWhereDoublesDrift();
    void comparisonsAndZero();
    void multiplyByRateRoundsHalfToEven_data();
    void multiplyByRateRoundsHalfToEven();
    void dividedByRoundsHalfToEven_data();
    void dividedByRoundsHalfToEven();

    void splitPutsTheRemainderOnTheLastShare_data();
    void splitPutsTheRemainderOnTheLastShare();
    void splitRefusesNoShare();

    void overflowThrows();
    void usableInConstantExpressions();
};

// fromDouble rounds the double's shortest decimal form to ten-thousandths, with ties going to the
// even unit. For example, 0.00015 is 1.5 units and becomes 2, and 0.00025 is 2.5 units and also
// becomes 2. In a negative tie the sign is kept and the magnitude rounds the same way.
void TestMoney::fromDoubleRoundsTheShortestDecimalHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");

    QTest::newRow("2.675 stays 2.675 (binary 2.67499...)") << 2.675 << qint64(26750);
    QTest::newRow("0.00005 tie to even 0") << 0.00005 << qint64(0);
    QTest::newRow("0.00015 tie to even 0.0002") << 0.00015 << qint64(2);
    QTest::newRow("0.00025 tie to even 0.0002") << 0.00025 << qint64(2);
    QTest::newRow("0.00035 tie to even 0.0004") << 0.00035 << qint64(4);
    QTest::newRow("-0.00015 tie to even -0.0002") << -0.00015 << qint64(-2);
    QTest::newRow("-0.00025 tie to even -0.0002") << -0.00025 << qint64(-2);
    QTest::newRow("just above a tie rounds up") << 0.000051 << qint64(1);
    QTest::newRow("just below a tie rounds down") << 0.0000499 << qint64(0);
    QTest::newRow("1.23456789") << 1.23456789 << qint64(12346);
    QTest::newRow("-1.23456789") << -1.23456789 << qint64(-12346);
    // As a double, 0.1 + 0.2 is 0.30000000000000004, and drift that far below one unit must
    // vanish, giving 3000 units.
    QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << qint64(3000);
    QTest::newRow("negative zero") << -0.0 << qint64(0);
    QTest::newRow("tiny with exponent") << 1e-20 << qint64(0);
    QTest::newRow("large with exponent") << 1.5e11 << qint64(1'500'000'000'000'000);
    // 549755813887.9999 lies just under 2^39, the first magnitude the next test refuses, so it is
    // the largest value still read to the exact ten-thousandth.
    QTest::newRow("largest exact, every ten-thousandth kept") << 549755813887.9999 << qint64(5'497'558'138'879'999);
    QTest::newRow("largest exact, negative") << -549755813887.9999 << qint64(-5'497'558'138'879'999);
    QTest::newRow("1234567.891") << 1234567.891 << qint64(12'345'678'910);
    QTest::newRow("whole euros") << 1500.0 << qint64(15'000'000);
}

void TestMoney::fromDoubleRoundsTheShortestDecimalHalfToEven()
{
    QFETCH(double, value);
    QFETCH(qint64, units);
    QCOMPARE(Money::fromDouble(value).units(), units);
}

// A stored value no double holds to the ten-thousandth is refused with a French message
// rather than rounded to some neighbour.
void TestMoney::fromDoubleRefusesWhatIsNoAmount_data()
{
    // Every row must throw, and every message must name the same bound, 549 755 813 888 €, which
    // is 2^39 euros. 2^39 itself, anything beyond it, NaN and both infinities all fall outside
    // that bound.
    QTest::addColumn<double>("value");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity();
    QTest::newRow("2^39, first inexact") << Money::MaxExactDouble;
    QTest::newRow("-2^39") << -Money::MaxExactDouble;
    QTest::newRow("a thousand billion and a cent") << 999999999999.99;
    QTest::newRow("1.5e14, once read as exact") << 1.5e14;
    QTest::newRow("1e15") << 1e15;
    QTest::newRow("-1e300") << -1e300;
}

void TestMoney::fromDoubleRefusesWhatIsNoAmount()
{
    QFETCH(double, value);
    // If fromDouble returns instead of throwing, the failure message shows the amount it produced
    // through toString4, so the neighbour it rounded to is visible.
    try {
        const Money m = Money::fromDouble(value);
        QFAIL(qPrintable(QStringLiteral("read as %1").arg(m.toString4())));
    } catch (const store::StoreError &e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("Montant enregistré illisible : ")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("inférieur à 549 755 813 888 € en valeur absolue")), qPrintable(e.text()));
    }
}

void TestMoney::toDoubleReadsBackAsTheSameAmount_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<double>("value");
    QTest::newRow("cents") << qint64(123456) << 12.3456;
    QTest::newRow("negative") << qint64(-1) << -0.0001;
    QTest::newRow("large") << qint64(99'999'999'999'999) << 9'999'999'999.9999;
    QTest::newRow("zero") << qint64(0) << 0.0;
}

void TestMoney::toDoubleReadsBackAsTheSameAmount()
{
    QFETCH(qint64, units);
    QFETCH(double, value);
    const Money m = Money::fromUnits(units);
    QCOMPARE(m.toDouble(), value);
    QCOMPARE(Money::fromDouble(m.toDouble()).units(), units);
}

// parse accepts an optional sign, digits with at most one point, and blanks around them. It rounds
// digits past the fourth decimal half to even: 0.00015 is 1.5 units and becomes 2, while
// 2.000250001 is just above the 2.5 tie and becomes 20003. The largest row is exactly maxUnits.
void TestMoney::parseAcceptsTypedAmounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units");

    QTest::newRow("integer") << "12" << qint64(120000);
    QTest::newRow("two decimals") << "12.34" << qint64(123400);
    QTest::newRow("four decimals") << "0.0001" << qint64(1);
    QTest::newRow("negative") << "-3.5" << qint64(-35000);
    QTest::newRow("plus sign") << "+3.5" << qint64(35000);
    QTest::newRow("spaces around") << "  42.10 \t" << qint64(421000);
    QTest::newRow("leading point") << ".25" << qint64(2500);
    QTest::newRow("trailing point") << "7." << qint64(70000);
    QTest::newRow("leading zeros") << "007.5" << qint64(75000);
    QTest::newRow("fifth decimal tie to even down") << "0.00005" << qint64(0);
    QTest::newRow("fifth decimal tie to even up") << "0.00015" << qint64(2);
    QTest::newRow("negative tie") << "-2.00025" << qint64(-20002);
    QTest::newRow("above the tie") << "2.000250001" << qint64(20003);
    QTest::newRow("many decimals") << "1.99999999" << qint64(20000);
    QTest::newRow("negative zero") << "-0.00" << qint64(0);
    QTest::newRow("largest") << "922337203685477.5807" << maxUnits;
}

void TestMoney::parseAcceptsTypedAmounts()
{
    QFETCH(QString, text);
    QFETCH(qint64, units);
    const std::optional<Money> m = Money::parse(text);
    QVERIFY(m.has_value());
    QCOMPARE(m->units(), units);
}

// Each row must give an empty optional rather than a partly read value. One ten-thousandth past
// maxUnits is refused rather than wrapped.
void TestMoney::parseRefusesCommasAndGarbage_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal comma") << "12,50";
    QTest::newRow("thousands comma") << "1,234.50";
    QTest::newRow("thousands space") << "1 234.50";
    QTest::newRow("empty") << "";
    QTest::newRow("spaces only") << "   ";
    QTest::newRow("sign only") << "-";
    QTest::newRow("point only") << ".";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("two signs") << "--1";
    QTest::newRow("space after sign") << "- 1";
    QTest::newRow("letters") << "abc";
    QTest::newRow("trailing letters") << "12.5€";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("hexadecimal") << "0x10";
    QTest::newRow("not a number") << "nan";
    QTest::newRow("full-width digits") << QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x92");
    QTest::newRow("out of range") << "922337203685477.5808";
    QTest::newRow("far out of range") << "99999999999999999999999";
}

void TestMoney::parseRefusesCommasAndGarbage()
{
    QFETCH(QString, text);
    QVERIFY(!Money::parse(text).has_value());
}

// readEnteredAmount is stricter than parse. It allows at most two decimals unless the extra ones
// are zeros, caps the magnitude at 999 999 999,99 €, and accepts a comma only when decimalComma is
// set.
void TestMoney::enteredAmountsHaveTwoDecimalsWithinTheBound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<qint64>("units");     // when accepted
    QTest::addColumn<QString>("error");    // when refused

    const QString decimals = QStringLiteral(" (deux décimales au plus, au centime près).");
    const QString tooLarge = QStringLiteral(" (au plus 999 999 999,99 € en valeur absolue).");
    QTest::newRow("integer") << "12" << false << qint64(120000) << "";
    QTest::newRow("two decimals") << "12.34" << false << qint64(123400) << "";
    QTest::newRow("one decimal") << "-3.5" << false << qint64(-35000) << "";
    QTest::newRow("trailing zeros past the cents") << "120.0000" << false << qint64(1200000) << "";
    QTest::newRow("blanks around") << " 42.10\t" << false << qint64(421000) << "";
    QTest::newRow("the bound") << "999999999.99" << false << qint64(9'999'999'999'900) << "";
    QTest::newRow("minus the bound") << "-999999999.99" << false << qint64(-9'999'999'999'900) << "";
    QTest::newRow("comma, where the screens allow it") << "12,5" << true << qint64(125000) << "";
    QTest::newRow("three decimals") << "0.004" << false << qint64(0) << "Montant incorrect : 0.004" + decimals;
    QTest::newRow("five decimals") << "1.23456" << false << qint64(0) << "Montant incorrect : 1.23456" + decimals;
    QTest::newRow("below a ten-thousandth") << "0.00004" << false << qint64(0) << "Montant incorrect : 0.00004" + decimals;
    QTest::newRow("three decimals, with a comma") << "1,005" << true << qint64(0) << "Montant incorrect : 1,005" + decimals;
    // A single cent past the bound already fails, and the message echoes the text as it was typed.
    QTest::newRow("a cent past the bound") << "1000000000.00" << false << qint64(0)
                                          << "Montant trop grand : 1000000000.00" + tooLarge;
    QTest::newRow("negative past the bound") << "-1000000000" << false << qint64(0)
                                            << "Montant trop grand : -1000000000" + tooLarge;
    QTest::newRow("a thousand billion") << "999999999999.99" << false << qint64(0)
                                       << "Montant trop grand : 999999999999.99" + tooLarge;
    QTest::newRow("past the 64-bit range") << "99999999999999999999999" << false << qint64(0)
                                          << "Montant trop grand : 99999999999999999999999" + tooLarge;
    // With decimalComma false the message names only the point as separator; with it true, as in
    // the next row, it names both.
    QTest::newRow("comma on the command line") << "12,50" << false << qint64(0)
                                               << "Montant incorrect : 12,50 (des chiffres, avec « . » comme séparateur "
                                                  "décimal).";
    QTest::newRow("letters on a screen") << "douze" << true << qint64(0)
                                         << "Montant incorrect : douze (des chiffres, avec « , » ou « . » comme "
                                            "séparateur décimal).";
    QTest::newRow("exponent") << "1e3" << false << qint64(0) << "Montant incorrect : 1e3 (des chiffres, avec « . » "
                                                               "comme séparateur décimal).";
    // Empty input is echoed as (vide), so the message never shows a blank where the amount should
    // be.
    QTest::newRow("empty") << "" << false << qint64(0)
                           << "Montant incorrect : (vide) (des chiffres, avec « . » comme séparateur décimal).";
}

// The error text is compared in full, and bool(read) must agree with it, so a result that is true
// while carrying an error fails here. Units are compared only for accepted rows.
void TestMoney::enteredAmountsHaveTwoDecimalsWithinTheBound()
{
    QFETCH(QString, text);
    QFETCH(bool, decimalComma);
    QFETCH(qint64, units);
    QFETCH(QString, error);
    const store::EnteredAmount read = store::readEnteredAmount(text, decimalComma);
    QCOMPARE(read.error, error);
    QCOMPARE(bool(read), error.isEmpty());
    if (read)
        QCOMPARE(read.amount->units(), units);
}

// toString(decimals) rounds the stored ten-thousandths half to even at the requested precision.
// 1250 units is 0.125 and shows 0.12, while 1350 is 0.135 and shows 0.14. -49 units is -0.0049,
// which rounds to zero and shows no minus sign. 99999 units carries up to 10.00, and precisions
// above four pad with zeros.
void TestMoney::toStringShowsRoundedDecimals_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("two decimals") << qint64(123400) << 2 << "12.34";
    QTest::newRow("zero") << qint64(0) << 2 << "0.00";
    QTest::newRow("below one") << qint64(500) << 2 << "0.05";
    QTest::newRow("tie to even down") << qint64(1250) << 2 << "0.12";
    QTest::newRow("tie to even up") << qint64(1350) << 2 << "0.14";
    QTest::newRow("above the tie") << qint64(1251) << 2 << "0.13";
    QTest::newRow("negative tie") << qint64(-1250) << 2 << "-0.12";
    QTest::newRow("negative") << qint64(-123456) << 2 << "-12.35";
    QTest::newRow("tiny negative shows no sign") << qint64(-49) << 2 << "0.00";
    QTest::newRow("carry into euros") << qint64(99999) << 2 << "10.00";
    QTest::newRow("four decimals") << qint64(-1) << 4 << "-0.0001";
    // Zero decimals rounds to whole euros: 2.5 gives 2 and 3.5 gives 4.
    QTest::newRow("no decimals") << qint64(25000) << 0 << "2";
    QTest::newRow("no decimals up") << qint64(35000) << 0 << "4";
    QTest::newRow("more than four") << qint64(12345) << 6 << "1.234500";
    QTest::newRow("largest") << maxUnits << 4 << "922337203685477.5807";
    // minUnits has no positive counterpart in qint64, so this row requires its digits to come out
    // without overflowing.
    QTest::newRow("smallest") << minUnits << 4 << "-922337203685477.5808";
}

void TestMoney::toStringShowsRoundedDecimals()
{
    QFETCH(qint64, units);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(Money::fromUnits(units).toString(decimals), text);
    if (decimals == 4)
        QCOMPARE(Money::fromUnits(units).toString4(), text);
}

// Each fromDouble(0.1) is exactly 1000 units, so ten of them make exactly 10000 units, while the
// double sum ends slightly off 1.0.
void TestMoney::sumsAreExactWhereDoublesDrift()
{
    // Ten receipts of 0.10 make 1.00 exactly; as doubles they do not.
    Money total;
    double drifting = 0;
    for (int i = 0; i < 10; ++i) {
        total += Money::fromDouble(0.1);
        drifting += 0.1;
    }
    QVERIFY(drifting != 1.0);
    QCOMPARE(total, Money::fromDouble(1.0));
    QCOMPARE(total.toString(), QStringLiteral("1.00"));

    // Subtracting the parsed 1.00 must leave an exact zero. The lines after it cover subtraction,
    // negation, and multiplication by an integer on either side.
    total -= *Money::parse("1.00");
    QVERIFY(total.isZero());
    QCOMPARE((Money::fromUnits(5) - Money::fromUnits(8)).units(), qint64(-3));
    QCOMPARE((-Money::fromUnits(5)).units(), qint64(-5));
    QCOMPARE((Money::fromUnits(-7) * 3).units(), qint64(-21));
    QCOMPARE((3 * Money::fromUnits(7)).units(), qint64(21));
}

// 10.0001 differs from 10.00 by a single unit, the smallest step the comparisons must still see. A
// default-constructed Money is zero.
void TestMoney::comparisonsAndZero()
{
    const Money a = *Money::parse("10.00");
    const Money b = *Money::parse("10.0001");
    QVERIFY(a < b);
    QVERIFY(b > a);
    QVERIFY(a != b);
    QVERIFY(a <= a && a >= a);
    QVERIFY(Money::fromUnits(-1) < Money());
    // An amount counts as zero only when it is exactly zero.
    QVERIFY(!Money::fromUnits(1).isZero());
    QVERIFY(!Money::fromUnits(-1).isZero());
    QVERIFY(Money().isZero());
    QCOMPARE(Money::fromUnits(-3).abs().units(), qint64(3));
}

void TestMoney::multiplyByRateRoundsHalfToEven_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<double>("rateAsDouble");
    QTest::addColumn<qint64>("units");

    QTest::newRow("commission 15 %") << "1234.56" << "0.15" << 0.15 << qint64(1'851'840);
    QTest::newRow("tie to even down") << "0.0005" << "0.5" << 0.5 << qint64(2);   // 0.00025
    QTest::newRow("tie to even up") << "0.0007" << "0.5" << 0.5 << qint64(4);     // 0.00035
    QTest::newRow("negative tie") << "-0.0005" << "0.5" << 0.5 << qint64(-2);
    QTest::newRow("negative rate") << "100" << "-0.2" << -0.2 << qint64(-200'000);
    QTest::newRow("rate above one") << "100" << "1.196" << 1.196 << qint64(1'196'000);
    QTest::newRow("0.155 counts exactly") << "100" << "0.155" << 0.155 << qint64(155'000);
    QTest::newRow("zero rate") << "100" << "0" << 0.0 << qint64(0);
}

void TestMoney::multiplyByRateRoundsHalfToEven()
{
    QFETCH(QString, amount);
    QFETCH(QString, rate);
    QFETCH(double, rateAsDouble);
    QFETCH(qint64, units);
    const Money a = *Money::parse(amount);
    QCOMPARE(a.multipliedByRate(*Money::parse(rate)).units(), units);
    QCOMPARE(a.multipliedByRate(rateAsDouble).units(), units);
}

// dividedBy rounds the quotient in units half to even. 1'000'000 / 3 is 333333.33 and gives
// 333333, and 2 / 3 gives 1. 5 / 2 is 2.5 and gives 2, 7 / 2 is 3.5 and gives 4, and 9 / -2 is
// -4.5 and gives -4.
void TestMoney::dividedByRoundsHalfToEven_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("share");
    QTest::newRow("thirds") << qint64(1'000'000) << qint64(3) << qint64(333'333);
    QTest::newRow("two thirds") << qint64(2) << qint64(3) << qint64(1);
    QTest::newRow("tie to even down") << qint64(5) << qint64(2) << qint64(2);
    QTest::newRow("tie to even up") << qint64(7) << qint64(2) << qint64(4);
    QTest::newRow("negative tie") << qint64(-5) << qint64(2) << qint64(-2);
    QTest::newRow("negative count") << qint64(9) << qint64(-2) << qint64(-4);
}

void TestMoney::dividedByRoundsHalfToEven()
{
    QFETCH(qint64, units);
    QFETCH(qint64, count);
    QFETCH(qint64, share);
    QCOMPARE(Money::fromUnits(units).dividedBy(count).units(), share);
}

// Unlike dividedBy, split gives every share but the last the quotient cut toward zero, and the
// last share takes whatever is left. So 1'000'000 units in three is 333333, 333333 and 333334, and
// 2 units in three is 0, 0 and 2, where dividedBy would round each share to 1. For a negative
// total the last share carries the negative remainder.
void TestMoney::splitPutsTheRemainderOnTheLastShare_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<qint64>>("shares");

    QTest::newRow("100 in three") << "100" << 3 << QList<qint64>{333'333, 333'333, 333'334};
    QTest::newRow("even split") << "10" << 4 << QList<qint64>{25'000, 25'000, 25'000, 25'000};
    QTest::newRow("one share") << "12.3456" << 1 << QList<qint64>{123'456};
    QTest::newRow("less than a unit each") << "0.0002" << 3 << QList<qint64>{0, 0, 2};
    QTest::newRow("large remainder stays positive") << "0.0003" << 5 << QList<qint64>{0, 0, 0, 0, 3};
    QTest::newRow("negative") << "-100" << 3 << QList<qint64>{-333'333, -333'333, -333'334};
    QTest::newRow("zero") << "0" << 2 << QList<qint64>{0, 0};
}

// Besides the exact shares, the loop checks that the shares add back to the parsed total.
void TestMoney::splitPutsTheRemainderOnTheLastShare()
{
    QFETCH(QString, total);
    QFETCH(int, count);
    QFETCH(QList<qint64>, shares);
    const Money amount = *Money::parse(total);
    const std::vector<Money> parts = amount.split(count);
    QCOMPARE(unitsOf(parts), shares);
    Money sum;
    for (Money part : parts)
        sum += part;
    QCOMPARE(sum, amount);
}

// A share count of zero or below is refused with std::invalid_argument, and so is division by
// zero. dividedBy still accepts a negative count, as its own rows show.
void TestMoney::splitRefusesNoShare()
{
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Money::fromUnits(100).split(0));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Money::fromUnits(100).split(-2));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Money::fromUnits(100).dividedBy(0));
}

// Every operation that would leave the qint64 range must throw std::overflow_error rather than
// wrap. That includes negating minUnits, stepping past either limit, multiplying by a huge
// integer, and applying a rate above one at the limit or a rate of 1e300.
void TestMoney::overflowThrows()
{
    const Money max = Money::fromUnits(maxUnits);
    const Money min = Money::fromUnits(minUnits);
    const Money one = Money::fromUnits(1);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max + one);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, min - one);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, -min);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max * 2);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, min * -1);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, one * std::numeric_limits<quint64>::max());
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max.multipliedByRate(*Money::parse("1.0001")));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max.multipliedByRate(2.0));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, one.multipliedByRate(1e300));
    Money m = max;
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, m += one);
    QCOMPARE(m, max);  // unchanged by the failed addition

    // Right at the edges nothing throws.
    QCOMPARE((max - one + one), max);
    QCOMPARE((min + one - one), min);
    // maxUnits is odd, so integer division by 2 drops the half; the rate result rounds that tie up
    // to even, which is one more.
    QCOMPARE(max.multipliedByRate(0.5).units(), maxUnits / 2 + 1);  // ...03.5 rounds to even ...04
    // A rate too small to reach half a unit gives zero rather than throwing.
    QCOMPARE(one.multipliedByRate(1e-300).units(), qint64(0));
}

// Construction, addition, integer multiplication, multipliedByRate and comparison must all be
// constexpr, so the static_asserts fail the build rather than the run. 15000 + 2 × 2500 is 20000
// units, and a rate of 5000 units, that is 0.5, halves it to 10000.
void TestMoney::usableInConstantExpressions()
{
    constexpr Money a = Money::fromUnits(15000) + Money::fromUnits(2500) * 2;
    static_assert(a.units() == 20000);
    static_assert(a.multipliedByRate(Money::fromUnits(5000)).units() == 10000);
    static_assert(Money::fromUnits(1) > Money());
    QCOMPARE(a.toString(), QStringLiteral("2.00"));
}

QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"

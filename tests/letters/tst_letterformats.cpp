/*
 * Checks letters::formatValue with a table of raw value, format and expected text. The rows cover
 * format words that change case or hide the value, number pictures with optional and required
 * digits, thousands, literals and sections, and date pictures with names, times and quoted text. A
 * picture that cannot read the value is expected to give an empty string.
 */
#include "letters/Formats.h"

#include <QtTest>

// The formats of a merge point: format words, number pictures, date pictures.
class TestLetterFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formats_data();
    void formats();
};

void TestLetterFormats::formats_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    // The no-break space is the thousands separator expected in the "thousands" row.
    const QString nbsp(QChar(0x00A0));

    QTest::newRow("no format keeps the value") << "Dupont  " << "" << "Dupont  ";
    QTest::newRow("UCFIRST of capitals") << "DUPONT" << "UCFIRST" << "Dupont";
    QTest::newRow("UCFIRST of accented capitals") << "ÉLODIE" << "UCFIRST" << "Élodie";
    QTest::newRow("UCFIRST of empty") << "" << "UCFIRST" << "";
    QTest::newRow("UCWORDS keeps as stored") << "jean-PIERRE de la Tour" << "UCWORDS" << "jean-PIERRE de la Tour";
    QTest::newRow("UPPER with accents") << "Hélène" << "UPPER" << "HÉLÈNE";
    QTest::newRow("LOWER with accents") << "ÇA ÉTÉ" << "LOWER" << "ça été";
    QTest::newRow("NO_USE hides") << "secret" << "NO_USE" << "";
    // Format words are matched in any case: "upper" acts as UPPER.
    QTest::newRow("format word in lower case") << "abc" << "upper" << "ABC";

    QTest::newRow("two decimals") << "1234.5" << "0.00" << "1234.50";
    // As a binary double, 2.675 lies just below 2.675. The expected 2.68 shows rounding on the
    // decimal digits as written.
    QTest::newRow("rounding half up") << "2.675" << "0.00" << "2.68";
    QTest::newRow("rounding carries") << "9.999" << "0.00" << "10.00";
    QTest::newRow("negative") << "-12.3" << "0.00" << "-12.30";
    // -0.001 rounds to zero and is shown without a minus sign.
    QTest::newRow("negative rounding to zero") << "-0.001" << "0.00" << "0.00";
    QTest::newRow("optional places") << "12.5" << "#.##" << "12.5";
    QTest::newRow("optional places of an integer") << "12" << "#.##" << "12";
    QTest::newRow("integer picture rounds") << "12.5" << "#0" << "13";
    QTest::newRow("minimum integer digits") << "7" << "000" << "007";
    // With "#,##0.00", 1234567.891 is grouped by three with no-break spaces and rounded to 567.89.
    QTest::newRow("thousands") << "1234567.891" << "#,##0.00" << "1" + nbsp + "234" + nbsp + "567.89";
    QTest::newRow("literal around") << "15" << "0.00 €" << "15.00 €";
    QTest::newRow("quoted literal") << "3" << "\"n° \"0" << "n° 3";
    // Sections split by ';' are positive;negative;zero. The negative section shows the absolute
    // value inside its own literals, so -4 becomes (4.00).
    QTest::newRow("negative section") << "-4" << "0.00;(0.00)" << "(4.00)";
    QTest::newRow("zero section") << "0" << "0.00;-0.00;néant" << "néant";
    // Fifteen significant digits must round exactly: .345 becomes .35.
    QTest::newRow("exact big value") << "123456789012.345" << "0.00" << "123456789012.35";

    // A value that is not a date under a date picture, or not a number under a number picture,
    // shows nothing.
    QTest::newRow("date picture on a name") << "Dupont" << "dd/mm/yyyy" << "";
    QTest::newRow("number picture on a name") << "Dupont" << "0.00" << "";
    QTest::newRow("date from ISO") << "2026-03-05" << "dd/mm/yyyy" << "05/03/2026";
    // Day comes before month, so 5/3/2026 is 5 March.
    QTest::newRow("date from French") << "5/3/2026" << "dd/mm/yyyy" << "05/03/2026";
    QTest::newRow("short year and no padding") << "05/03/2026" << "d/m/yy" << "5/3/26";
    QTest::newRow("month and day names") << "2026-12-13" << "dddd d mmmm yyyy" << "dimanche 13 décembre 2026";
    QTest::newRow("hours and minutes") << "2026-12-13T09:05:07" << "hh:nn:ss" << "09:05:07";
    // "mm" right after an hour means minutes, as "nn" does.
    QTest::newRow("m after h is minutes") << "2026-12-13 09:05" << "hh:mm" << "09:05";
    QTest::newRow("quoted text in a date") << "2026-12-13" << "'le 'dd/mm" << "le 13/12";
    // An impossible date is refused and shows nothing rather than rolling over into March.
    QTest::newRow("impossible date") << "31/02/2026" << "dd/mm/yyyy" << "";
}

void TestLetterFormats::formats()
{
    QFETCH(QString, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(letters::formatValue(value, format), shown);
}

QTEST_GUILESS_MAIN(TestLetterFormats)
#include "tst_letterformats.moc"

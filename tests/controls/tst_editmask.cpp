/*
 * Checks how masks written as mask;save-literals;blank become Qt input masks, and the helpers that
 * turn between the text a masked QLineEdit shows and the value that is stored. Each _data slot
 * lists named rows, and the slot of the same name fetches them and calls one free function per
 * row. Two cases put the converted mask into a real QLineEdit, so they also check how Qt treats it
 * when keys are typed or text is set. The date parser and the emptiness test take both underscores
 * and spaces as blanks, since text may come as displayed or as stored.
 */
#include "controls/EditMask.h"

#include <QLineEdit>
#include <QtTest>

using namespace controls;

namespace {
// 9 is an optional digit, ;1 keeps the separators in the stored value, and _ marks unfilled
// positions.
const QString dateMask = QStringLiteral("!99/99/9999;1;_");
const QString phoneMask = QStringLiteral("!99.99.99.99.99;1;_");
}  // namespace

class TestEditMask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convertsToQtMask_data();
    void convertsToQtMask();
    void convertedMaskAcceptsWhatTheOldMaskAccepted_data();
    void convertedMaskAcceptsWhatTheOldMaskAccepted();
    void literalSavingAndBlank_data();
    void literalSavingAndBlank();
    void valueOfDisplayedText_data();
    void valueOfDisplayedText();
    void presetValueKeepsItsPositionsInTheEdit_data();
    void presetValueKeepsItsPositionsInTheEdit();
    void parsesTypedDate_data();
    void parsesTypedDate();
    void untouchedBoxIsEmpty_data();
    void untouchedBoxIsEmpty();
};

void TestEditMask::convertsToQtMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    // An optional digit 9 becomes Qt's 0 and a required 0 becomes Qt's 9; the leading ! is dropped
    // and the blank field is appended after a semicolon.
    QTest::newRow("date: optional digits") << dateMask << "00/00/0000;_";
    QTest::newRow("telephone") << phoneMask << "00.00.00.00.00;_";
    QTest::newRow("required year") << "!99/99/0000;1;_" << "00/00/9999;_";
    QTest::newRow("required digits") << "0.00;1;_" << "9.99;_";
    // L and l become Qt's required and optional letters A and a; the case signs > and < carry
    // over.
    QTest::newRow("letters and case") << ">LL<ll;0;_" << ">AA<aa;_";
    // The pair <> turns case conversion off and becomes Qt's !.
    QTest::newRow("case conversion off") << ">L<>l" << ">A!a;_";
    // A and a become Qt's N and n, C and c become X and x, and # stays as it is.
    QTest::newRow("letters or digits, any character, sign") << "Aa-Cc#" << "Nn-Xx#;_";
    // A literal that is a mask character in Qt, such as X, must be escaped, or Qt would treat it
    // as a position.
    QTest::newRow("literals special to Qt are escaped") << "\\A99 X" << "\\A00 \\X;_";
    QTest::newRow("escaped mask character") << "\\099" << "\\000;_";
    // Underscore is a literal space in the source mask, never a blank position.
    QTest::newRow("underscore is a literal space") << "99_99" << "00 00;_";
    QTest::newRow("blank given") << "99;1; " << "00; ";
    // An empty blank field falls back to underscore.
    QTest::newRow("blank field empty") << "99;1;" << "00;_";
    QTest::newRow("no mask") << "" << "";
    // With no mask before the fields the result is empty, so no Qt mask is set at all.
    QTest::newRow("fields without mask") << ";1;_" << "";
}

void TestEditMask::convertsToQtMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(qtInputMask(mask), expected);
}

// The converted mask in a real QLineEdit: optional positions may stay empty, required
// ones may not, and case conversion applies.
void TestEditMask::convertedMaskAcceptsWhatTheOldMaskAccepted_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("acceptable");

    QTest::newRow("empty date") << dateMask << "" << "__/__/____" << true;
    QTest::newRow("date") << dateMask << "29022024" << "29/02/2024" << true;
    // The year positions are required, so leaving them blank makes the input unacceptable even
    // though the day and month are filled.
    QTest::newRow("year required, missing") << "!99/99/0000;1;_" << "0102" << "01/02/____"
                                            << false;
    QTest::newRow("year required, typed") << "!99/99/0000;1;_" << "01022024"
                                          << "01/02/2024" << true;
    QTest::newRow("two required digits, one typed") << "00;1;_" << "1" << "1_" << false;
    QTest::newRow("letters made upper case") << ">LL;1;_" << "ab" << "AB" << true;
    // The digit is refused, so a takes the first letter position and the second required one stays
    // blank.
    QTest::newRow("digit refused where a letter goes") << "LL;1;_" << "1a" << "a_" << false;
    QTest::newRow("telephone") << phoneMask << "0102030405" << "01.02.03.04.05" << true;
}

void TestEditMask::convertedMaskAcceptsWhatTheOldMaskAccepted()
{
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, acceptable);

    QLineEdit edit;
    edit.setInputMask(qtInputMask(mask));
    // Typing starts at the first position of the mask.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.displayText(), shown);
    QCOMPARE(edit.hasAcceptableInput(), acceptable);
}

void TestEditMask::literalSavingAndBlank_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<QChar>("blank");

    QTest::newRow("date") << dateMask << true << QChar(u'_');
    // A 0 in the second field stops literals being saved; without the field, or with it empty,
    // they are saved and the blank is underscore.
    QTest::newRow("not saved") << "!99/99/9999;0;_" << false << QChar(u'_');
    QTest::newRow("no fields") << "99/99" << true << QChar(u'_');
    QTest::newRow("empty saving field") << "99;;*" << true << QChar(u'*');
    // The escaped semicolon belongs to the mask, so the next field read is the 0 after it.
    QTest::newRow("escaped separator is part of the mask") << "9\\;9;0; " << false
                                                         << QChar(u' ');
}

void TestEditMask::literalSavingAndBlank()
{
    QFETCH(QString, mask);
    QFETCH(bool, saves);
    QFETCH(QChar, blank);
    QCOMPARE(maskSavesLiterals(mask), saves);
    QCOMPARE(maskBlank(mask), blank);
}

void TestEditMask::valueOfDisplayedText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("displayed");
    QTest::addColumn<QString>("value");

    QTest::newRow("full date") << dateMask << "29/02/2024" << "29/02/2024";
    // Each blank position becomes a space in the value, while the separators stay because ;1 saves
    // them.
    QTest::newRow("blanks become spaces") << dateMask << "12/__/____" << "12/  /    ";
    QTest::newRow("empty date") << dateMask << "__/__/____" << "  /  /    ";
    QTest::newRow("literals not saved") << "!99/99/9999;0;_" << "29/02/2024" << "29022024";
    // Without saved literals both separators are dropped, leaving the two digits and six spaces
    // for the blank positions.
    QTest::newRow("literals not saved, partial") << "!99/99/9999;0;_" << "12/__/____"
                                                 << "12      ";
    QTest::newRow("telephone not saved") << "!99.99.99.99.99;0;_" << "01.02.03.04.05"
                                         << "0102030405";
    // The underscore literal shows as a space and is kept; the last position is a blank and also
    // becomes a space.
    QTest::newRow("underscore literal kept") << "99_99" << "12 3_" << "12 3 ";
    QTest::newRow("no mask") << "" << "Dupont" << "Dupont";
}

void TestEditMask::valueOfDisplayedText()
{
    QFETCH(QString, mask);
    QFETCH(QString, displayed);
    QFETCH(QString, value);
    QCOMPARE(maskedEditValue(displayed, mask), value);
}

// A stored value put back in a masked edit shows each character where it was typed, and
// reads back unchanged.
void TestEditMask::presetValueKeepsItsPositionsInTheEdit_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("date") << dateMask << "01/02/2024" << "01/02/2024";
    QTest::newRow("partial date") << dateMask << "12/  /    " << "12/__/____";
    // A one-digit day stored with a trailing space shows as 1_, so each character keeps the
    // position it was typed in.
    QTest::newRow("day of one digit") << dateMask << "1 /4 /2024" << "1_/4_/2024";
    QTest::newRow("empty date") << dateMask << "  /  /    " << "__/__/____";
    QTest::newRow("telephone with a gap") << phoneMask << "01.  .03.04.05"
                                          << "01.__.03.04.05";
    // When the blank is itself a space, the value and the display are the same text.
    QTest::newRow("blank is a space") << "99/99;1; " << "1 /2 " << "1 /2 ";
}

void TestEditMask::presetValueKeepsItsPositionsInTheEdit()
{
    QFETCH(QString, mask);
    QFETCH(QString, value);
    QFETCH(QString, shown);

    QLineEdit edit;
    edit.setInputMask(qtInputMask(mask));
    edit.setText(maskDisplayText(value, mask));
    QCOMPARE(edit.displayText(), shown);
    QCOMPARE(maskedEditValue(edit.displayText(), mask), value);
}

void TestEditMask::parsesTypedDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");  // invalid: "Date non valide"

    // Only a full dd/MM/yyyy date parses; the rows cover leap years, with 2000 valid and 1900 not,
    // month lengths, and zero or out-of-range parts.
    QTest::newRow("29/02 of a leap year") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("29/02 of a common year") << "29/02/2023" << QDate();
    QTest::newRow("29/02/2000") << "29/02/2000" << QDate(2000, 2, 29);
    QTest::newRow("29/02/1900") << "29/02/1900" << QDate();
    QTest::newRow("31/04") << "31/04/2024" << QDate();
    QTest::newRow("30/04") << "30/04/2024" << QDate(2024, 4, 30);
    QTest::newRow("31/12") << "31/12/2024" << QDate(2024, 12, 31);
    QTest::newRow("day 0") << "00/04/2024" << QDate();
    QTest::newRow("month 13") << "12/13/2024" << QDate();
    QTest::newRow("year 0") << "01/01/0000" << QDate();
    QTest::newRow("blank box, spaces") << "  /  /    " << QDate();
    QTest::newRow("blank box, as shown") << "__/__/____" << QDate();
    QTest::newRow("empty text") << "" << QDate();
    // A blank after a one-digit day or month, or a space before it, is accepted, but a blank
    // inside the year, a two-digit year or a missing part is not.
    QTest::newRow("day and month of one digit") << "1_/4_/2024" << QDate(2024, 4, 1);
    QTest::newRow("leading blanks") << " 1/ 4/2024" << QDate(2024, 4, 1);
    QTest::newRow("year of two digits") << "12/04/24  " << QDate();
    QTest::newRow("blank inside the year") << "12/04/2_24" << QDate();
    QTest::newRow("month missing") << "12/  /2024" << QDate();
    QTest::newRow("letter") << "1a/04/2024" << QDate();
    QTest::newRow("other separator") << "12-04-2024" << QDate();
    QTest::newRow("extra part") << "12/04/2024/1" << QDate();
}

void TestEditMask::parsesTypedDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const QDate parsed = parseMaskedDate(text);
    // Validity is compared first; the dates themselves only when a valid one is expected.
    QCOMPARE(parsed.isValid(), date.isValid());
    if (date.isValid())
        QCOMPARE(parsed, date);
}

void TestEditMask::untouchedBoxIsEmpty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");

    // Text made only of separators and blanks, underscores or spaces, or no text at all, counts as
    // empty; one digit anywhere makes it non-empty.
    QTest::newRow("blank date") << "  /  /    " << true;
    QTest::newRow("blank date as shown") << "__/__/____" << true;
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("one digit") << "  /1 /    " << false;
    QTest::newRow("telephone") << "01.  .  .  .  " << false;
}

void TestEditMask::untouchedBoxIsEmpty()
{
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QCOMPARE(maskedTextIsEmpty(text), empty);
}

QTEST_MAIN(TestEditMask)
#include "tst_editmask.moc"

/*
 * Checks the store's text helpers: decodeText keeps valid UTF-8 (dropping a leading BOM) and reads
 * anything else as Windows-1252, decodeWindows1252 is checked over the whole upper byte range,
 * splitLines breaks text on LF and CRLF, and readTextLines reads a file through both and reports
 * through a bool pointer whether it was read.
 */
#include <QtTest>

#include "store/TextFile.h"

class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesUtf8OrWindows1252_data();
    void decodesUtf8OrWindows1252();
    void everyWindows1252ByteHasItsCharacter();
    void linesSplitOnLfAndCrlf_data();
    void linesSplitOnLfAndCrlf();
    void readTextLinesTellsWhetherTheFileWasRead();
};

void TestTextFile::decodesUtf8OrWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("Paris") << "Paris";
    QTest::newRow("utf-8") << QByteArray("P\xC3\xA9rigueux \xC5\x93uvre \xE2\x82\xAC") << "Périgueux œuvre €";
    QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF\xC3\x89vian") << "Évian";
    // A four-byte sequence is compared with Qt's own UTF-8 decoding, so characters outside the BMP
    // must survive as a surrogate pair.
    QTest::newRow("utf-8 four bytes") << QByteArray("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("windows-1252 letters") << QByteArray("P\xE9rigueux \x9C" "uvre \x80") << "Périgueux œuvre €";
    QTest::newRow("windows-1252 quotes") << QByteArray("\x93l\x92" "abb\xE9\x94 \x85") << "“l’abbé” …";
    // Lone, cut-short, overlong, surrogate and out-of-range sequences are all invalid UTF-8, so
    // each falls back to Windows-1252.
    QTest::newRow("lone continuation byte") << QByteArray("a\x80" "b") << "a€b";
    QTest::newRow("cut-short sequence at the end") << QByteArray("caf\xC3") << "cafÃ";
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "À¯";
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << "í\u00A0€";
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "ô\u0090€€";
    // The five bytes Windows-1252 leaves undefined map to the code point equal to the byte.
    QTest::newRow("undefined bytes keep their value") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                                      << "\u0081\u008D\u008F\u0090\u009D";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestTextFile::decodesUtf8OrWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(store::decodeText(bytes), text);
}

void TestTextFile::everyWindows1252ByteHasItsCharacter()
{
    // The range where Windows-1252 departs from Latin-1, checked against the published table.
    const char16_t expected[32] = {
        u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
        0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ',
    };
    // The bytes 0x80 to 0xFF in order, so decoded.at(i) comes from byte 0x80 + i, and a size of
    // 128 shows each byte gives one UTF-16 unit.
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(char(b));
    const QString decoded = store::decodeWindows1252(high);
    QCOMPARE(decoded.size(), qsizetype(128));
    for (int i = 0; i < 32; ++i)
        QCOMPARE(int(decoded.at(i).unicode()), int(expected[i]));
    // From 0xA0 on, each byte maps to the code point of the same value, as in Latin-1.
    for (int b = 0xA0; b <= 0xFF; ++b)
        QCOMPARE(int(decoded.at(b - 0x80).unicode()), b);
}

void TestTextFile::linesSplitOnLfAndCrlf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("lf") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("mixed") << "a\r\nb\nc" << QStringList{"a", "b", "c"};
    QTest::newRow("no final line ending") << "a\nb" << QStringList{"a", "b"};
    // A final line ending closes the last line without adding an empty one: the input splits into
    // a, two empty lines, b and one empty line, five in all.
    QTest::newRow("blank lines kept") << "a\n\n\nb\n\n" << QStringList{"a", "", "", "b", ""};
    // A CR not followed by LF stays inside the line.
    QTest::newRow("carriage return inside a line") << "a\rb\n" << QStringList{"a\rb"};
    // Empty text gives no lines, not one empty line.
    QTest::newRow("empty") << "" << QStringList();
}

void TestTextFile::linesSplitOnLfAndCrlf()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(store::splitLines(text), lines);
}

void TestTextFile::readTextLinesTellsWhetherTheFileWasRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("cp_villes.lst");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written with CRLF endings and one non-ASCII byte that is not valid UTF-8 on its own, so
        // reading goes through the Windows-1252 fallback and the line ends are stripped.
        f.write("ABBEVILLE\r\n80100\r\nS\xC8TE\r\n34200\r\n");
    }
    bool ok = false;
    QCOMPARE(store::readTextLines(path, &ok), (QStringList{"ABBEVILLE", "80100", "SÈTE", "34200"}));
    QVERIFY(ok);

    // ok starts true so that the false seen afterwards can only come from readTextLines; a missing
    // file gives an empty list.
    ok = true;
    QCOMPARE(store::readTextLines(dir.filePath("absent.lst"), &ok), QStringList());
    QVERIFY(!ok);
}

// Generates a main that runs the tests with no application object.
QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_textfile.moc"

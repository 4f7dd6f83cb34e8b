/*
 * Exercises store::IniFile, an INI reader and writer that keeps the file's own lines. Section and
 * key names match without regard to case, values come back exactly as written, and lines no change
 * touches come back byte for byte. Tests either build text in memory with fromText and read it
 * back with toText, or go through load and save on disk in a QTemporaryDir, using readBytes and
 * writeBytes to see raw bytes. They cover line endings, Windows-1252 and BOM input, where new keys
 * and sections land, refused names, and how save replaces a file and sets its permissions.
 */
#include <QtTest>

#include "store/IniFile.h"

using store::IniFile;

namespace {

// Returns the whole content, or an empty array if the file can't be opened, so a missing file
// shows up as a failed comparison.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written. QFile in WriteOnly mode truncates an
// existing file first.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesMatchWithoutRegardToCase();
    void valuesAreKeptExactlyAsWritten_data();
    void valuesAreKeptExactlyAsWritten();
    void firstOfDuplicatesCounts();
    void crlfFileReadsCleanAndStaysCrlf();
    void windows1252FileIsReadAndWrittenBackAsUtf8();
    void utf8FileWithBomIsRead();
    void untouchedFileRoundTripsByteForByte();
    void changingAValueRewritesOnlyItsLine();
    void newKeyGoesAtTheEndOfItsSection();
    void newSectionGoesAtTheEndOfTheFile();
    void sectionsAndKeysInFileOrder();
    void removeKeyAndSection();
    void namesTheFormatCannotHoldAreRefused_data();
    void namesTheFormatCannotHoldAreRefused();
    void missingFileGivesDefaults();
    void saveReplacesTheFileWhole();
    void saveIntoMissingFolderFails();
    void ownerOnlySaveHidesTheFileFromOthers();
};

void TestIniFile::namesMatchWithoutRegardToCase()
{
    IniFile ini = IniFile::fromText("[Chemins]\nBases=/srv/ardane/\n[Général]\nÉcran=1\n");
    QCOMPARE(ini.value(u"CHEMINS", u"bases"), QStringLiteral("/srv/ardane/"));
    QCOMPARE(ini.value(u"chemins", u"BASES"), QStringLiteral("/srv/ardane/"));
    // Case-blind matching covers accented capitals too: "GÉNÉRAL" finds "[Général]".
    QCOMPARE(ini.value(u"GÉNÉRAL", u"écran"), QStringLiteral("1"));
    QVERIFY(ini.contains(u"cheMINS", u"bASES"));

    // Writing through another spelling changes the existing line, spelt as it was.
    QVERIFY(ini.setValue("CHEMINS", "BASES", "/mnt/cabinet/"));
    QCOMPARE(ini.toText(), QStringLiteral("[Chemins]\nBases=/mnt/cabinet/\n[Général]\nÉcran=1\n"));
}

void TestIniFile::valuesAreKeptExactlyAsWritten_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "Bases=C:\\Ardane\\" << "Bases" << "C:\\Ardane\\";
    QTest::newRow("spaces around the value") << "Nom=  Dupont et fils  " << "Nom" << "  Dupont et fils  ";
    // The value starts after the first equals sign. Later equals signs belong to the value.
    QTest::newRow("equals signs in the value") << "Filtre=A=B=C" << "Filtre" << "A=B=C";
    // A semicolon inside a value is not taken as the start of a comment.
    QTest::newRow("semicolon in the value") << "Liste=a;b ; c" << "Liste" << "a;b ; c";
    QTest::newRow("quotes kept") << "Titre=\"Mon cabinet\"" << "Titre" << "\"Mon cabinet\"";
    // Keys are trimmed, so "  Port  " matches "port", while values keep their surrounding spaces.
    QTest::newRow("spaces around the key") << "  Port  =21" << "port" << "21";
    QTest::newRow("space after the equals sign") << "Hote= ftp.example.org" << "Hote" << " ftp.example.org";
    QTest::newRow("empty value") << "Vide=" << "Vide" << "";
    QTest::newRow("number not converted") << "Taux=0015.50" << "Taux" << "0015.50";
    QTest::newRow("backslash not an escape") << "Sql=a\\nb\\tc" << "Sql" << "a\\nb\\tc";
}

void TestIniFile::valuesAreKeptExactlyAsWritten()
{
    QFETCH(QString, line);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString text = "[S]\n" + line + "\n";
    IniFile ini = IniFile::fromText(text);
    QVERIFY(ini.contains(u"S", key));
    QCOMPARE(ini.value(u"S", key, "défaut"), value);
    // With nothing set, toText must reproduce the parsed text unchanged.
    QCOMPARE(ini.toText(), text);

    // And a value written is read back the same.
    QVERIFY(ini.setValue("S", "Autre", value));
    // Writing a value to a new key and parsing again must return it unchanged, so the writer adds
    // no quoting or trimming the reader would undo.
    QCOMPARE(IniFile::fromText(ini.toText()).value(u"S", u"Autre"), value);
}

void TestIniFile::firstOfDuplicatesCounts()
{
    // [A] appears twice, as [A] and [a], and K twice within it, as K and k. Lookups take the first
    // K ("1"). L lives only in the later [a] copy yet is still found.
    IniFile ini = IniFile::fromText("[A]\nK=1\nk=2\n[B]\nK=3\n[a]\nK=4\nL=5\n");
    QCOMPARE(ini.value(u"A", u"K"), QStringLiteral("1"));
    QCOMPARE(ini.value(u"A", u"L"), QStringLiteral("5"));  // a later copy of the section still counts
    QVERIFY(ini.setValue("A", "K", "9"));
    // setValue rewrites only the first matching line, leaving k=2 and the later copy's K=4 as they
    // were.
    QCOMPARE(ini.toText(), QStringLiteral("[A]\nK=9\nk=2\n[B]\nK=3\n[a]\nK=4\nL=5\n"));
}

void TestIniFile::crlfFileReadsCleanAndStaysCrlf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Ardo.ini");
    QVERIFY(writeBytes(path, "[Chemins]\r\nBases=D:\\Donnees\\\r\n\r\n[FTP]\r\nHote=ftp\r\n"));

    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.value(u"Chemins", u"Bases"), QStringLiteral("D:\\Donnees\\"));
    QCOMPARE(ini.value(u"FTP", u"Hote"), QStringLiteral("ftp"));

    QVERIFY(ini.setValue("FTP", "Port", "21"));
    QVERIFY(ini.save(path));
    // The added Port line gets CRLF like the lines read in, and lands after Hote, the last line of
    // [FTP].
    QCOMPARE(readBytes(path),
             QByteArray("[Chemins]\r\nBases=D:\\Donnees\\\r\n\r\n[FTP]\r\nHote=ftp\r\nPort=21\r\n"));
}

void TestIniFile::windows1252FileIsReadAndWrittenBackAsUtf8()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tervo.ini");
    // As the old system wrote it: é = E9, œ = 9C, € = 80, – = 96.
    QVERIFY(writeBytes(path, "[Cabinet]\r\nVille=Pr\xE9" "fecture \x96 \x9C" "uvre\r\nFrais=5 \x80\r\n"));

    IniFile ini;
    QVERIFY(ini.load(path));
    // The bytes are decoded as Windows-1252, so lookups return the proper characters.
    QCOMPARE(ini.value(u"cabinet", u"ville"), QStringLiteral("Préfecture – œuvre"));
    QCOMPARE(ini.value(u"cabinet", u"frais"), QStringLiteral("5 €"));

    QVERIFY(ini.save(path));
    // save writes UTF-8 rather than the encoding it read. The second load must then read that
    // UTF-8 correctly too.
    QCOMPARE(readBytes(path),
             QStringLiteral("[Cabinet]\r\nVille=Préfecture – œuvre\r\nFrais=5 €\r\n").toUtf8());
    IniFile again;
    QVERIFY(again.load(path));
    QCOMPARE(again.value(u"Cabinet", u"Ville"), QStringLiteral("Préfecture – œuvre"));
}

void TestIniFile::utf8FileWithBomIsRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("GED.ini");
    // The file starts with a UTF-8 byte order mark. sections() must show "Chemins" with nothing
    // stuck to its name.
    QVERIFY(writeBytes(path, "\xEF\xBB\xBF[Chemins]\nDossier=/srv/ged/Séverine\n"));
    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.sections(), QStringList{"Chemins"});
    QCOMPARE(ini.value(u"Chemins", u"Dossier"), QStringLiteral("/srv/ged/Séverine"));
}

void TestIniFile::untouchedFileRoundTripsByteForByte()
{
    // The sample holds ";" and "#" comments, spaces around an equals sign, a trailing space, an
    // indented key, a line with no equals sign and blank lines. All of them must survive a load
    // and save untouched.
    const QByteArray original =
        "; Réglages du poste\n"
        "\n"
        "[Chemins]\n"
        "; le dossier des tables\n"
        "Bases = /srv/ardane/ \n"
        "  Indentée=oui\n"
        "ligne sans égal\n"
        "\n"
        "[FTP]\n"
        "Hote=ftp.example.org\n"
        "# autre commentaire\n"
        "Mot=a=b\n";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Ardo.ini");
    QVERIFY(writeBytes(path, original));
    IniFile ini;
    QVERIFY(ini.load(path));
    const QString copy = dir.filePath("copie.ini");
    QVERIFY(ini.save(copy));
    QCOMPARE(readBytes(copy), original);
}

void TestIniFile::changingAValueRewritesOnlyItsLine()
{
    IniFile ini = IniFile::fromText("; en-tête\n[S]\n; avant\nA = 1\nB=2\n; après\n");
    QVERIFY(ini.setValue("S", "A", "un"));
    // "A = 1" becomes "A =un": the key part, spaces included, is kept, and only the text after the
    // equals sign is replaced.
    QCOMPARE(ini.toText(), QStringLiteral("; en-tête\n[S]\n; avant\nA =un\nB=2\n; après\n"));
}

void TestIniFile::newKeyGoesAtTheEndOfItsSection()
{
    IniFile ini = IniFile::fromText("[A]\nX=1\n; fin de A\n\n[B]\nY=2\n");
    QVERIFY(ini.setValue("a", "Z", "3"));
    // The new key goes after the section's last line, the comment included, but before the blank
    // line separating [A] from [B]. The lookup "a" found "[A]" despite its case.
    QCOMPARE(ini.toText(), QStringLiteral("[A]\nX=1\n; fin de A\nZ=3\n\n[B]\nY=2\n"));

    IniFile empty = IniFile::fromText("[Vide]\n");
    QVERIFY(empty.setValue("Vide", "K", "v"));
    // A section with no keys gets its first key right after its header.
    QCOMPARE(empty.toText(), QStringLiteral("[Vide]\nK=v\n"));
}

void TestIniFile::newSectionGoesAtTheEndOfTheFile()
{
    IniFile ini = IniFile::fromText("[A]\nX=1\n");
    QVERIFY(ini.setValue("Nouvelle", "K", "v"));
    // A new section gets a blank line before it when the file has content. An empty IniFile starts
    // directly with the header.
    QCOMPARE(ini.toText(), QStringLiteral("[A]\nX=1\n\n[Nouvelle]\nK=v\n"));

    IniFile blank;
    QVERIFY(blank.setValue("Chemins", "Bases", "/srv/"));
    QCOMPARE(blank.toText(), QStringLiteral("[Chemins]\nBases=/srv/\n"));
}

void TestIniFile::sectionsAndKeysInFileOrder()
{
    IniFile ini = IniFile::fromText("K0=avant\n[Zeta]\nb=1\na=2\n[Alpha]\nz=3\n[ZETA]\nB=4\nc=5\n");
    // K0 sits before any header and belongs to no listed section. "[ZETA]" is the same section as
    // "[Zeta]", so it is listed once under its first spelling.
    QCOMPARE(ini.sections(), (QStringList{"Zeta", "Alpha"}));
    // Keys from both copies of the section are merged in file order, and "B" is dropped as the
    // same key as "b".
    QCOMPARE(ini.keys(u"zeta"), (QStringList{"b", "a", "c"}));
    QCOMPARE(ini.keys(u"Absente"), QStringList());
}

void TestIniFile::removeKeyAndSection()
{
    IniFile ini = IniFile::fromText("[A]\nX=1\nY=2\nx=3\n\n[B]\n; note\nZ=4\n");
    // Both "X=1" and "x=3" go: every line of the key in that section is removed, whatever its
    // case.
    ini.remove(u"a", u"X");
    QCOMPARE(ini.toText(), QStringLiteral("[A]\nY=2\n\n[B]\n; note\nZ=4\n"));
    QVERIFY(!ini.contains(u"A", u"X"));
    ini.removeSection(u"b");
    // The header, the note and Z go up to the end of [B]. The blank line before [B] stays at the
    // end of [A].
    QCOMPARE(ini.toText(), QStringLiteral("[A]\nY=2\n\n"));
    QCOMPARE(ini.sections(), QStringList{"A"});
}

void TestIniFile::namesTheFormatCannotHoldAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Each row holds a section, key or value that could not be written out and read back as the
    // same thing.
    QTest::newRow("empty section") << "" << "K" << "v";
    QTest::newRow("bracket in section") << "A]B" << "K" << "v";
    QTest::newRow("line break in section") << "A\nB" << "K" << "v";
    QTest::newRow("empty key") << "S" << "" << "v";
    QTest::newRow("equals in key") << "S" << "K=L" << "v";
    QTest::newRow("key looks like a comment") << "S" << ";K" << "v";
    QTest::newRow("key looks like a section") << "S" << "[K]" << "v";
    QTest::newRow("key with outer spaces") << "S" << " K" << "v";
    QTest::newRow("line break in value") << "S" << "K" << "a\nb";
    QTest::newRow("carriage return in value") << "S" << "K" << "a\rb";
}

void TestIniFile::namesTheFormatCannotHoldAreRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString text = QStringLiteral("[S]\nK=ancienne\n");
    IniFile ini = IniFile::fromText(text);
    // A refused setValue returns false and leaves the text exactly as it was.
    QVERIFY(!ini.setValue(section, key, value));
    QCOMPARE(ini.toText(), text);
}

void TestIniFile::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IniFile ini = IniFile::fromText("[A]\nK=1\n");
    // The failed load still drops the contents parsed before, as isEmpty and the returned default
    // show.
    QVERIFY(!ini.load(dir.filePath("absent.ini")));
    QVERIFY(ini.isEmpty());
    QCOMPARE(ini.value(u"A", u"K", "défaut"), QStringLiteral("défaut"));
}

void TestIniFile::saveReplacesTheFileWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Ardo.ini");
    // The old 4000 bytes outnumber the new text, so an in-place write without truncation would
    // leave trailing bytes behind.
    QVERIFY(writeBytes(path, QByteArray(4000, 'x')));
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path, shared));
    IniFile ini;
    QVERIFY(ini.setValue("A", "K", "v"));
    QVERIFY(ini.save(path));
    QCOMPARE(readBytes(path), QByteArray("[A]\nK=v\n"));
    QCOMPARE(QFileInfo(path).permissions(), shared);  // a shared settings file stays shared
    // No temporary or backup file is left beside the saved one, hidden files included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ardo.ini"});
}

void TestIniFile::saveIntoMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IniFile ini = IniFile::fromText("[A]\nK=v\n");
    // save reports failure rather than creating the missing folder.
    QVERIFY(!ini.save(dir.filePath("absent/Ardo.ini")));
}

void TestIniFile::ownerOnlySaveHidesTheFileFromOthers()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Ardo.ini");
    QVERIFY(writeBytes(path, "[FTP]\nMotDePasse=ancien\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    IniFile ini;
    QVERIFY(ini.load(path));
    QVERIFY(ini.setValue("FTP", "MotDePasse", "secret"));
    // With Access::OwnerOnly, the group and other bits are cleared even though the file had read
    // bits for them before.
    QVERIFY(ini.save(path, IniFile::Access::OwnerOnly));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only the group and other bits are masked in. The owner's bits are not checked here.
    QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    QCOMPARE(readBytes(path), QByteArray("[FTP]\nMotDePasse=secret\n"));
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

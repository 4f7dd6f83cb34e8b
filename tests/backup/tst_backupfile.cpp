// The backup file: what a backup holds byte for byte, what comes back from it, and the
// reader's refusals of damaged or hostile files, fuzzed.

#include "backup/BackupFile.h"
#include "backup/BackupOperation.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

using namespace backup;

namespace {

// The generator is seeded, so the same size and seed always give the same bytes.
// changedContentFailsTheCheck relies on this to find its data again inside the archive. Random
// bytes hardly compress, so their full blocks end up stored raw.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

// One sentence repeated and then cut to the exact size gives text that compresses well, at any
// size the tests ask for.
QByteArray textBytes(qsizetype size)
{
    QByteArray b;
    while (b.size() < size)
        b += "Le client 00042 a réglé la quittance 1234 par chèque. ";
    return b.left(size);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A new file rather than one truncated: ext4 flushes a truncated file on close.
    QFile::remove(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A failed check here ends only this helper; QtTest still records the failure for the test
    // that called it.
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so the comparisons that follow fail in place of
    // the program stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray int32(qint32 v)
{
    // Four bytes, little-endian: int32(5) gives 05 00 00 00, the form every length, count and date
    // takes in the archive.
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// Every file of a backup, by stored name, read back whole.
QMap<QString, QByteArray> readAll(const QString &archive)
{
    QMap<QString, QByteArray> files;
    BackupReader reader(archive);
    BackupReader::Entry e;
    // Each entry's data is gathered through the callback, which appends every chunk and returns
    // true each time, so the whole entry is read.
    while (reader.next(&e)) {
        QByteArray data;
        reader.readData([&data](const char *d, qsizetype n) {
            data.append(d, n);
            return true;
        });
        // The map is keyed and sorted by stored name, so the special entries FILE:LIST and
        // FILE:SHA256 come back beside the saved files.
        files.insert(e.name, data);
    }
    return files;
}

// The block lengths of the first data segment of the first entry after the file list.
QList<qint32> blockLengths(const QByteArray &archive, const QString &name)
{
    const QByteArray encoded = encodeName(name);
    // Searching for the length prefix followed by the name finds the entry's own header, not the
    // name inside the file list, where it is followed by a tab and not preceded by its length.
    const qsizetype at = archive.indexOf(int32(qint32(encoded.size())) + encoded);
    QList<qint32> lengths;
    if (at < 0)
        return lengths;
    // The reading skips the 4-byte name length, the name, the 4-byte date and the 4-byte magic.
    // For "tables/notes.txt", which is 16 bytes long, the first block length sits at at + 28.
    qsizetype pos = at + 4 + encoded.size() + 4 + 4;   // name, date, magic
    for (;;) {
        // Each block opens with a signed length and a zero ends the segment. A positive n is
        // followed by n compressed bytes, a negative n by -n raw bytes; -16384, for example, skips
        // 16384 bytes.
        const qint32 n = qFromLittleEndian<qint32>(archive.constData() + pos);
        pos += 4;
        if (n == 0)
            break;
        lengths << n;
        pos += n < 0 ? -n : n;
    }
    return lengths;
}

}  // namespace

class TestBackupFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesComeBackByteForByte_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<qint32>>("expectedBlocks");   // a sign per block: 1 compressed, -1 raw
        // An empty file gives a segment with no block at all, only the magic and the block end.
        QTest::newRow("empty file: magic and block end only") << "courriers/vide.txt" << QByteArray() << QList<qint32>{};
        QTest::newRow("small text") << "tables/notes.txt" << textBytes(1000) << QList<qint32>{1};
        QTest::newRow("exactly one block") << "tables/bloc.txt" << textBytes(16384) << QList<qint32>{1};
        // Blocks hold 16,384 bytes of source, so 16,385 bytes give a full block and a one-byte
        // block.
        QTest::newRow("one byte over a block") << "tables/bloc1.txt" << textBytes(16385) << QList<qint32>{1, 1};
        // A short last block fits in 16,384 bytes even when zlib only stores it.
        QTest::newRow("already compressed: full blocks stored raw")
            << "courriers/photo.jpg" << randomBytes(40000, 7) << QList<qint32>{-1, -1, 1};
        // The stored name, accents included, must come back equal both from the reader and from
        // verifyBackup.
        QTest::newRow("accented name (Windows-1252)") << "courriers/Lettre été ÀÉ.docx" << textBytes(300) << QList<qint32>{1};
        QTest::newRow("name outside Windows-1252 (UTF-8)") << "courriers/Łódź 日本.txt" << textBytes(300) << QList<qint32>{1};
    }
    void filesComeBackByteForByte()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QList<qint32>, expectedBlocks);
        QTemporaryDir dir;
        writeFile(dir.filePath("source"), content);
        TBackupFile file;
        file.backupTitle = "Sauvegarde des Tables du 31/01/2006";
        // The backup runs on two threads, yet the block layout and the contents must come out as
        // the rows expect.
        file.threads = 2;
        const QString archive = dir.filePath("a.bck");
        // The backup returns the number of source bytes it saved, which is 0 for the empty file.
        QCOMPARE(file.backup({{name, dir.filePath("source")}}, archive), qint64(content.size()));

        const QMap<QString, QByteArray> back = readAll(archive);
        QCOMPARE(back.value(name), content);
        QList<qint32> signs;
        for (qint32 n : blockLengths(readFile(archive), name))
            signs << (n > 0 ? 1 : -1);
        QCOMPARE(signs, expectedBlocks);
        const VerifyResult v = verifyBackup(archive);
        QCOMPARE(v.files.size(), 1);
        QCOMPARE(v.files.at(0).name, name);
        // verifyBackup gives the SHA-256 of each entry as it was restored, and it must match the
        // hash of the source.
        QCOMPARE(v.files.at(0).sha256, QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    }

    // The header, the file list entry and an empty file's segment, byte for byte.
    void layoutIsExact()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a"), {});
        // Odd seconds are lost in the packed date, so an even 8 seconds is chosen, letting the
        // date round-trip exactly at 439.
        const QDateTime when(QDate(2006, 1, 31), QTime(9, 5, 8));
        {
            QFile a(dir.filePath("a"));
            QVERIFY(a.open(QIODevice::ReadWrite));
            QVERIFY(a.setFileTime(when, QFileDevice::FileModificationTime));
        }
        TBackupFile file;
        file.backupTitle = "Titre";
        const QString archive = dir.filePath("a.bck");
        file.backup({{"tables/a", dir.filePath("a")}}, archive);
        const QByteArray bytes = readFile(archive);
        const qint32 date = packDosDate(when);
        // Worked value: (2006-1980)=26 shifted by 25, month 1 by 21, day 31 by 16, hour 9 by 11,
        // minute 5 by 5, and 8 seconds stored as 8/2=4.
        QCOMPARE(quint32(date), quint32((2006 - 1980) << 25 | 1 << 21 | 31 << 16 | 9 << 11 | 5 << 5 | 4));
        // Each line of the file list is the name, a tab, the packed date as decimal, "=" and the
        // size (0 here), ending in CR LF.
        const QByteArray list = "tables/a\t" + QByteArray::number(date) + "=0\r\n";
        // The header is the title's length and text, the size of the file list, and then the file
        // count, 1 here.
        QByteArray expected = int32(5) + "Titre" + int32(qint32(list.size())) + int32(1);
        expected += int32(9) + "FILE:LIST";
        QVERIFY(bytes.startsWith(expected));
        // The list's own segment, then the empty file: name, date, magic, block end.
        const QByteArray emptyEntry = int32(8) + "tables/a" + int32(date) + QByteArray("EC2\0", 4) + int32(0);
        QVERIFY(bytes.contains(emptyEntry));
        // Our hash list comes last, then the end marker.
        QVERIFY(bytes.contains(int32(11) + "FILE:SHA256"));
        // The last two zeros are the hash entry's block end and then the archive's end marker.
        QVERIFY(bytes.endsWith(int32(0) + int32(0)));
        QCOMPARE(unpackDosDate(date), when);

        QStringList lines;
        const ArchiveInfo first = ReadArchiveInfo(archive, &lines);
        QCOMPARE(first.title, QStringLiteral("Titre"));
        QCOMPARE(first.fileCount, 1);
        // The lines come back without their CR LF.
        QCOMPARE(lines, QStringList{"tables/a\t" + QString::number(date) + "=0"});
        QStringList again;
        // A second read of the same archive gives the same title and lines.
        QCOMPARE(ReadArchiveInfo(archive, &again).title, first.title);
        QCOMPARE(again, lines);
    }

    void backupOfNoFileHoldsAnEmptyList()
    {
        QTemporaryDir dir;
        TBackupFile file;
        const QString archive = dir.filePath("a.bck");
        file.backup({}, archive);
        // The list is seeded with "x" to show that the call replaces its contents rather than
        // appending to them.
        QStringList lines{"x"};
        QCOMPARE(ReadArchiveInfo(archive, &lines).fileCount, 0);
        QVERIFY(lines.isEmpty());
        // With no file saved, the archive still holds the file list and the hash list as entries.
        QCOMPARE(readAll(archive).keys(), QStringList({"FILE:LIST", "FILE:SHA256"}));
    }

    void volumesSplitAndJoin()
    {
        QTemporaryDir dir;
        const QByteArray big = randomBytes(120000, 3);
        writeFile(dir.filePath("big"), big);
        writeFile(dir.filePath("small"), textBytes(5000));
        TBackupFile file;
        // With 120,000 random bytes stored raw and a limit of 40,000 bytes per volume, the backup
        // needs a first volume and at least two more.
        file.maxSize = 40000;
        const QString archive = dir.filePath("Tables_2006-01-31.bck");
        file.backup({{"tables/big", dir.filePath("big")}, {"tables/small", dir.filePath("small")}}, archive);
        // The later volumes keep the base name and take the extensions .002 and .003 in place of
        // .bck.
        QVERIFY(QFile::exists(dir.filePath("Tables_2006-01-31.002")));
        QVERIFY(QFile::exists(dir.filePath("Tables_2006-01-31.003")));
        // The first volume ends with a NEXT:DISK002 record that points to the next volume.
        QVERIFY(readFile(archive).contains(int32(12) + "NEXT:DISK002"));
        // The next volume opens with the magic, since the entry's segment goes on across the
        // split.
        QVERIFY(readFile(dir.filePath("Tables_2006-01-31.002")).startsWith(QByteArray("EC2\0", 4)));
        const QMap<QString, QByteArray> back = readAll(archive);
        QCOMPARE(back.value("tables/big"), big);
        QCOMPARE(back.value("tables/small"), textBytes(5000));
        QCOMPARE(verifyBackup(archive).files.size(), 2);

        // With the last volume removed, verifying fails with CannotReadArchive.
        QVERIFY(QFile::remove(dir.filePath("Tables_2006-01-31.003")));
        try {
            verifyBackup(archive);
            QFAIL("a missing volume was accepted");
        } catch (const BackupError &e) {
            QCOMPARE(e.code(), BackupError::CannotReadArchive);
        }
    }

    // Hand-made files that no writer makes: each is refused with its reason.
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The smallest header: the one-letter title "T", a file list of size 0, and a count of one
        // file. Each entry below adds a name and a date of 0.
        const QByteArray header = int32(1) + "T" + int32(0) + int32(1);
        const QByteArray entry = int32(8) + "tables/a" + int32(0);
        const QByteArray magic("EC2\0", 4);
        QByteArray zeros(20000, '\0');
        QByteArray bomb(compressBound(uLong(zeros.size())), '\0');
        uLongf bombSize = uLongf(bomb.size());
        // 20,000 zero bytes compress to a few dozen bytes, small enough to pass the length check,
        // yet they inflate above the 16,384 allowed for one block.
        compress2(reinterpret_cast<Bytef *>(bomb.data()), &bombSize, reinterpret_cast<const Bytef *>(zeros.constData()),
                  uLong(zeros.size()), 9);
        bomb.resize(qsizetype(bombSize));
        QByteArray one(compressBound(5), '\0');
        uLongf oneSize = uLongf(one.size());
        compress2(reinterpret_cast<Bytef *>(one.data()), &oneSize, reinterpret_cast<const Bytef *>("hello"), 5, 9);
        one.resize(qsizetype(oneSize));
        QByteArray flipped = one;
        // The last byte of a zlib stream belongs to its Adler-32 trailer, so zlib itself reports
        // the flipped byte when it checks the trailer.
        flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x40);   // the Adler-32

        QTest::newRow("magic not EC2") << header + entry + "EC3" + '\0' + int32(0) + int32(0) << int(BackupError::InvalidArchiveType)
                                       << "Invalid archive type";
        // A block length of 16,385 is one over the limit, whether the block is compressed or, in
        // the next row, raw.
        QTest::newRow("block over 16384") << header + entry + magic + int32(16385) + QByteArray(16385, 'x') + int32(0) + int32(0)
                                          << int(BackupError::Damaged) << "plus que 16 384";
        QTest::newRow("raw block under -16384") << header + entry + magic + int32(-16385) + QByteArray(16385, 'x') + int32(0)
                                                << int(BackupError::Damaged) << "plus que 16 384";
        // The smallest int32 has no positive counterpart, so it cannot be made into a byte count
        // by negating it; it must be refused as a length.
        QTest::newRow("smallest int32 as a length") << header + entry + magic + int32(std::numeric_limits<qint32>::min())
                                                    << int(BackupError::Damaged) << "plus que 16 384";
        QTest::newRow("block inflating over 16384") << header + entry + magic + int32(qint32(bomb.size())) + bomb + int32(0) + int32(0)
                                                    << int(BackupError::Damaged) << "dépasse 16 384";
        QTest::newRow("bad checksum") << header + entry + magic + int32(qint32(flipped.size())) + flipped + int32(0) + int32(0)
                                      << int(BackupError::Damaged) << "illisible";
        QTest::newRow("negative name length") << header + int32(-1) << int(BackupError::Damaged) << "longueur de nom";
        QTest::newRow("name over 4096") << header + int32(4097) + QByteArray(4097, 'a') << int(BackupError::Damaged)
                                        << "longueur de nom";
        // The block announces 100 bytes, but the file ends after 10.
        QTest::newRow("cut in a block") << header + entry + magic + int32(100) + QByteArray(10, 'x') << int(BackupError::Damaged)
                                        << "incomplète";
        // A raw block of 3 bytes and its block end are present, but the archive's end marker is
        // missing.
        QTest::newRow("cut before the end marker") << header + entry + magic + int32(-3) + "abc" + int32(0)
                                                   << int(BackupError::Damaged) << "incomplète";
        // A volume change appears where an entry's name should be, outside any file's data.
        QTest::newRow("volume change outside a file") << header + int32(12) + "NEXT:DISK002" << int(BackupError::Damaged)
                                                      << "changement de volume";
        // The header counts two files, but after the only entry the archive ends.
        QTest::newRow("header counts two files, holds one")
            << int32(1) + "T" + int32(0) + int32(2) + entry + magic + int32(-3) + "abc" + int32(0) + int32(0)
            << int(BackupError::Damaged) << "annonce 2";
        QTest::newRow("data after the end marker") << header + entry + magic + int32(-3) + "abc" + int32(0) + int32(0) + "x"
                                                   << int(BackupError::Damaged) << "après la fin";
        // Names that climb out of the target, start at the root, or hold a backslash are refused
        // with Refused, not Damaged.
        QTest::newRow("entry named ../x") << header + int32(4) + "../x" + int32(0) + magic + int32(0) + int32(0)
                                          << int(BackupError::Refused) << "sortirait";
        QTest::newRow("absolute entry") << header + int32(6) + "/etc/x" + int32(0) + magic + int32(0) + int32(0)
                                        << int(BackupError::Refused) << "relatif";
        QTest::newRow("backslash entry") << header + int32(9) + "tables\\..\\" + int32(0) + magic + int32(0) + int32(0)
                                         << int(BackupError::Refused) << "interdit";
        // An empty file counts as Damaged, while a negative title length gives CannotReadArchive.
        QTest::newRow("empty") << QByteArray() << int(BackupError::Damaged) << "incomplète";
        QTest::newRow("title length negative") << int32(-5) << int(BackupError::CannotReadArchive) << "Cannot read archive";
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, code);
        QFETCH(QString, text);
        QTemporaryDir dir;
        writeFile(dir.filePath("x.bck"), archive);
        try {
            verifyBackup(dir.filePath("x.bck"));
            QFAIL("accepted");
        } catch (const BackupError &e) {
            QCOMPARE(int(e.code()), code);
            // On a failed check the real error text is printed, which shows which refusal was hit.
            QVERIFY2(e.text().contains(text), qPrintable(e.text()));
        }
    }

    // A byte changed in a file's data or in the lists is caught by the checks.
    void changedContentFailsTheCheck()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a"), randomBytes(20000, 1));   // stored raw: no zlib checksum to catch it
        TBackupFile file;
        const QString archive = dir.filePath("a.bck");
        file.backup({{"tables/a", dir.filePath("a")}}, archive);
        QByteArray bytes = readFile(archive);
        // The same seed gives the same bytes again, and since this file is stored raw, 16 bytes
        // taken from offset 1000 appear as they are inside the archive.
        const qsizetype at = bytes.indexOf(randomBytes(20000, 1).mid(1000, 16));
        QVERIFY(at > 0);
        // Only the lowest bit of one data byte changes; with no zlib checksum on raw blocks, the
        // SHA-256 check must be what catches it.
        bytes[at] = char(bytes.at(at) ^ 1);
        writeFile(archive, bytes);
        try {
            verifyBackup(archive);
            QFAIL("accepted");
        } catch (const BackupError &e) {
            QCOMPARE(e.code(), BackupError::Damaged);
            // The error names the entry whose contents changed.
            QVERIFY2(e.text().contains("tables/a"), qPrintable(e.text()));
        }
    }

    // Thousands of mutated backups: each is either refused with a BackupError or, when it
    // passes, gives back exactly the files that were saved.
    void fuzzedBackupsNeverCrashOrLie()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("t"), textBytes(20000));
        writeFile(dir.filePath("r"), randomBytes(2000, 9));
        writeFile(dir.filePath("e"), {});
        TBackupFile file;
        file.backupTitle = "Sauvegarde des Tables du 31/01/2006";
        const QString original = dir.filePath("o.bck");
        file.backup({{"tables/t", dir.filePath("t")}, {"tables/r", dir.filePath("r")}, {"tables/e", dir.filePath("e")}},
                    original);
        // The good archive and what verifyBackup reports for it are kept; each round mutates a
        // fresh copy of the good bytes.
        const QByteArray good = readFile(original);
        const VerifyResult expected = verifyBackup(original);
        // A fixed seed makes the 4,000 mutations the same on every run, so a failure can be
        // reproduced.
        QRandomGenerator gen(20061);
        const QString mutated = dir.filePath("m.bck");
        int refused = 0;
        for (int round = 0; round < 4000; ++round) {
            QByteArray bytes = good;
            // Each round uses one kind of edit, applied one to four times.
            const int kind = int(gen.bounded(5));
            const int edits = 1 + int(gen.bounded(4));
            // The edits stop early when a truncation has left nothing to edit.
            for (int i = 0; i < edits && !bytes.isEmpty(); ++i) {
                const qsizetype at = qsizetype(gen.bounded(quint32(bytes.size())));
                switch (kind) {
                case 0: bytes[at] = char(bytes.at(at) ^ (1 << gen.bounded(8))); break;
                // Truncating at a random position cuts everything from that byte onward.
                case 1: bytes.truncate(at); break;
                case 2: bytes.insert(at, char(gen.bounded(256))); break;
                case 3: bytes.remove(at, 1 + qsizetype(gen.bounded(8))); break;
                default:
                    // An int32 field overwritten with a telling value.
                    if (at + 4 <= bytes.size()) {
                        static const qint32 values[] = {0, -1, 1, 12, 4096, 4097, 16384, 16385, -16384, -16385,
                                                        std::numeric_limits<qint32>::min(),
                                                        std::numeric_limits<qint32>::max()};
                        // bounded(12) matches the twelve values in the table, so every value can
                        // be drawn.
                        qToLittleEndian<qint32>(values[gen.bounded(12)], bytes.data() + at);
                    }
                }
            }
            writeFile(mutated, bytes);
            try {
                const VerifyResult r = verifyBackup(mutated);
                // An archive that still passes must give back the same entries, in the same order
                // and with the same hashes; accepting changed data is a failure, not a refusal.
                QCOMPARE(r.files.size(), expected.files.size());
                for (int i = 0; i < r.files.size(); ++i) {
                    QCOMPARE(r.files.at(i).name, expected.files.at(i).name);
                    QCOMPARE(r.files.at(i).sha256, expected.files.at(i).sha256);
                }
            } catch (const BackupError &) {
                ++refused;
            }
        }
        // More than 3,000 of the 4,000 rounds must end in a refusal.
        QVERIFY(refused > 3000);
    }

    void packedDatesRoundTrip_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QDateTime>("back");
        // Seconds are stored in two-second steps, so 7 comes back as 6.
        QTest::newRow("ordinary") << QDateTime(QDate(2006, 2, 1), QTime(9, 5, 7)) << QDateTime(QDate(2006, 2, 1), QTime(9, 5, 6));
        // Dates before 1980 come back as 1980-01-01 at midnight.
        QTest::newRow("before 1980") << QDateTime(QDate(1975, 6, 1), QTime(12, 0)) << QDateTime(QDate(1980, 1, 1), QTime(0, 0));
        // 2050 minus 1980 is 70, and 70 shifted by 25 sets the top bit of the int32, so the packed
        // value is negative and must still unpack correctly.
        QTest::newRow("high bit set (2050)") << QDateTime(QDate(2050, 12, 31), QTime(23, 59, 58))
                                             << QDateTime(QDate(2050, 12, 31), QTime(23, 59, 58));
    }
    void packedDatesRoundTrip()
    {
        QFETCH(QDateTime, when);
        QFETCH(QDateTime, back);
        QCOMPARE(unpackDosDate(packDosDate(when)), back);
    }

    void cancelledBackupLeavesNoFile()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("t"), textBytes(200000));
        TBackupFile file;
        const QString archive = dir.filePath("a.bck");
        try {
            // The progress callback returns false once 50,000 bytes are done, which ends the
            // backup with Cancelled; no archive file may remain afterwards.
            file.backup({{"tables/t", dir.filePath("t")}}, archive,
                        [](const QString &, qint64 done, qint64) { return done < 50000; });
            QFAIL("not cancelled");
        } catch (const BackupError &e) {
            QCOMPARE(e.code(), BackupError::Cancelled);
        }
        QVERIFY(!QFile::exists(archive));
    }
};

// The backup file needs no windows, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"

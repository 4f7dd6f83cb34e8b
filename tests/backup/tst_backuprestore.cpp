// Backing up a firm and restoring it: a demo firm's three kinds come back whole into
// another firm, a damaged or hostile backup leaves the target as it was, and a backup
// taken while settlements are written restores to a consistent firm.

#include "backup/BackupOperation.h"
#include "backup/Restore.h"
#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "support/AdminRun.h"
#include "support/TestFirm.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTest>

using namespace backup;

namespace {

// Every file below `folder` by relative path, with its SHA-256; staging folders, locks
// and the tables' own connection file (rewritten by any connection) left out when asked.
QMap<QString, QByteArray> fileTree(const QString &folder, bool withDatabases = true)
{
    // Each file is hashed to hex SHA-256 under its path relative to the folder; files that cannot
    // be opened are skipped.
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        // When asked, the .sqlite files and their .sqlite- companion files are left out.
        if (!withDatabases && (rel.endsWith(".sqlite") || rel.contains(".sqlite-")))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        tree.insert(rel, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return tree;
}

// Every row of every table of the firm, as text, table by table in a fixed order.
QStringList firmRows(store::Database &db, bool archives)
{
    QStringList rows;
    for (const QString &alias : store::Catalogue::instance().databases()) {
        // Only the aliases on the asked side (archive_ or not) are read, and an alias whose
        // database is missing is skipped.
        if (alias.startsWith("archive_") != archives || !db.databaseExists(alias))
            continue;
        for (const store::TableDef *t : store::Catalogue::instance().tablesOf(alias)) {
            QStringList cols, order;
            for (size_t i = 0; i < t->fields.size(); ++i) {
                // Every column is selected and ordered by its position, so two firms holding the
                // same rows give the same list whatever order they were written in.
                cols << '"' + t->fields.at(i).name + '"';
                order << QString::number(i + 1);
            }
            QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2.\"%3\" ORDER BY %4")
                                      .arg(cols.join(", "), alias, t->name, order.join(", ")));
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < cols.size(); ++i)
                    values << q.value(i).toString();
                // Each row starts with its alias and table, so a row that differs shows where it
                // comes from.
                rows << alias + '.' + t->name + ": " + values.join('|');
            }
        }
    }
    return rows;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The parent folders are created first, so a letter can be written into a client folder that
    // does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

void fillDemo(const TestFirm &firm, int clients)
{
    // The admin program fills the firm with a demo of the given number of clients; on failure its
    // error output is shown.
    const support::AdminRun r = support::runAdmin({"demo", firm.dataRoot(), "--clients", QString::number(clients)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
}

void expectSound(const QString &dataRoot)
{
    // A restored or untouched firm must pass both the general check and the check of the books.
    support::AdminRun r = support::runAdmin({"check", dataRoot});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    r = support::runAdmin({"check-books", dataRoot});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestBackupRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void demoFirmComesBackWhole()
    {
        TestFirm source;
        fillDemo(source, 40);
        const QString letters = store::DataRoot::resolve(source.dataRoot(), "courriers");
        // The accented name and a letter of over 30,000 bytes test the Courriers backup with real
        // content.
        writeFile(letters + "/00001/Lettre de relance été.docx", QByteArray(30000, 'L') + "fin");
        writeFile(letters + "/modeles/Modèle Relance.docx", "modèle");
        // Locks and journals are never saved.
        writeFile(store::DataRoot::resolve(source.dataRoot(), "tables") + "/PARADOX.LCK", "lock");
        writeFile(letters + "/00001/brouillon.sqlite-journal", "journal");

        QTemporaryDir out;
        const QDate day(2006, 1, 31);
        QMap<BackupKind, QString> files;
        for (BackupKind kind : {BackupKind::Tables, BackupKind::Archives, BackupKind::Courriers}) {
            // The file name comes from the kind and the day; for the tables it is
            // Tables_2006-01-31.bck, as checked below.
            files[kind] = out.filePath(proposedFileName(kind, day));
            const BackupResult r = backupFirm(source.dataRoot(), source.settings(), kind, files[kind], {}, day);
            QCOMPARE(r.path, files[kind]);
            QVERIFY(r.files > 0);
            QCOMPARE(ReadArchiveInfo(files[kind]).title, backupTitle(kind, day));
            // The kind is read back from the archive itself.
            QCOMPARE(restoredKind(files[kind]), kind);
        }
        QCOMPARE(QFileInfo(files[BackupKind::Tables]).fileName(), QStringLiteral("Tables_2006-01-31.bck"));
        QCOMPARE(ReadArchiveInfo(files[BackupKind::Courriers]).title, QStringLiteral("Sauvegarde des Courriers du 31/01/2006"));
        QStringList saved;
        for (const VerifiedEntry &e : verifyBackup(files[BackupKind::Tables]).files + verifyBackup(files[BackupKind::Courriers]).files)
            saved << e.name;
        QVERIFY(saved.contains("courriers/00001/Lettre de relance été.docx"));
        QVERIFY(!saved.contains("tables/PARADOX.LCK"));
        QVERIFY(!saved.contains("courriers/00001/brouillon.sqlite-journal"));

        const QStringList tablesBefore = firmRows(source.db(), false);
        const QStringList archivesBefore = firmRows(source.db(), true);
        // More than 500 rows ensure that the comparison covers a real firm and not an empty one.
        QVERIFY(tablesBefore.size() > 500);

        TestFirm target;
        for (BackupKind kind : {BackupKind::Tables, BackupKind::Archives, BackupKind::Courriers}) {
            const RestoreResult r = restoreBackup(files[kind], target.dataRoot(), target.settings());
            QCOMPARE(r.kind, kind);
            // Each restore keeps the folder it replaces beside it, named after the kind's folder
            // followed by ".remplace-".
            QVERIFY(QFileInfo(r.keptAside).isDir());
            QVERIFY(QFileInfo(r.keptAside).fileName().startsWith(kindFolder(kind) + ".remplace-"));
        }
        // A new connection reads the restored files, not what the target had opened before the
        // restore.
        auto restored = target.openAnother();
        QCOMPARE(firmRows(*restored, false), tablesBefore);
        QCOMPARE(firmRows(*restored, true), archivesBefore);
        QMap<QString, QByteArray> sourceLetters = fileTree(letters);
        // The journal was never saved, so it is taken out of the expected letters.
        sourceLetters.remove("00001/brouillon.sqlite-journal");
        QCOMPARE(fileTree(store::DataRoot::resolve(target.dataRoot(), "courriers")), sourceLetters);
        // The connection is closed before the admin program checks the target's files.
        restored.reset();
        expectSound(target.dataRoot());
    }

    void damagedOrHostileBackupLeavesTargetUntouched_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut short") << "truncate" << "incomplète";
        QTest::newRow("a flipped byte in a block") << "flip" << "endommagée";
        QTest::newRow("entry ../x") << "tables/../../x" << "sortirait";
        QTest::newRow("entry ../x at the top") << "../x" << "sortirait";
        QTest::newRow("absolute entry") << "/tmp/x" << "relatif";
        // An entry under archives/ in a backup that also holds tables/ gives an archive whose kind
        // cannot be recognised.
        QTest::newRow("entries of two folders") << "archives/x" << "Type d'archive non reconnu";
    }
    void damagedOrHostileBackupLeavesTargetUntouched()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        TestFirm firm;
        fillDemo(firm, 10);
        QTemporaryDir out;
        const QString file = out.filePath("Tables.bck");
        backupFirm(firm.dataRoot(), firm.settings(), BackupKind::Tables, file);
        if (damage == "truncate") {
            const QByteArray bytes = readFile(file);
            // Keeping only the first 60% of the file cuts it in the middle of its data.
            writeFile(file, bytes.left(bytes.size() * 6 / 10));
        } else if (damage == "flip") {
            QByteArray bytes = readFile(file);
            const qsizetype at = bytes.size() / 2;
            // The byte in the middle of the file is changed, which lands inside a block's data.
            bytes[at] = char(bytes.at(at) ^ 0x10);
            writeFile(file, bytes);
        } else {
            // A real file first, so that the hostile name comes once restoring is under way.
            QTemporaryDir src;
            writeFile(src.filePath("a"), "a");
            writeFile(src.filePath("x"), "x");
            TBackupFile crafted;
            QFile::remove(file);
            // The hostile entry comes after tables/a, so the restore has already begun writing
            // when it meets that name.
            crafted.backup({{"tables/a", src.filePath("a")}, {damage, src.filePath("x")}}, file);
        }
        firm.db().detach("clients");
        const QString root = firm.dataRoot();
        // The tree is taken from the folder holding the data root, so a file written beside the
        // root is also caught. For a server firm the database files are left out of both
        // snapshots.
        const QMap<QString, QByteArray> before = fileTree(QFileInfo(root).absolutePath(), !firm.isServer());
        try {
            restoreBackup(file, root, firm.settings());
            QFAIL("restored");
        } catch (const BackupError &e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        // Nothing written anywhere beside or under the data root, no staging left.
        QCOMPARE(fileTree(QFileInfo(root).absolutePath(), !firm.isServer()), before);
        // Neither the parent of the root nor the root itself may have received the hostile x.
        QVERIFY(!QFileInfo::exists(QFileInfo(root).absolutePath() + "/x"));
        QVERIFY(!QFileInfo::exists(root + "/x"));
        // No staging folder matching ".*restauration*" is left inside the root.
        QCOMPARE(QDir(root).entryList({".*restauration*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
        expectSound(root);
    }

    void kindComesFromTheStoredNames()
    {
        TestFirm firm;
        QTemporaryDir out;
        // A backup of the tables, named as if it held letters, still restores the tables.
        const QString misnamed = out.filePath("Courriers du soir.bck");
        // The tables are saved under a file name that mentions letters.
        backupFirm(firm.dataRoot(), firm.settings(), BackupKind::Tables, misnamed);
        // The kind is taken from the names stored inside the archive, never from the file name.
        QCOMPARE(restoredKind(misnamed), BackupKind::Tables);
        // Names outside the three folders: not recognised.
        QTemporaryDir src;
        writeFile(src.filePath("a"), "a");
        const QString other = out.filePath("Tables_autre.bck");
        TBackupFile crafted;
        // Only "divers/a" is stored, a name outside the three folders, so the kind is refused.
        crafted.backup({{"divers/a", src.filePath("a")}}, other);
        try {
            restoredKind(other);
            QFAIL("recognised");
        } catch (const BackupError &e) {
            QCOMPARE(e.text(), QStringLiteral("Type d'archive non reconnu"));
        }
    }

    // The day's earlier backup stays as it was until the new one is complete.
    void failedBackupKeepsTheEarlierOne()
    {
        TestFirm firm;
        const QString letters = store::DataRoot::resolve(firm.dataRoot(), "courriers");
        writeFile(letters + "/a.docx", QByteArray(200000, 'a'));
        QTemporaryDir out;
        const QString file = out.filePath("Courriers_2006-01-31.bck");
        // This stands for a backup made earlier that day under the same file name.
        writeFile(file, "la sauvegarde du matin");
        try {
            backupFirm(firm.dataRoot(), firm.settings(), BackupKind::Courriers, file,
                       [](const QString &, qint64 done, qint64) { return done < 50000; });
            QFAIL("not cancelled");
        } catch (const BackupError &e) {
            QCOMPARE(e.code(), BackupError::Cancelled);
        }
        QCOMPARE(readFile(file), QByteArray("la sauvegarde du matin"));
        // The earlier file is the only entry left in the folder; no partial or temporary file
        // remains beside it.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Courriers_2006-01-31.bck"});
        backupFirm(firm.dataRoot(), firm.settings(), BackupKind::Courriers, file);
        QCOMPARE(verifyBackup(file).files.size(), 2);   // a.docx and the blank document vide.docx
    }

    void backupWhileSettlementsAreWrittenRestoresConsistently()
    {
        TestFirm firm;
        fillDemo(firm, 20);
        // Settlements written one after the other by another program for as long as it takes.
        QTemporaryDir control;
        const QString stop = control.filePath("stop");
        QProcess writer;
        // The shell loop settles 10 for client 1 again and again until the stop file appears. %1
        // is the build folder, %2 the data root and %3 the stop file.
        writer.start("/bin/sh", {"-c", QStringLiteral("while [ ! -e \"%3\" ]; do \"%1/ardo-admin\" settle \"%2\" --client 1 "
                                                      "--amount 10 --means C --journal 51200001 --excess acompte "
                                                      ">/dev/null 2>&1; done")
                                           .arg(qEnvironmentVariable("ARDANE_BUILD_DIR"), firm.dataRoot(), stop)});
        QVERIFY(writer.waitForStarted());
        QTemporaryDir out;
        QStringList files;
        // Two backups are taken one after the other while the settlements keep being written.
        for (int i = 0; i < 2; ++i) {
            files << out.filePath(QStringLiteral("Tables_%1.bck").arg(i));
            backupFirm(firm.dataRoot(), firm.settings(), BackupKind::Tables, files.last());
        }
        writeFile(stop, "");
        // Creating the stop file ends the loop after its current settlement; the test waits up to
        // 60 seconds for that.
        QVERIFY(writer.waitForFinished(60000));
        // At least one row in compta.ACOMPTES shows that the writer really ran during the backups.
        QVERIFY(firm.db().scalar("SELECT count(*) FROM compta.ACOMPTES").toInt() > 0);
        // Each backup is restored into a fresh firm of its own, and each must pass both checks.
        for (const QString &f : std::as_const(files)) {
            TestFirm copy;
            restoreBackup(f, copy.dataRoot(), copy.settings());
            expectSound(copy.dataRoot());
        }
    }
};

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"

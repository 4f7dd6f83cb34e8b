// What ardo-admin refuses before it touches a firm: an option given twice or without its
// value, a date it cannot read whole, a folder that holds no firm, an output file among
// the firm's own tables, a copy into itself. Each refusal says why in French, exits 1 and
// leaves every file and every row as it was. With ARDANE_TEST_SERVER set, the firm keeps
// its tables on that server.

#include "store/Database.h"
#include "support/AdminRun.h"
#include "support/TestFirm.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

using Run = support::AdminRun;

// Every file under `root` with the hash of its bytes, and the row counts of the tables a
// verb could write.
QStringList stateOf(const QString &root, store::Database *db = nullptr)
{
    QStringList state;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
        state << QDir(root).relativeFilePath(path) + QLatin1Char(' ')
                     + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    }
    state.sort();
    if (db)
        for (const char *table : {"compta.COMPTA", "compta.PAIEMENT", "compta.ACOMPTES", "compta.NCOMPTE",
                                  "clients.CLIENTS", "polices.POLICES", "login.LOGIN"})
            state << QStringLiteral("%1: %2").arg(QLatin1String(table))
                         .arg(db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt());
    return state;
}

// The words of a run with @F@ for the firm, @T@ for a scratch folder beside it.
QStringList expanded(QStringList words, const QString &firm, const QString &scratch)
{
    for (QString &w : words)
        w.replace(QStringLiteral("@F@"), firm).replace(QStringLiteral("@T@"), scratch);
    return words;
}

}  // namespace

class TestAdminInput : public QObject
{
    Q_OBJECT

private:
    // Runs `words` against a fresh firm and checks the refusal: exit 1, `message` on
    // standard error, nothing on standard output, nothing changed in the firm or beside it.
    void expectRefusal(const QStringList &words, const QString &message)
    {
        TestFirm firm;
        QTemporaryDir scratch;
        QVERIFY(QDir().mkpath(scratch.path() + QStringLiteral("/out")));
        const QStringList before = stateOf(firm.dataRoot(), &firm.db());
        const QStringList scratchBefore = stateOf(scratch.path());

        const Run r = support::runAdmin(expanded(words, firm.dataRoot(), scratch.path()));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(stateOf(firm.dataRoot(), &firm.db()), before);
        QCOMPARE(stateOf(scratch.path()), scratchBefore);
        QVERIFY(QDir(scratch.path() + QStringLiteral("/out")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

private Q_SLOTS:
    void optionsAreGivenOnceWithTheirValue_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("message");
        const QString twice = QStringLiteral("donnée deux fois : indiquez-la une seule fois.");
        QTest::newRow("receipt, --policy twice")
            << QStringList{"receipt", "@F@", "--policy", "AN00001", "--policy", "AN00002"} << "option --policy " + twice;
        QTest::newRow("settle, --amount twice")
            << QStringList{"settle", "@F@", "--client", "1", "--amount", "5", "--amount", "7", "--means", "C",
                           "--journal", "51200001"}
            << "option --amount " + twice;
        QTest::newRow("receipt, --validate twice")
            << QStringList{"receipt", "@F@", "--policy", "AN00001", "--validate", "--validate"} << "option --validate " + twice;
        QTest::newRow("export, --from twice")
            << QStringList{"export-journal", "@F@", "--format", "hledger", "--from", "2026-01-01", "--from", "2026-02-01"}
            << "option --from " + twice;
        QTest::newRow("copy, --server twice")
            << QStringList{"copy", "@F@", "@T@/out/c", "--server", "postgresql://a@h/b", "--server", "postgresql://a@h/c"}
            << "option --server " + twice;
        QTest::newRow("receipt, --policy last, without value")
            << QStringList{"receipt", "@F@", "--policy"} << "valeur manquante après l'option --policy.";
        QTest::newRow("receipt, --policy followed by another option")
            << QStringList{"receipt", "@F@", "--policy", "--validate"} << "valeur manquante après l'option --policy.";
        QTest::newRow("settle, --amount without value")
            << QStringList{"settle", "@F@", "--client", "1", "--means", "C", "--journal", "51200001", "--amount"}
            << "valeur manquante après l'option --amount.";
        QTest::newRow("export, --output without value")
            << QStringList{"export-journal", "@F@", "--format", "hledger", "--output"}
            << "valeur manquante après l'option --output.";
        QTest::newRow("report, --pdf without value")
            << QStringList{"report", "@F@", "JournalBanque", "--pdf"} << "valeur manquante après l'option --pdf.";
        QTest::newRow("copy, --server without value")
            << QStringList{"copy", "@F@", "@T@/out/c", "--server"} << "valeur manquante après l'option --server";
        QTest::newRow("unknown option") << QStringList{"check", "@F@", "--vite"} << "option inconnue : --vite";
    }
    void optionsAreGivenOnceWithTheirValue()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, message);
        expectRefusal(words, message);
    }

    void datesAreReadWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("dd/mm/yyyy") << "13/12/2026" << true;
        QTest::newRow("yyyy-mm-dd") << "2026-12-13" << true;
        QTest::newRow("blanks around") << "  13/12/2026 " << true;
        QTest::newRow("trailing blank, iso") << "2026-12-13 " << true;
        QTest::newRow("first year") << "01/01/1900" << true;
        QTest::newRow("last year") << "2199-12-31" << true;
        QTest::newRow("29 February of a leap year") << "29/02/2028" << true;
        QTest::newRow("text after the date") << "2026-12-13 extra" << false;
        QTest::newRow("a time after the date") << "2026-12-13T10:00" << false;
        QTest::newRow("text before the date") << "le 13/12/2026" << false;
        QTest::newRow("year 0001") << "0001-01-01" << false;
        QTest::newRow("year 1752") << "14/09/1752" << false;
        QTest::newRow("year before 1900") << "31/12/1899" << false;
        QTest::newRow("year after 2199") << "01/01/2200" << false;
        QTest::newRow("31 February") << "31/02/2026" << false;
        QTest::newRow("29 February of a common year") << "2027-02-29" << false;
        QTest::newRow("two-digit year") << "13/12/26" << false;
        QTest::newRow("slashes, year first") << "2026/12/13" << false;
        QTest::newRow("dashes, day first") << "13-12-2026" << false;
        QTest::newRow("one-digit day") << "1/12/2026" << false;
        QTest::newRow("full-width digits") << QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x93/12/2026") << false;
        QTest::newRow("empty") << "" << false;
    }
    void datesAreReadWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        TestFirm firm;
        const QStringList before = stateOf(firm.dataRoot(), &firm.db());
        const Run r = support::runAdmin(
            {QStringLiteral("export-journal"), firm.dataRoot(), QStringLiteral("--format"), QStringLiteral("hledger"),
             QStringLiteral("--from"), text});
        if (accepted) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        } else {
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(QStringLiteral("date incorrecte : %1 (jj/mm/aaaa ou aaaa-mm-jj, année de 1900 à 2199).")
                                        .arg(text)),
                     qPrintable(r.err));
            QCOMPARE(r.out, QString());
        }
        QCOMPARE(stateOf(firm.dataRoot(), &firm.db()), before);
    }

    // The same reader for every verb that takes a date.
    void everyVerbReadsItsDatesAlike_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("receipt --due") << QStringList{"receipt", "@F@", "--policy", "AN00001", "--due", "2026-12-13 extra"};
        QTest::newRow("settle --date") << QStringList{"settle",   "@F@",  "--client", "1",       "--amount",
                                                      "10",       "--means", "C",      "--journal", "51200001",
                                                      "--date",   "2026-12-13T10:00"};
        QTest::newRow("report --to") << QStringList{"report", "@F@", "JournalBanque", "--to", "1752-09-14", "--pdf", "@T@/out/b.pdf"};
        QTest::newRow("export --to") << QStringList{"export-journal", "@F@", "--format", "hledger", "--to", "13/12/26"};
    }
    void everyVerbReadsItsDatesAlike()
    {
        QFETCH(QStringList, words);
        expectRefusal(words, QStringLiteral("(jj/mm/aaaa ou aaaa-mm-jj, année de 1900 à 2199)."));
    }

    // A folder with an empty tables/ folder, as `mkdir -p X/tables` leaves it.
    void aFolderThatIsNoFirmIsLeftUntouched_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("check") << QStringList{"check", "@X@"};
        QTest::newRow("check-books") << QStringList{"check-books", "@X@"};
        QTest::newRow("demo") << QStringList{"demo", "@X@", "--clients", "3"};
        QTest::newRow("export-journal") << QStringList{"export-journal", "@X@", "--format", "hledger"};
        QTest::newRow("report list") << QStringList{"report", "@X@"};
        QTest::newRow("receipt") << QStringList{"receipt", "@X@", "--policy", "AN00001"};
        QTest::newRow("settle") << QStringList{"settle", "@X@", "--client", "1", "--amount", "10", "--means", "C",
                                               "--journal", "51200001"};
        QTest::newRow("copy") << QStringList{"copy", "@X@", "@X@-copie"};
    }
    void aFolderThatIsNoFirmIsLeftUntouched()
    {
        QFETCH(QStringList, words);
        QTemporaryDir dir;
        const QString x = dir.path() + QStringLiteral("/X");
        QVERIFY(QDir().mkpath(x + QStringLiteral("/tables")));
        for (QString &w : words)
            w.replace(QStringLiteral("@X@"), x);
        const Run r = support::runAdmin(words);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("le dossier %1 n'est pas un cabinet (il n'a aucune table) : créez d'abord "
                                               "le cabinet avec « ardo-admin init ».")
                                    .arg(x)),
                 qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"X"});
        QCOMPARE(QDir(x).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"tables"});
        QVERIFY(QDir(x + QStringLiteral("/tables")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // @F@ is the firm; @L@ a symbolic link in the scratch folder to its accounting file.
    void outputFilesStayOutOfTheFirmsTables_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("message");
        const QString inTables = QStringLiteral("est dans les tables ou les archives du cabinet");
        QTest::newRow("export over compta.sqlite")
            << QStringList{"export-journal", "@F@", "--format", "hledger", "--output", "@F@/tables/compta/compta.sqlite"}
            << inTables;
        QTest::newRow("report over login.sqlite")
            << QStringList{"report", "@F@", "JournalBanque", "--pdf", "@F@/tables/login/login.sqlite"} << inTables;
        QTest::newRow("export, a new file in tables")
            << QStringList{"export-journal", "@F@", "--format", "hledger", "--output", "@F@/tables/journal.txt"}
            << inTables;
        QTest::newRow("report into archives")
            << QStringList{"report", "@F@", "JournalBanque", "--pdf", "@F@/archives/balance.pdf"} << inTables;
        QTest::newRow("through ..")
            << QStringList{"export-journal", "@F@", "--format", "hledger", "--output",
                           "@T@/out/../../" + QStringLiteral("@FN@/tables/compta/compta.sqlite")}
            << inTables;
        QTest::newRow("through a symbolic link")
            << QStringList{"export-journal", "@F@", "--format", "hledger", "--output", "@T@/lien"} << inTables;
        QTest::newRow("through a linked folder")
            << QStringList{"report", "@F@", "JournalBanque", "--pdf", "@T@/dossier-lie/compta/compta.sqlite"} << inTables;
        QTest::newRow("a folder") << QStringList{"export-journal", "@F@", "--format", "hledger", "--output", "@T@/out"}
                                  << "est un dossier : indiquez le fichier à écrire.";
    }
    void outputFilesStayOutOfTheFirmsTables()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, message);
        TestFirm firm;
        QTemporaryDir scratch;
        QVERIFY(QDir().mkpath(scratch.path() + QStringLiteral("/out")));
        QVERIFY(QFile::link(firm.dataRoot() + QStringLiteral("/tables/compta/compta.sqlite"),
                            scratch.path() + QStringLiteral("/lien")));
        QVERIFY(QFile::link(firm.dataRoot() + QStringLiteral("/tables"), scratch.path() + QStringLiteral("/dossier-lie")));
        // The firm's folder as seen from two levels above the scratch folder's "out".
        const QString fromScratchParent =
            QDir(QFileInfo(scratch.path()).absolutePath()).relativeFilePath(firm.dataRoot());
        for (QString &w : words)
            w.replace(QStringLiteral("@FN@"), fromScratchParent);
        const QStringList before = stateOf(firm.dataRoot(), &firm.db());
        const QStringList scratchBefore = stateOf(scratch.path());

        const Run r = support::runAdmin(expanded(words, firm.dataRoot(), scratch.path()));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(stateOf(firm.dataRoot(), &firm.db()), before);
        QCOMPARE(stateOf(scratch.path()), scratchBefore);
    }

    void outputElsewhereIsWrittenWhole()
    {
        TestFirm firm;
        QTemporaryDir scratch;
        const QString journal = scratch.path() + QStringLiteral("/journal.txt");
        const Run r = support::runAdmin({QStringLiteral("export-journal"), firm.dataRoot(), QStringLiteral("--format"),
                                         QStringLiteral("hledger"), QStringLiteral("--output"), journal});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(journal).isFile());
        // No temporary file is left beside it.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"journal.txt"});
    }

    // @F@ is the firm, @T@ a scratch folder; @P@ the folder that holds the firm.
    void aCopyIsNeverInsideItsSource_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("into one of its folders") << QStringList{"copy", "@F@", "@F@/courriers/x"};
        QTest::newRow("into a new folder of its own") << QStringList{"copy", "@F@", "@F@/copie"};
        QTest::newRow("onto itself") << QStringList{"copy", "@F@", "@F@"};
        QTest::newRow("through ..") << QStringList{"copy", "@F@", "@F@/courriers/../sauvegardes/y"};
        QTest::newRow("through a symbolic link") << QStringList{"copy", "@F@", "@T@/lien-cabinet/x"};
        QTest::newRow("into the folder that holds it") << QStringList{"copy", "@F@", "@P@"};
    }
    void aCopyIsNeverInsideItsSource()
    {
        QFETCH(QStringList, words);
        TestFirm firm;
        QTemporaryDir scratch;
        QVERIFY(QFile::link(firm.dataRoot(), scratch.path() + QStringLiteral("/lien-cabinet")));
        for (QString &w : words)
            w.replace(QStringLiteral("@P@"), QFileInfo(firm.dataRoot()).absolutePath());
        const QStringList before = stateOf(firm.dataRoot(), &firm.db());
        const QStringList scratchBefore = stateOf(scratch.path());

        const Run r = support::runAdmin(expanded(words, firm.dataRoot(), scratch.path()));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("la copie et le cabinet copié ne peuvent pas être l'un dans l'autre")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Rien n'a été copié.")), qPrintable(r.err));
        QCOMPARE(stateOf(firm.dataRoot(), &firm.db()), before);
        QCOMPARE(stateOf(scratch.path()), scratchBefore);
        QVERIFY(!QFileInfo::exists(firm.dataRoot() + QStringLiteral("/courriers/x")));
        QVERIFY(!QFileInfo::exists(firm.dataRoot() + QStringLiteral("/copie")));
    }

    // Standard error holds the summary line alone: no runtime warning of the toolkit.
    void reportSaysOnlyWhatItWrote()
    {
        // As from cron: no session runtime folder.
        qunsetenv("XDG_RUNTIME_DIR");
        TestFirm firm;
        QTemporaryDir scratch;
        const QString pdf = scratch.path() + QStringLiteral("/balance.pdf");
        const Run r = support::runAdmin(
            {QStringLiteral("report"), firm.dataRoot(), QStringLiteral("JournalBanque"), QStringLiteral("--pdf"), pdf});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(QRegularExpression(QStringLiteral("\\A\\d+ ligne\\(s\\) sur \\d+ page\\(s\\) dans [^\\n]+\\n\\z"))
                     .match(r.err)
                     .hasMatch(),
                 qPrintable(r.err));
        QVERIFY(QFileInfo(pdf).size() > 0);
    }

    // Standard error is a pipe here: each progress step on a line of its own.
    void progressOnAPipeTakesALinePerStep()
    {
        TestFirm firm;
        const Run r = support::runAdmin({QStringLiteral("demo"), firm.dataRoot(), QStringLiteral("--clients"),
                                         QStringLiteral("3")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1Char('\r')), qPrintable(r.err));
        for (const QString &line : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression(QStringLiteral("\\A\\d+ / \\d+\\z")).match(line).hasMatch(), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestAdminInput)
#include "tst_admininput.moc"

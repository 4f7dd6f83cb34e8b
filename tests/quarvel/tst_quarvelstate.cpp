// State files: what is written, what is read back, the files of the old system, and the
// files that are refused before anything runs.

#include "QuarvelFixture.h"
#include "quarvel/QueryBuilder.h"
#include "quarvel/ResultRows.h"
#include "quarvel/StateFile.h"
#include "store/ReadOnlyConnection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quarvel;
using namespace quarvelTest;

// Tests the state-file layer: a definition written by writeStateFile and read back by
// readStateFile must match field by field and build the same SQL, keys the writer does not own
// must survive a rewrite, and absent keys must fall back to defaults. An old-system file in a
// single-byte encoding must run against the test firm and be rewritten in that same encoding.
// Refused files must fail with a message naming the offending key, both in-process and through the
// quarvel binary, leaving the data root, the file and the policy count unchanged. m_firm is built
// once and shared by every test, and m_dir holds every file written.
class TestQuarvelState : public QObject
{
    Q_OBJECT

private:
    // Built once for the whole case and never rebuilt, so tests must leave its data as fillFirm
    // left it: hostileFilesAreRefused counts four policies, and the old-file test expects exactly
    // P3 and P1 after its date filter.
    std::unique_ptr<TestFirm> m_firm;
    QTemporaryDir m_dir;

    // Every file of the case lives in m_dir, so a name such as hostile.esx is overwritten by each
    // data row that uses it.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a valid temporary directory every path() would point nowhere, so the case stops
        // before the firm is built.
        QVERIFY(m_dir.isValid());
        m_firm = std::make_unique<TestFirm>();
        fillFirm(m_firm->db());
    }

    // Besides comparing each field, the test checks that buildQuery gives identical SQL for the
    // saved and the read definition, which catches any difference the field comparisons miss.
    void aDefinitionSurvivesASaveAndAnOpen()
    {
        QueryDefinition saved;
        // The name carries guillemets and accented letters, so the round trip checks the text
        // encoding as well as the value.
        saved.name = QStringLiteral("Primes « été » par risque");
        // The SUM(| prefix makes the second column a sum. Its title is never set here, so the
        // read-back title Somme_de_polices_prime_ttc_an is the one built from the function and the
        // field path.
        addColumns(saved, {"polices.polices.risque", "SUM(|polices.polices.prime_ttc_an"});
        saved.columns[0].width = 120;
        saved.columns[0].title = QStringLiteral("Risque_assure");
        // The formula holds a doubled single quote and parentheses inside string literals, so a
        // reader that split on quotes or brackets would change read.filter.
        saved.setFormula(QStringLiteral("(polices.nom LIKE 'D''U%' OR polices.nom = 'X (Y)') AND polices.date_reali >= "
                                        " CAST('01/01/2004' AS DATE) "));
        addSorts(saved, {"polices.polices.risque desc"});
        saved.decimals = 2;
        saved.fontName = QStringLiteral("DejaVu Sans");
        saved.fontSize = 11;
        const QString file = path(QStringLiteral("roundtrip.esx"));
        QVERIFY(writeStateFile(file, saved).ok);

        QueryDefinition read;
        const StateFileResult result = readStateFile(file, read);
        // QVERIFY2 prints the reader's own message when the file is refused, which names the
        // failing key.
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(read.name, saved.name);
        QCOMPARE(read.filter, saved.filter);
        QCOMPARE(read.decimals, 2);
        QCOMPARE(read.fontName, saved.fontName);
        QCOMPARE(read.fontSize, 11);
        QCOMPARE(int(read.columns.size()), 2);
        QCOMPARE(read.columns[0].width, 120);
        QCOMPARE(read.columns[0].title, QStringLiteral("Risque_assure"));
        QCOMPARE(read.columns[1].function, Function::Sum);
        QCOMPARE(read.columns[1].title, QStringLiteral("Somme_de_polices_prime_ttc_an"));
        QCOMPARE(int(read.sorts.size()), 1);
        QVERIFY(read.sorts[0].descending);
        QCOMPARE(buildQuery(read).sql, buildQuery(saved).sql);

        // The keys of a column in their order, as UTF-8.
        const QString text = QString::fromUtf8(readAll(file));
        // Each key must appear after the previous one. With at starting at 0, DBN0 may be found
        // anywhere, and every later key must be found strictly past the position of the key before
        // it, so a writer that reorders them fails with that key's name.
        const QStringList keys{"DBN0=", "TBN0=", "FDN0=", "SIZE0=", "TITLE0=", "FUNC0="};
        qsizetype at = 0;
        for (const QString &key : keys) {
            const qsizetype found = text.indexOf(key, at);
            // found > at rejects -1 and a match at the previous key's own offset. The at == 0
            // branch lets the first key sit at offset 0.
            QVERIFY2(found > at || (at == 0 && found >= 0), qPrintable(key));
            at = found;
        }
        // The file is decoded as UTF-8 above, so finding the accented name here shows that a newly
        // written file is UTF-8.
        QVERIFY(text.contains(QStringLiteral("Name=Primes « été » par risque")));
    }

    // The file carries an unknown key in [INFOS] and a whole unknown [PERSO] section. After a
    // read, a change and a write, both must be present with their CRLF endings, while Name is
    // replaced and not duplicated.
    void keysTheProgramDoesNotWriteStay()
    {
        const QString file = path(QStringLiteral("kept.esx"));
        QVERIFY(writeBytes(file, "[INFOS]\r\nName=Ancien\r\nAuteur=Marie\r\n[PERSO]\r\nCouleur=bleu\r\n"));
        QueryDefinition definition;
        QVERIFY(readStateFile(file, definition).ok);
        addColumns(definition, {"clients.clients.nom"});
        definition.name = QStringLiteral("Nouveau");
        QVERIFY(writeStateFile(file, definition).ok);
        const QString text = QString::fromUtf8(readAll(file));
        QVERIFY(text.contains(QStringLiteral("Auteur=Marie\r\n")));
        QVERIFY(text.contains(QStringLiteral("[PERSO]\r\nCouleur=bleu\r\n")));
        QVERIFY(text.contains(QStringLiteral("Name=Nouveau\r\n")));
        QVERIFY(!text.contains(QStringLiteral("Name=Ancien")));
    }

    void missingKeysReadAsTheirDefaults()
    {
        const QString file = path(QStringLiteral("defaults.esx"));
        // One column with only its table and field keys, LF line ends, and no [INFOS], [WHERE] or
        // [COMMUN] sections, so each value asserted below comes from the reader's defaults.
        QVERIFY(writeBytes(file, "[SELECT]\nCount=1\nDBN0=polices\nTBN0=polices\nFDN0=nom\n"));
        QueryDefinition d;
        QVERIFY(readStateFile(file, d).ok);
        QCOMPARE(d.decimals, 3);
        QCOMPARE(d.fontName, QStringLiteral("MS Sans Serif"));
        QCOMPARE(d.fontSize, 8);
        QCOMPARE(d.columns[0].width, 64);
        QCOMPARE(d.filter, QString());
    }

    // The file is read, run against the shared firm, and then rewritten with a single change. This
    // checks that the bytes of the values left untouched keep their original encoding and line
    // ends.
    void anOldFileRunsAndKeepsItsEncoding()
    {
        // Windows-1252, CRLF, a date written for the old engine, names in any case.
        const QByteArray bytes = "[INFOS]\r\nName=Polices r\xE9" "alis\xE9" "es depuis 2004\r\nDecimal=2\r\n"
                                 "[SELECT]\r\nCount=2\r\nDBN0=POLICES\r\nTBN0=Polices\r\nFDN0=NUM_POLICE\r\nSIZE0=80\r\n"
                                 "TITLE0=\r\nFUNC0=\r\nDBN1=polices\r\nTBN1=polices\r\nFDN1=prime_ttc_an\r\nSIZE1=0\r\n"
                                 "TITLE1=\r\nFUNC1=\r\n[ORDER]\r\nCount=1\r\nCHPS0=polices.num_police\r\nODR0=desc\r\n"
                                 "[WHERE]\r\nRQ=WHERE polices.date_reali >=  CAST('01/01/2004' AS DATE) \r\n"
                                 "[COMMUN]\r\nFONTNAME=MS Sans Serif\r\nFONTSIZE=8\r\n";
        const QString file = path(QStringLiteral("ancien.esx"));
        QVERIFY(writeBytes(file, bytes));
        QueryDefinition d;
        const StateFileResult result = readStateFile(file, d);
        QVERIFY2(result.ok, qPrintable(result.message));
        // The name is compared as decoded text, so the reader must have recognised that the file
        // is not UTF-8.
        QCOMPARE(d.name, QStringLiteral("Polices réalisées depuis 2004"));

        store::ReadOnlyConnection connection(m_firm->dataRoot(), m_firm->settings());
        // DBN0 and TBN0 are in mixed case and must resolve for the query to build. The desc order
        // on num_police and the date filter leave P3 and then P1.
        ResultRows rows(connection, buildQuery(d));
        rows.open();
        QStringList read;
        QVector<QVariant> row;
        while (rows.next(row))
            read << row[0].toString() + QLatin1Char('|') + displayText(row[1], ValueKind::Float, d.decimals);
        QCOMPARE(read, (QStringList{"P3|300.00", "P1|500.50"}));

        // Only decimals changes, so the rewrite must replace Decimal and leave the name and the RQ
        // line byte-identical, including the doubled space before CAST.
        d.decimals = 4;
        QVERIFY(writeStateFile(file, d).ok);
        const QByteArray written = readAll(file);
        // The comparison is on raw bytes, so a rewrite in UTF-8 would change the accented letters
        // and fail here.
        QVERIFY(written.contains("Name=Polices r\xE9" "alis\xE9" "es depuis 2004\r\n"));
        QVERIFY(written.contains("Decimal=4\r\n"));
        QVERIFY(written.contains("RQ=WHERE polices.date_reali >=  CAST('01/01/2004' AS DATE) \r\n"));
    }

    // Each row pairs a file with the key its refusal message must name. Most rows append the bad
    // key to a valid one-column [SELECT]; the rows that target DBN0 and TBN0 build their own.
    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        const QByteArray column = "[SELECT]\nCount=1\nDBN0=polices\nTBN0=polices\nFDN0=nom\n";
        // Each value tries to carry extra SQL, a quote, the login database, an ATTACH, a relative
        // path or a statement through one key, so every key the reader accepts is exercised.
        QTest::newRow("a statement after a function")
            << QByteArray(column + "FUNC0=SUM(T0.nom)) FROM polices.polices; DELETE FROM polices.polices; --\n")
            << "FUNC0";
        QTest::newRow("a title with quotes")
            << QByteArray(column + "TITLE0=x\" FROM login.utilisateurs --\n") << "TITLE0";
        QTest::newRow("a filter naming login")
            << QByteArray(column + "[WHERE]\nRQ=WHERE login.utilisateurs.nom = 'ADMIN'\n") << "RQ";
        QTest::newRow("an attach in the filter")
            << QByteArray(column + "[WHERE]\nRQ=WHERE 1 = 1; ATTACH DATABASE '/tmp/x.sqlite' AS x\n") << "RQ";
        QTest::newRow("the login database as a column")
            << QByteArray("[SELECT]\nCount=1\nDBN0=login\nTBN0=utilisateurs\nFDN0=mot_de_passe\n") << "DBN0";
        QTest::newRow("a path as a table")
            << QByteArray("[SELECT]\nCount=1\nDBN0=polices\nTBN0=../../login/login\nFDN0=nom\n") << "TBN0";
        QTest::newRow("an order that is not one")
            << QByteArray(column + "[ORDER]\nCount=1\nCHPS0=polices.nom\nODR0=asc; DROP TABLE x\n") << "ODR0";
        QTest::newRow("an order column with a statement")
            << QByteArray(column + "[ORDER]\nCount=1\nCHPS0=polices.nom; DELETE\nODR0=asc\n") << "CHPS0";
        // Count=10000 comes with ten thousand real column entries, so the refusal must come from
        // the count limit itself and not from absent keys.
        QByteArray many = "[SELECT]\nCount=10000\n";
        for (int i = 0; i < 10000; ++i)
            many += QStringLiteral("DBN%1=polices\nTBN%1=polices\nFDN%1=nom\n").arg(i).toLatin1();
        QTest::newRow("ten thousand columns") << many << "Count";
        // Count=99 comes with no sort entries at all, and the expected key is Count rather than
        // CHPS0.
        QTest::newRow("too many sorts") << QByteArray(column + "[ORDER]\nCount=99\n") << "Count";
    }

    // Refusal is checked at two levels: readStateFile in-process, then a full run of the binary on
    // the same file.
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        const QString file = path(QStringLiteral("hostile.esx"));
        QVERIFY(writeBytes(file, content));
        // Hashes of the files under the data root are taken before either read, so any write made
        // by either path shows up in the final comparison.
        const auto before = fileHashes(m_firm->dataRoot());
        const QByteArray fileBefore = readAll(file);

        QueryDefinition d;
        // A sentinel value: a refused read must not fill the definition even partly.
        d.name = QStringLiteral("inchangé");
        const StateFileResult result = readStateFile(file, d);
        QVERIFY(!result.ok);
        // The key is followed by a space in the expected prefix, so a message naming a longer key
        // that starts with the same letters does not match.
        QVERIFY2(result.message.startsWith(QStringLiteral("Etat refusé : la clé %1 ").arg(key)), qPrintable(result.message));
        QCOMPARE(d.name, QStringLiteral("inchangé"));

        const QString out = path(QStringLiteral("hostile.csv"));
        // Exit code 1, the key on stderr and no CSV file together show that the run stopped before
        // executing anything.
        const Run run = runQuarvel({QStringLiteral("--run"), file, QStringLiteral("--root"), m_firm->dataRoot(),
                                    QStringLiteral("--csv"), out});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("la clé %1 ").arg(key)), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(fileHashes(m_firm->dataRoot()), before);
        QCOMPARE(readAll(file), fileBefore);
        // The four policies from fillFirm are still there, so no statement from the file reached
        // the database.
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toInt(), 4);
    }

    void stateExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "primes" << "primes.esx";
        QTest::newRow("the extension") << "primes.esx" << "primes.esx";
        // Only an exact lower-case .esx suffix counts as already present: primes.ESX and
        // primes.txt both get .esx appended.
        QTest::newRow("another case") << "primes.ESX" << "primes.ESX.esx";
        QTest::newRow("another extension") << "primes.txt" << "primes.txt.esx";
    }

    void stateExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QCOMPARE(withStateExtension(typed), saved);
    }
};

QTEST_GUILESS_MAIN(TestQuarvelState)
#include "tst_quarvelstate.moc"

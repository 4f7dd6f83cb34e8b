// Table maintenance from the administrator's command line: who is connected, the check of
// every table, the rebuild of damaged ones and the compaction, with another program
// (a second process) holding a session on the firm.

#include "firm/Session.h"
#include "ledger/YearClosing.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/Maintenance.h"
#include "store/Sessions.h"
#include "store/Table.h"
#include "support/AdminRun.h"
#include "support/TestFirm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// When set, its value is the data root on which a child run of this executable holds a session.
const char *HoldSessionVariable = "ARDANE_TEST_HOLD_SESSION";

// Zeroes one page of an SQLite file, as a failing disk or a torn copy leaves it.
bool zeroPage(const QString &path, int page, int pageSize)
{
    // Pages are numbered from 1, so page 3 with 4096-byte pages starts at byte 8192. The function
    // returns true only when the whole page was overwritten.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize))
        return false;
    return f.write(QByteArray(pageSize, '\0')) == pageSize;
}

// The rows of a table as text, in key order: what a rebuild must keep.
QString rowsOf(store::Database &db, const QString &sql)
{
    // Values go through toString, so NULL and empty both come out empty. Columns are joined with
    // '|' and rows with newlines, in the query's order.
    QStringList rows;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

void addClients(store::Database &db, int count, int first = 1)
{
    store::Transaction tx(db);
    for (int i = first; i < first + count; ++i)
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, VILLE) VALUES (?, ?, ?, ?)"),
                {i, QStringLiteral("NOM%1 É").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Prénom"), QStringLiteral("Évry")});
    tx.commit();
}

// Another program working on the firm: this test program started again, holding a
// session until it is killed.
class OtherProgram
{
public:
    // Starts this same test executable with the variable set to dataRoot; main then holds a
    // session instead of running the tests.
    explicit OtherProgram(const QString &dataRoot)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(HoldSessionVariable), dataRoot);
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~OtherProgram()
    {
        kill();
    }
    // Waits at most 50 ms per call and accumulates the output, since ready may arrive split across
    // reads. It is meant to be polled by QTRY_VERIFY_WITH_TIMEOUT.
    bool ready()
    {
        m_process.waitForReadyRead(50);
        m_output += m_process.readAllStandardOutput();
        return m_output.contains("ready");
    }
    // Waiting for the process to finish means it has ended before the caller checks the session
    // count. The destructor calls this, so the child never outlives its test object.
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

}  // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    // A table with a dropped index, one with a damaged index page, the others sound: the
    // check lists exactly the damaged ones, the rebuild mends them keeping their rows and
    // the file as it was, and the firm passes the check again.
    void damagedTablesAreListedAndRebuilt_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("needsFile");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("dropped index") << "drop" << false << "index IDX_NOM absent";
        QTest::newRow("damaged index page") << "page" << true << "contrôle d'intégrité en échec";
    }
    void damagedTablesAreListedAndRebuilt()
    {
        QFETCH(QString, damage);
        QFETCH(bool, needsFile);
        QFETCH(QString, expectedError);
        TestFirm firm;
        if (needsFile && firm.isServer())
            QSKIP("a damaged page is an SQLite file's fault; the server keeps its own files");
        addClients(firm.db(), 400);
        const QString rowsSql = QStringLiteral("SELECT NUM_SERIE, NUM_CLIENT, NOM, PRENOM, VILLE FROM clients.CLIENTS ORDER BY NUM_SERIE");
        const QString before = rowsOf(firm.db(), rowsSql);
        if (damage == QLatin1String("drop")) {
            // On a server the stored index name is looked up case-insensitively; on SQLite the
            // name is used as written.
            const QString name = firm.isServer()
                ? firm.db()
                      .scalar(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = 'clients' AND "
                                             "upper(indexname) = 'CLIENTS__IDX_NOM'"))
                      .toString()
                : QStringLiteral("CLIENTS__IDX_NOM");
            QVERIFY(!name.isEmpty());
            firm.db().exec(QStringLiteral("DROP INDEX clients.\"%1\"").arg(name));
        } else {
            // The index's root page is zeroed. Page 1 holds the file header, so a page above 1
            // damages the index alone.
            const int page = firm.db()
                                 .scalar(QStringLiteral("SELECT rootpage FROM clients.sqlite_master WHERE name = 'CLIENTS__IDX_NOM'"))
                                 .toInt();
            const int pageSize = firm.db().scalar(QStringLiteral("PRAGMA clients.page_size")).toInt();
            QVERIFY(page > 1);
            QVERIFY(zeroPage(firm.db().databaseFile(QStringLiteral("clients")), page, pageSize));
        }

        {
            // A separate Database on the same root lists the tables as they now are.
            store::Database db(firm.dataRoot());
            const QList<store::TableStatus> listing = store::listTables(db);
            QStringList damaged;
            for (const store::TableStatus &s : listing)
                if (!s.error.isEmpty())
                    damaged << s.line();
            // Only clients is damaged. Its line gives the base and the table, followed by the
            // error in brackets.
            QCOMPARE(damaged.size(), 1);
            QVERIFY2(damaged.first().startsWith(QStringLiteral("clients -> clients (") + expectedError), qPrintable(damaged.first()));
            bool archivesListed = false;
            for (const store::TableStatus &s : listing)
                archivesListed |= s.line() == QLatin1String("archive_clients -> clients");
            QVERIFY(archivesListed);
        }
        // The command-line check fails while the damage remains.
        const support::AdminRun checkBefore = support::runAdmin({QStringLiteral("check"), firm.dataRoot()});
        QVERIFY(checkBefore.exitCode != 0);

        const support::AdminRun rebuild = support::runAdmin({QStringLiteral("rebuild"), firm.dataRoot()});
        QVERIFY2(rebuild.exitCode == 0, qPrintable(rebuild.out + rebuild.err));
        // The rebuild reports the same error it mends, followed by its completion message.
        QVERIFY2(rebuild.out.contains(QStringLiteral("clients -> clients (") + expectedError), qPrintable(rebuild.out));
        QVERIFY2(rebuild.out.contains(QStringLiteral("Reconstruction terminée.")), qPrintable(rebuild.out));
        QVERIFY2(!rebuild.out.contains(QStringLiteral("Base compta")), qPrintable(rebuild.out));

        const support::AdminRun check = support::runAdmin({QStringLiteral("check"), firm.dataRoot()});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
        store::Database after(firm.dataRoot());
        // After the rebuild the check passes, and every row reads back the same in NUM_SERIE
        // order.
        QCOMPARE(rowsOf(after, rowsSql), before);
        if (!firm.isServer()) {
            const QDir folder(QFileInfo(after.databaseFile(QStringLiteral("clients"))).absolutePath());
            // On SQLite the rebuild leaves exactly one copy of the base, bck_clients.sqlite,
            // beside it.
            QCOMPARE(folder.entryList({QStringLiteral("bck_*")}, QDir::Files), QStringList{QStringLiteral("bck_clients.sqlite")});
        }
    }

    // Rows the sound table cannot hold (a key met twice once its unique index was lost) are
    // kept aside with their reason; a second run keeps its own copy and its own file.
    void rejectedRowsAreKeptAside()
    {
        TestFirm firm;
        if (firm.isServer())
            QSKIP("the server never lets a unique index lose its rows");
        addClients(firm.db(), 5);
        // Dropping the unique NUM_CLIENT index lets a second client 3 in. Its name holds a
        // semicolon and quotes to exercise the CSV quoting.
        firm.db().exec(QStringLiteral("DROP INDEX clients.CLIENTS__IDX_NUM_CLIENT"));
        firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (3, 'DOUBLON; \"DURAND\"')"));

        // Run 1 rejects the duplicate. Run 2 finds nothing to reject but still keeps its own bck
        // copy, so two copies and one reject file remain.
        for (int run = 1; run <= 2; ++run) {
            const support::AdminRun rebuild =
                support::runAdmin({QStringLiteral("rebuild"), firm.dataRoot(), QStringLiteral("--table"), QStringLiteral("clients.CLIENTS")});
            QVERIFY2(rebuild.exitCode == 0, qPrintable(rebuild.out + rebuild.err));
            QVERIFY2(rebuild.out.contains(run == 1 ? QStringLiteral("clients -> clients : 1 ligne(s) rejetée(s)")
                                                   : QStringLiteral("0 rejetée(s)")),
                     qPrintable(rebuild.out));
        }
        const QDir folder(QFileInfo(firm.db().databaseFile(QStringLiteral("clients"))).absolutePath());
        const QStringList kept = folder.entryList({QStringLiteral("bck_clients*.sqlite")}, QDir::Files);
        QCOMPARE(kept.size(), 2);
        const QStringList rejects = folder.entryList({QStringLiteral("rejets_*.csv")}, QDir::Files);
        QCOMPARE(rejects.size(), 1);
        QFile csv(folder.filePath(rejects.first()));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(csv.readAll());
        // The CSV quotes the field and doubles the inner quotes: DOUBLON; "DURAND" is written as
        // "DOUBLON; ""DURAND""".
        QVERIFY2(text.contains(QStringLiteral("CLIENTS;")) && text.contains(QStringLiteral("\"DOUBLON; \"\"DURAND\"\"\"")),
                 qPrintable(text));

        store::Database after(firm.dataRoot());
        QCOMPARE(after.scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt(), 5);
        // The first client 3 is the one kept.
        QCOMPARE(after.scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 3")).toString(),
                 QStringLiteral("NOM00003 É"));
        QCOMPARE(support::runAdmin({QStringLiteral("check"), firm.dataRoot()}).exitCode, 0);
        // The counter goes on from where it was: the rejected row's number is not given again.
        after.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (99, 'NOUVEAU')"));
        // Rows 1 to 5 took NUM_SERIE 1 to 5 and the rejected duplicate took 6, so the next insert
        // gets 7.
        QCOMPARE(after.scalar(QStringLiteral("SELECT NUM_SERIE FROM clients.CLIENTS WHERE NUM_CLIENT = 99")).toInt(), 7);
    }

    // Compaction frees the space of deleted rows and keeps every row.
    void compactionKeepsRowsAndFreesSpace()
    {
        TestFirm firm;
        // Adding 3000 rows and deleting 2990 leaves 10 rows and much free space.
        addClients(firm.db(), 3000);
        firm.db().exec(QStringLiteral("DELETE FROM clients.CLIENTS WHERE NUM_CLIENT > 10"));
        const QString rowsSql = QStringLiteral("SELECT NUM_SERIE, NUM_CLIENT, NOM FROM clients.CLIENTS ORDER BY NUM_SERIE");
        const QString before = rowsOf(firm.db(), rowsSql);
        const QString file = firm.db().databaseFile(QStringLiteral("clients"));
        const qint64 sizeBefore = QFileInfo(file).size();

        const support::AdminRun compact = support::runAdmin({QStringLiteral("compact"), firm.dataRoot()});
        QVERIFY2(compact.exitCode == 0, qPrintable(compact.out + compact.err));
        QVERIFY2(compact.out.contains(QStringLiteral("Compactage terminé : ")), qPrintable(compact.out));
        store::Database after(firm.dataRoot());
        QCOMPARE(rowsOf(after, rowsSql), before);
        if (!firm.isServer())
            QVERIFY(QFileInfo(file).size() < sizeBefore);
        QCOMPARE(support::runAdmin({QStringLiteral("check"), firm.dataRoot()}).exitCode, 0);
    }

    void packTableRefusesAClosedTable()
    {
        TestFirm firm;
        // Constructed but not opened, so PackTable must throw StoreError.
        store::Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        try {
            store::PackTable(clients);
            QFAIL("a closed table was packed");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.text(), QStringLiteral("La table doit être ouverte pour être compactée."));
        }
        addClients(firm.db(), 3);
        clients.open();
        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 2));
        // Packing an open table leaves it open with all 3 rows.
        store::PackTable(clients);
        QVERIFY(clients.isOpen());
        QCOMPARE(clients.recordCount(), 3);
    }

    // Another program on the firm: it is listed, compaction, rebuild, restore and the
    // year-end closing are refused with the count; once it is killed it no longer counts.
    void otherSessionRefusesMaintenanceUntilKilled()
    {
        TestFirm firm;
        // A backup of the tables is taken first, so that the refused restore has a file to work
        // on.
        const support::AdminRun backup = support::runAdmin(
            {QStringLiteral("backup"), firm.dataRoot(), QStringLiteral("--kind"), QStringLiteral("tables")});
        QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
        const QStringList backups = QDir(store::DataRoot::resolve(firm.dataRoot(), QStringLiteral("sauvegardes")))
                                        .entryList({QStringLiteral("*.bck")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        const QString backupFile = QDir(store::DataRoot::resolve(firm.dataRoot(), QStringLiteral("sauvegardes"))).filePath(backups.first());

        const support::AdminRun nobody = support::runAdmin({QStringLiteral("who"), firm.dataRoot()});
        QCOMPARE(nobody.out.trimmed(), QStringLiteral("Aucune session ouverte sur le cabinet."));

        OtherProgram other(firm.dataRoot());
        // The child may take seconds to start and register, hence the 20-second wait.
        QTRY_VERIFY_WITH_TIMEOUT(other.ready(), 20000);
        const support::AdminRun who = support::runAdmin({QStringLiteral("who"), firm.dataRoot()});
        QCOMPARE(who.exitCode, 0);
        QVERIFY2(who.out.contains(QStringLiteral("ardo\tDUPONT\t")), qPrintable(who.out));
        QVERIFY2(who.out.contains(QStringLiteral("1 session(s) ouverte(s).")), qPrintable(who.out));

        const QString refusal = QStringLiteral("1 utilisateur(s) connecté(s). Il faut fermer la(es) session(s)");
        const QString clientsFile = firm.db().databaseFile(QStringLiteral("clients"));
        // On a server there is no file to hash, so the expectation stays empty and is not checked.
        const QByteArray hashBefore = firm.isServer() ? QByteArray() : [&] {
            QFile f(clientsFile);
            f.open(QIODevice::ReadOnly);
            return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        }();
        // Each of compact, rebuild --all and restore must fail, with a refusal that counts one
        // connected user.
        for (const QStringList &args : {QStringList{QStringLiteral("compact"), firm.dataRoot()},
                                        QStringList{QStringLiteral("rebuild"), firm.dataRoot(), QStringLiteral("--all")},
                                        QStringList{QStringLiteral("restore"), backupFile, firm.dataRoot(), QStringLiteral("--yes")}}) {
            const support::AdminRun run = support::runAdmin(args);
            QVERIFY2(run.exitCode != 0, qPrintable(args.first()));
            QVERIFY2(run.err.contains(refusal), qPrintable(args.first() + QLatin1Char(' ') + run.err));
        }
        if (!firm.isServer()) {
            QFile f(clientsFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), hashBefore);
        }
        try {
            // Closing the previous year is refused with the same text, thrown as a StoreError.
            ledger::closeYear(firm.db(), QDate::currentDate().year() - 1);
            QFAIL("the year was closed while another program was connected");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.text(), refusal);
        }
        // This program's own session never counts against it.
        {
            // Registering this program as well leaves the count of other sessions at 1.
            const store::SessionRegistration mine(firm.db(), QStringLiteral("ardo"), QStringLiteral("MARTIN"));
            QCOMPARE(store::Sessions::otherCount(firm.db()), 1);
        }

        other.kill();
        // After the kill, the other session must stop counting within 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(store::Sessions::otherCount(firm.db()), 0, 20000);
        const support::AdminRun compact = support::runAdmin({QStringLiteral("compact"), firm.dataRoot()});
        QVERIFY2(compact.exitCode == 0, qPrintable(compact.err));
        const support::AdminRun whoAfter = support::runAdmin({QStringLiteral("who"), firm.dataRoot()});
        QCOMPARE(whoAfter.out.trimmed(), QStringLiteral("Aucune session ouverte sur le cabinet."));
        // On SQLite no session file remains once nobody is connected.
        if (!firm.isServer())
            QCOMPARE(QDir(store::Sessions::folder(firm.dataRoot())).entryList(QDir::Files), QStringList());
    }
};

// Started again with ARDANE_TEST_HOLD_SESSION set, the program is the other program of
// the tests above: it opens the firm, registers, says so and waits to be killed.
int main(int argc, char *argv[])
{
    // With the variable set, the process skips the tests and registers as DUPONT under ardo on the
    // given data root. It then prints ready and reads stdin until end of input. The tests end it
    // with kill, so the registration lasts as long as the process.
    const QByteArray hold = qgetenv(HoldSessionVariable);
    if (!hold.isEmpty()) {
        QCoreApplication app(argc, argv);
        store::Database db(QString::fromLocal8Bit(hold));
        const store::SessionRegistration registration(db, QStringLiteral("ardo"), QStringLiteral("DUPONT"));
        std::fputs("ready\n", stdout);
        // Stdout to a pipe is block-buffered, so without this flush ready could stay in the buffer
        // while the parent polls for it.
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    // Without the variable, this is an ordinary Qt test run.
    QApplication app(argc, argv);
    TestMaintenance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_maintenance.moc"

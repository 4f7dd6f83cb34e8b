// "Administration" › "Compactage des tables", driven as the administrator drives it.

#include "firm/DataModules.h"
#include "firm/Session.h"
#include "maintenance/ui/CompactionScreen.h"
#include "store/Database.h"
#include "store/Sessions.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/TestFirm.h"

#include <QCryptographicHash>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using maintenance::ui::CompactionScreen;
using support::press;

namespace {

// SHA-256 of the whole file. A file that cannot be opened gives an empty array.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// All rows go in one transaction. Names are zero-padded to five digits, so client 42 becomes
// CLIENT 00042.
void addClients(store::Database &db, int count)
{
    store::Transaction tx(db);
    for (int i = 1; i <= count; ++i)
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (?, ?)"),
                {i, QStringLiteral("CLIENT %1").arg(i, 5, 10, QLatin1Char('0'))});
    tx.commit();
}

}  // namespace

// Every test runs as administrator unless it sets otherwise; cleanup puts back full rights without
// administrator status.
class TestCompactionScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { firm::session().currentUser = TestFirm::administrator(); }
    void cleanup() { firm::session().currentUser = TestFirm::everyRight(); }

    void cancellingTheWarningChangesNothing()
    {
        TestFirm firm;
        // Adding 500 rows and then deleting 499 leaves free space that a compaction would reclaim,
        // which would change the file.
        addClients(firm.db(), 500);
        firm.db().exec(QStringLiteral("DELETE FROM clients.CLIENTS WHERE NUM_CLIENT > 1"));
        const QString file = firm.db().databaseFile(QStringLiteral("clients"));
        const QByteArray before = fileHash(file);
        int closeAsked = 0;
        support::ModalAnswers answers({press("Annuler")});
        // The callback counts requests to close the program's tables; after a cancel it must not
        // have been called.
        const auto outcome = CompactionScreen::compactTables(nullptr, firm.db(), [&closeAsked] { ++closeAsked; });
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Assurez-vous que personne n'est connecté !")});
        QVERIFY(!outcome.ran);
        QCOMPARE(closeAsked, 0);
        // An unchanged hash shows that the cancelled run wrote nothing.
        QCOMPARE(fileHash(file), before);
    }

    void onlyAnAdministratorCompacts()
    {
        TestFirm firm;
        // With full rights but no administrator status, the run is refused before any warning,
        // with a single message.
        firm::session().currentUser = TestFirm::everyRight();
        support::ModalAnswers answers({press("OK")});
        const auto outcome = CompactionScreen::compactTables(nullptr, firm.db(), {});
        QVERIFY(!outcome.ran);
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Seul un administrateur peut compacter les tables.")});
    }

    // The program's tables are closed, the databases compacted, the tables opened again
    // on the records they showed; the main window is usable again.
    void compactionReopensTablesOnTheSameRecords()
    {
        TestFirm firm;
        // Of 2000 rows, 1801 are deleted (100 to 1900 inclusive), leaving 199; the current record,
        // client 1950, survives the delete.
        addClients(firm.db(), 2000);
        firm.db().exec(QStringLiteral("DELETE FROM clients.CLIENTS WHERE NUM_CLIENT BETWEEN 100 AND 1900"));
        firm::DataModules modules(firm.db());
        QVERIFY(!modules.openTables(0));
        store::Table *clients = modules.table(QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        QVERIFY(clients->locate(QStringLiteral("NUM_CLIENT"), 1950));
        const QString file = firm.db().databaseFile(QStringLiteral("clients"));
        const qint64 sizeBefore = QFileInfo(file).size();

        QWidget main;
        main.show();
        int closeAsked = 0;
        support::ModalAnswers answers({press("OK")});
        const auto outcome = CompactionScreen::compactTables(&main, firm.db(), [&closeAsked] { ++closeAsked; });
        QVERIFY(answers.allAnswered());
        QVERIFY(outcome.ran);
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.join('\n')));
        // Only the warning box was shown, so no error was reported.
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Attention")});   // no error shown
        QCOMPARE(closeAsked, 1);
        QVERIFY(main.isEnabled());
        QVERIFY(!firm::session().maintenanceInProgress);
        QVERIFY(clients->isOpen());
        QCOMPARE(clients->value(QStringLiteral("NUM_CLIENT")).toInt(), 1950);
        QCOMPARE(clients->recordCount(), 199);
        // Only a local SQLite file shows the freed space in its size.
        if (!firm.isServer())
            QVERIFY(QFileInfo(file).size() < sizeBefore);
    }

    void refusedWhileAnotherWorkstationIsConnected()
    {
        TestFirm firm;
        if (firm.isServer())
            QSKIP("another workstation's session is a file lock on SQLite; the server's are connections");
        // The other workstation is represented by a session file written by hand and held under an
        // exclusive flock.
        QDir().mkpath(store::Sessions::folder(firm.dataRoot()));
        const QString path = QDir(store::Sessions::folder(firm.dataRoot())).filePath(QStringLiteral("poste2.session"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Session]\nProgramme=ardo\nPoste=poste2\nProcessus=77\n");
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // A flock lock belongs to the open file description, so this descriptor's lock counts as a
        // separate holder even within this same process.
        QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0);
        firm::DataModules modules(firm.db());
        QVERIFY(!modules.openTables(0));
        support::ModalAnswers answers({press("OK"), press("OK")});
        const auto outcome = CompactionScreen::compactTables(nullptr, firm.db(), {});
        ::close(fd);
        QVERIFY(!outcome.ran);
        QCOMPARE(answers.messages, (QStringList{QStringLiteral("Assurez-vous que personne n'est connecté !"),
                                                QStringLiteral("1 utilisateur(s) connecté(s). Il faut fermer la(es) session(s)")}));
        // A refused run leaves the program's tables open.
        QVERIFY(modules.table(QStringLiteral("clients"), QStringLiteral("CLIENTS"))->isOpen());
    }
};

QTEST_MAIN(TestCompactionScreen)

#include "tst_compactionscreen.moc"

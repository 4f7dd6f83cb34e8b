// The index tool's window, driven as an administrator drives it: its data root from
// Tervo.ini, the list of every table with the damaged ones checked, the rebuild refused
// while somebody else is connected, and the lines of the rebuilt tables.

#include "store/Database.h"
#include "store/Sessions.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestFirm.h"
#include "tablefix/FormRegenererIndex.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using support::press;

namespace {

// QVERIFY returns only from this void helper, so a failed open fails the test while the caller
// still goes on.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A session of a program on another workstation, held (locked) until released.
class ForeignSession
{
public:
    // The file is named after another workstation and held with an exclusive flock while the
    // descriptor stays open. If open fails, the file stays on disk but no lock is taken.
    explicit ForeignSession(const QString &dataRoot)
    {
        QDir().mkpath(store::Sessions::folder(dataRoot));
        const QString path = QDir(store::Sessions::folder(dataRoot)).filePath(QStringLiteral("autre-poste.session"));
        writeText(path, "[Session]\nProgramme=ardo\nUtilisateur=DUPONT\nPoste=autre-poste\nProcessus=4242\n");
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~ForeignSession() { release(); }
    // After the first call m_fd is -1, so the destructor that follows an explicit release does
    // nothing.
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Matches a line equal to start, or start followed by " (" and a note. So "clients -> clients"
// finds "clients -> clients (2)" but not "clients -> clientsX".
QListWidgetItem *lineStarting(QListWidget *list, const QString &start)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == start || list->item(i)->text().startsWith(start + QStringLiteral(" (")))
            return list->item(i);
    return nullptr;
}

// On a server, the index's stored name is found by comparing it in upper case in pg_indexes; on
// SQLite the name is used as is. Either way it is quoted and qualified by clients in DROP INDEX.
void dropClientsNameIndex(TestFirm &firm)
{
    const QString name = firm.isServer()
        ? firm.db()
              .scalar(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = 'clients' AND "
                                     "upper(indexname) = 'CLIENTS__IDX_NOM'"))
              .toString()
        : QStringLiteral("CLIENTS__IDX_NOM");
    firm.db().exec(QStringLiteral("DROP INDEX clients.\"%1\"").arg(name));
}

}  // namespace

class TestTablefix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty ini means no Tervo.ini is written. Each row gives a part of the error message
    // expected for that case.
    void settingsFileGivesTheDataRoot_data()
    {
        QTest::addColumn<QByteArray>("ini");   // empty: no file
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QByteArray() << "est introuvable : indiquez le dossier des données du cabinet";
        QTest::newRow("no key") << QByteArray("[Chemins]\r\nAutre=x\r\n") << "La clé Bases de la section [Chemins] manque";
        QTest::newRow("missing folder") << QByteArray("[Chemins]\r\nBases=/nulle/part/\r\n") << "Le dossier des données /nulle/part/";
    }
    // Every case must show exactly one "Erreur" dialog, answered with OK. The message must hold
    // the expected text without repeating the word Erreur, and the list must stay empty.
    void settingsFileGivesTheDataRoot()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        QTemporaryDir program;
        if (!ini.isEmpty())
            writeText(QDir(program.path()).filePath(QStringLiteral("Tervo.ini")), ini);
        tablefix::TFormRegenererIndex form(program.path());
        form.show();
        QVERIFY(form.dataRoot().isEmpty());
        // The answers are set up before the click, because the dialog's modal loop runs inside
        // mouseClick and the poll timer fires from within that loop.
        support::ModalAnswers answers({press("OK")});
        QTest::mouseClick(form.btList, Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Erreur")});
        QVERIFY2(answers.messages.value(0).contains(message), qPrintable(answers.messages.value(0)));
        QVERIFY(!answers.messages.value(0).contains(QStringLiteral("Erreur")));
        QCOMPARE(form.CheckListBoxTables->count(), 0);
    }

    void damagedTableIsListedCheckedAndRebuilt()
    {
        TestFirm firm;
        // Two rows, which the rebuilt line later shows as (2).
        firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (1, 'DURAND'), (2, 'MARTIN')"));
        // The missing index is the damage that the listing must report and check.
        dropClientsNameIndex(firm);
        QTemporaryDir program;
        // As written on the old system: the value ends with a separator.
        writeText(QDir(program.path()).filePath(QStringLiteral("Tervo.ini")),
                  "[Chemins]\r\nBases=" + firm.dataRoot().toUtf8() + "/\r\n");
        tablefix::TFormRegenererIndex form(program.path());
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Regénérer Index"));
        QTest::mouseClick(form.btList, Qt::LeftButton);

        QListWidget *list = form.CheckListBoxTables;
        QListWidgetItem *clients = lineStarting(list, QStringLiteral("clients -> clients"));
        QVERIFY(clients);
        QCOMPARE(clients->text(), QStringLiteral("clients -> clients (index IDX_NOM absent)"));
        QCOMPARE(clients->checkState(), Qt::Checked);
        // Undamaged tables are listed with no note and left unchecked.
        for (const QString &sound : {QStringLiteral("compta -> compta"), QStringLiteral("archive_clients -> clients"),
                                     QStringLiteral("polices -> polices")}) {
            QListWidgetItem *item = lineStarting(list, sound);
            QVERIFY2(item, qPrintable(sound));
            QCOMPARE(item->text(), sound);
            QCOMPARE(item->checkState(), Qt::Unchecked);
        }
        support::saveScreenshot(&form, QStringLiteral("tables-listed"));

        // Somebody on another workstation: "OK" counts again, once they have left the
        // rebuild goes on.
        std::unique_ptr<ForeignSession> other;
        // Only SQLite has another workstation's session as a locked file. On a server no
        // ForeignSession is made, the answer list stays empty, and no dialog is expected.
        if (!firm.isServer())
            other = std::make_unique<ForeignSession>(firm.dataRoot());
        QList<support::ModalAnswers::Action> actions;
        if (other)
            actions << [&other](QWidget *dialog) {
                other->release();
                support::pressButton(dialog, QStringLiteral("OK"));
            };
        support::ModalAnswers answers(actions);
        QTest::mouseClick(form.btFlushTables, Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        if (other)
            QCOMPARE(answers.messages, QStringList{QStringLiteral("1 utilisateur(s) connecté(s). Il faut fermer la(es) session(s)")});

        // A rebuilt line shows its row count and becomes disabled and unchecked, while both
        // buttons are enabled again.
        QCOMPARE(clients->text(), QStringLiteral("clients -> clients (2)"));
        QVERIFY(!(clients->flags() & Qt::ItemIsEnabled));
        QCOMPARE(clients->checkState(), Qt::Unchecked);
        QVERIFY(form.btList->isEnabled() && form.btFlushTables->isEnabled());
        // On SQLite the rebuild leaves exactly one backup file, bck_clients.sqlite, beside the
        // clients database.
        if (!firm.isServer()) {
            const QDir folder(QFileInfo(firm.db().databaseFile(QStringLiteral("clients"))).absolutePath());
            QCOMPARE(folder.entryList({QStringLiteral("bck_*")}, QDir::Files), QStringList{QStringLiteral("bck_clients.sqlite")});
        }
        // A fresh connection sees the rows kept through the rebuild.
        store::Database after(firm.dataRoot());
        QCOMPARE(after.scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS WHERE NOM = 'MARTIN'")).toInt(), 1);
    }

    void abortWhileOthersAreConnectedEndsTheToolAndRebuildsNothing()
    {
        TestFirm firm;
        if (firm.isServer())
            QSKIP("another workstation's session is a file lock on SQLite; the server's are connections");
        dropClientsNameIndex(firm);
        QTemporaryDir program;
        // Plain \n line ends and no trailing separator, unlike the previous test, so both forms of
        // the ini are exercised.
        writeText(QDir(program.path()).filePath(QStringLiteral("Tervo.ini")), "[Chemins]\nBases=" + firm.dataRoot().toUtf8() + "\n");
        tablefix::TFormRegenererIndex form(program.path());
        bool ended = false;
        // The flag stands in for endProgram so that the test can see Abandonner end the tool.
        form.endProgram = [&ended] { ended = true; };
        form.show();
        QTest::mouseClick(form.btList, Qt::LeftButton);
        // The lock is taken after the listing, so the listing runs with nobody else connected.
        ForeignSession other(firm.dataRoot());
        // OK counts again while the lock is still held, which brings a second dialog; that one is
        // answered with Abandonner.
        support::ModalAnswers answers({press("OK"), press("Abandonner")});
        QTest::mouseClick(form.btFlushTables, Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.size(), 2);
        QVERIFY(ended);
        // Nothing was rebuilt: the note is still there and no backup file exists.
        QCOMPARE(lineStarting(form.CheckListBoxTables, QStringLiteral("clients -> clients"))->text(),
                 QStringLiteral("clients -> clients (index IDX_NOM absent)"));
        const QDir folder(QFileInfo(firm.db().databaseFile(QStringLiteral("clients"))).absolutePath());
        QCOMPARE(folder.entryList({QStringLiteral("bck_*")}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestTablefix)

#include "tst_tablefix.moc"

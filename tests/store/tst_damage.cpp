// A damaged database file: once the store has met the damage, the program writes to it no
// more (the damage would spread, or a later write would hide it), and the books check says
// the file is damaged instead of summing what it can still read.

#include "receipts/BooksFixture.h"
#include "support/AdminRun.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace books;

namespace {

QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Zeroes one page of an SQLite file, as a failing disk or a torn copy leaves it.
bool zeroPage(const QString &path, int page, int pageSize)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize))
        return false;
    return f.write(QByteArray(pageSize, '\0')) == pageSize;
}

}  // namespace

class TestDamage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void damagedComptaIsNotWrittenAndFailsTheCheck_data()
    {
        QTest::addColumn<QString>("page");   // a statement giving the page to zero
        QTest::newRow("page 2") << "SELECT 2";
        QTest::newRow("the lines' table") << "SELECT rootpage FROM compta.sqlite_master WHERE type = 'table' AND "
                                             "name = 'PAIEMENT'";
        QTest::newRow("a table settle does not read")
            << "SELECT rootpage FROM compta.sqlite_master WHERE type = 'table' AND name = 'BORDEREAUX'";
    }
    void damagedComptaIsNotWrittenAndFailsTheCheck()
    {
        QFETCH(QString, page);
        Books b;
        if (b.firm.isServer())
            QSKIP("a damaged page is an SQLite file's fault; the server keeps its own files");
        const int receipt = b.receipt(ClientA, "120", "100", "12");
        const int pageNumber = b.db.scalar(page).toInt();
        if (pageNumber <= 0)
            QSKIP("no such table in this catalogue");
        const int pageSize = b.db.scalar(QStringLiteral("PRAGMA compta.page_size")).toInt();
        const QString file = b.db.databaseFile(QStringLiteral("compta"));
        QVERIFY(zeroPage(file, pageNumber, pageSize));
        const QByteArray before = hashOf(file);

        const support::AdminRun settle = support::runAdmin(
            {QStringLiteral("settle"), b.firm.dataRoot(), QStringLiteral("--client"), QStringLiteral("1"),
             QStringLiteral("--means"), QStringLiteral("C"), QStringLiteral("--journal"), QString::fromLatin1(Bank),
             QStringLiteral("--date"), QStringLiteral("10/03/2024"), QStringLiteral("--amount"), QStringLiteral("120"),
             QStringLiteral("--paid"), QString::number(receipt)});
        QVERIFY(settle.exitCode != 0);
        QVERIFY2(settle.err.contains(QStringLiteral("est endommagée : rien n'y sera plus enregistré. Lancez « ardo-admin "
                                                    "check » puis la reconstruction des tables")),
                 qPrintable(settle.err + settle.out));
        QVERIFY2(!settle.err.contains(QStringLiteral("malformed")), qPrintable(settle.err));
        QCOMPARE(hashOf(file), before);

        const support::AdminRun check = support::runAdmin({QStringLiteral("check-books"), b.firm.dataRoot()});
        QVERIFY(check.exitCode != 0);
        QVERIFY2((check.out + check.err).contains(QStringLiteral("La base de données « compta » est endommagée")),
                 qPrintable(check.out + check.err));
        QVERIFY2(!check.out.contains(QStringLiteral("Comptabilité équilibrée")), qPrintable(check.out));
        QCOMPARE(hashOf(file), before);

        // In one program: once found damaged, every write to compta is refused, even one
        // that would not reach the damaged page; the other databases go on.
        auto other = b.firm.openAnother();
        QVERIFY(!other->quickCheck(QStringLiteral("compta")).isEmpty());
        QVERIFY(other->isDamaged(QStringLiteral("compta")));
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                other->exec(QStringLiteral("UPDATE compta.NCOMPTE SET LIB2 = 'x' WHERE 1 = 0"));
                QFAIL("a write to a damaged database went through");
            } catch (const store::StoreError &e) {
                QCOMPARE(e.number(), int(store::StoreError::Damaged));
                QCOMPARE(e.text(), store::damagedMessage(QStringLiteral("compta")));
            }
        }
        other->exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (9, 'DURAND')"));
        QCOMPARE(hashOf(file), before);
    }

    // A sound file passes its quick check and is written as usual.
    void soundFilePassesTheQuickCheck()
    {
        Books b;
        QCOMPARE(b.db.quickCheck(QStringLiteral("compta")), QStringList());
        QVERIFY(!b.db.isDamaged(QStringLiteral("compta")));
        const support::AdminRun check = support::runAdmin({QStringLiteral("check-books"), b.firm.dataRoot()});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    }
};

QTEST_GUILESS_MAIN(TestDamage)
#include "tst_damage.moc"

// Rights fail closed: a session nobody logged in may write nothing and read no accounts;
// the readers of the accounting screens ask for accounting access as the writers do; and
// `ardo-admin` acts as its own named system user, whose name is what the books and the
// event journal record.

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "ledger/JournalEntries.h"
#include "ledger/JournalReport.h"
#include "policies/Pollicitations.h"
#include "policies/RoutinesPolices.h"
#include "receipts/AccountView.h"
#include "receipts/BooksFixture.h"
#include "receipts/Receipts.h"
#include "store/StoreError.h"
#include "support/AdminRun.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <functional>

using namespace books;
using firm::AccessLevel;

namespace {

// One routine that writes: `prepare` makes what it needs and returns the call; `table`
// is the table whose rows the call would add, change or remove ("base.TABLE").
struct Writer {
    // prepare is run on a fresh Books before the session's user is cleared, and it returns a call
    // that holds that Books by reference. The returned call must therefore run while the same
    // Books is still alive, as it does inside the test slot.
    std::function<std::function<void()>(Books &)> prepare;
    // rowsOf pastes this name into a SELECT as it stands. The test then requires this table's rows
    // to be unchanged after the refused call and changed after the administrator's call.
    QString table;
};

// A writer that needs nothing prepared.
std::function<std::function<void()>(Books &)> call(std::function<void(Books &)> run)
{
    // Wraps a routine that needs no setup. The outer lambda takes the Books and returns an inner
    // call that copies run and captures the Books by reference. Nothing is written until the inner
    // call is invoked.
    return [run](Books &b) { return std::function<void()>([run, &b] { run(b); }); };
}

// Each key becomes one data row of writeWithNobodyLoggedInIsRefused, so adding an entry here adds
// a test case. Each entry's call must change at least one row of its table when the administrator
// runs it, or the last check of that test fails.
const QMap<QString, Writer> &writers()
{
    // As a function-local static, the map is built once on first use. The lambdas hold no fixture;
    // each test row passes in its own Books.
    static const QMap<QString, Writer> w{
        {QStringLiteral("CreateClient"), {call([](Books &b) { clients::CreateClient(b.db, QStringLiteral("NOUVEAU"), 3); }),
                                          QStringLiteral("clients.CLIENTS")}},
        {QStringLiteral("RenumberClient"), {call([](Books &b) { clients::RenumberClient(b.db, 2, 7); }),
                                            QStringLiteral("clients.CLIENTS")}},
        {QStringLiteral("setFirstFreeNumbering"),
         {call([](Books &b) { clients::setFirstFreeNumbering(b.db, true); }), QStringLiteral("configuration.Configuration")}},
        {QStringLiteral("renamePolicy"), {call([](Books &b) { policies::renamePolicy(b.db, QStringLiteral("AN00002"),
                                                                                QStringLiteral("AN00099")); }),
                                          QStringLiteral("polices.POLICES")}},
        {QStringLiteral("migratePolicy"),
         {call([](Books &b) { policies::migratePolicy(b.db, QStringLiteral("AN00002"), 1, true); }),
          QStringLiteral("polices.POLICES")}},
        {QStringLiteral("addPollicitation"), {call([](Books &b) { policies::addPollicitation(b.db, QStringLiteral("POL9")); }),
                                              QStringLiteral("codes_cab.POLLICITATION")}},
        {QStringLiteral("createAccount"),
         {call([](Books &b) { receipts::createAccount(b.db, QStringLiteral("51299999"), QStringLiteral("BANQUE"), {}); }),
          QStringLiteral("compta.NCOMPTE")}},
        {QStringLiteral("createReceipt"),
         {call([](Books &b) { receipts::createReceipt(b.db, QStringLiteral("AN00001"), true, QDate(2024, 3, 1)); }),
          QStringLiteral("compta.COMPTA")}},
        {QStringLiteral("deleteReceipt"), {[](Books &b) {
                                               // deleteReceipt is the one entry that does real work
                                               // at prepare time. The receipt is made while the
                                               // administrator is logged in, so only the deletion
                                               // meets the empty session. The receipt number is
                                               // captured by value.
                                               const int number = b.receipt(ClientA, "120", "100", "12");
                                               return std::function<void()>(
                                                   [&b, number] { receipts::deleteReceipt(b.db, number); });
                                           },
                                           QStringLiteral("compta.COMPTA")}},
        {QStringLiteral("createBankJournal"),
         {call([](Books &b) { ledger::createBankJournal(b.db, QStringLiteral("51299999")); }),
          QStringLiteral("compta.JOURNAL_BANQUE")}},
        {QStringLiteral("enterEntry"), {call([](Books &b) {
                                            // The input is built inside the call, so nothing
                                            // touches the database before the session is emptied;
                                            // enterEntry alone meets the refusal.
                                            ledger::EntryInput input;
                                            input.journal = QString::fromLatin1(Bank);
                                            input.account = QString::fromLatin1(ClientA);
                                            input.side = QStringLiteral("R");
                                            input.amount = eur("50");
                                            input.valueDate = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
                                            ledger::enterEntry(b.db, input);
                                        }),
                                        QStringLiteral("compta.PAIEMENT")}},
    };
    // Callers keep references into this static map, such as the Writer in the test, and these stay
    // valid for the whole run.
    return w;
}

// What a refused call must leave as it was: every row of the table, as text.
QStringList rowsOf(store::Database &db, const QString &table)
{
    // The table name is inserted with arg rather than bound as a parameter; it only ever comes
    // from the writers map above.
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(table));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        // Every column is converted to text and the values are joined with '|'. A change in any
        // column then changes the row's string.
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    // Sorting removes any dependence on the order the database returns rows, so two snapshots
    // compare by content only.
    rows.sort();
    return rows;
}

}  // namespace

class TestRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A default-constructed CurrentUser stands for nobody logged in. Every right must be false on
    // it, so a new field defaulting to a granted right would fail here.
    void nobodyHasAnyRight()
    {
        const firm::CurrentUser nobody;
        QVERIFY(!nobody.administrator);
        QVERIFY(!nobody.canWriteClients());
        QVERIFY(!nobody.canWritePolicies());
        QVERIFY(!nobody.canWriteAccounting());
        QVERIFY(!nobody.canReadAccounting());
    }

    void writeWithNobodyLoggedInIsRefused_data()
    {
        QTest::addColumn<QString>("routine");
        // QMap returns its keys in sorted order, so the rows run alphabetically by routine name.
        for (const QString &name : writers().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void writeWithNobodyLoggedInIsRefused()
    {
        QFETCH(QString, routine);
        const Writer &writer = writers().value(routine);
        Books b;
        // What the call needs is made while the administrator is still logged in.
        const std::function<void()> call = writer.prepare(b);
        // ready is taken after prepare, so rows the preparation added, such as the receipt for
        // deleteReceipt, are part of the baseline.
        const QStringList ready = rowsOf(b.db, writer.table);

        // session() is shared state; emptying its current user is the only change between the
        // refused attempt and the later successful one.
        firm::session().currentUser = firm::CurrentUser{};
        // Reaching QFAIL means the routine returned without throwing. A StoreError with another
        // number fails the QCOMPARE, and an exception of another type escapes the slot.
        try {
            call();
            QFAIL("la routine a écrit sans utilisateur connecté");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Refused));
        }
        // The refused call must leave no partial write in its table.
        QCOMPARE(rowsOf(b.db, writer.table), ready);

        // The same call goes through for the administrator: the refusal was the rights'.
        firm::session().currentUser = TestFirm::administrator();
        // If this throws, the test fails. The changed table then proves the call really writes, so
        // the earlier refusal can only come from the missing rights.
        call();
        QVERIFY(rowsOf(b.db, writer.table) != ready);
    }

    // -1 is not an AccessLevel. It marks the row with no user at all, while the other rows keep
    // the administrator and change only the accounting level.
    void accountReadersNeedAccountingAccess_data()
    {
        QTest::addColumn<int>("accounting");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nobody logged in") << -1 << false;
        QTest::newRow("Aucun") << int(AccessLevel::None) << false;
        QTest::newRow("Lecture seule") << int(AccessLevel::ReadOnly) << true;
        QTest::newRow("Total") << int(AccessLevel::Total) << true;
    }
    void accountReadersNeedAccountingAccess()
    {
        QFETCH(int, accounting);
        QFETCH(bool, allowed);
        Books b;
        const QString bank = QString::fromLatin1(Bank);
        const QDate from(2024, 1, 1), to(2024, 12, 31);
        // The readers capture b, bank, from and to by reference and run only inside this slot.
        // Their results are thrown away; all that counts is whether they throw. JournalReport is
        // both constructed and asked for lineCount, so both steps run under the chosen user.
        const QList<std::pair<const char *, std::function<void()>>> readers{
            {"findAccountSerial", [&] { receipts::findAccountSerial(b.db, receipts::AccountOrder::ByNumber, bank); }},
            {"accountLines", [&] { receipts::accountLines(b.db, bank); }},
            {"linesBetween", [&] { receipts::linesBetween(b.db, from, to); }},
            {"linesNearAmount", [&] { receipts::linesNearAmount(b.db, eur("10.03"), eur("0.5")); }},
            {"journalLines", [&] { ledger::journalLines(b.db, bank, ledger::JournalOrder::Serial); }},
            {"journalLine", [&] { ledger::journalLine(b.db, 1); }},
            {"findByValueDate", [&] { ledger::findByValueDate(b.db, bank, from, to); }},
            {"findByAmount", [&] { ledger::findByAmount(b.db, bank, eur("10"), eur("1")); }},
            {"findNearestName", [&] { ledger::findNearestName(b.db, bank, QStringLiteral("DU")); }},
            {"JournalReport", [&] { ledger::JournalReport(b.db, bank, from, to).lineCount(); }},
        };

        firm::CurrentUser user = TestFirm::administrator();
        // A negative value replaces the whole user. Otherwise the administrator keeps every other
        // right, so a refusal can be traced to the accounting level alone.
        if (accounting < 0)
            user = firm::CurrentUser{};
        else
            user.accounting = AccessLevel(accounting);
        firm::session().currentUser = user;
        for (const auto &[name, read] : readers) {
            // refusal stays empty when read returns normally. Only StoreError is caught; any other
            // exception fails the slot.
            QString refusal;
            try {
                read();
            } catch (const store::StoreError &e) {
                refusal = e.text();
            }
            // Readers that are allowed must not throw at all, and refused ones must carry exactly
            // this text. The failure message names the reader and the text received.
            QVERIFY2(allowed ? refusal.isEmpty() : refusal == QStringLiteral("Accès à la comptabilité interdit."),
                     qPrintable(QStringLiteral("%1 : « %2 »").arg(QLatin1String(name), refusal)));
        }
    }

    void systemUserHasOnlyTheRightsItIsGiven()
    {
        // With these three levels, the checks below expect write access to accounting only, no
        // client or policy writes, and no administrator flag.
        const firm::CurrentUser settle = firm::systemUser(AccessLevel::None, AccessLevel::None, AccessLevel::Total);
        // The system user carries the fixed name ardo-admin and user number 0.
        QCOMPARE(settle.userName, QStringLiteral("ardo-admin"));
        QCOMPARE(settle.userNumber, 0);
        QVERIFY(settle.canWriteAccounting());
        QVERIFY(!settle.canWriteClients());
        QVERIFY(!settle.canWritePolicies());
        QVERIFY(!settle.administrator);

        TestFirm firm;
        // logIn must make the session's current user equal to settle and set the database's user
        // name to ardo-admin, the name that later writes record.
        firm::logIn(firm.db(), settle);
        QVERIFY(firm::session().currentUser == settle);
        QCOMPARE(firm.db().userName(), QStringLiteral("ardo-admin"));
        // Creating a client is refused even though a user is logged in, because the system user
        // was given no client rights.
        QVERIFY_THROWS_EXCEPTION(store::StoreError, clients::CreateClient(firm.db(), QStringLiteral("NOUVEAU"), 5));
    }

    // A receipt and its settlement through the real ardo-admin: the books and the event
    // journal name the system user, never the firm's first account.
    void adminVerbsWriteAsTheSystemUser()
    {
        Books b;
        // Gives policy AN00001 a premium and fees before the receipt command runs on it. The
        // premium and the two fees add up to 100 + 15 + 5 = 120, the amount settled below.
        b.sql("UPDATE polices.POLICES SET PRIME_TTC_FRA = 100, FRAIS_DOSSIER = 15, FRAIS_ECHEANCE = 5, COM = 12,"
              " ENC_CONFIE = 'O', NOM = 'DUPONT', PRENOM = 'Jean' WHERE NUM_POLICE = 'AN00001'");
        // This is the highest event serial before the commands run, or 0 for an empty journal
        // thanks to COALESCE. Only events above it are examined.
        const int eventsBefore =
            b.db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM_SERIE), 0) FROM evenements.EVENEMENTS")).toInt();
        // Likewise, payment lines with a serial above lineBefore are the ones the two commands
        // wrote.
        const int lineBefore = b.lastLine();

        // The receipt and the settlement go through the ardo-admin command run on the fixture's
        // data root, not through routines called in this process.
        support::AdminRun r = support::runAdmin({QStringLiteral("receipt"), b.firm.dataRoot(), QStringLiteral("--policy"),
                                                 QStringLiteral("AN00001"), QStringLiteral("--due"),
                                                 QStringLiteral("2024-03-01")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The receipt command prints the new receipt number. toInt gives 0 for any output that is
        // not a number, and the settlement would then name receipt 0.
        const int receipt = r.out.trimmed().toInt();
        // Settles client 1 for 120 by means C on the Bank journal, dated 10/03/2024, paying the
        // receipt just made.
        r = support::runAdmin({QStringLiteral("settle"), b.firm.dataRoot(), QStringLiteral("--client"), QStringLiteral("1"),
                               QStringLiteral("--amount"), QStringLiteral("120"), QStringLiteral("--means"),
                               QStringLiteral("C"), QStringLiteral("--journal"), QString::fromLatin1(Bank),
                               QStringLiteral("--date"), QStringLiteral("10/03/2024"), QStringLiteral("--paid"),
                               QString::number(receipt)});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("Règlement effectué.")), qPrintable(r.out));

        // After settlement the receipt's situation must be R, and its author field must hold the
        // system user.
        QCOMPARE(b.receiptField(receipt, "SITUATION"), QStringLiteral("R"));
        QCOMPARE(b.receiptField(receipt, "CODSAISIE"), QStringLiteral("ardo-admin"));
        // Collects the distinct authors of every line the commands wrote. The list must be exactly
        // one name, so a single line with another author fails.
        QSqlQuery lines = b.db.exec(QStringLiteral("SELECT DISTINCT CODSAISIE FROM compta.PAIEMENT WHERE NUM_SERIE > ?"),
                                    {lineBefore});
        QStringList authors;
        while (lines.next())
            authors << lines.value(0).toString();
        QCOMPARE(authors, QStringList{QStringLiteral("ardo-admin")});

        // The same check on the event journal: every new event must name ardo-admin and nothing
        // else.
        QSqlQuery events = b.db.exec(QStringLiteral("SELECT DISTINCT UTILISATEUR FROM evenements.EVENEMENTS"
                                                    " WHERE NUM_SERIE > ?"),
                                     {eventsBefore});
        QStringList journal;
        while (events.next())
            journal << events.value(0).toString();
        QCOMPARE(journal, QStringList{QStringLiteral("ardo-admin")});
        // After both commands the books must still check with no fault.
        QCOMPARE(ledger::checkBooks(b.db), QStringList());
    }
};

QTEST_MAIN(TestRights)
#include "tst_rights.moc"

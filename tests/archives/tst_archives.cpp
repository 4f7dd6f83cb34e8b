// Client and policy files moving to the archive databases and back: round trips, the
// preconditions that stop a move, a failure halfway through, erasing for good, and the
// ardo-admin verbs.

#include "archives/Archives.h"
#include "clients/RoutinesClients.h"
#include "ledger/BookCheck.h"
#include "store/ArchiveMove.h"
#include "store/DataRoot.h"
#include "support/AdminRun.h"
#include "support/FailureInjection.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <stdexcept>

using archives::ArchiveType;
using support::count;
using support::refusalOf;
using support::sql;
using support::texts;

namespace {

// The tables a client file spreads over, with the field that names the client there.
struct ClientTable {
    const char *table;   // without the database: "clients.PERMIS" -> archive_clients.PERMIS
    const char *key;
};
const ClientTable ClientTables[] = {
    {"clients.CLIENTS", "NUM_CLIENT"},       {"clients.CONTACT", "NUM_CLIENT"},   {"clients.PERMIS", "NUM_CLIENT"},
    {"clients.DISPONIBILITES", "NUM_CLIENT"}, {"clients.RELATIONS", "NUM_CLIENT"}, {"clients.PARRAIN", "NUM_CLIENT"},
    {"famille.FAMILLE", "NUM_CLIENT"},       {"famille.HOBBIES", "NUM_CLI"},      {"banques.BANQUES", "NUM_CLIENT"},
    {"polices.POLICES", "NUM_CLIENT"},       {"animation.actions", "NUM_CLIENT"}, {"animation.contacts", "NUM_CLIENT"},
    {"animation.courriers", "NUM_CLIENT"},
};

// Policy tables, by the policy number.
const char *const PolicyTables[] = {"polices.GARANTIES", "polices.AVENANTS", "polices.HISTORIQUE_BONUS",
                                    "polices.POLLICIT",  "polices.HISTORIQUE_AVTS", "compta.COMPTA", "compta.COMPTAR"};

// Prefixes the database part with "archive_", so "polices.GARANTIES" becomes
// "archive_polices.GARANTIES"; every archived name in this file is built this way or written out
// the same way.
QString archived(const char *table) { return QStringLiteral("archive_") + QLatin1String(table); }

// Rows of the client (number) per table, live or archived, and of its policies.
QMap<QString, int> clientRows(store::Database &db, int client, const QStringList &policies, bool archive,
                              int firstNumber = 0)
{
    // Keys are always the live table names, even when the archive side is counted, so a live map
    // taken before a move compares directly with an archive map taken after it.
    QMap<QString, int> rows;
    // Each table is counted by its own client field, so famille.HOBBIES is matched on NUM_CLI,
    // where makeClientFile puts the client number.
    for (const ClientTable &t : ClientTables) {
        const QString table = archive ? archived(t.table) : QLatin1String(t.table);
        rows.insert(QLatin1String(t.table),
                    count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, QLatin1String(t.key)), {client}));
    }
    // Policy tables are summed over all given policies: two policies with two compta.COMPTA
    // receipts each give 4 under "compta.COMPTA".
    for (const char *t : PolicyTables) {
        int n = 0;
        for (const QString &p : policies)
            n += count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUM_POLICE = ?").arg(archive ? archived(t) : QLatin1String(t)),
                       {p});
        rows.insert(QLatin1String(t), n);
    }
    // banques.POLICES has no client field, so its row is found by the bank account string built
    // from the number the file was made with; after a restore under a new number, firstNumber
    // keeps pointing at that original string.
    rows.insert(QStringLiteral("banques.POLICES"),
                count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUM_COMPTE = 'FR7630001000010000000000%2'")
                              .arg(archive ? QStringLiteral("archive_banques.POLICES") : QStringLiteral("banques.POLICES"))
                              .arg(firstNumber ? firstNumber : client)));
    return rows;
}

// Serial numbers are listed policy by policy, each policy's in ascending order, so comparing the
// live list before a move with the archive list after it shows the serials were kept, not
// reissued.
QStringList receiptNumbers(store::Database &db, const QStringList &policies, bool archive)
{
    QStringList numbers;
    for (const QString &p : policies)
        numbers += texts(db, QStringLiteral("SELECT NUM_SERIE FROM %1 WHERE NUM_POLICE = ? ORDER BY NUM_SERIE")
                                 .arg(archive ? QStringLiteral("archive_compta.COMPTA") : QStringLiteral("compta.COMPTA")),
                         {p});
    return numbers;
}

// The live letters folder is "courriers" resolved under the firm's data root; makeClientFile
// creates it before writing a letter.
QString lettersFolder(TestFirm &firm) { return store::DataRoot::resolve(firm.dataRoot(), QStringLiteral("courriers")); }

QStringList lettersIn(const QString &folder)
{
    // Only plain files, sorted by name, so an empty folder or a missing one gives an empty list.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The defaults describe a file that can be archived: policies in "RESI", receipts in "R", no
// deposit and a zero balance; preconditions changes one of them per row to trigger one refusal.
struct Options {
    bool accountLines = false;   // a balanced entry on the client's account
    QString situation = QStringLiteral("RESI");
    QString receiptSituation = QStringLiteral("R");
    bool openDeposit = false;
    // A nonzero balance also writes the account lines, even when accountLines is false, because
    // the balance comes from those lines.
    double balance = 0;          // left on the account (NCOMPTE and its lines)
};

// Client `n` "MARTIN" with two policies ("P<n>A", "P<n>B"), each with a guarantee, an
// amendment, a bonus history row and two receipts (one in history), a contact mean, a
// permit, an availability, a relation, a sponsor row, a family member with a hobby, a
// bank account paying the first policy, a follow-up contact, a letter and an action, a
// letter file, a claim, and client n + 1 linked to it.
QStringList makeClientFile(TestFirm &firm, int n, const Options &o = {})
{
    store::Database &db = firm.db();
    // CreateClient also makes the client's accounting account; the later UPDATE of compta.NCOMPTE
    // relies on that row existing.
    clients::CreateClient(db, QStringLiteral("MARTIN"), n);
    const QString account = clients::clientAccountNumber(n);
    const QString iban = QStringLiteral("FR7630001000010000000000%1").arg(n);
    sql(db, "INSERT INTO clients.CONTACT (NUM_CLIENT, NUM_ADR) VALUES (?, '0102030405')", {n});
    sql(db, "INSERT INTO clients.PERMIS (NUM_CLIENT, NUM_PERMIS) VALUES (?, 'B123')", {n});
    sql(db, "INSERT INTO clients.DISPONIBILITES (NUM_CLIENT) VALUES (?)", {n});
    sql(db, "INSERT INTO clients.RELATIONS (NUM_CLIENT) VALUES (?)", {n});
    sql(db, "INSERT INTO clients.PARRAIN (NUM_CLIENT, NUM_PAR_CLI) VALUES (?, 0)", {n});
    sql(db, "INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, NOM_AUTRE) VALUES (?, 1, 'MARTIN')", {n});
    // Here the client number goes into NUM_CLI and NUM_CLIENT holds 1, which is why ClientTables
    // keys this table on NUM_CLI.
    sql(db, "INSERT INTO famille.HOBBIES (NUM_CLIENT, NOM_HOBBY, NUM_CLI) VALUES (1, 'VOILE', ?)", {n});
    // The bank account string ends with n; clientRows rebuilds the same string to find the
    // banques.POLICES row.
    sql(db, "INSERT INTO banques.BANQUES (NUM_CLIENT, COMPTE) VALUES (?, ?)", {n, iban});
    sql(db, "INSERT INTO animation.actions (NUM_CLIENT) VALUES (?)", {n});
    sql(db, "INSERT INTO animation.contacts (NUM_CLIENT) VALUES (?)", {n});
    sql(db, "INSERT INTO animation.courriers (NUM_CLIENT, DOC_FIN) VALUES (?, 'relance.docx')", {n});
    QStringList policies;
    // Two policies per client, "P<n>A" and "P<n>B", so every policy table count is doubled.
    for (const char *suffix : {"A", "B"}) {
        const QString p = QStringLiteral("P%1%2").arg(n).arg(QLatin1String(suffix));
        policies << p;
        sql(db, "INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, SITUATION) VALUES (?, ?, ?, 'MARTIN', ?)",
            {p, n, account, o.situation});
        sql(db, "INSERT INTO polices.GARANTIES (NUM_POLICE) VALUES (?)", {p});
        sql(db, "INSERT INTO polices.AVENANTS (NUM_POLICE) VALUES (?)", {p});
        sql(db, "INSERT INTO polices.HISTORIQUE_BONUS (NUM_POLICE) VALUES (?)", {p});
        // Only this first receipt takes the chosen situation; the second one is always "R", so an
        // unpaid case has exactly one unpaid receipt per policy.
        sql(db, "INSERT INTO compta.COMPTA (NUM_COMPTE, NUM_POLICE, SITUATION) VALUES (?, ?, ?)", {account, p, o.receiptSituation});
        sql(db, "INSERT INTO compta.COMPTA (NUM_COMPTE, NUM_POLICE, SITUATION) VALUES (?, ?, 'R')", {account, p});
        sql(db, "INSERT INTO compta.COMPTAR (NUM_COMPTE, NUM_POLICE, SITUATION) VALUES (?, ?, 'R')", {account, p});
    }
    // Only the first policy is paid from the bank account, so banques.POLICES holds one row per
    // client file.
    sql(db, "INSERT INTO banques.POLICES (NUM_COMPTE, NUM_POLICE) VALUES (?, ?)", {iban, policies.first()});
    // The claim table is not in ClientTables; the round trip checks that the claim stays live and
    // follows the number on restore.
    sql(db, "INSERT INTO sinistres.SINISTRES (NUM_CLIENT, NUM_POLICE) VALUES (?, ?)", {n, policies.first()});
    // Balance trace: with balance 0.01 the credit is 99.99, the two lines are a 100 debit and a
    // 99.99 credit, and NCOMPTE ends with DEBIT 100, CREDIT 99.99, SOLDE 0.01; with balance 0 both
    // sides are 100 and SOLDE is 0.
    if (o.accountLines || o.balance != 0) {
        // One entry on the client's account alone: debit and credit, balanced.
        const double credit = 100 - o.balance;
        sql(db, "INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, MONTANT, DEBIT, CREDIT, DR, BANQCAB) "
                "VALUES (?, '2026-01-05T00:00:00', -100, 100, 0, 'D', 'ODJOURNA')",
            {account});
        // MAX(NUM_SERIE) right after the insert gives the debit line's serial, which the credit
        // line then names as its CONTREPART.
        const int first = db.scalar(QStringLiteral("SELECT MAX(NUM_SERIE) FROM compta.PAIEMENT")).toInt();
        sql(db, "INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, MONTANT, DEBIT, CREDIT, DR, BANQCAB, CONTREPART) "
                "VALUES (?, '2026-01-05T00:00:00', ?, 0, ?, 'R', 'ODJOURNA', ?)",
            {account, credit, credit, first});
        // The debit line is given the same CONTREPART, so both lines of the entry carry the debit
        // line's serial.
        sql(db, "UPDATE compta.PAIEMENT SET CONTREPART = ? WHERE NUM_SERIE = ?", {first, first});
        sql(db, "UPDATE compta.NCOMPTE SET DEBIT = 100, CREDIT = ?, SOLDE = ? WHERE NUM_COMPTE = ?",
            {credit, 100 - credit, account});
    }
    // A deposit in situation "D" is the one the preconditions test expects to block archiving as
    // still available.
    if (o.openDeposit)
        sql(db, "INSERT INTO compta.ACOMPTES (NUM_COMPTE, DATE_REG, MONTANT, SITUATION) VALUES (?, '2026-01-05', 50, 'D')",
            {account});
    QDir().mkpath(lettersFolder(firm));
    // The letter file name starts with "<n>_", and the round trip expects that prefix to follow
    // the client's number on restore.
    QFile letter(QDir(lettersFolder(firm)).filePath(QStringLiteral("%1_2026-01-05_relance.docx").arg(n)));
    letter.open(QIODevice::WriteOnly);
    letter.write("lettre");
    letter.close();
    // Client n + 1 is linked to n through NUM_CLI_LIE; archiving n is expected to clear that link
    // and leave client n + 1 live.
    clients::CreateClient(db, QStringLiteral("DURAND"), n + 1);
    sql(db, "UPDATE clients.CLIENTS SET NUM_CLI_LIE = ? WHERE NUM_CLIENT = ?", {n, n + 1});
    return policies;
}

// Every row of every table a move touches, to show that a refused or failed move left
// both sides as they were.
QStringList everything(store::Database &db)
{
    // Both sides are taken, live then archive, with NCOMPTE and PAIEMENT included, so a move that
    // leaves anything half-done on either side changes the list.
    QStringList rows;
    for (const char *side : {"", "archive_"})
        for (const char *table :
             {"clients.CLIENTS", "clients.CONTACT", "clients.PERMIS", "clients.DISPONIBILITES", "clients.RELATIONS",
              "clients.PARRAIN", "famille.FAMILLE", "famille.HOBBIES", "banques.BANQUES", "banques.POLICES",
              "polices.POLICES", "polices.GARANTIES", "polices.AVENANTS", "polices.HISTORIQUE_BONUS", "compta.COMPTA",
              "compta.COMPTAR", "compta.NCOMPTE", "compta.PAIEMENT", "animation.actions", "animation.contacts",
              "animation.courriers"}) {
            // The side prefix is joined to the table name, e.g. "archive_" + "compta.COMPTA" gives
            // "archive_compta.COMPTA".
            const QByteArray name = QByteArray(side) + table;
            rows += support::snapshot(db, {name.constData()});
        }
    return rows;
}

}  // namespace

// Each data-driven slot has a matching _data slot that QtTest runs first to fill its rows; every
// slot builds its own TestFirm, so no test depends on another's data.
class TestArchives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void policyRoundTrip();
    void preconditions_data();
    void preconditions();
    void failureHalfway_data();
    void failureHalfway();
    void policyWithoutItsClient();
    void eraseForGood();
    void interruptedMoveIsResumed();
    void adminVerbs();
};

void TestArchives::roundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("accountLines");
    // With reuseNumber set, restoring without renumbering must be refused before the renumbered
    // restore is run.
    QTest::addColumn<bool>("reuseNumber");   // a live client takes the number meanwhile
    QTest::addColumn<bool>("renumber");

    // In each row, renumber is true whenever the number is reused, because a restore under the old
    // number could not succeed then.
    QTest::newRow("archived, back under its number") << int(ArchiveType::Archived) << false << false << false;
    QTest::newRow("deleted, account with lines stays live") << int(ArchiveType::Deleted) << true << false << false;
    QTest::newRow("number reused meanwhile: renumbered") << int(ArchiveType::Archived) << false << true << true;
    QTest::newRow("renumbered by choice, lines follow") << int(ArchiveType::Deleted) << true << false << true;
}

void TestArchives::roundTrip()
{
    QFETCH(int, type);
    QFETCH(bool, accountLines);
    QFETCH(bool, reuseNumber);
    QFETCH(bool, renumber);
    TestFirm firm;
    store::Database &db = firm.db();
    Options o;
    o.accountLines = accountLines;
    // The file belongs to client 7, so client 8 is the linked client and both policies are "P7A"
    // and "P7B".
    const QStringList policies = makeClientFile(firm, 7, o);
    const QMap<QString, int> before = clientRows(db, 7, policies, false);
    const QStringList receipts = receiptNumbers(db, policies, false);
    // The books must be balanced before the move, so any imbalance reported afterwards comes from
    // the move itself.
    QVERIFY(ledger::checkBooks(db).isEmpty());

    archives::ArchiverClient(db, 7, ArchiveType(type));

    // Everything left the live tables and is in the archive, receipt numbers kept.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(clientRows(db, 7, policies, false).value(it.key()), 0);
    QCOMPARE(clientRows(db, 7, policies, true), before);
    QCOMPARE(receiptNumbers(db, policies, true), receipts);
    QCOMPARE(texts(db, "SELECT TYPE_ARCH FROM archive_clients.CLIENTS WHERE NUM_CLIENT = 7"),
             QStringList{archives::archiveTypeCode(ArchiveType(type))});
    QCOMPARE(texts(db, "SELECT TYPE_ARCH FROM archive_polices.POLICES ORDER BY NUM_POLICE"),
             QStringList(2, archives::archiveTypeCode(ArchiveType(type))));
    // The linked client 8 stays live and its NUM_CLI_LIE is cleared rather than left pointing at
    // an archived number.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLIENT = 8 AND NUM_CLI_LIE IS NULL"), 1);
    // The account stays live while lines use it; the lines and the claim stay live.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM compta.NCOMPTE WHERE NUM_COMPTE = '41100007'"), accountLines ? 1 : 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_compta.NCOMPTE WHERE NUM_COMPTE = '41100007'"), accountLines ? 0 : 1);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM compta.PAIEMENT WHERE NUM_COMPTE = '41100007'"), accountLines ? 2 : 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM sinistres.SINISTRES WHERE NUM_CLIENT = 7"), 1);
    QCOMPARE(lettersIn(lettersFolder(firm)), QStringList{});
    QCOMPARE(lettersIn(archives::archivedLettersFolder(firm.dataRoot())), QStringList{"7_2026-01-05_relance.docx"});
    QCOMPARE(ledger::checkBooks(db), QStringList{});
    // The archived client's number is still reported as used, so a new client cannot silently take
    // it.
    QVERIFY(clients::IsClientNumberUsed(db, 7, true));

    // The new live client takes number 7 and the same account number, creating the clash the
    // restore must detect.
    if (reuseNumber)
        sql(db, "INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, NUM_COMPTE) VALUES (7, 'NOUVEAU', '41100007')");
    if (reuseNumber)
        QCOMPARE(refusalOf([&] { archives::DesarchiverClient(db, 7, false); }),
                 QStringLiteral("7 : ce numéro de client existe déjà."));

    // With renumber set the restore picks another number and returns it; otherwise it returns 7.
    const int number = archives::DesarchiverClient(db, 7, renumber);
    QCOMPARE(number == 7, !renumber);
    const QString account = clients::clientAccountNumber(number);

    // Passing 7 as firstNumber finds the banques.POLICES row by its original account string when
    // the client came back under a new number.
    QCOMPARE(clientRows(db, number, policies, false, 7), before);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(clientRows(db, 7, policies, true).value(it.key()), 0);
    QCOMPARE(receiptNumbers(db, policies, false), receipts);
    // 4 = two policies × two compta.COMPTA receipts, all now on the account of the returned
    // number.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_COMPTE = ?", {account}), 4);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM polices.POLICES WHERE NUM_COMPTE = ? AND NUM_CLIENT = ?", {account, number}), 2);
    // The account row is live under the new client number, whether it had stayed live because of
    // its lines or came back from the archive.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM compta.NCOMPTE WHERE NUM_COMPTE = ? AND NUM_CLIENT = ?", {account, number}), 1);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM compta.PAIEMENT WHERE NUM_COMPTE = ?", {account}), accountLines ? 2 : 0);
    // The claim follows the new number, unless another client holds the old one now:
    // nothing then tells whose it is.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM sinistres.SINISTRES WHERE NUM_CLIENT = ?", {number}), reuseNumber ? 0 : 1);
    // The letter came back to the live folder, renamed with the returned number's prefix.
    QCOMPARE(lettersIn(lettersFolder(firm)), QStringList{QStringLiteral("%1_2026-01-05_relance.docx").arg(number)});
    QCOMPARE(lettersIn(archives::archivedLettersFolder(firm.dataRoot())), QStringList{});
    QCOMPARE(count(db, "SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLIENT = ? AND NOM = 'MARTIN'", {number}), 1);
    if (reuseNumber)
        QCOMPARE(texts(db, "SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 7"), QStringList{"NOUVEAU"});
    // Renumbering moved the lines and receipts together, so the books still balance.
    QCOMPARE(ledger::checkBooks(db), QStringList{});
}

void TestArchives::policyRoundTrip()
{
    TestFirm firm;
    store::Database &db = firm.db();
    const QStringList policies = makeClientFile(firm, 3);
    const QString p = policies.first();
    const QStringList receipts = receiptNumbers(db, {p}, false);

    // Archiving one policy leaves its client live; only the policy's own rows move.
    archives::ArchiverPolice(db, p, ArchiveType::Deleted);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM polices.POLICES WHERE NUM_POLICE = ?", {p}), 0);
    // ArchiveType::Deleted is stored in TYPE_ARCH as "SUPPR".
    QCOMPARE(texts(db, "SELECT TYPE_ARCH FROM archive_polices.POLICES WHERE NUM_POLICE = ?", {p}), QStringList{"SUPPR"});
    QCOMPARE(receiptNumbers(db, {p}, true), receipts);
    // The COMPTAR history row of the policy moved with it; makeClientFile writes one per policy.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_compta.COMPTAR WHERE NUM_POLICE = ?", {p}), 1);
    // The client, its other policy and its bank rows stay.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM polices.POLICES WHERE NUM_CLIENT = 3"), 1);

    // Back under a new number: its rows and the live rows of the old number follow.
    const QString number = archives::DesarchiverPolice(db, p, true);
    // Asking for renumbering gives the policy a new number even though "P3A" is not taken.
    QVERIFY(number != p);
    QCOMPARE(receiptNumbers(db, {number}, false), receipts);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM polices.GARANTIES WHERE NUM_POLICE = ?", {number}), 1);
    // The claim and the bank link stayed live under the old policy number and are moved to the new
    // one on restore.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM sinistres.SINISTRES WHERE NUM_POLICE = ?", {number}), 1);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM banques.POLICES WHERE NUM_POLICE = ?", {number}), 1);
    // Only one policy was archived, so once it is back both archive tables are empty.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_polices.POLICES"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_compta.COMPTA"), 0);
}

void TestArchives::preconditions_data()
{
    // Each row sets the policy situation, the first receipt's situation, the deposit and the
    // balance, and gives the refusal message expected from all the checks.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("receipt");
    QTest::addColumn<bool>("openDeposit");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("message");

    QTest::newRow("policy in force") << "ENCO" << "R" << false << 0.0
                                     << QStringLiteral("Opération impossible : la police P5A n'est pas résiliée.");
    // Lower-case "resi" and "i" show the checks ignore case: "resi" counts as terminated, so the
    // refusal is the unpaid receipt, not the policy situation.
    QTest::newRow("unpaid receipt, any case") << "resi" << "i" << false << 0.0
                                              << QStringLiteral("Opération impossible : la quittance %1 de la police P5A est impayée.");
    QTest::newRow("available deposit") << "RESI" << "R" << true << 0.0
                                       << QStringLiteral("Opération impossible : l'acompte %1 du client 5 est encore disponible.");
    // A receipt in "A" passes, so the only cause left is the 0.01 balance; the message shows the
    // balance with two decimals.
    QTest::newRow("balance not zero") << "RESI" << "A" << false << 0.01
                                      << QStringLiteral("Opération impossible : le compte 41100005 du client 5 n'est pas soldé (solde 0.01).");
}

void TestArchives::preconditions()
{
    QFETCH(QString, situation);
    QFETCH(QString, receipt);
    QFETCH(bool, openDeposit);
    QFETCH(double, balance);
    QFETCH(QString, message);
    TestFirm firm;
    store::Database &db = firm.db();
    Options o;
    o.situation = situation;
    o.receiptSituation = receipt;
    o.openDeposit = openDeposit;
    o.balance = balance;
    makeClientFile(firm, 5, o);
    // The "%1" is filled with the smallest serial: the deposit's when the row has one, otherwise
    // the first receipt written for "P5A", which is the one carrying the chosen situation.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(db.scalar(QStringLiteral("SELECT MIN(NUM_SERIE) FROM %1")
                                            .arg(openDeposit ? QStringLiteral("compta.ACOMPTES") : QStringLiteral("compta.COMPTA")))
                                  .toString());
    // Snapshot before any attempt, so the final comparison proves each refusal left both sides
    // unchanged.
    const QStringList before = everything(db);

    // clientArchiveProblem returns the same message the archiving would refuse with, without
    // moving anything.
    QCOMPARE(archives::clientArchiveProblem(db, 5), message);
    // Both archive types must be refused with the same message.
    for (ArchiveType type : {ArchiveType::Archived, ArchiveType::Deleted})
        QCOMPARE(refusalOf([&] { archives::ArchiverClient(db, 5, type); }), message);
    // Archiving a single policy is only checked for the rows about the policy itself; the deposit
    // and balance rows are skipped.
    if (!openDeposit && balance == 0)
        QCOMPARE(refusalOf([&] { archives::ArchiverPolice(db, QStringLiteral("P5A"), ArchiveType::Deleted); }), message);
    QCOMPARE(everything(db), before);
    // The refused moves must not have touched the letter either.
    QCOMPARE(lettersIn(lettersFolder(firm)), QStringList{"5_2026-01-05_relance.docx"});
}

void TestArchives::failureHalfway_data()
{
    // Each row names the table and the operation on it that will fail, and whether the failure
    // hits an archiving or a restore.
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("operation");

    QTest::newRow("archive: a receipt refused by the archive") << false << "archive_compta.COMPTA" << int(support::Operation::Insert);
    QTest::newRow("archive: the client row refused by the archive") << false << "archive_clients.CLIENTS" << int(support::Operation::Insert);
    QTest::newRow("archive: a live action not deleted") << false << "animation.actions" << int(support::Operation::Delete);
    QTest::newRow("restore: a live hobby refused") << true << "famille.HOBBIES" << int(support::Operation::Insert);
    QTest::newRow("restore: an archived policy not deleted") << true << "archive_polices.POLICES" << int(support::Operation::Delete);
    QTest::newRow("restore: the live client refused") << true << "clients.CLIENTS" << int(support::Operation::Insert);
}

void TestArchives::failureHalfway()
{
    QFETCH(bool, restore);
    QFETCH(QString, table);
    QFETCH(int, operation);
    TestFirm firm;
    store::Database &db = firm.db();
    Options o;
    // With account lines the account stays live during the move, so NCOMPTE and PAIEMENT are also
    // in the snapshot being compared.
    o.accountLines = true;
    makeClientFile(firm, 9, o);
    // For the restore rows the client is archived first, without any failure, so there is
    // something to restore.
    if (restore)
        archives::ArchiverClient(db, 9, ArchiveType::Archived);
    // Snapshot and letter lists are taken after that first archiving, so they describe the state
    // the failed move must return to.
    const QStringList before = everything(db);
    const QStringList liveLetters = lettersIn(lettersFolder(firm));
    const QStringList archivedLetters = lettersIn(archives::archivedLettersFolder(firm.dataRoot()));
    {
        // The braces bound the injected failure: it is active only for the move inside them, and
        // the move after the block runs without it.
        support::InjectedFailure failure =
            support::failOn(db, table, support::Operations(support::Operation(operation)), QStringLiteral("panne simulée"));
        // refusalOf returns the error text raised by the move, and the check below expects the
        // injected message to reach it.
        const QString refused = refusalOf([&] {
            if (restore)
                archives::DesarchiverClient(db, 9, true);
            else
                archives::ArchiverClient(db, 9, ArchiveType::Archived);
        });
        QVERIFY2(refused.contains(QStringLiteral("panne simulée")), qPrintable(refused));
    }
    // Rows on both sides and letters in both folders must be exactly as before the failed move.
    QCOMPARE(everything(db), before);
    QCOMPARE(lettersIn(lettersFolder(firm)), liveLetters);
    QCOMPARE(lettersIn(archives::archivedLettersFolder(firm.dataRoot())), archivedLetters);
    // A failed move must leave nothing waiting to be resumed.
    QCOMPARE(store::ArchiveMove::resumeInterrupted(db), 0);
    QCOMPARE(ledger::checkBooks(db), QStringList{});

    // Once the failure is gone, the same move goes through.
    if (restore)
        QCOMPARE(archives::DesarchiverClient(db, 9, false), 9);
    else
        archives::ArchiverClient(db, 9, ArchiveType::Archived);
    // After a successful restore client 9 is live again; after a successful archiving it is not.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLIENT = 9"), restore ? 1 : 0);
}

void TestArchives::policyWithoutItsClient()
{
    TestFirm firm;
    store::Database &db = firm.db();
    makeClientFile(firm, 4);
    // The whole client is archived, so its policy "P4A" is archived without a live client.
    archives::ArchiverClient(db, 4, ArchiveType::Archived);
    const QStringList before = everything(db);
    // Restoring the policy alone is refused because its client is not live; the client must be
    // restored first.
    QCOMPARE(refusalOf([&] { archives::DesarchiverPolice(db, QStringLiteral("P4A"), false); }),
             QStringLiteral("Opération impossible : le client 4 de la police P4A n'est pas dans le fichier. Désarchivez "
                            "d'abord le client."));
    QCOMPARE(everything(db), before);
}

void TestArchives::eraseForGood()
{
    TestFirm firm;
    store::Database &db = firm.db();
    makeClientFile(firm, 10);
    makeClientFile(firm, 20);
    // Two archived clients with different types, so erasing one can be checked against the other.
    archives::ArchiverClient(db, 10, ArchiveType::Deleted);
    archives::ArchiverClient(db, 20, ArchiveType::Archived);
    // The other client's archived serials are kept to show the erase did not touch them.
    const QStringList otherReceipts = receiptNumbers(db, {QStringLiteral("P20A"), QStringLiteral("P20B")}, true);

    archives::SupprimerClientArchive(db, 10);

    for (const ClientTable &t : ClientTables)
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 10").arg(archived(t.table), QLatin1String(t.key))),
                 0);
    for (const char *t : PolicyTables)
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUM_POLICE LIKE 'P10%'").arg(archived(t))), 0);
    // The archived account row goes as well, so nothing of client 10 stays in the archive.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_compta.NCOMPTE WHERE NUM_CLIENT = 10"), 0);
    // Only client 20's letter remains in the archived letters folder.
    QCOMPARE(lettersIn(archives::archivedLettersFolder(firm.dataRoot())), QStringList{"20_2026-01-05_relance.docx"});
    // The other archived client is untouched.
    QCOMPARE(receiptNumbers(db, {QStringLiteral("P20A"), QStringLiteral("P20B")}, true), otherReceipts);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_clients.CLIENTS WHERE NUM_CLIENT = 20"), 1);

    // A client whose account still has live lines keeps its number taken.
    Options withLines;
    withLines.accountLines = true;
    // Client 30's account keeps its PAIEMENT lines live after archiving, which is what blocks the
    // erase below.
    makeClientFile(firm, 30, withLines);
    archives::ArchiverClient(db, 30, ArchiveType::Archived);
    const QStringList before = everything(db);
    QCOMPARE(refusalOf([&] { archives::SupprimerClientArchive(db, 30); }),
             QStringLiteral("Opération impossible : le compte 41100030 du client 30 a encore des écritures en comptabilité ; "
                            "le client reste dans les archives tant qu'elles y sont."));
    // The refused erase must leave both sides unchanged.
    QCOMPARE(everything(db), before);
    // Client 30's number stays taken because the client stays in the archive.
    QVERIFY(clients::IsClientNumberUsed(db, 30, true));

    // A single archived policy can be erased on its own; the check below shows its sibling stays.
    archives::SupprimerPoliceArchive(db, QStringLiteral("P20B"));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_polices.POLICES WHERE NUM_POLICE = 'P20B'"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_compta.COMPTA WHERE NUM_POLICE = 'P20B'"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_polices.POLICES WHERE NUM_POLICE = 'P20A'"), 1);
}

// The program stopped between the two transactions of a split move: the rows wait in
// the carrier, and the next archive operation finishes the move (an archiving) or puts
// the rows back (a restore).
void TestArchives::interruptedMoveIsResumed()
{
    TestFirm firm;
    store::Database &db = firm.db();
    // On a server database the move is never split, so there is nothing to interrupt.
    if (db.isServer())
        QSKIP("One transaction holds every schema on PostgreSQL: nothing is ever carried between two.");
    makeClientFile(firm, 11);
    // Put back first, so that the same row is there to be carried again.
    for (bool finish : {false, true}) {
        // A split move stopped after its source side: run that side's transaction alone.
        store::ArchiveMove stopped(db, {QStringLiteral("clients"), QStringLiteral("famille"), QStringLiteral("banques"),
                                        QStringLiteral("polices"), QStringLiteral("compta"), QStringLiteral("animation")},
                                   {QStringLiteral("archive_clients"), QStringLiteral("archive_famille"),
                                    QStringLiteral("archive_banques"), QStringLiteral("archive_polices"),
                                    QStringLiteral("archive_compta"), QStringLiteral("archive_animation")});
        // With these source and target databases the move runs as two transactions, the case that
        // needs a carrier.
        QVERIFY(stopped.isSplit());
        // On the first pass the resumed move puts the rows back; on the second it completes the
        // archiving.
        stopped.finishWhenInterrupted = finish;
        // The source side carries client 11's hobby rows out of famille.HOBBIES, destined for
        // archive_famille.
        stopped.sourceSide = [](store::ArchiveMove &m) {
            m.carry(QStringLiteral("famille"), QStringLiteral("HOBBIES"), QStringLiteral("archive_famille"),
                    QStringLiteral("NUM_CLI = ?"), {11});
        };
        // Failing the target side makes the move try to undo the source side.
        stopped.targetSide = [](store::ArchiveMove &) {
            throw std::runtime_error("arrêt du programme");   // stands for the stop: see below
        };
        // The undo also fails, so the carried rows can be neither placed nor put back.
        stopped.undoSourceSide = [](store::ArchiveMove &) {
            throw store::StoreError(store::StoreError::Engine, QStringLiteral("arrêt du programme"));
        };
        // The target side and the putting back both fail, as if the program had stopped:
        // the rows stay in the carrier.
        try {
            stopped.run();
            QFAIL("the move went through");
        } catch (const store::StoreError &e) {
            // The error tells the user the carried rows will be put back later.
            QVERIFY(e.text().contains(QLatin1String("seront remises en place")));
        }
        // The rows are in neither table: they wait in the carrier.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM famille.HOBBIES WHERE NUM_CLI = 11"), 0);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_famille.HOBBIES WHERE NUM_CLI = 11"), 0);
        // One interrupted move is found and handled.
        QCOMPARE(store::ArchiveMove::resumeInterrupted(db), 1);
        // finish false puts the hobby back in the live table; finish true completes the move into
        // the archive.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM famille.HOBBIES WHERE NUM_CLI = 11"), finish ? 0 : 1);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_famille.HOBBIES WHERE NUM_CLI = 11"), finish ? 1 : 0);
    }
    // Both passes were resumed, so nothing is left waiting in the carrier.
    QCOMPARE(store::ArchiveMove::resumeInterrupted(db), 0);
}

void TestArchives::adminVerbs()
{
    TestFirm firm;
    makeClientFile(firm, 12);
    const QString dir = firm.dataRoot();
    // The admin tool runs on the firm's data root; without --delete the client is archived with
    // type ARCHIV.
    support::AdminRun r = support::runAdmin({QStringLiteral("archive"), dir, QStringLiteral("--client"), QStringLiteral("12")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("Client 12 archivé (archives, type ARCHIV)."));

    // The number taken meanwhile: refused without --renumber, then a new number.
    store::Database &db = firm.db();
    // A live client takes number 12 so that the restore below clashes.
    sql(db, "INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, NUM_COMPTE) VALUES (12, 'NOUVEAU', '41100012')");
    r = support::runAdmin({QStringLiteral("unarchive"), dir, QStringLiteral("--client"), QStringLiteral("12")});
    // Exit status 1 reports the refusal; the error also suggests the --renumber option.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("12 : ce numéro de client existe déjà ; relancez avec --renumber")), qPrintable(r.err));
    r = support::runAdmin({QStringLiteral("unarchive"), dir, QStringLiteral("--client"), QStringLiteral("12"),
                           QStringLiteral("--renumber")});
    QCOMPARE(r.exitCode, 0);
    // The restored client is the only live "MARTIN": the clashing one is "NOUVEAU" and the linked
    // one "DURAND".
    const int number = db.scalar(QStringLiteral("SELECT NUM_CLIENT FROM clients.CLIENTS WHERE NOM = 'MARTIN'")).toInt();
    QVERIFY(number != 12);
    QCOMPARE(r.out.trimmed(), QStringLiteral("Client 12 désarchivé sous le numéro %1.").arg(number));

    // A policy in force is named, and the exit status says the refusal.
    sql(db, "UPDATE polices.POLICES SET SITUATION = 'ENCO' WHERE NUM_POLICE = 'P12A'");
    // The policy was just set to "ENCO" (in force), so archiving it with --delete must be refused.
    r = support::runAdmin({QStringLiteral("archive"), dir, QStringLiteral("--policy"), QStringLiteral("P12A"),
                           QStringLiteral("--delete")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Opération impossible : la police P12A n'est pas résiliée.")), qPrintable(r.err));
    // "P12B" is still in "RESI", so the same verb goes through and --delete gives type SUPPR.
    r = support::runAdmin({QStringLiteral("archive"), dir, QStringLiteral("--policy"), QStringLiteral("P12B"),
                           QStringLiteral("--delete")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("Police P12B supprimée (archives, type SUPPR)."));
    // Without --client or --policy the verb is refused and the error names both options.
    r = support::runAdmin({QStringLiteral("archive"), dir});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("indiquez le client (--client N) ou la police (--policy P)")));
}

// Runs the tests without a GUI application object; the .moc include below provides the Q_OBJECT
// code for this class.
QTEST_GUILESS_MAIN(TestArchives)
#include "tst_archives.moc"

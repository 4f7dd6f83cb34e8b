// Due notices: the receipts a period selects, the notices merged per client and stacked in
// one document, each filed as the client's letter; the PDF and ardo-admin due-notices.

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "letters/DocumentOperations.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "letters/WordOLE.h"
#include "letters/LetterFixtures.h"
#include "notices/DueNotices.h"
#include "notices/NoticeError.h"
#include "store/Database.h"
#include "support/AdminRun.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace letterfixtures;

namespace {

// Three clients: DUPONT (1) with two term receipts in January 2027, MARTIN (2) with one,
// BERNARD (3) with an older unpaid term of January 2026 (a reminder's receipt). Beside
// them: receipts no notice may take (paid, zero debit, cash, policy gone, client gone).
struct NoticeFirm {
    TestFirm firm;
    // Declared after firm on purpose: members are initialised in declaration order, so the
    // reference taken from firm.db() in the constructor is only taken once firm exists.
    store::Database &db;

    // The user is given every right before any row is written; init() puts the same user back
    // before each test, because rightsAreChecked lowers it on the shared session.
    NoticeFirm() : db(firm.db())
    {
        firm::session().currentUser = TestFirm::everyRight();
        clients::CreateClient(db, QStringLiteral("DUPONT"), 1);
        clients::CreateClient(db, QStringLiteral("MARTIN"), 2);
        clients::CreateClient(db, QStringLiteral("BERNARD"), 3);
        // Only DUPONT gets a title, so the notices expected below read "Madame DUPONT" while
        // MARTIN and BERNARD come out as "Monsieur".
        support::sql(db, QStringLiteral("UPDATE clients.CLIENTS SET TITRE = 'MME', PRENOM = 'Anne', ADRESSE1 = '3 rue Haute',"
                                        " CODE_POSTAL = '75001', VILLE = 'PARIS' WHERE NUM_CLIENT = 1"));
        support::sql(db, QStringLiteral("UPDATE codes_cab.INFOS_CAB SET NOM = 'CABINET TEST', DELAI_PAIEMENT = 15"));
        // The client number is the last five digits of the account, so P1, P2 and P4 map to
        // clients 1, 1 and 3, P3 to 2, and P9 to client 9, which is never created. The fractions
        // are yearly (1), half-yearly (2) and quarterly (4).
        policy(QStringLiteral("P1"), QStringLiteral("41100001"), 1, QStringLiteral("ABC"));
        policy(QStringLiteral("P2"), QStringLiteral("41100001"), 2, QStringLiteral("ABC"));
        policy(QStringLiteral("P3"), QStringLiteral("41100002"), 4, QStringLiteral("XYZ"));
        policy(QStringLiteral("P4"), QStringLiteral("41100003"), 1, QStringLiteral("ABC"));
        policy(QStringLiteral("P9"), QStringLiteral("41100009"), 1, QStringLiteral("ABC"));   // no such client
        // Every receipt defaults to situation "I". P4's is "A", its older term, and the "R"
        // receipt is the paid one. "GONE" names no policy, so receipt() falls back to account
        // 41100005 and company ABC for it.
        receipt(QStringLiteral("P1"), QStringLiteral("2027-01-10"), 100, QStringLiteral("QT"));
        receipt(QStringLiteral("P2"), QStringLiteral("2027-01-20"), 50.5, QStringLiteral("QT"));
        receipt(QStringLiteral("P3"), QStringLiteral("2027-01-05"), 30, QStringLiteral("QT"));
        receipt(QStringLiteral("P4"), QStringLiteral("2026-01-15"), 80, QStringLiteral("QT"), QStringLiteral("A"));
        receipt(QStringLiteral("P2"), QStringLiteral("2027-01-25"), 12, QStringLiteral("CPT"));                 // cash
        receipt(QStringLiteral("P1"), QStringLiteral("2027-01-11"), 70, QStringLiteral("QT"), QStringLiteral("R"));   // paid
        receipt(QStringLiteral("P3"), QStringLiteral("2027-01-12"), 0, QStringLiteral("QT"));                  // zero debit
        receipt(QStringLiteral("GONE"), QStringLiteral("2027-01-13"), 40, QStringLiteral("QT"));               // policy gone
    }

    // NOM, PRENOM, RISQUE, INDICE and BONUS are fixed filler values. The NUM_CLIENT parameter is
    // account.right(5).toInt(), e.g. "41100002" gives "00002" and then 2.
    void policy(const QString &number, const QString &account, int fraction, const QString &company)
    {
        support::sql(db, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, PRENOM, COMPAGNIE,"
                                        " RISQUE, FRACTION, INDICE, BONUS, MONTANT_POLLICITATION) VALUES (?, ?, ?, 'X', 'Y', ?,"
                                        " 'AUTO', ?, '1,5', 0.5, 0)"),
                     {number, account.right(5).toInt(), account, company, fraction});
    }

    // Account and company are copied from the policy row, so a receipt's CIE and NUM_COMPTE agree
    // with its policy. A missing policy makes both scalars empty, hence the two fallbacks.
    // NET_CLIENT repeats the debit amount.
    void receipt(const QString &policy, const QString &due, double amount, const QString &code,
                 const QString &situation = QStringLiteral("I"))
    {
        const QString account = db.scalar(QStringLiteral("SELECT NUM_COMPTE FROM polices.POLICES WHERE NUM_POLICE = ?"), {policy})
                                    .toString();
        const QString company = db.scalar(QStringLiteral("SELECT COMPAGNIE FROM polices.POLICES WHERE NUM_POLICE = ?"), {policy})
                                    .toString();
        support::sql(db, QStringLiteral("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, NUM_POLICE,"
                                        " SITUATION, CONFIE, NET_CLIENT) VALUES (?, ?, ?, ?, ?, ?, ?, 'O', ?)"),
                     {due, code, company.isEmpty() ? QStringLiteral("ABC") : company, account.isEmpty() ? QStringLiteral("41100005") : account, amount, policy, situation, amount});
    }

    // courriers/modeles/avis.docx: a heading, the repeated row and the total.
    QString writeTemplate()
    {
        // Each bookmark wraps a placeholder run that the run replaces. The expected texts show
        // "P1" where "NUM_POLICE" stood, and no trace of the empty "repete" bookmark or the "#" of
        // fin_document.
        const QString cell = QStringLiteral("<w:tc><w:p>%1</w:p></w:tc>");
        const QString table = QStringLiteral("<w:tbl><w:tr>")
                              + cell.arg(bookmark(20, QStringLiteral("repete"), QString())
                                         + bookmark(21, QStringLiteral("num_police"), run(QStringLiteral("NUM_POLICE"))))
                              + cell.arg(bookmark(22, QStringLiteral("assur_du"), run(QStringLiteral("ASSUR_DU"))))
                              + cell.arg(bookmark(23, QStringLiteral("assur_au"), run(QStringLiteral("ASSUR_AU"))))
                              + cell.arg(bookmark(24, QStringLiteral("prime_plus_frais_ech"), run(QStringLiteral("PRIME_PLUS_FRAIS_ECH"))))
                              + QStringLiteral("</w:tr></w:tbl>");
        // The heading "t n°c" becomes, for instance, "Madame DUPONT n°1": longtitre gives the
        // title, nom the name and num_client the number. totaltot2 receives the sum of the
        // repeated rows.
        const QString body = para(bookmark(1, QStringLiteral("longtitre"), run(QStringLiteral("t"))) + run(QStringLiteral(" "))
                                  + bookmark(2, QStringLiteral("nom"), run(QStringLiteral("n"))) + run(QStringLiteral(" n°"))
                                  + bookmark(3, QStringLiteral("num_client"), run(QStringLiteral("c"))))
                             + table + para(run(QStringLiteral("Total ")) + bookmark(5, QStringLiteral("totaltot2"), run(QStringLiteral("0"))))
                             + para(bookmark(6, QStringLiteral("fin_document"), run(QStringLiteral("#"))));
        // The template lives in the templates folder under the firm's data root, and runs name it
        // by file name only ("avis.docx"). mkpath creates that folder, which a fresh firm may
        // lack.
        const QString path = QDir(letters::templatesFolder(firm.dataRoot())).filePath(QStringLiteral("avis.docx"));
        QDir().mkpath(QFileInfo(path).path());
        writeDocx(path, {body, {}, {}});
        return path;
    }

    // Selects January 2027, whose non-reminder result in these tests is P1, P2 and P3. The other
    // Selection fields keep their defaults.
    notices::NoticeLines january(bool reminder = false)
    {
        notices::Selection s;
        s.from = QDate(2027, 1, 1);
        s.to = QDate(2027, 1, 31);
        s.reminder = reminder;
        return notices::selectReceipts(db, s);
    }
};

// Turns each line into account|policy|from|to|amount with ISO dates, the form used by the expected
// strings. The amount prints with two decimals, e.g. 50.5 gives "50.50".
QStringList describe(const QList<notices::NoticeLine> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(l.account, l.policy, l.from.toString(Qt::ISODate), l.to.toString(Qt::ISODate),
                                                  l.amount.toString());
    return out;
}

// A file that cannot be opened yields an empty array rather than a hash.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

class TestDueNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function, so a right lowered by one test does not leak
    // into the next.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void periodEndsOneTermLater_data();
    void periodEndsOneTermLater();
    void selection_data();
    void selection();
    void receiptWithoutClientIsListed();
    void groupedNoticesAndLetters();
    void onePolicyPerPage();
    void secondRunTheSameDayKeepsTheFirst();
    void runOfTheValidationsReceipts();
    void pdfOfTheRun();
    void adminVerb();
    void adminVerbRefuses_data();
    void adminVerbRefuses();
    void listingReport();
    void rightsAreChecked_data();
    void rightsAreChecked();
};

// periodEnd is the day before the same date one term later. For example, 2027-11-30 plus 3 months
// is clamped to 2028-02-29, giving 2028-02-28. 2027-01-31 plus 1 month is clamped to 2027-02-28,
// giving 2027-02-27. Fraction 5 adds 12 months: 2028-03-01 less a day is 2028-02-29.
void TestDueNotices::periodEndsOneTermLater_data()
{
    QTest::addColumn<QDate>("due");
    QTest::addColumn<int>("fraction");
    QTest::addColumn<QDate>("end");
    QTest::newRow("yearly") << QDate(2026, 1, 15) << 1 << QDate(2027, 1, 14);
    QTest::newRow("half-yearly") << QDate(2027, 1, 20) << 2 << QDate(2027, 7, 19);
    QTest::newRow("quarterly at month end") << QDate(2027, 11, 30) << 4 << QDate(2028, 2, 28);
    QTest::newRow("monthly") << QDate(2027, 1, 31) << 12 << QDate(2027, 2, 27);
    QTest::newRow("unknown fraction counts as yearly") << QDate(2027, 3, 1) << 5 << QDate(2028, 2, 29);
}

void TestDueNotices::periodEndsOneTermLater()
{
    QFETCH(QDate, due);
    QFETCH(int, fraction);
    QFETCH(QDate, end);
    QCOMPARE(notices::periodEnd(due, fraction), end);
}

// The "to" date is fixed at 2027-01-31 in selection(). The paid receipt, the zero debit and the
// GONE receipt appear in no row. The cash receipt (CPT) appears only in reminder rows, even with
// kind TermAndCash. P4, due 2026-01-15, needs a "from" in 2026. Lines come out in account order.
void TestDueNotices::selection_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("by");
    QTest::addColumn<QStringList>("companies");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("value");   // client number or policy
    QTest::addColumn<QStringList>("lines");
    const QString p1 = QStringLiteral("41100001|P1|2027-01-10|2028-01-09|100.00");
    const QString p2 = QStringLiteral("41100001|P2|2027-01-20|2027-07-19|50.50");
    const QString cash = QStringLiteral("41100001|P2|2027-01-25|2027-07-24|12.00");
    const QString p3 = QStringLiteral("41100002|P3|2027-01-05|2027-04-04|30.00");
    const QString p4 = QStringLiteral("41100003|P4|2026-01-15|2027-01-14|80.00");
    const int all = int(notices::ReceiptKind::TermAndCash);
    const int companies = int(notices::SelectBy::Companies);
    // firstClient and lastClient of 0 set no bound. For example, "clients from 2" keeps clients 2
    // and 3 (P3, P4), and "clients up to 1" keeps only DUPONT's P1 and P2.
    QTest::newRow("term receipts of the month") << QDate(2027, 1, 1) << false << all << companies << QStringList() << 0 << 0
                                                << QString() << QStringList{p1, p2, p3};
    QTest::newRow("reminder, term and cash, older term") << QDate(2026, 1, 1) << true << all << companies << QStringList() << 0
                                                         << 0 << QString() << QStringList{p1, p2, cash, p3, p4};
    QTest::newRow("reminder, term") << QDate(2026, 1, 1) << true << int(notices::ReceiptKind::Term) << companies
                                    << QStringList() << 0 << 0 << QString() << QStringList{p1, p2, p3, p4};
    QTest::newRow("reminder, cash") << QDate(2026, 1, 1) << true << int(notices::ReceiptKind::Cash) << companies
                                    << QStringList() << 0 << 0 << QString() << QStringList{cash};
    // The company filter is given in lower case and still matches P3's "XYZ".
    QTest::newRow("one company") << QDate(2027, 1, 1) << false << all << companies << QStringList{QStringLiteral("xyz")} << 0
                                 << 0 << QString() << QStringList{p3};
    QTest::newRow("clients from 2") << QDate(2026, 1, 1) << false << all << companies << QStringList() << 2 << 0 << QString()
                                    << QStringList{p3, p4};
    QTest::newRow("clients up to 1") << QDate(2026, 1, 1) << false << all << companies << QStringList() << 0 << 1 << QString()
                                     << QStringList{p1, p2};
    QTest::newRow("one client") << QDate(2026, 1, 1) << false << all << int(notices::SelectBy::Client) << QStringList() << 0
                                << 0 << QStringLiteral("3") << QStringList{p4};
    QTest::newRow("one policy") << QDate(2026, 1, 1) << false << all << int(notices::SelectBy::Policy) << QStringList() << 0
                                << 0 << QStringLiteral("P2") << QStringList{p2};
}

// One value column feeds both fields: "3".toInt() gives client 3, while "P2" or an empty string
// give client 0. Only the field matching the SelectBy mode decides the row.
void TestDueNotices::selection()
{
    QFETCH(QDate, from);
    QFETCH(bool, reminder);
    QFETCH(int, kind);
    QFETCH(int, by);
    QFETCH(QStringList, companies);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, value);
    QFETCH(QStringList, lines);
    NoticeFirm f;
    notices::Selection s;
    s.from = from;
    s.to = QDate(2027, 1, 31);
    s.reminder = reminder;
    s.kind = notices::ReceiptKind(kind);
    s.by = notices::SelectBy(by);
    s.companies = companies;
    s.firstClient = first;
    s.lastClient = last;
    s.client = value.toInt();
    s.policy = value;
    QCOMPARE(describe(notices::selectReceipts(f.db, s).lines), lines);
}

// Client 9 does not exist, so P9's receipt stays out of the three lines. It is reported once in
// leftOut with its policy, its account and "client introuvable". The GONE receipt is not reported
// there, so leftOut holds just this one entry.
void TestDueNotices::receiptWithoutClientIsListed()
{
    NoticeFirm f;
    f.receipt(QStringLiteral("P9"), QStringLiteral("2027-01-09"), 25, QStringLiteral("QT"));
    const notices::NoticeLines lines = f.january();
    QCOMPARE(describe(lines.lines).size(), 3);
    QCOMPARE(lines.leftOut.size(), 1);
    QVERIFY2(lines.leftOut.first().contains(QStringLiteral("police P9, compte 41100009")), qPrintable(lines.leftOut.first()));
    QVERIFY(lines.leftOut.first().contains(QStringLiteral("client introuvable")));
}

// The fixed run.now makes the date in the file names predictable. DUPONT's P1 and P2 merge into
// one notice, giving 2 notices for 3 receipts, and the total is 100 + 50.50 + 30 = 180.50.
void TestDueNotices::groupedNoticesAndLetters()
{
    NoticeFirm f;
    f.writeTemplate();
    notices::NoticeRun run;
    run.templateFile = QStringLiteral("avis.docx");
    run.fileLetters = true;
    run.now = QDateTime(QDate(2026, 12, 20), QTime(10, 0));
    const notices::RunResult r = notices::printNotices(f.db, f.january().lines, run);
    QCOMPARE(r.notices, 2);
    QCOMPARE(r.receipts, 3);
    QCOMPARE(r.total.toString(), QStringLiteral("180.50"));
    QCOMPARE(QFileInfo(r.document).fileName(), QStringLiteral("avis_2026-12-20.docx"));
    const QString dupont = QStringLiteral("Madame DUPONT n°1\nP1\n10/01/2027\n09/01/2028\n100.00\nP2\n20/01/2027\n19/07/2027\n50.50\n"
                                          "Total 150.50");
    const QString martin = QStringLiteral("Monsieur MARTIN n°2\nP3\n05/01/2027\n04/04/2027\n30.00\nTotal 30.00");
    // Notices are stacked in client order, joined by a page break that documentText renders as
    // "\n\f\n". Each notice carries its own total, e.g. 150.50 for DUPONT.
    QCOMPARE(letters::documentText(r.document), dupont + QStringLiteral("\n\f\n") + martin);

    // With fileLetters set, each client gets one courriers row numbered 1, naming the template and
    // a copy called client_date_template. letterFiles follows the same client order.
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_CLIENT || '|' || NUM || '|' || DOC_ORIG || '|' || DOC_FIN FROM "
                                                 "animation.courriers ORDER BY NUM_CLIENT")),
             (QStringList{QStringLiteral("1|1|avis.docx|1_2026-12-20_avis.docx"),
                          QStringLiteral("2|1|avis.docx|2_2026-12-20_avis.docx")}));
    QCOMPARE(r.letterFiles.size(), 2);
    QCOMPARE(letters::documentText(r.letterFiles[0]), dupont);
    QCOMPARE(letters::documentText(r.letterFiles[1]), martin);
    // Nothing is written to the receipts.
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE SITUATION = 'I'")), 6);
}

// The third line is MARTIN's P3 in account order. Unticking it drops it from the run, and
// OnePerPage gives each of DUPONT's two receipts its own notice and total. fileLetters is left
// unset, so no courriers row is written.
void TestDueNotices::onePolicyPerPage()
{
    NoticeFirm f;
    f.writeTemplate();
    notices::NoticeRun run;
    run.templateFile = QStringLiteral("avis.docx");
    run.layout = notices::Layout::OnePerPage;
    QList<notices::NoticeLine> lines = f.january().lines;
    lines[2].selected = false;   // MARTIN's notice unticked in the grid
    const notices::RunResult r = notices::printNotices(f.db, lines, run);
    QCOMPARE(r.notices, 2);
    QCOMPARE(letters::documentText(r.document),
             QStringLiteral("Madame DUPONT n°1\nP1\n10/01/2027\n09/01/2028\n100.00\nTotal 100.00\n\f\n"
                            "Madame DUPONT n°1\nP2\n20/01/2027\n19/07/2027\n50.50\nTotal 50.50"));
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM animation.courriers")), 0);
}

// An hour later on the same day, the document and DUPONT's letter get a "-2" suffix instead of
// overwriting. The hashes show the first files are byte-for-byte unchanged, and the second letter
// becomes courriers NUM 2 for client 1.
void TestDueNotices::secondRunTheSameDayKeepsTheFirst()
{
    NoticeFirm f;
    f.writeTemplate();
    notices::NoticeRun run;
    run.templateFile = QStringLiteral("avis.docx");
    run.fileLetters = true;
    run.now = QDateTime(QDate(2026, 12, 20), QTime(10, 0));
    const notices::RunResult first = notices::printNotices(f.db, f.january().lines, run);
    const QByteArray documentHash = fileHash(first.document);
    const QByteArray letterHash = fileHash(first.letterFiles[0]);
    run.now = run.now.addSecs(3600);
    const notices::RunResult second = notices::printNotices(f.db, f.january().lines, run);
    QCOMPARE(QFileInfo(second.document).fileName(), QStringLiteral("avis_2026-12-20-2.docx"));
    QCOMPARE(QFileInfo(second.letterFiles[0]).fileName(), QStringLiteral("1_2026-12-20_avis-2.docx"));
    QCOMPARE(fileHash(first.document), documentHash);
    QCOMPARE(fileHash(first.letterFiles[0]), letterHash);
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM || '|' || DOC_FIN FROM animation.courriers WHERE NUM_CLIENT = 1"
                                                 " ORDER BY NUM")),
             (QStringList{QStringLiteral("1|1_2026-12-20_avis.docx"), QStringLiteral("2|1_2026-12-20_avis-2.docx")}));
}

// The TOT_DEBIT > 0 test skips P3's zero-debit receipt. The lines come back with P3 before P4 even
// though P4's serial is listed first. P4 is taken here without any reminder flag.
void TestDueNotices::runOfTheValidationsReceipts()
{
    NoticeFirm f;
    f.writeTemplate();
    // The receipts a validation wrote: BERNARD's older term and MARTIN's.
    const QList<int> serials{
        f.db.scalar(QStringLiteral("SELECT NUM_SERIE FROM compta.COMPTA WHERE NUM_POLICE = 'P4'")).toInt(),
        f.db.scalar(QStringLiteral("SELECT NUM_SERIE FROM compta.COMPTA WHERE NUM_POLICE = 'P3' AND TOT_DEBIT > 0")).toInt()};
    const notices::NoticeLines lines = notices::linesOfReceipts(f.db, serials);
    QCOMPARE(describe(lines.lines), (QStringList{QStringLiteral("41100002|P3|2027-01-05|2027-04-04|30.00"),
                                                 QStringLiteral("41100003|P4|2026-01-15|2027-01-14|80.00")}));
    notices::NoticeRun run;
    run.templateFile = QStringLiteral("avis.docx");
    const notices::RunResult r = notices::printNotices(f.db, lines.lines, run);
    QVERIFY(letters::documentText(r.document).endsWith(QStringLiteral("Monsieur BERNARD n°3\nP4\n15/01/2026\n14/01/2027\n80.00\nTotal 80.00")));
}

// pdftotext writes to stdout because of "-" and separates pages with form feeds. SkipEmptyParts
// drops the empty piece after the last one, so two pages means one page per client notice.
void TestDueNotices::pdfOfTheRun()
{
    if (letters::sofficeProgram().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("LibreOffice or pdftotext is not installed");
    NoticeFirm f;
    f.writeTemplate();
    notices::NoticeRun run;
    run.templateFile = QStringLiteral("avis.docx");
    const notices::RunResult r = notices::printNotices(f.db, f.january().lines, run);
    const QString pdf = notices::convertRunToPdf(r.document);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    QVERIFY2(pages[0].contains(QStringLiteral("Madame DUPONT n°1")) && pages[0].contains(QStringLiteral("09/01/2028"))
                 && pages[0].contains(QStringLiteral("Total 150.50")) && !pages[0].contains(QStringLiteral("MARTIN")),
             qPrintable(pages[0]));
    QVERIFY2(pages[1].contains(QStringLiteral("Monsieur MARTIN n°2")) && pages[1].contains(QStringLiteral("Total 30.00")),
             qPrintable(pages[1]));
}

// Without a --now argument the run uses the real date, so the expected file name is built from
// today. The --reminder flag makes the file name start with "rappel" in the letters folder's avis
// subfolder.
void TestDueNotices::adminVerb()
{
    NoticeFirm f;
    f.writeTemplate();
    const QString dir = f.firm.dataRoot();
    const support::AdminRun r = support::runAdmin({QStringLiteral("due-notices"), dir, QStringLiteral("--from"),
                                                   QStringLiteral("01/01/2026"), QStringLiteral("--to"),
                                                   QStringLiteral("31/01/2027"), QStringLiteral("--reminder"),
                                                   QStringLiteral("--template"), QStringLiteral("avis")});
    QCOMPARE(r.exitCode, 0);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString document = QDir(letters::lettersFolder(dir)).filePath(QStringLiteral("avis/rappel_%1.docx").arg(today));
    // The reminder window from 2026-01-01 takes P1, P2, the cash receipt, P3 and P4: 5 receipts
    // for 3 clients, totalling 100 + 50.50 + 12 + 30 + 80 = 272.50. All three letters are filed
    // without a flag asking for it.
    QCOMPARE(r.out, QStringLiteral("3 avis d'échéance pour 5 quittance(s), total 272.50 € : %1\n3 courrier(s) classé(s) chez les clients.\n")
                        .arg(QDir::toNativeSeparators(document)));
    QVERIFY(letters::documentText(document).contains(QStringLiteral("Monsieur BERNARD n°3\nP4\n15/01/2026\n14/01/2027\n80.00")));
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM animation.courriers")), 3);
}

// Each error is a fragment looked for in stderr. A bad date is echoed back in the message, a
// template path leaving the templates folder is rejected, and March 2027 selects no receipt.
void TestDueNotices::adminVerbRefuses_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("error");
    QTest::newRow("no period") << QStringList{} << QStringLiteral("indiquez la période");
    QTest::newRow("not a date") << QStringList{QStringLiteral("--from"), QStringLiteral("32/01/2027"), QStringLiteral("--to"),
                                               QStringLiteral("31/01/2027")}
                                << QStringLiteral("32/01/2027");
    QTest::newRow("unknown template") << QStringList{QStringLiteral("--from"), QStringLiteral("01/01/2027"), QStringLiteral("--to"),
                                                     QStringLiteral("31/01/2027"), QStringLiteral("--template"),
                                                     QStringLiteral("../avis.docx")}
                                      << QStringLiteral("n'est pas valide");
    QTest::newRow("nothing due") << QStringList{QStringLiteral("--from"), QStringLiteral("01/03/2027"), QStringLiteral("--to"),
                                                QStringLiteral("31/03/2027")}
                                 << QStringLiteral("Aucune quittance pour ces critères.");
}

// Besides exit code 1, a refusal must leave the courriers rows as they were and must not create
// the avis folder.
void TestDueNotices::adminVerbRefuses()
{
    QFETCH(QStringList, words);
    QFETCH(QString, error);
    NoticeFirm f;
    f.writeTemplate();
    const QStringList before = support::texts(f.db, QStringLiteral("SELECT NUM_SERIE FROM animation.courriers"));
    const support::AdminRun r = support::runAdmin(QStringList{QStringLiteral("due-notices"), f.firm.dataRoot()} + words);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_SERIE FROM animation.courriers")), before);
    QVERIFY(!QDir(letters::lettersFolder(f.firm.dataRoot())).exists(QStringLiteral("avis")));
}

// This is the same January 2027 selection as the notice runs: P1, P2 and P3 with total 180.50. P4,
// due in 2026, is left out. The \b boundaries stop "P1" from matching inside a longer word.
void TestDueNotices::listingReport()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    NoticeFirm f;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("listing.pdf"));
    const support::AdminRun r = support::runAdmin({QStringLiteral("report"), f.firm.dataRoot(), QStringLiteral("ReportListingEcheance"),
                                                   QStringLiteral("--from"), QStringLiteral("01/01/2027"), QStringLiteral("--to"),
                                                   QStringLiteral("31/01/2027"), QStringLiteral("--pdf"), pdf});
    QCOMPARE(r.exitCode, 0);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString listing = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(listing.contains(QStringLiteral("Listing des avis d'échéance")) && listing.contains(QStringLiteral("Échéances du 01/01/2027 au 31/01/2027")),
             qPrintable(listing));
    for (const QString &policy : {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")})
        QVERIFY2(listing.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(policy))), qPrintable(listing));
    QVERIFY2(!listing.contains(QRegularExpression(QStringLiteral("\\bP4\\b"))), qPrintable(listing));
    QVERIFY2(listing.contains(QStringLiteral("180.50")) && listing.contains(QStringLiteral("3 avis")), qPrintable(listing));
}

// One case refuses for lack of accounting access. The other refuses because read-only client
// rights cannot file letters, though read-only accounting is enough otherwise.
void TestDueNotices::rightsAreChecked_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("accounting");
    QTest::addColumn<bool>("fileLetters");
    QTest::addColumn<QString>("message");
    QTest::newRow("no accounting access") << int(firm::AccessLevel::Total) << int(firm::AccessLevel::None) << false
                                          << "Accès à la comptabilité interdit.";
    QTest::newRow("clients read only, letters filed")
        << int(firm::AccessLevel::ReadOnly) << int(firm::AccessLevel::ReadOnly) << true
        << "Vos droits d'accès au fichier clients ne permettent pas d'enregistrer les courriers.";
}

// The three lines are selected before the rights are lowered, so they show the data is fine. The
// selection and printing inside try run with the lowered rights. If nothing throws, seen stays
// empty and the comparison fails. A refusal must leave no avis folder and no courriers row.
void TestDueNotices::rightsAreChecked()
{
    QFETCH(int, clients);
    QFETCH(int, accounting);
    QFETCH(bool, fileLetters);
    QFETCH(QString, message);
    NoticeFirm f;
    f.writeTemplate();
    const QList<notices::NoticeLine> lines = f.january().lines;
    firm::session().currentUser.clients = firm::AccessLevel(clients);
    firm::session().currentUser.accounting = firm::AccessLevel(accounting);
    QString seen;
    try {
        notices::NoticeRun run;
        run.templateFile = QStringLiteral("avis.docx");
        run.fileLetters = fileLetters;
        notices::Selection january;
        january.from = QDate(2027, 1, 1);
        january.to = QDate(2027, 1, 31);
        notices::printNotices(f.db, notices::selectReceipts(f.db, january).lines, run);
    } catch (const notices::NoticeError &e) {
        seen = e.message();
    }
    QCOMPARE(seen, message);
    QCOMPARE(lines.size(), 3);
    QVERIFY(!QDir(letters::lettersFolder(f.firm.dataRoot())).exists(QStringLiteral("avis")));
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM animation.courriers")), 0);
}

// The test runs without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDueNotices)
#include "tst_duenotices.moc"

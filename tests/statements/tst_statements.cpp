// Insurer statements: choosing the settled receipts of one company, the cheque loop, the
// settlement written in one transaction (company line, one bank line per cheque, COMPTAR,
// BORDEREAUX), its refusals and the reprint.

#include "firm/Configuration.h"
#include "printing/ReportRegistry.h"
#include "printing/ReportRenderer.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "statements/StatementReports.h"
#include "statements/Statements.h"
#include "support/AdminRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using books::eur;
using store::Money;
using namespace statements;

namespace {

// Account number of the second company. It is used both to create its chart entry and as
// NUM_COMPTE of its CIES row, so the two always agree.
constexpr const char *OtherCompanyAccount = "401XYZ00";

// The books of the fixture, with a second company (XYZ) and receipts paid by clients.
struct StatementBooks : books::Books {
    // Besides the fixture's ABC, adds company XYZ with its two accounts and a CIES row. ABC's
    // NUM_COURTIER is set to 'C-12' because printedCopiesAndReprint looks for that text in the
    // printed statement.
    StatementBooks()
    {
        receipts::createAccount(db, QString::fromLatin1(OtherCompanyAccount), QStringLiteral("XYZ ASSURANCES"), {});
        receipts::createAccount(db, QStringLiteral("706XYZ00"), QStringLiteral("COMMISSIONS XYZ"), {});
        sql("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2, NUM_COURTIER)"
            " VALUES ('XYZ', 'XYZ ASSURANCES', ?, '706XYZ00', 'C-77')",
            {QString::fromLatin1(OtherCompanyAccount)});
        sql("UPDATE codes_cab.CIES SET NUM_COURTIER = 'C-12' WHERE CODE = 'ABC'");
    }

    // A receipt paid by its client (SITUATION "R"): premium, commission, the company's net,
    // the payment's date-time, the code and the due date.
    int paid(const char *company, const char *premium, const char *commission, const char *paidOn = "2024-03-05T15:30:00",
             const char *code = "CPT", const char *due = "2024-03-01", const char *net = nullptr)
    {
        const Money p = eur(premium), c = eur(commission);
        // The net defaults to premium minus commission. Passing net lets a test put NET_CIE out of
        // step: premium 100 and commission 10 give 90, and the refusedStatementsWriteNothing row
        // "company net out of step" passes 85 instead.
        const Money n = net ? eur(net) : p - c;
        // TOT_DEBIT, TOTAL_CIE and PAYE all receive the premium, NET_CLIENT is 0 and SITUATION is
        // 'R', so the row reads as fully paid by the client. DATE_REG carries the payment's
        // date-time used by the paidUntil and PaidOn checks.
        QSqlQuery ins = sql("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, TOTAL_CIE, CIO_TOT,"
                            " NET_CIE, PAYE, NET_CLIENT, SITUATION, LIB1, LIB2, NUM_POLICE, DATE_REG, CONFIE, VALIDE,"
                            " MONTANT_POLLICITATION)"
                            " VALUES (?, ?, ?, '41100001', ?, ?, ?, ?, ?, 0, 'R', 'DUPONT', 'Jean', 'AN00001', ?, 'O', 'O', 2)",
                            {QString::fromLatin1(due), QString::fromLatin1(code), QString::fromLatin1(company),
                             p.toDouble(), p.toDouble(), c.toDouble(), n.toDouble(), p.toDouble(),
                             QString::fromLatin1(paidOn)});
        // The generated id is the receipt's NUM_SERIE, which the tests use in every WHERE
        // NUM_SERIE = ? and compare with StatementLine::number.
        return ins.lastInsertId().toInt();
    }

    // Runs a scalar query, in practice a COUNT(*), and returns it as an int so it can be compared
    // directly.
    int count(const char *statement, const QVariantList &values = {})
    {
        return db.scalar(QString::fromUtf8(statement), values).toInt();
    }
};

// Keeps the receipt numbers in the order of the lines, so a QCOMPARE against a list checks both
// which receipts were chosen and their order.
QList<int> numbersOf(const std::vector<StatementLine> &lines)
{
    QList<int> n;
    for (const StatementLine &l : lines)
        n << l.number;
    return n;
}

// Extracts a PDF's text with the external pdftotext tool, keeping the layout and writing to
// standard output ("-"). If the tool cannot start or takes more than 60 s, the result is empty,
// and every later contains() check on it fails instead of hanging.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Each data function feeds the test slot of the same name. Every test builds its own
// StatementBooks, so no rows are shared between tests or data rows.
class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    void choosingByCompany_data();
    void choosingByCompany();
    void manualAdditionRefusals();
    void gridOrders_data();
    void gridOrders();
    void chequeLoop_data();
    void chequeLoop();
    void statementPaysOnlyTheChosenCompany();
    void negativeStatementIsPaidBackByTheCompany();
    void zeroStatementPostsNothingAndMovesItsReceipts();
    void receiptChangedByAnotherWorkstationStopsEverything();
    void refusedStatementsWriteNothing_data();
    void refusedStatementsWriteNothing();
    void releasedNumberIsNotReused();
    void printedCopiesAndReprint();
    void payableListsAddUpPerCompany();
    void statementVerbPaysTheCompany();
};

// chosen holds positions in the fixture vector rather than receipt numbers, because the numbers
// are only known once the rows are inserted.
void TestStatements::choosingByCompany_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QDate>("paidUntil");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("chosen");   // positions in the fixture below

    // 0: ABC CPT paid 05/03 15:30; 1: ABC QT paid 10/03; 2: XYZ CPT; 3: abc (lower case) CPT.
    QTest::newRow("whole last day of payment") << "ABC" << QDate(2024, 3, 5) << int(ReceiptKind::Any) << QList<int>{0, 3};
    // Receipt 0 was paid on 5 March at 15:30. The row above keeps it with paidUntil 5 March, so
    // the whole last day counts, while 4 March excludes it.
    QTest::newRow("day before the payment") << "ABC" << QDate(2024, 3, 4) << int(ReceiptKind::Any) << QList<int>{};
    QTest::newRow("every type") << "ABC" << QDate(2024, 12, 31) << int(ReceiptKind::Any) << QList<int>{0, 1, 3};
    // Only receipt 1, whose code is the lower-case "qt", counts as a term receipt. The other three
    // use "CPT".
    QTest::newRow("term only") << "ABC" << QDate(2024, 12, 31) << int(ReceiptKind::Term) << QList<int>{1};
    // Typing "abc" still finds both "ABC" and "abc" receipts, just as "ABC" finds receipt 3 in the
    // first row: the company is compared regardless of case.
    QTest::newRow("cash only") << "abc" << QDate(2024, 12, 31) << int(ReceiptKind::Cash) << QList<int>{0, 3};
    QTest::newRow("other company") << "XYZ" << QDate(2024, 12, 31) << int(ReceiptKind::Any) << QList<int>{2};
}

void TestStatements::choosingByCompany()
{
    QFETCH(QString, company);
    QFETCH(QDate, paidUntil);
    QFETCH(int, kind);
    QFETCH(QList<int>, chosen);
    StatementBooks b;
    // Receipt 1 is paid on 10 March and the others on 5 March at 15:30, all due on 1 March 2024.
    const QList<int> fixture{b.paid("ABC", "100", "10"), b.paid("ABC", "50", "5", "2024-03-10T09:00:00", "qt"),
                             b.paid("XYZ", "70", "7"), b.paid("abc", "30", "3")};
    // Not payable to the company: still open, and one already due for a statement but for
    // another date range.
    b.receipt(books::ClientA, "20", "20", "2");
    // Paid on 5 March but due on 1 January 2023, outside dueFrom..dueTo, so no data row may ever
    // choose it.
    b.paid("ABC", "40", "4", "2024-03-05T08:00:00", "CPT", "2023-01-01");

    CompanyChoice c;
    c.company = company;
    // The due range covers all of 2024, so within a row only company, paidUntil and kind decide.
    c.dueFrom = QDate(2024, 1, 1);
    c.dueTo = QDate(2024, 12, 31);
    c.paidUntil = paidUntil;
    c.kind = ReceiptKind(kind);
    // Translates fixture positions into the receipt numbers actually generated.
    QList<int> expected;
    for (int i : chosen)
        expected << fixture[i];
    // The expected list is in insertion order, so the choice must also come back in that order.
    QCOMPARE(numbersOf(chooseByCompany(b.db, c)), expected);
}

// Refusals are checked in order: not among paid receipts, already in the typed list, already among
// the selected lines, then another company. An empty string means the receipt may be added.
void TestStatements::manualAdditionRefusals()
{
    StatementBooks b;
    const int abc = b.paid("ABC", "100", "10");
    const int xyz = b.paid("XYZ", "70", "7");
    const int open = b.receipt(books::ClientA, "20", "20", "2");
    // payableReceipt returns an optional-like value, dereferenced here because receipt abc was
    // just made payable.
    const std::vector<StatementLine> selected{*payableReceipt(b.db, abc)};

    QCOMPARE(manualAdditionRefusal(b.db, open, {}, {}, {}),
             QStringLiteral("Ce numéro de série ne figure pas parmi les quittances réglées."));
    QCOMPARE(manualAdditionRefusal(b.db, xyz, {xyz}, {}, {}), QStringLiteral("Ce numéro de série est déjà dans la liste."));
    QCOMPARE(manualAdditionRefusal(b.db, abc, {}, selected, {}),
             QStringLiteral("Ce numéro de série est déjà dans la liste des quittances sélectionnées."));
    // With company ABC chosen, an XYZ receipt is refused.
    QCOMPARE(manualAdditionRefusal(b.db, xyz, {}, selected, QStringLiteral("ABC")),
             QStringLiteral("La compagnie de cette quittance est XYZ or vous avez choisi\nABC comme compagnie pour vos "
                            "bordereaux !"));
    // A lower-case "xyz" or no company at all accepts it, so the company comparison ignores case
    // and an empty choice accepts any company.
    QCOMPARE(manualAdditionRefusal(b.db, xyz, {}, selected, QStringLiteral("xyz")), QString());
    QCOMPARE(manualAdditionRefusal(b.db, xyz, {}, selected, {}), QString());
}

// Fixture below, by position: paid on 1, 9 and 5 March, due in May, January and February, policies
// P2, P3 and P1, names MARTIN, émile and ZOLA. Each expected list is traced from these.
void TestStatements::gridOrders_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<int>>("expected");   // positions in the fixture below
    QTest::newRow("serial") << int(StatementOrder::Serial) << QList<int>{0, 1, 2};
    // Policy order P1 < P2 < P3 gives positions 2, 0, 1.
    QTest::newRow("policy") << int(StatementOrder::Policy) << QList<int>{2, 0, 1};
    QTest::newRow("due date") << int(StatementOrder::DueDate) << QList<int>{1, 2, 0};
    // émile sorts as "emile", before MARTIN and ZOLA. A plain comparison of code points would put
    // both the accented letter and lower case after 'Z'.
    QTest::newRow("name, accents and case aside") << int(StatementOrder::Name) << QList<int>{1, 0, 2};
    // Payment dates 1, 5 and 9 March give positions 0, 2, 1.
    QTest::newRow("payment date") << int(StatementOrder::PaidOn) << QList<int>{0, 2, 1};
}

void TestStatements::gridOrders()
{
    QFETCH(int, order);
    QFETCH(QList<int>, expected);
    StatementBooks b;
    const QList<int> fixture{b.paid("ABC", "1", "0", "2024-03-01T08:00:00", "CPT", "2024-05-01"),
                             b.paid("ABC", "1", "0", "2024-03-09T08:00:00", "CPT", "2024-01-01"),
                             b.paid("XYZ", "1", "0", "2024-03-05T08:00:00", "CPT", "2024-02-01")};
    // paid() always writes policy AN00001 and name DUPONT, so each receipt gets its own policy and
    // name afterwards.
    b.sql("UPDATE compta.COMPTA SET NUM_POLICE = 'P2', LIB1 = 'MARTIN' WHERE NUM_SERIE = ?", {fixture[0]});
    b.sql("UPDATE compta.COMPTA SET NUM_POLICE = 'P3', LIB1 = 'émile' WHERE NUM_SERIE = ?", {fixture[1]});
    b.sql("UPDATE compta.COMPTA SET NUM_POLICE = 'P1', LIB1 = 'ZOLA' WHERE NUM_SERIE = ?", {fixture[2]});
    QList<int> want;
    for (int i : expected)
        want << fixture[i];
    // The database query must return the receipts in the requested order.
    QCOMPARE(numbersOf(payableReceipts(b.db, StatementOrder(order))), want);
    // The statement list sorts the same way in memory.
    std::vector<StatementLine> lines = payableReceipts(b.db);
    // Sorting the default list in memory must give exactly the order the query gave.
    sortStatementLines(lines, StatementOrder(order));
    QCOMPARE(numbersOf(lines), want);
}

void TestStatements::chequeLoop_data()
{
    QTest::addColumn<QString>("due");
    // Fields are separated by spaces, and "-" stands for a field left empty.
    QTest::addColumn<QStringList>("typed");      // "amount bank number", one per OK
    QTest::addColumn<QStringList>("refusals");   // one per OK, empty when taken
    QTest::addColumn<QStringList>("cheques");    // "amount bank number" kept
    QTest::addColumn<bool>("complete");

    QTest::newRow("one cheque for the whole amount")
        << "1000" << QStringList{"1000 51200001 111"} << QStringList{""} << QStringList{"1000.00 51200001 111"} << true;
    QTest::newRow("two cheques, the second proposed with the rest")
        << "1000" << QStringList{"600 51200001 111", "400 51200002 222"} << QStringList{"", ""}
        << QStringList{"600.00 51200001 111", "400.00 51200002 222"} << true;
    QTest::newRow("a cheque of zero is refused")
        << "1000" << QStringList{"0 51200001 111"}
        << QStringList{"Erreur : le montant du chèque doit être supérieur à zéro !"} << QStringList{} << false;
    QTest::newRow("a negative cheque is refused")
        << "1000" << QStringList{"-5 51200001 111"}
        << QStringList{"Erreur : le montant du chèque doit être supérieur à zéro !"} << QStringList{} << false;
    // After 600 of 1000, 400 remains, so 401 is refused. Only the first cheque is kept and the
    // loop stays incomplete.
    QTest::newRow("above what remains due")
        << "1000" << QStringList{"600 51200001 111", "401 51200001 222"}
        << QStringList{"", "Erreur : vous avez saisi un montant supérieur au reste dû !"}
        << QStringList{"600.00 51200001 111"} << false;
    QTest::newRow("no bank") << "1000" << QStringList{"1000 - 111"}
                             << QStringList{"Erreur : vous n'avez pas saisi la banque !"} << QStringList{} << false;
    // A cheque typed without a number is kept with the number INCONNU.
    QTest::newRow("no number: INCONNU")
        << "250" << QStringList{"250 51200001 -"} << QStringList{""} << QStringList{"250.00 51200001 INCONNU"} << true;
    // A due amount of -80 is entered as a positive 80 and kept as -80.00, so the cheque carries
    // the statement's sign.
    QTest::newRow("a negative statement is paid back with the sign")
        << "-80" << QStringList{"80 51200001 9"} << QStringList{""} << QStringList{"-80.00 51200001 9"} << true;
}

// Feeds each typed cheque to one ChequeLoop and checks the refusal for each entry. It then checks
// the cheques kept, whether the loop is complete, and the caption for the next cheque.
void TestStatements::chequeLoop()
{
    QFETCH(QString, due);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, refusals);
    QFETCH(QStringList, cheques);
    QFETCH(bool, complete);
    // Money::parse returns an optional-like value, dereferenced because every due amount in the
    // data parses.
    ChequeLoop loop(*Money::parse(due));
    // Numbering starts at 1, before any cheque is entered.
    QCOMPARE(loop.position(), 1);
    for (int i = 0; i < typed.size(); ++i) {
        const QStringList parts = typed[i].split(QLatin1Char(' '));
        Cheque c;
        c.amount = *Money::parse(parts[0]);
        c.bank = parts[1] == QLatin1String("-") ? QString() : parts[1];
        c.number = parts[2] == QLatin1String("-") ? QString() : parts[2];
        QCOMPARE(loop.enter(c), refusals[i]);
    }
    QStringList kept;
    for (const Cheque &c : loop.cheques())
        kept << c.amount.toString(2) + QLatin1Char(' ') + c.bank + QLatin1Char(' ') + c.number;
    QCOMPARE(kept, cheques);
    QCOMPARE(loop.isComplete(), complete);
    // The caption names one more than the number of cheques kept, so a refused cheque does not
    // move the position.
    QCOMPARE(chequeAmountCaption(loop.position()), QStringLiteral("Montant du chèque %1").arg(cheques.size() + 1));
}

// Two ABC receipts net 630 and 370, together 1000, settled with cheques of 600 and 400. The XYZ
// receipt must stay untouched, and every row written is checked.
void TestStatements::statementPaysOnlyTheChosenCompany()
{
    StatementBooks b;
    const int r1 = b.paid("ABC", "700", "70");
    const int r2 = b.paid("ABC", "411.11", "41.11");
    const int other = b.paid("XYZ", "300", "30");
    // Postings are compared from this line on, so only the settlement's own lines are seen.
    const int before = b.lastLine();

    CompanyChoice choice;
    choice.company = QStringLiteral("ABC");
    std::vector<StatementLine> lines = chooseByCompany(b.db, choice);
    QCOMPARE(numbersOf(lines), (QList<int>{r1, r2}));
    const StatementTotals totals = totalsOf(lines);
    QCOMPARE(totals.amountToPay(), eur("1000"));
    QCOMPARE(totals.count, 2);

    // The company is looked up with a lower-case code and still resolves to ABC's account and
    // code.
    const StatementCompany company = statementCompany(b.db, QStringLiteral("abc"));
    QCOMPARE(company.account, QStringLiteral("401ABC00"));
    ChequeLoop loop(totals.amountToPay());
    // Cheque's brace order is amount, cheque number, bank: settledCheques reads back "111 51200001
    // 600.00".
    QCOMPARE(loop.enter({eur("600"), QStringLiteral("111"), QString::fromLatin1(books::Bank)}), QString());
    QCOMPARE(loop.enter({eur("400"), QStringLiteral("222"), QString::fromLatin1(books::Bank2)}), QString());
    QVERIFY(loop.isComplete());

    const QDate date(2024, 4, 2);
    // The number is reserved before settling and handed to settleStatement, which writes it as NSB
    // and in the texts.
    const int number = reserveStatementNumber(b.db, date);
    const StatementResult r = settleStatement(b.db, {number, date, company.code, lines, loop.cheques()});
    QCOMPARE(r.amount, eur("1000"));
    QCOMPARE(r.historyNumbers.size(), 2);

    // One company line, one bank line per cheque, one group, the statement's number.
    QCOMPARE(b.linesAfter(before), (QStringList{"401ABC00 D 1000.00", "51200001 R 600.00", "51200002 R 400.00"}));
    QSqlQuery q = b.sql("SELECT NUM_SERIE, CONTREPART, NSB, MONTANT, BANQCLI, OBS, LIBELLE, CODE, BANQCAB, REGLEMT, VALIDE,"
                        " DATE_REGL, NOM FROM compta.PAIEMENT WHERE NUM_SERIE > ? ORDER BY NUM_SERIE",
                        {before});
    QStringList bankTexts, names;
    int head = 0;
    while (q.next()) {
        // The first row's NUM_SERIE is the group head. Every row, the head included, must name it
        // in CONTREPART, and it is also the group returned in r.group.
        if (head == 0)
            head = q.value(0).toInt();
        QCOMPARE(q.value(1).toInt(), head);
        QCOMPARE(q.value(2).toInt(), number);
        QCOMPARE(q.value(5).toString(), QStringLiteral("Chq n° 111, 222 Cie: ABC"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("Bordereau Cie %1").arg(number));
        QCOMPARE(q.value(7).toString(), QStringLiteral("RAC"));
        // BANQCAB is books::Bank on every row, including the row of the cheque drawn on Bank2.
        QCOMPARE(q.value(8).toString(), QString::fromLatin1(books::Bank));
        QCOMPARE(q.value(9).toString(), QStringLiteral("B"));
        QCOMPARE(q.value(10).toString(), QStringLiteral("O"));
        QCOMPARE(store::dateTimeFromStorage(q.value(11)).date(), date);
        bankTexts << q.value(4).toString();
        names << q.value(12).toString();
    }
    QCOMPARE(r.group, head);
    // BANQCLI is empty on the company line and holds the cheque number on each bank line.
    QCOMPARE(bankTexts, (QStringList{QString(), "111", "222"}));
    QCOMPARE(names, (QStringList{"ASSURANCES ABC", "BANQUE POPULAIRE", "CREDIT MUTUEL"}));
    QCOMPARE(b.debitOf(books::CompanyAccount), eur("1000"));
    QCOMPARE(b.creditOf(books::Bank), eur("600"));
    QCOMPARE(b.creditOf(books::Bank2), eur("400"));

    // The receipts left COMPTA for COMPTAR with the statement; the other company's stays.
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE IN (?, ?)", {r1, r2}), 0);
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE = ?", {other}), 1);
    // COMPTAR keeps what was paid to the company (REGL_A_CIE: 700 - 70 = 630 and 411.11 - 41.11 =
    // 370), the statement date and the premium as TOTAL_CIE.
    QSqlQuery h = b.sql("SELECT NSB, REGL_A_CIE, DAT_REG_CIE, POL1, TOTAL_CIE FROM compta.COMPTAR ORDER BY NUM_SERIE");
    QStringList history;
    while (h.next())
        history << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(h.value(0).toInt())
                       .arg(receipts::moneyOf(h.value(1)).toString(2))
                       .arg(store::dateTimeFromStorage(h.value(2)).date().toString(Qt::ISODate))
                       .arg(receipts::moneyOf(h.value(3)).toString(2))
                       .arg(receipts::moneyOf(h.value(4)).toString(2));
    QCOMPARE(history, (QStringList{QStringLiteral("%1 630.00 2024-04-02 2.00 700.00").arg(number),
                                   QStringLiteral("%1 370.00 2024-04-02 2.00 411.11").arg(number)}));
    // Exactly one BORDEREAUX row records the statement under its number and date.
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.BORDEREAUX WHERE NUM_SERIE = ? AND DATE_REG = '2024-04-02'", {number}),
             1);
    QCOMPARE(b.faults(), QStringList());

    // The settled statement reads back by its number, each cheque with its own number.
    QCOMPARE(numbersOf(settledLines(b.db, number)).size(), 2);
    QStringList cheques;
    for (const Cheque &c : settledCheques(b.db, number))
        cheques << c.number + QLatin1Char(' ') + c.bank + QLatin1Char(' ') + c.amount.toString(2);
    QCOMPARE(cheques, (QStringList{"111 51200001 600.00", "222 51200002 400.00"}));
}

// A premium of -100 and a commission of -10 give -90 to pay, so the company owes the firm.
void TestStatements::negativeStatementIsPaidBackByTheCompany()
{
    StatementBooks b;
    b.paid("ABC", "-100", "-10");
    CompanyChoice choice;
    choice.company = QStringLiteral("ABC");
    const std::vector<StatementLine> lines = chooseByCompany(b.db, choice);
    const Money amount = totalsOf(lines).amountToPay();
    QCOMPARE(amount, eur("-90"));
    QCOMPARE(negativeAmountQuestion(amount),
             QStringLiteral("ATTENTION! Le montant à régler est négatif -90.00.\nVoulez-vous quand même continuer ?"));
    // A zero amount asks no question. Only a negative amount does.
    QCOMPARE(negativeAmountQuestion(Money()), QString());
    ChequeLoop loop(amount);
    // The loop asks for the amount without its sign: 90 remaining for -90.
    QCOMPARE(loop.remaining(), eur("90"));
    QCOMPARE(loop.enter({eur("90"), QStringLiteral("R1"), QString::fromLatin1(books::Bank)}), QString());
    const int before = b.lastLine();
    const int number = reserveStatementNumber(b.db, QDate(2024, 4, 2));
    settleStatement(b.db, {number, QDate(2024, 4, 2), QStringLiteral("ABC"), lines, loop.cheques()});
    // The postings are reversed: the company account is credited and the bank debited.
    QCOMPARE(b.linesAfter(before), (QStringList{"401ABC00 R 90.00", "51200001 D 90.00"}));
    QCOMPARE(b.faults(), QStringList());
}

// Nets of +45 and -45 make zero. No cheque is needed, nothing is posted, yet both receipts still
// move to COMPTAR.
void TestStatements::zeroStatementPostsNothingAndMovesItsReceipts()
{
    StatementBooks b;
    const int plus = b.paid("ABC", "50", "5");
    const int minus = b.paid("ABC", "-50", "-5");
    CompanyChoice choice;
    choice.company = QStringLiteral("ABC");
    const std::vector<StatementLine> lines = chooseByCompany(b.db, choice);
    QVERIFY(totalsOf(lines).amountToPay().isZero());
    QVERIFY(ChequeLoop(Money()).isComplete());
    const int before = b.lastLine();
    const int number = reserveStatementNumber(b.db, QDate(2024, 4, 2));
    // With an empty cheque list the returned group is 0, as no PAIEMENT line exists to head it.
    const StatementResult r = settleStatement(b.db, {number, QDate(2024, 4, 2), QStringLiteral("ABC"), lines, {}});
    QCOMPARE(r.group, 0);
    QCOMPARE(b.linesAfter(before), QStringList());
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.COMPTAR WHERE NSB = ?", {number}), 2);
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE IN (?, ?)", {plus, minus}), 0);
    QCOMPARE(b.faults(), QStringList());
}

// A receipt changed after selection makes the whole settlement refuse with its number, leaving
// every table as the snapshot found it. Settling lines that were already settled is refused the
// same way.
void TestStatements::receiptChangedByAnotherWorkstationStopsEverything()
{
    StatementBooks b;
    b.paid("ABC", "100", "10");
    const int changed = b.paid("ABC", "200", "20");
    CompanyChoice choice;
    choice.company = QStringLiteral("ABC");
    const std::vector<StatementLine> lines = chooseByCompany(b.db, choice);
    const int number = reserveStatementNumber(b.db, QDate(2024, 4, 2));

    // Another copy of the program corrects the receipt while the statement is printed.
    {
        // A second connection changes only LIB1. The connection is destroyed at the end of the
        // block, before the settlement runs.
        std::unique_ptr<store::Database> other = b.firm.openAnother();
        other->exec(QStringLiteral("UPDATE compta.COMPTA SET LIB1 = 'DURAND' WHERE NUM_SERIE = ?"), {changed});
    }
    const QStringList before = b.snapshot();
    const QString refusal = books::refusalOf([&] {
        settleStatement(b.db, {number, QDate(2024, 4, 2), QStringLiteral("ABC"), lines,
                               {{eur("270"), QStringLiteral("1"), QString::fromLatin1(books::Bank)}}});
    });
    QCOMPARE(refusal, QStringLiteral("La quittance n° %1 a été modifiée par un autre poste depuis sa sélection : rien "
                                     "n'a été enregistré. Refaites la sélection.")
                          .arg(changed));
    QCOMPARE(b.snapshot(), before);
    // Releasing the reserved number after the refusal leaves no BORDEREAUX row at all.
    releaseStatementNumber(b.db, number);
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.BORDEREAUX"), 0);

    // A statement settled meanwhile from another copy: the receipt is gone.
    const std::vector<StatementLine> again = chooseByCompany(b.db, choice);
    const int first = reserveStatementNumber(b.db, QDate(2024, 4, 2));
    settleStatement(b.db, {first, QDate(2024, 4, 2), QStringLiteral("ABC"), again,
                           {{eur("270"), QStringLiteral("1"), QString::fromLatin1(books::Bank)}}});
    const int second = reserveStatementNumber(b.db, QDate(2024, 4, 2));
    const QStringList settled = b.snapshot();
    QVERIFY(books::refusalOf([&] {
                // The same lines settled a second time are refused as changed, and nothing more is
                // written.
                settleStatement(b.db, {second, QDate(2024, 4, 2), QStringLiteral("ABC"), again,
                                       {{eur("270"), QStringLiteral("2"), QString::fromLatin1(books::Bank)}}});
            }).contains(QStringLiteral("modifiée par un autre poste")));
    QCOMPARE(b.snapshot(), settled);
}

void TestStatements::refusedStatementsWriteNothing_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("withOtherCompany");
    QTest::addColumn<QString>("wrongNet");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("chequeAmount");
    // The refusal text uses %1 for the receipt refused, filled in only when present.
    QTest::addColumn<QString>("refusal");   // %1: the receipt refused, %2: the company code

    QTest::newRow("unknown company") << "NOPE" << false << "" << "51200001" << "90"
                                     << "Erreur : le code cie NOPE n'existe pas dans la table des codes cie !";
    // The XYZ receipt has premium and commission 0, so the cheque of 90 still matches the total.
    // The other company is then the only reason for refusal.
    QTest::newRow("line of another company")
        << "ABC" << true << "" << "51200001" << "90"
        << "La quittance n° %1 est de la compagnie XYZ : un bordereau ne règle qu'une compagnie (ABC). Retirez-la de la "
           "liste.";
    QTest::newRow("company net out of step")
        << "ABC" << false << "85" << "51200001" << "90"
        << "La quittance n° %1 a un net compagnie de 85.00 alors que son total compagnie moins sa commission fait 90.00 : "
           "corrigez la quittance ou retirez-la du bordereau.";
    QTest::newRow("bank not in the chart")
        << "ABC" << false << "" << "51299999" << "90"
        << "Erreur : le compte banque 51299999 n'existe pas dans la table NCompte !";
    // A cheque of 80 against a statement of 90 is refused as short.
    QTest::newRow("cheques short of the amount")
        << "ABC" << false << "" << "51200001" << "80"
        << "Les chèques font 80.00 alors que le bordereau est de 90.00 : rien n'a été enregistré.";
}

void TestStatements::refusedStatementsWriteNothing()
{
    QFETCH(QString, company);
    QFETCH(bool, withOtherCompany);
    QFETCH(QString, wrongNet);
    QFETCH(QString, bank);
    QFETCH(QString, chequeAmount);
    QFETCH(QString, refusal);
    StatementBooks b;
    // Only the "company net out of step" row passes a net, 85 against 100 - 10 = 90.
    const int abc = wrongNet.isEmpty() ? b.paid("ABC", "100", "10")
                                       : b.paid("ABC", "100", "10", "2024-03-05T15:30:00", "CPT", "2024-03-01",
                                                wrongNet.toLatin1().constData());
    std::vector<StatementLine> lines{*payableReceipt(b.db, abc)};
    int refused = abc;
    if (withOtherCompany) {
        refused = b.paid("XYZ", "0", "0");
        lines.push_back(*payableReceipt(b.db, refused));
    }
    const int number = reserveStatementNumber(b.db, QDate(2024, 4, 2));
    const QStringList before = b.snapshot();
    QCOMPARE(books::refusalOf([&] {
                 settleStatement(b.db, {number, QDate(2024, 4, 2), company, lines,
                                        {{*Money::parse(chequeAmount), QStringLiteral("1"), bank}}});
             }),
             refusal.contains(QLatin1String("%1")) ? refusal.arg(refused) : refusal);
    // Each refusal must leave the books exactly as before the attempt.
    QCOMPARE(b.snapshot(), before);
}

// A released number is not handed out again: the next reservation is larger.
void TestStatements::releasedNumberIsNotReused()
{
    StatementBooks b;
    const int first = reserveStatementNumber(b.db, QDate(2024, 4, 2));
    releaseStatementNumber(b.db, first);
    const int second = reserveStatementNumber(b.db, QDate(2024, 4, 2));
    QVERIFY(second > first);
    QVERIFY(!findSettledStatement(b.db, first));
    // A reserved number is found with its date even before any settlement, while a released one is
    // not found.
    QCOMPARE(findSettledStatement(b.db, second)->date, QDate(2024, 4, 2));
}

// Prints the statement in two copies, CABINET then COMPAGNIE, before settling it. After settling
// it reprints it as a duplicate, refuses an unknown number, and prints the registry's listing of
// its receipts.
void TestStatements::printedCopiesAndReprint()
{
    StatementBooks b;
    b.sql("UPDATE codes_cab.INFOS_CAB SET NOM = 'CABINET TEST'");
    b.paid("ABC", "700", "70");
    b.paid("ABC", "411.11", "41.11");
    CompanyChoice choice;
    choice.company = QStringLiteral("ABC");
    const std::vector<StatementLine> lines = chooseByCompany(b.db, choice);
    const StatementCompany company = statementCompany(b.db, QStringLiteral("ABC"));
    const std::vector<Cheque> cheques{{eur("600"), QStringLiteral("111"), QString::fromLatin1(books::Bank)},
                                      {eur("400"), QStringLiteral("222"), QString::fromLatin1(books::Bank2)}};
    const QDate date(2024, 4, 2);
    const int number = reserveStatementNumber(b.db, date);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bordereau.pdf"));
    // The report is built from the reserved number and the cheques, before anything is settled.
    StatementReport report(b.db, {number, date, company, cheques}, lines, false);
    const printing::RenderSummary s =
        printing::renderCopiesToPdf(report, path, copyParameter(), statementCopies());
    // Two receipt lines printed in each of the two copies give 4 rows.
    QCOMPARE(s.rows, 4);   // two lines in each of the two copies
    const QString text = pdfText(path);
    const int cabinet = text.indexOf(QStringLiteral("Exemplaire CABINET"));
    const int compagnie = text.indexOf(QStringLiteral("Exemplaire COMPAGNIE"));
    QVERIFY2(cabinet >= 0 && compagnie > cabinet, qPrintable(text));
    // The title with the number and date must appear inside the COMPAGNIE copy, which follows the
    // CABINET one.
    QVERIFY(text.indexOf(QStringLiteral("Bordereau compagnie n° %1 du 02/04/2024").arg(number), compagnie) > 0);
    QCOMPARE(text.count(QStringLiteral("1000.00")), 4);   // Σ net, twice in each copy (totals block, grand total)
    // C-12 is the NUM_COURTIER the constructor set for ABC.
    QVERIFY(text.contains(QStringLiteral("C-12")));
    QVERIFY(text.contains(QStringLiteral("Chèque n° 222")));

    settleStatement(b.db, {number, date, company.code, lines, cheques});
    // The reprint is rebuilt from the settled statement's number alone. Its cheques come back with
    // their number, bank and amount.
    const std::unique_ptr<StatementReport> reprint = statementReprint(b.db, number);
    const QString again = dir.filePath(QStringLiteral("duplicata.pdf"));
    printing::renderCopiesToPdf(*reprint, again, copyParameter(), statementCopies());
    const QString reprinted = pdfText(again);
    QVERIFY2(reprinted.contains(QStringLiteral("Exemplaire COMPAGNIE (duplicata)")), qPrintable(reprinted));
    QVERIFY(reprinted.contains(QStringLiteral("Chèque n° 111")));
    QVERIFY(reprinted.contains(QStringLiteral("banque 51200002, montant 400.00")));
    // A number never settled (number + 10) is refused with "Bordereau non trouvé".
    QCOMPARE(books::refusalOf([&] { statementReprint(b.db, number + 10); }), QStringLiteral("Bordereau non trouvé"));

    // The listing of the statement's receipts, by name through the registry.
    printing::ReportRequest request;
    // The listing receives the statement number through the "numero" option.
    request.options.insert(QStringLiteral("numero"), QString::number(number));
    std::unique_ptr<printing::Report> listing =
        printing::reportRegistry().create(QStringLiteral("ReportQuitReglees"), b.db, request);
    QVERIFY(listing);
    const QString listed = dir.filePath(QStringLiteral("liste.pdf"));
    // Both receipts of the statement are listed.
    QCOMPARE(printing::renderToPdf(*listing, listed).rows, 2);
    QVERIFY(pdfText(listed).contains(QStringLiteral("Quittances réglées du bordereau n° %1 du 02/04/2024").arg(number)));
}

// Both listings must group "ABC" and "abc" together. XYZ nets 300 - 30 = 270.00, and the open
// receipt must not appear.
void TestStatements::payableListsAddUpPerCompany()
{
    StatementBooks b;
    // Nets 0.09 and 0.18 add up to the 0.27 checked below.
    b.paid("ABC", "0.10", "0.01");
    b.paid("abc", "0.20", "0.02");
    b.paid("XYZ", "300", "30");
    b.receipt(books::ClientA, "20", "20", "2");   // still open: not listed
    QTemporaryDir dir;
    for (const char *name : {"ReportSynthetique", "ReportDetaille"}) {
        std::unique_ptr<printing::Report> r =
            printing::reportRegistry().create(QString::fromLatin1(name), b.db, printing::ReportRequest());
        QVERIFY(r);
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        printing::renderToPdf(*r, path);
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("Liste des quittances à régler")), qPrintable(text));
        // ABC in one group whatever the case of its code: 0.30 premium, 0.27 net.
        QVERIFY2(text.contains(QStringLiteral("0.27")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("270.00")));
        QVERIFY(!text.contains(QStringLiteral("20.00 ")));
    }
}

// Runs the command-line "statement" verb three times. The first run lacks --cheque, the second
// names an unknown bank, and both exit with 1 and write nothing. The third pays ABC up to 5 March
// and prints the PDF.
void TestStatements::statementVerbPaysTheCompany()
{
    StatementBooks b;
    const int r1 = b.paid("ABC", "700", "70", "2024-03-05T15:30:00");
    const int late = b.paid("ABC", "100", "10", "2024-03-20T10:00:00");
    b.paid("XYZ", "300", "30");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bdx.pdf"));

    const support::AdminRun missing = support::runAdmin({QStringLiteral("statement"), b.firm.dataRoot(),
                                                         QStringLiteral("--company"), QStringLiteral("ABC"),
                                                         QStringLiteral("--bank"), QStringLiteral("51200001")});
    // Without --cheque the verb stops with exit code 1 before reading the books.
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains(QStringLiteral("option --cheque manquante.")));

    const QStringList before = b.snapshot();
    const support::AdminRun unknownBank = support::runAdmin(
        {QStringLiteral("statement"), b.firm.dataRoot(), QStringLiteral("--company"), QStringLiteral("ABC"),
         QStringLiteral("--bank"), QStringLiteral("51299999"), QStringLiteral("--cheque"), QStringLiteral("77")});
    QCOMPARE(unknownBank.exitCode, 1);
    QVERIFY2(unknownBank.err.contains(QStringLiteral("Erreur : le compte banque 51299999 n'existe pas dans la table NCompte !")),
             qPrintable(unknownBank.err));
    // The refused run with an unknown bank writes no row at all, not even a BORDEREAUX entry.
    QCOMPARE(b.snapshot(), before);
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.BORDEREAUX"), 0);

    // --until is read day first: 05/03/2024 keeps the receipt paid on 5 March and leaves the one
    // paid on 20 March.
    const support::AdminRun run = support::runAdmin(
        {QStringLiteral("statement"), b.firm.dataRoot(), QStringLiteral("--company"), QStringLiteral("ABC"),
         QStringLiteral("--bank"), QStringLiteral("51200001"), QStringLiteral("--cheque"), QStringLiteral("77"),
         QStringLiteral("--until"), QStringLiteral("05/03/2024"), QStringLiteral("--pdf"), pdf});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("1 quittance(s).")), qPrintable(run.out));
    // 700 - 70 gives the 630.00 net of the only receipt chosen.
    QVERIFY(run.out.contains(QStringLiteral("net à régler 630.00")));
    QVERIFY(run.out.contains(QStringLiteral("Règlement effectué.")));
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE = ?", {r1}), 0);
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE = ?", {late}), 1);
    // The cheque number 77 lands in BANQCLI of a bank line credited with 630.
    QCOMPARE(b.count("SELECT COUNT(*) FROM compta.PAIEMENT WHERE BANQCLI = '77' AND CREDIT = 630"), 1);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Exemplaire CABINET")) && text.contains(QStringLiteral("Exemplaire COMPAGNIE")));
    QCOMPARE(b.faults(), QStringList());
}

QTEST_MAIN(TestStatements)
#include "tst_statements.moc"

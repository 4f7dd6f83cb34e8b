// The settlement's receipt search: which receipts an amount, a client, a policy or a
// number finds, in which order, and the search window as a user drives it.

#include "firm/Configuration.h"
#include "receipts/BooksFixture.h"
#include "receipts/ReceiptSearch.h"
#include "receipts/ui/ReceiptSearchDlg.h"
#include "support/ModalAnswers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace books;
using receipts::FoundReceipt;
using receipts::ui::ReceiptSearchDlg;
using support::ModalAnswers;
using support::press;

namespace {

// Receipts named by a letter, so that a case row reads as the list a user would see.
struct SearchBooks : Books {
    QHash<QString, int> numbers;   // letter -> NUM_SERIE

    // Each letter maps to the number that `receipt()` returned. `lettersOf` turns numbers back
    // into letters with `key()`, so every letter must map to a different number. A number with no
    // letter shows as "?".
    SearchBooks()
    {
        // Open receipts of client 1, by number: a 100, b 95, c 105 (in "A"), d just above
        // 105, e just below 95, h 98, i 102; f 100 paid; g 100 split; k 100 of client 2.
        add("a", ClientA, "100");
        add("b", ClientA, "95");
        add("c", ClientA, "105", "AN00001", "A");
        add("d", ClientA, "105.0001");
        add("e", ClientA, "94.9999");
        add("f", ClientA, "100", "AN00001", "R");
        add("g", ClientA, "100");
        // g is made a split receipt after it is inserted, by setting VALIDE to 'O' on its number.
        // Every search case expects g to stay out of the results.
        sql("UPDATE compta.COMPTA SET VALIDE = 'O' WHERE NUM_SERIE = ?", {numbers.value(QStringLiteral("g"))});
        add("h", ClientA, "98");
        add("i", ClientA, "102");
        add("k", ClientB, "100", "AN00002");
    }

    // The total is passed as both of the first two amounts and the next four are zero. With the
    // defaults, each receipt is open ("I") on policy AN00001.
    void add(const char *letter, const char *account, const char *total, const char *policy = "AN00001",
             const char *situation = "I")
    {
        numbers.insert(QString::fromLatin1(letter), receipt(account, total, total, "0", "0", "0", "0", policy, situation));
    }

    QString lettersOf(const QList<FoundReceipt> &found) const
    {
        // Letters are added in list order, so comparing the result against a row checks both which
        // receipts were found and their order.
        QString letters;
        for (const FoundReceipt &r : found)
            letters += numbers.key(r.number, QStringLiteral("?"));
        return letters;
    }
};

}  // namespace

class TestReceiptSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void amountFindsOpenReceiptsWithinTheMarginNearestFirst_data();
    void amountFindsOpenReceiptsWithinTheMarginNearestFirst();
    void clientPolicyAndNumberFindOpenReceipts_data();
    void clientPolicyAndNumberFindOpenReceipts();
    void amountListShowsDistanceAndDoubleClickChooses();
    void otherSearchesChooseTheFirstMatch();
    void nothingFoundIsSaidAndNothingChosen_data();
    void nothingFoundIsSaidAndNothingChosen();
    void marginIsShownWithTwoDecimalsAndKeptOnClosing();
};

void TestReceiptSearch::amountFindsOpenReceiptsWithinTheMarginNearestFirst_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("margin");
    // 5 % of 100 gives the window 95 to 105, with b and c exactly on its edges. Distances: a and k
    // are 0, h and i are 2, b and c are 5. The receipts d and e are 0.0001 outside.
    QTest::addColumn<QString>("found");   // letters, nearest first; ties by number
    // Paid (f), split (g) receipts are never found; k is another client's, found as well.
    QTest::newRow("5 %: both bounds included") << "100" << "5" << "akhibc";
    QTest::newRow("no margin: the exact amount") << "100" << "0" << "ak";
    QTest::newRow("2 %") << "100" << "2" << "akhi";
    // 5.0001 % of 100 is 5.0001, which reaches 105.0001 (d) and 94.9999 (e) exactly. Both are at
    // the same distance, so d comes before e by number.
    QTest::newRow("a ten-thousandth more reaches d and e") << "100" << "5.0001" << "akhibcde";
    // 2 % of 103 gives a window of about 100.94 to 105.06. That leaves i (1 away), c (2) and d
    // (2.0001), and drops a at 100.
    QTest::newRow("nearest to 103") << "103" << "2" << "icd";
    // No receipt total in the fixture is negative, so a negative amount with a 5 % margin matches
    // nothing.
    QTest::newRow("a refund's amount finds no bill") << "-100" << "5" << "";
    QTest::newRow("nothing near") << "50" << "10" << "";
}

void TestReceiptSearch::amountFindsOpenReceiptsWithinTheMarginNearestFirst()
{
    QFETCH(QString, amount);
    QFETCH(QString, margin);
    QFETCH(QString, found);
    SearchBooks b;
    // Both strings are parsed and dereferenced, so every row must hold a valid amount.
    const QList<FoundReceipt> list = receipts::openReceiptsNearAmount(b.db, *Money::parse(amount), *Money::parse(margin));
    QCOMPARE(b.lettersOf(list), found);
    // Every hit carries its distance, and it must equal |total − amount|. For example, h found
    // near 100 has distance 2.
    for (const FoundReceipt &r : list)
        QCOMPARE(r.distance, (r.total - *Money::parse(amount)).abs());
}

void TestReceiptSearch::clientPolicyAndNumberFindOpenReceipts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");
    // Client 1 owns a to i. Only f (paid) and g (split) are missing from the expected list.
    QTest::newRow("client 1, by due date then number") << "client" << "1" << "abcdehi";
    QTest::newRow("client 2") << "client" << "2" << "k";
    QTest::newRow("client without receipt") << "client" << "3" << "";
    QTest::newRow("no client number") << "client" << "0" << "";
    QTest::newRow("beyond five digits") << "client" << "100001" << "";
    // Blanks around the text and lower case still find AN00002.
    QTest::newRow("policy, any case") << "policy" << " an00002 " << "k";
    QTest::newRow("unknown policy") << "policy" << "AN09999" << "";
    // "%" is taken as a literal character, not as an SQL LIKE wildcard, so it matches no policy.
    QTest::newRow("policy is no pattern") << "policy" << "AN%" << "";
    // The number rows give a letter, and the test looks up that receipt's number before searching.
    QTest::newRow("open receipt by number") << "number" << "c" << "c";
    QTest::newRow("paid receipt by number") << "number" << "f" << "";
    QTest::newRow("split receipt by number") << "number" << "g" << "";
}

void TestReceiptSearch::clientPolicyAndNumberFindOpenReceipts()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, found);
    SearchBooks b;
    QList<FoundReceipt> list;
    if (kind == QLatin1String("client"))
        list = receipts::openReceiptsOfClient(b.db, text.toInt());
    else if (kind == QLatin1String("policy"))
        list = receipts::openReceiptsOfPolicy(b.db, text);
    else
        list = receipts::openReceiptOfNumber(b.db, b.numbers.value(text));
    QCOMPARE(b.lettersOf(list), found);
}

void TestReceiptSearch::amountListShowsDistanceAndDoubleClickChooses()
{
    SearchBooks b;
    ReceiptSearchDlg dlg(b.db);
    QVERIFY(dlg.amountButton()->isChecked());
    dlg.marginEdit()->setText(QStringLiteral("2"));
    // Typed keystroke by keystroke into the edit. The comma is expected to read as 99.5, as the
    // margin arithmetic in the next comment shows.
    QTest::keyClicks(dlg.amountEdit(), QStringLiteral("99,5"));
    dlg.searchButton()->click();
    QTableWidget *grid = dlg.resultGrid();
    // a (0.50 away), k (0.50), h (1.50); i at 102 is beyond 99.5 × 1.02 = 101.49.
    QCOMPARE(grid->rowCount(), 3);
    // Column 0 holds the receipt number, column 5 the total and column 7 the distance, each
    // written with two decimals.
    QCOMPARE(grid->item(0, 0)->text(), QString::number(b.numbers.value(QStringLiteral("a"))));
    QCOMPARE(grid->item(2, 0)->text(), QString::number(b.numbers.value(QStringLiteral("h"))));
    QCOMPARE(grid->item(2, 5)->text(), QStringLiteral("98.00"));
    QCOMPARE(grid->item(2, 7)->text(), QStringLiteral("1.50"));
    // Running a search neither shows nor accepts the dialog, and chooses nothing.
    QVERIFY(dlg.isVisible() == false && !dlg.chosen());

    // The dialog must be shown and exposed before mouse events sent to the grid's viewport reach a
    // row.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QRect rect = grid->visualItemRect(grid->item(2, 1));
    // A double click is a press followed by a second press that is a double click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    // Double-clicking a row accepts the dialog and chooses that row's receipt, h, together with
    // its account.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(dlg.chosen());
    QCOMPARE(dlg.chosen()->number, b.numbers.value(QStringLiteral("h")));
    QCOMPARE(dlg.chosen()->account, QString::fromLatin1(ClientA));
}

void TestReceiptSearch::otherSearchesChooseTheFirstMatch()
{
    SearchBooks b;
    ReceiptSearchDlg dlg(b.db);
    // Choosing the policy radio disables the amount edit, so the text goes into the search edit
    // instead.
    dlg.policyButton()->click();
    QVERIFY(!dlg.amountEdit()->isEnabled());
    QTest::keyClicks(dlg.searchEdit(), QStringLiteral("an00002"));
    dlg.show();
    // Return starts the search. For a non-amount search, it accepts the dialog straight away with
    // the first match.
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.chosen()->number, b.numbers.value(QStringLiteral("k")));
    QCOMPARE(dlg.chosen()->policy, QStringLiteral("AN00002"));
}

void TestReceiptSearch::nothingFoundIsSaidAndNothingChosen_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("text");
    QTest::newRow("amount") << "RadioMontant" << "500";
    QTest::newRow("client") << "RadioNumClient" << "3";
    QTest::newRow("client, not a number") << "RadioNumClient" << "DUPONT";
    QTest::newRow("policy") << "RadioNumPolice" << "AN09999";
    QTest::newRow("paid receipt") << "RadioNumSerie" << "f";
}

void TestReceiptSearch::nothingFoundIsSaidAndNothingChosen()
{
    QFETCH(QString, radio);
    QFETCH(QString, text);
    SearchBooks b;
    // Rows that name a fixture letter are searched by that receipt's number instead.
    if (b.numbers.contains(text))
        text = QString::number(b.numbers.value(text));
    ReceiptSearchDlg dlg(b.db);
    // The radio is looked up by its object name, as given in the row.
    dlg.findChild<QRadioButton *>(radio)->click();
    QTest::keyClicks(radio == QLatin1String("RadioMontant") ? dlg.amountEdit() : dlg.searchEdit(), text);
    dlg.show();
    // Set up before the click: the "nothing found" message box is modal. ModalAnswers presses
    // Button0 on it and records its text in `messages`.
    ModalAnswers answers({press("Button0")});
    dlg.searchButton()->click();
    QCOMPARE(answers.messages, QStringList{QStringLiteral("Aucune quittance trouvée.")});
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.chosen());
    QCOMPARE(dlg.resultGrid()->rowCount(), 0);
}

void TestReceiptSearch::marginIsShownWithTwoDecimalsAndKeptOnClosing()
{
    SearchBooks b;
    // The margin is stored per user, so the dialog reads and writes the option of the current
    // user, set here to 1.
    firm::session().currentUser.userNumber = 1;
    firm::setAmountSearchMargin(b.db, 1, 2.5);
    {
        ReceiptSearchDlg dlg(b.db);
        QCOMPARE(dlg.marginEdit()->text(), QStringLiteral("2.50"));
        // A comma decimal is accepted. Closing with `reject()` still stores the margin, as checked
        // after the dialog is destroyed.
        dlg.marginEdit()->setText(QStringLiteral("7,25"));
        dlg.reject();   // "Fermer" without a search keeps it too
    }
    QCOMPARE(firm::readUserOptions(b.db, 1).amountSearchMargin, 7.25);
    {
        ReceiptSearchDlg dlg(b.db);
        QCOMPARE(dlg.marginEdit()->text(), QStringLiteral("7.25"));
        // A margin that is no number, or below zero, is not kept.
        dlg.marginEdit()->setText(QStringLiteral("-1"));
        dlg.reject();
    }
    QCOMPARE(firm::readUserOptions(b.db, 1).amountSearchMargin, 7.25);
    // Another user keeps a margin of their own.
    QCOMPARE(firm::readUserOptions(b.db, 2).amountSearchMargin, 0.0);
}

QTEST_MAIN(TestReceiptSearch)
#include "tst_receiptsearch.moc"

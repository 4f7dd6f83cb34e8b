// "Visualisation des comptes": finding an account by number or name with the prefix
// fallback, the lines of an account, the searches by date (last day included) and by
// amount, and the view driven as a user drives it.

#include "receipts/AccountView.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "receipts/ui/AccountViewDlg.h"
#include "store/Table.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace books;
using receipts::AccountOrder;

namespace {

// Turns a serial returned by findAccountSerial back into its account number, so each data row can
// name the expected account by number rather than by a serial that depends on insertion order.
QString numberOf(Books &b, int serial)
{
    return b.db.scalar(QStringLiteral("SELECT NUM_COMPTE FROM compta.NCOMPTE WHERE NUM_SERIE = ?"), {serial}).toString();
}

// A payment of `amount` from client 1 on the bank, dated `when`.
int pay(Books &b, const char *amount, const QDateTime &when)
{
    // Each payment posts two lines, a bank debit (MONTANT -x) and a client credit (+x); the
    // returned value is later compared with the group stored on a grid row, so it serves as the
    // posting's group.
    receipts::ClientPayment p;
    p.clientNumber = 1;
    p.journal = QString::fromLatin1(Bank);
    p.amount = eur(amount);
    p.paymentDate = when;
    p.label = QStringLiteral("REGLEMENT");
    return receipts::postClientPayment(b.db, p);
}

// Keeps the order the search returned, so each comparison checks the order as well as the content.
QStringList amountsOf(const QList<receipts::AccountLine> &lines)
{
    QStringList out;
    for (const receipts::AccountLine &l : lines)
        out << l.account + QLatin1Char(' ') + l.amount.toString();
    return out;
}

}  // namespace

class TestAccountView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before every test function; resetting the shared session's user here
    // keeps a test from depending on rights an earlier one changed.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void findAccount_data();
    void findAccount();
    void linesOfAnAccountLatestFirst();
    void dateSearchIncludesTheLastDay();
    void amountSearchFindsBothSigns();
    void viewSearchesNavigatesAndChoosesAResult();
};

// The order travels as an int and is cast back in findAccount; an empty "found" means no account.
// "708" has three matches (70810000, 70820000, 70830000) and yields the first in number order;
// "7089" matches none, so the longest known beginning, "708", is used; "Frais" matches both fee
// accounts and "Frais de Dossier" sorts first by name; "%" must match literally, not as a
// wildcard.
void TestAccountView::findAccount_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    const int number = int(AccountOrder::ByNumber);
    const int name = int(AccountOrder::ByName);
    QTest::newRow("exact number") << number << "70820000" << "70820000";
    QTest::newRow("prefix") << number << "708" << "70810000";
    QTest::newRow("longest known beginning") << number << "7089" << "70810000";
    QTest::newRow("nothing shares the first digit") << number << "9" << "";
    QTest::newRow("number ignores case") << number << "odjourna" << "ODJOURNA";
    QTest::newRow("exact name, any case") << name << "frais de dossier" << "70820000";
    QTest::newRow("name prefix in name order") << name << "Frais" << "70820000";
    QTest::newRow("accented name without accent") << name << "TVA COLLECTEE" << "44571000";
    QTest::newRow("literal percent") << name << "%" << "";
    QTest::newRow("empty") << number << "" << "";
}

void TestAccountView::findAccount()
{
    QFETCH(int, order);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    Books b;
    // A serial of 0 means nothing was found and is mapped to an empty string to match the row.
    const int serial = receipts::findAccountSerial(b.db, AccountOrder(order), typed);
    QCOMPARE(serial ? numberOf(b, serial) : QString(), found);
}

void TestAccountView::linesOfAnAccountLatestFirst()
{
    Books b;
    // Two payments share the same date and time: the expected order (20, 30, 10) puts the latest
    // date first and, on equal dates, the later posting first.
    pay(b, "10", QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    pay(b, "20", QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    pay(b, "30", QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    QCOMPARE(amountsOf(receipts::accountLines(b.db, QStringLiteral("41100001"))),
             (QStringList{"41100001 20.00", "41100001 30.00", "41100001 10.00"}));
    // Three payments give three bank lines; the first is the May payment as a debit, and no means
    // was set on the payment.
    const auto bank = receipts::accountLines(b.db, QString::fromLatin1(Bank));
    QCOMPARE(bank.size(), 3);
    QCOMPARE(bank.first().debit, eur("20"));
    QCOMPARE(bank.first().means, QString());
}

void TestAccountView::dateSearchIncludesTheLastDay()
{
    Books b;
    // One second before the range, late on its last day, and exactly at midnight after it: only
    // the 31 March payment's two lines fall in 1 to 31 March.
    pay(b, "10", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    pay(b, "20", QDateTime(QDate(2024, 3, 31), QTime(18, 30)));
    pay(b, "30", QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    QCOMPARE(amountsOf(receipts::linesBetween(b.db, QDate(2024, 3, 1), QDate(2024, 3, 31))),
             (QStringList{"51200001 -20.00", "41100001 20.00"}));
    // Widened to 29 February through 1 April, all three payments and their six lines are found.
    QCOMPARE(receipts::linesBetween(b.db, QDate(2024, 2, 29), QDate(2024, 4, 1)).size(), 6);
    // Bounds given the wrong way round find nothing.
    QVERIFY(receipts::linesBetween(b.db, QDate(2024, 4, 1), QDate(2024, 3, 1)).isEmpty());
}

void TestAccountView::amountSearchFindsBothSigns()
{
    Books b;
    // At 100 ± 5 % the bounds 95 and 105 are included, while 94.99 and 105.01 lie just outside.
    for (const char *amount : {"94.99", "95", "98", "100", "105", "105.01"})
        pay(b, amount, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    const receipts::AmountBounds bounds = receipts::amountBounds(eur("100"), eur("5"));
    QCOMPARE(bounds.low, eur("95"));
    QCOMPARE(bounds.high, eur("105"));
    const auto lines = receipts::linesNearAmount(b.db, eur("100"), eur("5"));
    // Each payment is a bank debit (-x) and a client credit (+x): both found.
    QCOMPARE(amountsOf(lines), (QStringList{"51200001 -100.00", "41100001 100.00", "51200001 -98.00", "41100001 98.00",
                                            "51200001 -95.00", "41100001 95.00", "51200001 -105.00",
                                            "41100001 105.00"}));
    // The third line is the bank's -98; its difference 98 - 100 = -2 is taken on the size of the
    // amount.
    QCOMPARE(lines.at(2).difference, eur("-2"));
    // A negative amount sought finds the same lines.
    QCOMPARE(receipts::linesNearAmount(b.db, eur("-100"), eur("5")).size(), 8);
    QCOMPARE(receipts::amountBounds(eur("-100"), eur("5")).low, eur("-105"));
}

void TestAccountView::viewSearchesNavigatesAndChoosesAResult()
{
    Books b;
    // Kept so the final check can prove that choosing a result selects this payment's line.
    const int group = pay(b, "128", QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    pay(b, "50", QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    // The stored margin of user 0 is what the view shows on opening.
    b.sql("INSERT INTO configuration.Divers (NUM_UTILISATEUR, CIOS_VISIBLE, MARGE_RECH_MONTANT) VALUES (0, 0, 2.5)");
    receipts::ui::AccountViewDlg view(b.db);
    view.show();
    QCOMPARE(view.marginEdit()->text(), QStringLiteral("2.50"));
    // Opens on the first account of the number order.
    QCOMPARE(view.currentAccount(), QStringLiteral("401ABC00"));

    QVERIFY(!view.searchButton()->isEnabled());
    QTest::keyClicks(view.searchEdit(), QStringLiteral("4110"));
    QVERIFY(view.searchButton()->isEnabled());
    QTest::keyClick(view.searchEdit(), Qt::Key_Return);
    QCOMPARE(view.currentAccount(), QStringLiteral("41100001"));
    // Client A was credited 128 + 50 = 178, and its balance is DEBIT - CREDIT = 0 - 178.
    QCOMPARE(view.creditLabel()->text(), QStringLiteral("178.00"));
    QCOMPARE(view.balanceLabel()->text(), QStringLiteral("-178.00"));
    QCOMPARE(view.linesGrid()->rowCount(), 2);
    // Row 0 is the April payment of 50: lines are shown latest first.
    QCOMPARE(view.linesGrid()->item(0, 0)->text(), QStringLiteral("01/04/2024"));
    QCOMPARE(view.linesGrid()->item(0, 2)->text(), QStringLiteral("50.00"));
    // A payment made while the view is kept: reopening shows the new totals and line.
    pay(b, "22", QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    // After the 22 payment, refresh keeps the same account and reloads it: credit 178 + 22 = 200,
    // three lines.
    view.refresh();
    QCOMPARE(view.currentAccount(), QStringLiteral("41100001"));
    QCOMPARE(view.creditLabel()->text(), QStringLiteral("200.00"));
    QCOMPARE(view.linesGrid()->rowCount(), 3);
    // Next in number order after 41100001 is client B's account, which has no lines.
    view.nextButton()->click();
    QCOMPARE(view.currentAccount(), QStringLiteral("41100002"));
    QCOMPARE(view.linesGrid()->rowCount(), 0);

    // By name: the order follows the criterion.
    QTest::mouseClick(view.byNameRadio(), Qt::LeftButton);
    view.searchEdit()->setText(QStringLiteral("caisse"));
    view.searchButton()->click();
    QCOMPARE(view.currentAccount(), QString::fromLatin1(Cash));
    QCOMPARE(view.orderCombo()->currentText(), QStringLiteral("Nom"));

    // By amount, then the result leads to its line.
    QTest::mouseClick(view.byAmountRadio(), Qt::LeftButton);
    view.amountEdit()->setText(QStringLiteral("125"));
    view.marginEdit()->setText(QStringLiteral("3"));
    view.searchButton()->click();
    QCOMPARE(view.resultsGrid()->rowCount(), 2);
    QCOMPARE(view.resultsGrid()->item(0, 1)->text(), QString::fromLatin1(Bank));
    QCOMPARE(view.resultsGrid()->item(0, 9)->text(), QStringLiteral("3.00"));
    view.chooseResult(0);
    QCOMPARE(view.currentAccount(), QString::fromLatin1(Bank));
    const int selected = view.linesGrid()->currentRow();
    QCOMPARE(view.linesGrid()->item(selected, 0)->data(Qt::UserRole).toInt(), group);

    // The margin is kept when the view closes.
    view.accept();
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT MARGE_RECH_MONTANT FROM configuration.Divers WHERE NUM_UTILISATEUR = 0"))
                 .toDouble(),
             3.0);
}

QTEST_MAIN(TestAccountView)
#include "tst_accountview.moc"

// The receipt states, once in C++ and once in SQL: "paid or split" (no deletion, no move
// to another client) and "open for a settlement" say the same thing in both forms, for
// the letters in either case, as rows from the old system may hold them.

#include "receipts/BooksFixture.h"
#include "receipts/StatusLetters.h"

#include <QtTest>

using namespace books;
using receipts::PaidOrSplit;

// Checks each C++ predicate and its SQL condition on the same row, one data row at a time.
class TestStatusLetters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cppAndSqlAgree_data();
    void cppAndSqlAgree();
};

void TestStatusLetters::cppAndSqlAgree_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("validated");   // VALIDE; "(null)" for NULL
    QTest::addColumn<QString>("paid");        // PAYE
    QTest::addColumn<int>("paidOrSplit");
    QTest::addColumn<bool>("open");
    // The enum values travel as ints because the data columns are declared as int.
    const int no = int(PaidOrSplit::Neither), settled = int(PaidOrSplit::Settled), paid = int(PaidOrSplit::Paid),
              split = int(PaidOrSplit::Split);
    QTest::newRow("unpaid") << "I" << "N" << "0" << no << true;
    QTest::newRow("unpaid, VALIDE null") << "I" << "(null)" << "0" << no << true;
    QTest::newRow("unpaid, lower case, VALIDE empty") << "i" << "" << "0" << no << true;
    QTest::newRow("deposit share") << "A" << "N" << "30" << settled << true;
    QTest::newRow("deposit share, lower case") << "a" << "N" << "0" << settled << true;
    QTest::newRow("paid") << "R" << "O" << "100" << settled << false;
    QTest::newRow("paid, lower case") << "r" << "N" << "0" << settled << false;
    QTest::newRow("paid in the future") << "V" << "N" << "100" << paid << false;
    QTest::newRow("unpaid but PAYE set") << "I" << "N" << "0.01" << paid << true;
    QTest::newRow("PAYE a ten-thousandth") << "I" << "N" << "0.0001" << paid << true;
    // VALIDE O, in either case, marks a split receipt and closes it for settlement.
    QTest::newRow("split") << "I" << "O" << "0" << split << false;
    QTest::newRow("split, lower case") << "I" << "o" << "0" << split << false;
    // H counts as neither paid nor split, and the receipt is not open either.
    QTest::newRow("kept for the record") << "H" << "N" << "0" << no << false;
}

void TestStatusLetters::cppAndSqlAgree()
{
    QFETCH(QString, situation);
    QFETCH(QString, validated);
    QFETCH(QString, paid);
    QFETCH(int, paidOrSplit);
    QFETCH(bool, open);
    // "(null)" becomes a QString-typed null QVariant, so the UPDATE stores SQL NULL, while the C++
    // calls get a null QString.
    const QVariant storedValidated = validated == QLatin1String("(null)") ? QVariant(QMetaType(QMetaType::QString))
                                                                         : QVariant(validated);
    // Every data row holds an amount that parses, so the result is dereferenced directly.
    const Money amount = *Money::parse(paid);

    QCOMPARE(int(receipts::paidOrSplit(situation, validated == QLatin1String("(null)") ? QString() : validated, amount)),
             paidOrSplit);
    QCOMPARE(receipts::isOpenForSettlement(situation, validated == QLatin1String("(null)") ? QString() : validated),
             open);

    Books b;
    // A fresh receipt is created and then overwritten, so the row holds exactly the letters and
    // amount under test.
    const int number = b.receipt(ClientA, "100", "100", "0");
    b.sql("UPDATE compta.COMPTA SET SITUATION = ?, VALIDE = ?, PAYE = ? WHERE NUM_SERIE = ?",
          {situation, storedValidated, amount.toDouble(), number});
    // The condition is appended after AND, and the row counts as selected only when exactly one
    // row, this receipt, matches.
    const auto selected = [&](const QString &condition) {
        return b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE = ? AND ") + condition,
                           {number})
                   .toInt()
               == 1;
    };
    // The SQL form only answers yes or no, so every kind except Neither must select the row.
    QCOMPARE(selected(receipts::paidOrSplitCondition()), paidOrSplit != int(PaidOrSplit::Neither));
    QCOMPARE(selected(receipts::openForSettlementCondition()), open);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestStatusLetters)
#include "tst_statusletters.moc"

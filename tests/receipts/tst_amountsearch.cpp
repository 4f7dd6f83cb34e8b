// The search by amount within a margin: its bounds, and the same amounts found by the
// three searches that offer it (account view, the settlement's receipt search, the bank
// journal).

#include "ledger/JournalEntries.h"
#include "receipts/AccountView.h"
#include "receipts/AmountSearch.h"
#include "receipts/BooksFixture.h"
#include "receipts/ReceiptSearch.h"

#include <QtTest>
#include <set>

using namespace books;
using receipts::amountBounds;

namespace {

// Each amount is an open receipt of client A, and a payment of the same amount received
// from client A in the bank journal (a bank line and a client line). Bills only: the
// receipt search finds bills, where the two others find an amount of either sign.
const char *const Amounts[] = {"9.8999", "9.90", "9.9798", "9.9799", "9.98", "10", "10.03", "10.05", "10.08",
                               "10.0801", "10.0802", "10.10", "10.1001", "100"};

struct SearchBooks : Books {
    SearchBooks()
    {
        for (const char *a : Amounts) {
            receipt(ClientA, a, a, "0");
            ledger::EntryInput in;
            in.journal = QString::fromLatin1(Bank);
            in.account = QString::fromLatin1(ClientA);
            in.side = QStringLiteral("R");
            in.amount = eur(a);
            in.code = QStringLiteral("REC");
            in.label = ledger::operationLabel(in.code);
            in.valueDate = QDateTime(QDate(2024, 3, 15), QTime(10, 0));
            in.means = QStringLiteral("C");
            ledger::enterEntry(db, in);
        }
    }
};

// The amounts found, as sorted texts with four decimals. Of the two searches over payment
// lines, only the client's lines are kept: they carry the receipt's sign.
template <typename List, typename Amount>
QStringList sortedAmounts(const List &list, Amount amountOf)
{
    std::set<Money> found;
    for (const auto &item : list)
        if (const std::optional<Money> m = amountOf(item))
            found.insert(*m);
    QStringList texts;
    for (Money m : found)
        texts << m.toString4();
    return texts;
}

}  // namespace

class TestAmountSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boundsAreTheExactOnesRoundedInward_data();
    void boundsAreTheExactOnesRoundedInward();
    void theThreeSearchesFindTheSameAmounts_data();
    void theThreeSearchesFindTheSameAmounts();
};

void TestAmountSearch::boundsAreTheExactOnesRoundedInward_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("margin");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::newRow("whole bounds") << "100" << "5" << "95.0000" << "105.0000";
    QTest::newRow("no margin") << "10.03" << "0" << "10.0300" << "10.0300";
    // 9.97985 and 10.08015: 9.9798 and 10.0802 lie outside.
    QTest::newRow("bounds between two ten-thousandths") << "10.03" << "0.5" << "9.9799" << "10.0801";
    QTest::newRow("a negative amount, lower first") << "-10.03" << "0.5" << "-10.0801" << "-9.9799";
    QTest::newRow("a negative margin counts as its size") << "100" << "-5" << "95.0000" << "105.0000";
    QTest::newRow("a margin of ten-thousandths of a percent") << "100" << "0.0001" << "99.9999" << "100.0001";
    QTest::newRow("a margin above 100 %") << "10" << "150" << "-5.0000" << "25.0000";
}

void TestAmountSearch::boundsAreTheExactOnesRoundedInward()
{
    QFETCH(QString, amount);
    QFETCH(QString, margin);
    QFETCH(QString, low);
    QFETCH(QString, high);
    const receipts::AmountBounds bounds = amountBounds(*Money::parse(amount), *Money::parse(margin));
    QCOMPARE(bounds.low.toString4(), low);
    QCOMPARE(bounds.high.toString4(), high);
}

void TestAmountSearch::theThreeSearchesFindTheSameAmounts_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("margin");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("10.03 at 0.5 %") << "10.03" << "0.5"
                                    << QStringList{"9.9799", "9.9800", "10.0000", "10.0300", "10.0500", "10.0800", "10.0801"};
    QTest::newRow("10.03 exactly") << "10.03" << "0" << QStringList{"10.0300"};
    QTest::newRow("10 at 1 %: both bounds included")
        << "10" << "1"
        << QStringList{"9.9000", "9.9798", "9.9799", "9.9800", "10.0000", "10.0300", "10.0500", "10.0800", "10.0801",
                       "10.0802", "10.1000"};
    QTest::newRow("nothing near") << "50" << "10" << QStringList{};
}

void TestAmountSearch::theThreeSearchesFindTheSameAmounts()
{
    QFETCH(QString, amount);
    QFETCH(QString, margin);
    QFETCH(QStringList, found);
    SearchBooks b;
    const Money sought = *Money::parse(amount);
    const Money percent = *Money::parse(margin);
    const QString client = QString::fromLatin1(ClientA);

    const QStringList receipts = sortedAmounts(receipts::openReceiptsNearAmount(b.db, sought, percent),
                                               [](const receipts::FoundReceipt &r) { return std::optional(r.total); });
    const QStringList view = sortedAmounts(receipts::linesNearAmount(b.db, sought, percent),
                                           [&](const receipts::AccountLine &l) {
                                               return l.account == client ? std::optional(l.amount) : std::nullopt;
                                           });
    const QStringList journal = sortedAmounts(ledger::findByAmount(b.db, QString::fromLatin1(Bank), sought, percent),
                                              [&](const ledger::JournalLine &l) {
                                                  return l.account == client ? std::optional(l.amount) : std::nullopt;
                                              });
    QCOMPARE(receipts, found);
    QCOMPARE(view, found);
    QCOMPARE(journal, found);
}

QTEST_GUILESS_MAIN(TestAmountSearch)
#include "tst_amountsearch.moc"

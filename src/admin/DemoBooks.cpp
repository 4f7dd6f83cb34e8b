/*
 * Builds a year of accounting for the demo firm's first clients by driving the same receipt,
 * settlement and journal routines the screens use. fillDemoBooks reads the collected policies in
 * force and issues one receipt per term. It then draws payment dates and differences and settles
 * them in date order. Finally it posts each month's bank fees and what each company is owed. A
 * single QRandomGenerator seeded with BooksSeed is consumed in that fixed order, so changing the
 * order of the draws changes every later amount. All writes go through inBatches, one transaction
 * per BatchSize items.
 */
#include "admin/DemoBooks.h"

#include "ledger/JournalEntries.h"
#include "receipts/Accounts.h"
#include "receipts/Posting.h"
#include "receipts/Receipts.h"
#include "receipts/Settlement.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/StoreError.h"

#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace admin {

namespace {

using store::Money;

constexpr quint32 BooksSeed = 0x4C495652;
// Each batch commits before the next one opens, so an exception thrown part-way leaves the earlier
// batches committed.
constexpr int BatchSize = 400;   // operations per transaction

const QString Bank = QStringLiteral("51200001");
const QString Cash = QStringLiteral("53100000");
const QString BankFees = QStringLiteral("62780000");

// monthsPerTerm is 12 divided by the policy's FRACTION. For example, FRACTION 4 gives a term every
// 3 months.
struct CollectedPolicy {
    QString number;
    int client = 0;
    QDate effective;
    int monthsPerTerm = 12;
    bool directDebit = false;
};

// The receipt number is the one returned by createReceipt; due and directDebit decide the payment
// date drawn later.
struct IssuedReceipt {
    int number = 0;
    int client = 0;
    QDate due;
    bool directDebit = false;
};

// The policies in force of the first clients whose premiums the firm collects.
std::vector<CollectedPolicy> collectedPolicies(store::Database &db, int clientCount)
{
    std::vector<CollectedPolicy> policies;
    db.forEachRow(QStringLiteral("SELECT NUM_POLICE, NUM_CLIENT, DATE_EFFET, FRACTION, PRELEV FROM polices.POLICES"
                                 " WHERE NUM_CLIENT <= ? AND SITUATION = 'ENCO' AND ENC_CONFIE = 'O'"
                                 " ORDER BY NUM_CLIENT, NUM_POLICE"),
                  {clientCount}, [&](const QVector<QVariant> &row) {
                      const int fraction = row.at(3).toInt();
                      const QDate effective = row.at(2).toDate();
                      // Skips fractions that are not positive or do not divide the year evenly
                      // (for example 0 or 5), and policies with no readable effective date, since
                      // termsBetween needs a whole number of months per term.
                      if (fraction <= 0 || 12 % fraction != 0 || !effective.isValid())
                          return;
                      // PRELEV equal to "O" marks direct debit; any other value, including empty,
                      // counts as not.
                      policies.push_back({row.at(0).toString(), row.at(1).toInt(), effective, 12 / fraction,
                                          row.at(4).toString() == QLatin1String("O")});
                  });
    return policies;
}

// The due dates of a policy's terms after `from` up to `to`, counted from its effective date.
QList<QDate> termsBetween(const CollectedPolicy &p, const QDate &from, const QDate &to)
{
    QList<QDate> terms;
    QDate due = p.effective;
    // Each due date is counted from the effective date, not from the previous term, so month ends
    // do not drift. For example, 31/01 with monthly terms gives 28 or 29/02, then 31/03. The
    // effective date itself is kept when it lies after from; if it lies after to, the list is
    // empty.
    for (int step = 1; due <= to; ++step) {
        if (due > from)
            terms << due;
        due = p.effective.addMonths(step * p.monthsPerTerm);
    }
    return terms;
}

// Runs `work` on each item in transactions of BatchSize items.
template <typename T, typename F>
void inBatches(store::Database &db, const std::vector<T> &items, F &&work)
{
    // Every database the posting routines touch, plus polices, is taken in each transaction.
    // removeDuplicates keeps polices from appearing twice when postingDatabases already names it.
    QStringList databases = receipts::postingDatabases();
    databases << QStringLiteral("polices");
    databases.removeDuplicates();
    // For example, 1000 items give batches 0–399, 400–799 and 800–999.
    for (size_t first = 0; first < items.size(); first += BatchSize) {
        store::Transaction tx(db, databases);
        for (size_t i = first; i < std::min(items.size(), first + BatchSize); ++i)
            work(items[i]);
        tx.commit();
    }
}

// Records one client payment through the settlement routine, answering its questions as a
// broker would: the payment as it stands, an excess kept as a deposit, a shortfall written
// off. Returns whether an excess deposit was made.
bool recordPayment(store::Database &db, receipts::SettlementRequest request)
{
    // settle may return a question. The answer is written into the request and the settlement is
    // run again. After four rounds without Done, the payment is refused as endless.
    for (int round = 0; round < 4; ++round) {
        const receipts::SettlementOutcome outcome = receipts::settle(db, request);
        if (outcome.status == receipts::SettlementOutcome::Done)
            return outcome.result.excessDeposit != 0;
        if (outcome.status != receipts::SettlementOutcome::Question)
            throw store::StoreError(store::StoreError::Refused,
                                    QStringLiteral("Règlement de démonstration refusé : %1").arg(outcome.message));
        const receipts::SettlementQuestion &q = outcome.question;
        switch (q.kind) {
        case receipts::SettlementQuestionKind::FutureDate:
            // Answers a future-date question with futureAsV set to false.
            request.answers.futureAsV = false;
            break;
        case receipts::SettlementQuestionKind::NewDeposit:
        case receipts::SettlementQuestionKind::ProfitOrDeposit:
        case receipts::SettlementQuestionKind::Shares:
            // Whichever of these three questions is asked, the excess is kept as a deposit, and
            // the Done result then reports it through excessDeposit.
            request.answers.answeredDifference = q.difference;
            request.answers.excess = receipts::ExcessChoice::Deposit;
            break;
        case receipts::SettlementQuestionKind::Equal:
            request.answers.answeredDifference = q.difference;
            request.answers.acceptEqual = true;
            break;
        // Accepts a shortfall as a loss instead of leaving the receipt part-paid.
        case receipts::SettlementQuestionKind::Loss:
            request.answers.answeredDifference = q.difference;
            request.answers.acceptLoss = true;
            break;
        }
    }
    throw store::StoreError(store::StoreError::Refused, QStringLiteral("Règlement de démonstration sans fin."));
}

}  // namespace

DemoBooksResult fillDemoBooks(store::Database &db, int clientCount, const QDate &today)
{
    // The draws happen in this order: for each receipt, payment delay, unpaid and kind; then, for
    // each payment, means and amount; then the fees of each month. Keep that order for the books
    // to be reproducible.
    QRandomGenerator dice(BooksSeed);
    DemoBooksResult result;
    const QDate yearStart = today.addYears(-1);
    // Creates the fees account only when it is missing, so running again does not create it twice.
    if (!receipts::findAccount(db, BankFees))
        receipts::createAccount(db, BankFees, QStringLiteral("Services bancaires"), QString());

    // Receipts: every term of the year and of the coming month.
    std::vector<IssuedReceipt> issued;
    const std::vector<CollectedPolicy> policies = collectedPolicies(db, clientCount);
    inBatches(db, policies, [&](const CollectedPolicy &p) {
        // Terms run from just after one year ago to one month ahead. Receipts due next month are
        // issued but, being later than today, never get a payment.
        for (const QDate &due : termsBetween(p, yearStart, today.addMonths(1)))
            issued.push_back({receipts::createReceipt(db, p.number, true, due), p.client, due, p.directDebit});
    });
    result.receipts = int(issued.size());

    // Payments, in the order they arrive: most a few days after the due date; one receipt
    // in twenty still unpaid; a few paid with a small difference.
    struct Payment {
        QDate date;
        IssuedReceipt receipt;
        int kind = 0;   // 0 exact, 1 a little more, 2 a little less
    };
    std::vector<Payment> payments;
    for (const IssuedReceipt &r : issued) {
        // Direct debits are paid on their due date; other receipts 0 to 24 days later. A recent
        // term can therefore be dropped by the paid > today test.
        const QDate paid = r.due.addDays(r.directDebit ? 0 : int(dice.bounded(25)));
        // About one receipt in twenty stays unpaid. The unpaid draw is made for every receipt
        // before the test, so the skip does not shift later draws.
        const bool unpaid = dice.bounded(100) < 5;
        if (paid > today || unpaid)
            continue;
        const int roll = int(dice.bounded(100));
        // Rolls 0–2 overpay (3 %), rolls 3–4 underpay (2 %), and the rest pay exactly.
        payments.push_back({paid, r, roll < 3 ? 1 : roll < 5 ? 2 : 0});
    }
    // stable_sort keeps issue order among payments of the same day, so settlements replay in the
    // same order on each run.
    std::stable_sort(payments.begin(), payments.end(), [](const Payment &a, const Payment &b) { return a.date < b.date; });
    inBatches(db, payments, [&](const Payment &p) {
        const std::optional<receipts::ReceiptValues> receipt = receipts::readReceipt(db, p.receipt.number);
        // A missing or split receipt is skipped before its means and amount are drawn, which
        // shifts the draws of every later payment.
        if (!receipt || receipt->isSplit())
            return;
        receipts::SettlementRequest request;
        request.clientNumber = p.receipt.client;
        request.date = p.date;
        request.paidReceipts = {p.receipt.number};
        const int means = int(dice.bounded(100));
        // Direct debits always use P. For other payments, a roll under 60 gives C, 60–91 gives V
        // and 92–99 gives E; only E goes to the Cash journal.
        request.means = p.receipt.directDebit ? QStringLiteral("P")
                        : means < 60          ? QStringLiteral("C")
                        : means < 92          ? QStringLiteral("V")
                                              : QStringLiteral("E");
        request.journal = request.means == QLatin1String("E") ? Cash : Bank;
        request.amount = receipt->remaining;
        if (p.kind == 1)
            request.amount += Money::fromUnits(qint64(dice.bounded(1, 50)) * 10000);
        else if (p.kind == 2)
            request.amount -= std::min(receipt->remaining, Money::fromUnits(qint64(dice.bounded(1, 300)) * 100));
        request.payer = receipt->lib1;
        request.payer2 = receipt->lib2;
        request.remark = receipts::defaultSettlementRemark(p.receipt.client, receipt->lib1, receipt->lib2);
        if (recordPayment(db, request))
            ++result.deposits;
        ++result.settlements;
    });

    // Month by month: the bank's fees, and each company paid what it is owed for the
    // receipts settled that month (its premium less the firm's commission).
    struct MonthEntry {
        ledger::EntryInput input;
    };
    std::vector<MonthEntry> entries;
    // Months start on the first of the month one year before today. A month is booked only when
    // its last day is today or earlier, so the current month is left out.
    for (QDate month(yearStart.year(), yearStart.month(), 1); month <= today; month = month.addMonths(1)) {
        const QDate last = month.addMonths(1).addDays(-1);
        if (last > today)
            break;
        ledger::EntryInput fees;
        fees.journal = Bank;
        fees.account = BankFees;
        fees.side = QStringLiteral("D");
        // Fees are drawn between 1800 and 4499 times 100 units; the upper bound of bounded is
        // excluded.
        fees.amount = Money::fromUnits(qint64(dice.bounded(1800, 4500)) * 100);
        fees.code = QStringLiteral("RFG");
        fees.label = QStringLiteral("FRAIS BANCAIRES ") + month.toString(QStringLiteral("MM/yyyy"));
        fees.valueDate = QDateTime(last, QTime(9, 0));
        fees.means = QStringLiteral("S");
        entries.push_back({fees});

        QMap<QString, Money> owed;
        // Sums, per company account, TOTAL_CIE less CIO_TOT over the validated rows settled in the
        // month. The range runs from midnight on the first day to midnight on the first day of the
        // next month, excluded.
        db.forEachRow(QStringLiteral("SELECT c.NUM_COMPTE, q.TOTAL_CIE, q.CIO_TOT FROM compta.COMPTA q"
                                     " JOIN codes_cab.CIES c ON c.CODE = q.CIE"
                                     " WHERE q.VALIDE = 'O' AND q.DATE_REG >= ? AND q.DATE_REG < ?"),
                      {QDateTime(month, QTime(0, 0)), QDateTime(last.addDays(1), QTime(0, 0))},
                      [&](const QVector<QVariant> &row) {
                          owed[row.at(0).toString()] += receipts::moneyOf(row.at(1)) - receipts::moneyOf(row.at(2));
                      });
        for (auto it = owed.constBegin(); it != owed.constEnd(); ++it) {
            // Companies owed nothing, or owed a negative sum, get no payment entry.
            if (it.value().isNegative() || it.value().isZero())
                continue;
            ledger::EntryInput pay;
            pay.journal = Bank;
            pay.account = it.key();
            pay.side = QStringLiteral("D");
            pay.amount = it.value();
            pay.code = QStringLiteral("RAC");
            pay.label = QStringLiteral("REGLEMENT COMPAGNIE ") + month.toString(QStringLiteral("MM/yyyy"));
            // The payment is dated five days after the month's end, but never later than today.
            pay.valueDate = QDateTime(last.addDays(5) > today ? today : last.addDays(5), QTime(11, 0));
            pay.means = QStringLiteral("V");
            entries.push_back({pay});
        }
    }
    // Entries are posted only after every month's dice are drawn, each month's fees first, then
    // its companies in account order.
    inBatches(db, entries, [&](const MonthEntry &e) {
        ledger::enterEntry(db, e.input);
        ++result.journalEntries;
    });
    return result;
}

}  // namespace admin

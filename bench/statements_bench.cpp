// ardane_bench statements: times the insurer statement and the deposit slip.
//
//   ardane_bench statements [--receipts N] [--open N] [--cheques N] [--keep]
//
// --receipts: the receipts of one company paid by one statement, chosen, printed in its
// two copies and settled (5,000; goal under 2 s); --open: the open receipts the
// statements window is opened over (200,000; goal under 0.5 s); --cheques: the cheques of
// one deposit slip, printed in two copies and validated (2,000; goal under 1 s).

#include "Bench.h"
#include "BenchSupport.h"
#include "firm/Session.h"
#include "ledger/BookCheck.h"
#include "printing/ReportRenderer.h"
#include "receipts/Accounts.h"
#include "receipts/Posting.h"
#include "statements/DepositSlips.h"
#include "statements/StatementReports.h"
#include "statements/Statements.h"
#include "statements/ui/StatementDialogs.h"
#include "store/Database.h"
#include "store/FirmSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

using bench::msSince;
using bench::out;

// The bank account, and the bank journal of the cheques and of the deposit slip.
const QString Bank = QStringLiteral("51200001");
// The company code that prepareBooks links to its accounts. Every receipt written here belongs to
// it.
const QString Company = QStringLiteral("BCH");

// Sets up the books the three measurements need on the firm just created. The bank account and its
// journal row are created only if missing. The two company accounts and the CIES row are written
// without a check, so this runs once per firm.
void prepareBooks(store::Database &db)
{
    if (!receipts::accountExists(db, Bank))
        receipts::createAccount(db, Bank, QStringLiteral("BANQUE"), QString());
    if (!db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.JOURNAL_BANQUE WHERE NUM_COMPTE = ?"), {Bank}).toInt())
        db.exec(QStringLiteral("INSERT INTO compta.JOURNAL_BANQUE (NUM_COMPTE, LIB1) VALUES (?, 'BANQUE')"), {Bank});
    receipts::createAccount(db, QStringLiteral("401BCH00"), QStringLiteral("COMPAGNIE BENCH"), QString());
    receipts::createAccount(db, QStringLiteral("706BCH00"), QStringLiteral("COMMISSIONS BENCH"), QString());
    db.exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2) VALUES (?, 'BENCH',"
                           " '401BCH00', '706BCH00')"),
            {Company});
}

// `count` receipts in SITUATION `situation` (paid ones of the bench company).
void writeReceipts(store::Database &db, int count, const QString &situation)
{
    store::Transaction tx(db, {QStringLiteral("compta")});
    // Every receipt has the same dates and amounts. Only the policy number differs, zero-padded to
    // six digits: BN000000, BN000001 and so on.
    for (int i = 0; i < count; ++i)
        db.exec(QStringLiteral("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, TOTAL_CIE, CIO_TOT,"
                               " NET_CIE, PAYE, NET_CLIENT, SITUATION, LIB1, LIB2, NUM_POLICE, DATE_REG, CONFIE, VALIDE)"
                               " VALUES ('2024-03-01', 'CPT', ?, '41100001', 123.45, 123.45, 12.34, 111.11, 123.45, 0, ?,"
                               " 'CLIENT', 'Bench', ?, '2024-03-05T10:00:00', 'O', 'O')"),
                {Company, situation, QStringLiteral("BN%1").arg(i, 6, 10, QLatin1Char('0'))});
    tx.commit();
}

// `count` cheques of 25.00 waiting on the bank, in one balanced entry against a suspense
// account.
void writeCheques(store::Database &db, int count)
{
    // The suspense account takes the single credit that balances all the cheques. It is created
    // only if missing.
    const QString suspense = QStringLiteral("47100000");
    if (!receipts::accountExists(db, suspense))
        receipts::createAccount(db, suspense, QStringLiteral("ATTENTE"), QString());
    // The fields shared by the whole entry: today's value date, code REC, the bank as journal,
    // means "C" and not yet remitted.
    receipts::EntryLine common;
    common.valueDate = QDate::currentDate().startOfDay();
    common.code = QStringLiteral("REC");
    common.journal = Bank;
    common.means = QStringLiteral("C");
    common.remitted = receipts::No;
    common.obs = QStringLiteral("bench");
    receipts::EntryBuilder entry(common);
    for (int i = 0; i < count; ++i) {
        // Each debit adds one cheque line, and the next two lines set that line's own payer and
        // bank text through lines().back(). 250000 units is the 25.00 of the comment above.
        entry.debit(Bank, store::Money::fromUnits(250000));
        entry.lines().back().payer = QStringLiteral("TIREUR %1").arg(i, 5, 10, QLatin1Char('0'));
        entry.lines().back().bankText = QStringLiteral("CHQ %1").arg(i);
    }
    // One credit equal to the sum of the debits: 2,000 cheques give 50,000.00.
    entry.credit(suspense, store::Money::fromUnits(250000) * count);
    // Only this credit line is moved from the bank journal to the suspense account.
    entry.lines().back().journal = suspense;
    receipts::writeEntry(db, entry);
}

// A time equal to the goal still counts as met.
QString verdict(double ms, double goalMs)
{
    return ms <= goalMs ? QStringLiteral("objectif tenu") : QStringLiteral("OBJECTIF DÉPASSÉ");
}

int runStatementsBench(const QStringList &args)
{
    // Each option keeps its default when it is not given.
    const int receiptCount = bench::optionValue(args, "--receipts", 5000);
    const int openCount = bench::optionValue(args, "--open", 200000);
    const int chequeCount = bench::optionValue(args, "--cheques", 2000);
    const bool keep = args.contains(QStringLiteral("--keep"));

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/ardane-bench-XXXXXX"));
    work.setAutoRemove(!keep);
    const QString root = work.path() + QStringLiteral("/cabinet");
    store::createFirm(root, store::FirmSetup{});
    store::Database db(root);
    // Grants Total accounting access to the session's current user before the statement, window
    // and slip steps run.
    firm::session().currentUser.accounting = firm::AccessLevel::Total;
    prepareBooks(db);

    // A statement of many receipts: chosen, printed in its two copies, settled.
    writeReceipts(db, receiptCount, QStringLiteral("R"));
    {
        // One timer measures three successive spans. For example, choice 300 ms and total 1,500 ms
        // with printing 900 ms leave 300 ms for the settlement.
        QElapsedTimer t;
        t.start();
        statements::CompanyChoice choice;
        choice.company = Company;
        const std::vector<statements::StatementLine> lines = statements::chooseByCompany(db, choice);
        const statements::StatementCompany company = statements::statementCompany(db, Company);
        const store::Money amount = statements::totalsOf(lines).amountToPay();
        // A single cheque pays the whole amount to pay.
        const std::vector<statements::Cheque> cheques{{amount, QStringLiteral("BENCH"), Bank}};
        const QDate date = QDate::currentDate();
        // The number is reserved before printing, so the printed statement and the settlement
        // carry the same number.
        const int number = statements::reserveStatementNumber(db, date);
        const double chosen = msSince(t);
        statements::StatementReport report(db, {number, date, company, cheques}, lines, false);
        const printing::RenderSummary printed = printing::renderCopiesToPdf(
            report, work.path() + QStringLiteral("/bordereau.pdf"), statements::copyParameter(),
            statements::statementCopies());
        const double print = msSince(t) - chosen;
        // Settles with the same lines and cheque that were printed.
        statements::settleStatement(db, {number, date, company.code, lines, cheques});
        const double total = msSince(t);
        out() << "Bordereau de " << lines.size() << " quittances : choix " << QString::number(chosen, 'f', 0)
              << " ms, impression (" << printed.pages << " pages) " << QString::number(print, 'f', 0)
              << " ms, règlement " << QString::number(total - chosen - print, 'f', 0) << " ms, total "
              << QString::number(total, 'f', 0) << " ms (objectif 2000 ms : " << verdict(total, 2000) << ")" << Qt::endl;
    }

    // The statements window over many open receipts, a few of them payable.
    writeReceipts(db, openCount, QStringLiteral("I"));
    // These 500 receipts in situation R are added to the open ones, and they are the few payable
    // receipts the window finds.
    writeReceipts(db, 500, QStringLiteral("R"));
    {
        QElapsedTimer t;
        t.start();
        // The window is built, shown and given one pass of the event loop inside the timing, so
        // the time includes its first display.
        statements::ui::TBordereauxCieDlg window(db);
        window.show();
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        out() << "Fenêtre des bordereaux sur " << openCount << " quittances ouvertes (" << window.model()->rowCount()
              << " à régler) : " << QString::number(ms, 'f', 0) << " ms (objectif 500 ms : " << verdict(ms, 500) << ")"
              << Qt::endl;
    }

    // A deposit slip of many cheques, printed in two copies and validated.
    writeCheques(db, chequeCount);
    {
        QElapsedTimer t;
        t.start();
        // Builds the deposit-mode slip of the cheques waiting on the bank, dated today, after the
        // 2,000 cheques were written above.
        std::unique_ptr<statements::DepositSlipReport> slip =
            statements::depositSlipReport(db, Bank, statements::SlipMode::Deposit, QDate::currentDate());
        printing::renderCopiesToPdf(*slip, work.path() + QStringLiteral("/remise.pdf"), statements::copyParameter(),
                                    statements::slipCopies());
        // Validates exactly the lines the printed slip holds, by passing its line numbers.
        const statements::ValidatedSlip v =
            statements::validateSlip(db, Bank, QDate::currentDate(), slip->lineNumbers(), QDate::currentDate());
        const double ms = msSince(t);
        out() << "Remise de " << v.count << " chèques (" << v.total.toString(2) << ") imprimée et validée : "
              << QString::number(ms, 'f', 0) << " ms (objectif 1000 ms : " << verdict(ms, 1000) << ")" << Qt::endl;
    }

    // The books are checked after all three steps. An empty list means they balance.
    const QStringList faults = ledger::checkBooks(db);
    out() << "Contrôle de la comptabilité : "
          << (faults.isEmpty() ? QStringLiteral("équilibrée") : QString::number(faults.size()) + QStringLiteral(" anomalie(s)"))
          << Qt::endl;
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    return 0;
}

// Registers the "statements" command with runStatementsBench as its entry point.
const bench::Registration reg("statements", "bordereaux compagnie et remises de chèques", runStatementsBench);

}  // namespace

// ardane_bench ledger: the general ledger on a big year.
//
//   ardane_bench ledger [--lines N] [--no-hledger] [--fec-only] [--keep]
//
// A new firm gets N lines (1,000,000) of last year, written straight into PAIEMENT as
// balanced two-line entries between the bank, 2,000 client accounts, and expense and
// income accounts; the account totals are rebuilt from them. Then, timed:
// 1. the trial balance (ledger::trialBalance) beside the same aggregation run by the
//    sqlite3 shell on the same file (goal: at most 1.5 times the shell), and hledger's
//    balance of the exported journal;
// 2. the general ledger of the year to PDF, with the process's peak memory before and after
//    (the rows are streamed: the memory must stay flat);
// 3. the FEC of the year (goal: under 5 s);
// 4. the closing of the year, its copy written and verified (goal: under 60 s).
// --fec-only runs step 3 alone. The FEC's size and SHA-256 are printed, so that two runs
// (before and after a change) can be compared byte for byte.

#include "Bench.h"
#include "BenchSupport.h"
#include "firm/Session.h"
#include "ledger/ChartOfAccounts.h"
#include "ledger/FecExport.h"
#include "ledger/JournalExport.h"
#include "ledger/LedgerStatements.h"
#include "ledger/YearClosing.h"
#include "printing/ReportRenderer.h"
#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/StoreError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using bench::formatMs;
using bench::formatRatio;
using bench::msSince;
using bench::out;

constexpr const char *Bank = "51200001";

// Balanced two-line entries of `year` until the books hold `target` lines.
void fillYear(store::Database &db, int year, int target)
{
    QRandomGenerator dice(0x47444C56);
    // A new firm already has some of these accounts.
    const auto ensure = [&db](const QString &number, const QString &label) {
        if (!receipts::accountExists(db, number))
            receipts::createAccount(db, number, label, {});
    };
    ensure(QString::fromLatin1(Bank), QStringLiteral("BANQUE"));
    ensure(ledger::ResultAccount, QStringLiteral("RESULTAT"));
    const QStringList others{QStringLiteral("62600000"), QStringLiteral("62700000"), QStringLiteral("70600000"),
                             QStringLiteral("70800000")};
    for (const QString &a : others)
        ensure(a, a);
    QStringList clients;
    for (int c = 1; c <= 2000; ++c) {
        clients << receipts::clientAccount(c);
        ensure(clients.last(), QStringLiteral("CLIENT %1").arg(c));
    }
    store::Transaction tx(db, {QStringLiteral("compta")});
    const QString insert = QStringLiteral(
        "INSERT INTO compta.PAIEMENT (NUM_SERIE, NUM_COMPTE, DATE_JOUR, DATE_REGL, CODE, LIBELLE, MONTANT, DEBIT, CREDIT,"
        " DR, BANQCAB, REGLEMT, SITUATION, VALIDE, NSB, CONTREPART, CODSAISIE) VALUES (?, ?, ?, ?, 'REC', 'REGLEMENT', ?, ?, ?, ?, ?,"
        " 'V', 'P', 'N', 0, ?, 'BENCH')");
    const QDate first(year, 1, 1);
    for (int serial = 0; serial + 2 <= target;) {
        const double amount = double(dice.bounded(1000, 200000)) / 100.0;
        const QVariant when = store::storedDateTime(QDateTime(first.addDays(int(dice.bounded(365))), QTime(10, 0)));
        const int kind = int(dice.bounded(4));
        // Bank from a client; client to income; expense from the bank.
        const QString debitAccount = kind == 0 ? QString::fromLatin1(Bank) : kind == 1 ? clients.at(dice.bounded(2000)) : others.at(kind - 2 + 0);
        const QString creditAccount = kind == 0 ? clients.at(dice.bounded(2000)) : kind == 1 ? others.at(2 + int(dice.bounded(2))) : QString::fromLatin1(Bank);
        const int group = serial + 1;
        db.exec(insert, {++serial, debitAccount, when, when, -amount, amount, 0.0, QStringLiteral("D"), QString::fromLatin1(Bank), group});
        db.exec(insert, {++serial, creditAccount, when, when, amount, 0.0, amount, QStringLiteral("R"), QString::fromLatin1(Bank), group});
    }
    tx.commit();
    ledger::recomputeBalances(db);
}

double timeProgram(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(program, arguments);
    if (!p.waitForStarted(-1))
        return -1;
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? msSince(timer) : -1;
}

int runLedgerBench(const QStringList &args)
{
    int lines = 1000000;
    bool hledger = true;
    bool keep = false;
    bool fecOnly = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--lines") && i + 1 < args.size())
            lines = std::max(1000, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--no-hledger"))
            hledger = false;
        else if (args.at(i) == QLatin1String("--keep"))
            keep = true;
        else if (args.at(i) == QLatin1String("--fec-only"))
            fecOnly = true;
    }
    QTemporaryDir dir;
    dir.setAutoRemove(!keep);
    const QString root = dir.filePath(QStringLiteral("cabinet"));
    const int year = QDate::currentDate().year() - 1;
    try {
        store::createFirm(root, store::FirmSetup{});
        store::Database db(root);
        firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::None, firm::AccessLevel::Total));
        QElapsedTimer timer;
        timer.start();
        fillYear(db, year, lines);
        out() << "Année " << year << " : " << lines << " lignes écrites en " << formatMs(msSince(timer)) << Qt::endl;

        const QDate from(year, 1, 1);
        const QDate to(year, 12, 31);
        if (!fecOnly) {
            // 1. The trial balance beside the shell and hledger.
            timer.restart();
            const std::size_t rows = ledger::trialBalance(db, from, to, true).size();
            const double balanceMs = msSince(timer);
            bench::SqliteShell shell;
            shell.calibrate();
            const double shellMs = shell.available()
                ? shell.run(QStringLiteral("SELECT P.NUM_COMPTE, N.LIB1, N.LIB2, SUM(P.DEBIT), SUM(P.CREDIT) FROM PAIEMENT P JOIN NCOMPTE N"
                                           " ON N.NUM_COMPTE = P.NUM_COMPTE WHERE P.NUM_COMPTE <> '' AND P.NUM_COMPTE < '99999999'"
                                           " AND P.DATE_REGL >= '%1' AND P.DATE_REGL < '%2' GROUP BY P.NUM_COMPTE, N.LIB1, N.LIB2;\n")
                                .arg(from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate)),
                            db.databaseFile(QStringLiteral("compta")))
                : -1;
            double hledgerMs = -1;
            if (hledger && !QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty()) {
                const QString journal = dir.filePath(QStringLiteral("journal.txt"));
                QFile f(journal);
                f.open(QIODevice::WriteOnly | QIODevice::Text);
                QTextStream s(&f);
                ledger::exportHledgerJournal(db, s);
                f.close();
                hledgerMs = timeProgram(QStringLiteral("hledger"), {QStringLiteral("-f"), journal, QStringLiteral("balance"), QStringLiteral("--flat")});
            }
            out() << QStringLiteral("  balance : %1 (%2 comptes) ; sqlite3 : %3 ; rapport %4 (objectif ≤ 1.5) ; hledger : %5")
                         .arg(formatMs(balanceMs))
                         .arg(rows)
                         .arg(formatMs(shellMs), formatRatio(balanceMs, shellMs), formatMs(hledgerMs))
                  << Qt::endl;

            // 2. The general ledger to PDF.
            ledger::StatementRequest ledgerRequest;
            ledgerRequest.mode = ledger::StatementMode::GeneralLedger;
            ledgerRequest.from = from;
            ledgerRequest.to = to;
            const double memoryBefore = bench::peakMemoryMb();
            timer.restart();
            auto report = ledger::statementReport(db, ledgerRequest);
            const printing::RenderSummary pdf = printing::renderToPdf(*report, dir.filePath(QStringLiteral("grandlivre.pdf")));
            out() << QStringLiteral("  grand livre en PDF : %1, %2 pages ; mémoire maximale %3 Mo avant, %4 Mo après")
                         .arg(formatMs(msSince(timer)))
                         .arg(pdf.pages)
                         .arg(memoryBefore, 0, 'f', 0)
                         .arg(bench::peakMemoryMb(), 0, 'f', 0)
                  << Qt::endl;
        }

        // 3. The FEC.
        timer.restart();
        QFile fec(dir.filePath(ledger::fecFileName(QStringLiteral("123456789"), year)));
        fec.open(QIODevice::WriteOnly);
        const ledger::FecSummary s = ledger::writeFec(db, year, fec);
        fec.close();
        out() << QStringLiteral("  FEC : %1 pour %2 lignes (objectif < 5 s)").arg(formatMs(msSince(timer))).arg(s.lines) << Qt::endl;
        if (fec.open(QIODevice::ReadOnly)) {
            QCryptographicHash sha(QCryptographicHash::Sha256);
            sha.addData(&fec);
            out() << QStringLiteral("    %1 octets, SHA-256 %2").arg(fec.size()).arg(QString::fromLatin1(sha.result().toHex()))
                  << Qt::endl;
        }

        if (!fecOnly) {
            // 4. The closing.
            timer.restart();
            const ledger::ClosingResult closing = ledger::closeYear(db, year);
            out() << QStringLiteral("  clôture : %1, copie de %2 lignes vérifiée, %3 comptes reportés (objectif < 60 s)")
                         .arg(formatMs(msSince(timer)))
                         .arg(closing.copiedLines)
                         .arg(closing.carriedAccounts)
                  << Qt::endl;
        }
    } catch (const store::StoreError &e) {
        out() << "Erreur : " << e.text() << Qt::endl;
        return 1;
    }
    if (keep)
        out() << "Cabinet gardé dans " << root << Qt::endl;
    return 0;
}

}  // namespace

static const bench::Registration registration("ledger", "balance, grand livre, FEC et clôture d'une année d'un million de lignes",
                                              runLedgerBench);

// ardane_bench sheets: the client sheets of a whole firm to PDF, and the unpaid receipt
// lists over a year of receipts, beside the same statements in the sqlite3 shell.
//
//   ardane_bench sheets [--clients N] [--receipts N] [--keep]
//   ardane_bench sheets --print FIRM FILE     (the sheets alone, on a firm made before)
//
// A new firm gets N clients (1,000), two policies, a family member and a bank each, and R
// receipts (1,000,000) spread over one year on their accounts. Then:
// - the sheets of every client, every section ticked, go to one PDF in a process of its
//   own that only prints, which gives the time and its peak resident memory (targets:
//   under 30 s, memory flat whatever the number of clients);
// - the unpaid lists "Impayées (Positives)" and "Impayées (Toutes)" over the year are read
//   to CSV (the statement and every row formatted; target: under 3 s each), and the same
//   selections run in the sqlite3 shell on the firm's file.

#include "Bench.h"
#include "BenchSupport.h"
#include "printing/ReportCsv.h"
#include "printing/ReportRenderer.h"
#include "sheets/BusinessLists.h"
#include "sheets/SheetReports.h"
#include "store/Database.h"
#include "store/DataRoot.h"
#include "store/FirmSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

using bench::formatMs;
using bench::out;

// Returns the largest resident set size the process has reached so far, as getrusage reports it
// (kibibytes on Linux). The value never goes down, so a reading taken after some work, less one
// taken before it, gives the rise that work caused.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// All receipts fall in the year that starts here, and the list requests and shell queries cover
// that same year. Both sides use the half-open range from YearStart to YearStart plus one year.
const QDate YearStart(2024, 1, 1);

// Writes the whole test firm through one transaction over the five databases it touches. Example
// for client 3: the account is "41100003", the name is names[3] "BERNARD", and the policies are
// P3-0 under companies[3] "ALLIANZ" and P3-1 under companies[4] "GENERALI".
void fillFirm(store::Database &db, int clients, int receipts)
{
    static const char *const names[] = {"DUPONT", "MARTIN", "LEFÈVRE", "BERNARD", "PETIT", "DURAND", "LEROY", "MOREAU"};
    static const char *const companies[] = {"AXA", "GAN", "MMA", "ALLIANZ", "GENERALI"};
    static const char *const situations[] = {"I", "A", "W", "R", "I", "R"};
    // None of the rows written below is committed until tx.commit() at the end of the function.
    store::Transaction tx(db, {QStringLiteral("clients"), QStringLiteral("polices"), QStringLiteral("famille"),
                               QStringLiteral("banques"), QStringLiteral("compta")});
    for (int c = 1; c <= clients; ++c) {
        // The width 5 is only a minimum. Client 42 gets "41100042", and a client above 99,999 gets
        // a longer number. Each receipt rebuilds this same string so that it lands on its client's
        // account.
        const QString account = QStringLiteral("411%1").arg(c, 5, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, NUM_COMPTE, VILLE, SELECTION)"
                               " VALUES (?, ?, 'Anne', ?, 'LYON', 1)"),
                {c, QString::fromUtf8(names[c % 8]), account});
        for (int p = 0; p < 2; ++p)
            db.exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM, SITUATION, COMPAGNIE,"
                                   " DATE_EFFET, PRIME_TTC_FRA, RISQUE) VALUES (?, ?, ?, 'ENCO', ?, '2020-01-01', 100,"
                                   " 'Habitation principale')"),
                    {QStringLiteral("P%1-%2").arg(c).arg(p), c, QString::fromUtf8(names[c % 8]),
                     QString::fromLatin1(companies[(c + p) % 5])});
        db.exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, LIEN_PAREN, NOM_AUTRE, PRENOM_AUT)"
                               " VALUES (?, 1, 'CONJOINT', ?, 'Luc')"),
                {c, QString::fromUtf8(names[c % 8])});
        db.exec(QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE, AGENCE) VALUES (?, 'CIC', 'Centre')"), {c});
    }
    // Receipts go round-robin over the clients. With 1,000 clients, r = 0 goes to client 1, r =
    // 999 to client 1,000 and r = 1,000 back to client 1, so the default 1,000,000 receipts give
    // each client 1,000.
    for (int r = 0; r < receipts; ++r) {
        const int c = r % clients + 1;
        // Every value comes from r. Example r = 34: 34 % 17 == 0, so TOT_DEBIT and NET_CLIENT are
        // both -25. The client is 35 and the policy P35-0, with company companies[0] "AXA". The
        // due date is YearStart + 34 days, 2024-02-04. The situation is situations[4] "I", and
        // CONFIE is 'O' because 34 % 9 is 7. The offset r % 366 stays inside the leap year 2024.
        db.exec(QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, CODE, CIE, NUM_COMPTE, ECHEANCE, TOT_DEBIT, PAYE,"
                               " NET_CLIENT, SITUATION, CONFIE) VALUES (?, 'TE', ?, ?, ?, ?, 0, ?, ?, ?)"),
                {QStringLiteral("P%1-%2").arg(c).arg(r % 2), QString::fromLatin1(companies[(c + r % 2) % 5]),
                 QStringLiteral("411%1").arg(c, 5, 10, QLatin1Char('0')), YearStart.addDays(r % 366),
                 r % 17 == 0 ? -25.0 : 40.0 + r % 90, r % 17 == 0 ? -25.0 : 40.0 + r % 90,
                 QString::fromLatin1(situations[r % 6]), r % 9 == 0 ? QStringLiteral("N") : QStringLiteral("O")});
    }
    tx.commit();
}

// Runs in the child process on an existing firm. It reports the rows, pages and file size that
// renderToPdf gives back, and the peak memory at opening and after printing. It always returns 0.
int printSheets(const QString &root, const QString &pdf)
{
    store::Database db(root);
    // Taken after the database is opened, so the "at opening" figure includes the cost of opening
    // the firm.
    const long before = peakKiB();
    sheets::SheetRequest r;
    r.scope = sheets::SheetScope::All;
    // Every client-sheet section is ticked by adding its field name to the request.
    for (const sheets::SheetSection &s : sheets::sheetSections(sheets::SheetKind::Client))
        r.sections.insert(QString::fromLatin1(s.field));
    // The report is built before the timer starts, so the time measured covers renderToPdf alone.
    sheets::SheetReport report(db, r);
    QElapsedTimer t;
    t.start();
    const printing::RenderSummary done = printing::renderToPdf(report, pdf);
    const double ms = bench::msSince(t);
    const long after = peakKiB();
    // The KiB readings divided by 1024 give MiB, and the file size in bytes divided by 1024 gives
    // KiB. Integer division truncates each figure.
    out() << "  fiches clients         " << done.rows << " fiches, " << done.pages << " pages en " << formatMs(ms) << "\n"
          << "  fichier                " << QFileInfo(pdf).size() / 1024 << " Kio\n"
          << "  mémoire de pointe      " << before / 1024 << " Mio à l'ouverture, " << after / 1024
          << " Mio après l'impression (+" << (after - before) / 1024 << " Mio)\n"
          << Qt::flush;
    return 0;
}

// Runs the same selection as the chosen unpaid list in the sqlite3 shell, on an in-memory main
// database with compta attached. It returns the time shell.run gives, or -1 when there is no
// shell. A negative time from the run also prints the shell's error.
double shellUnpaid(bench::SqliteShell &shell, const QString &root, bool positive)
{
    if (!shell.available())
        return -1;
    const QString compta = store::DataRoot::databaseFile(root, QStringLiteral("compta"));
    // Situations and CONFIE are upper-cased and trimmed after coalesce, so NULL becomes '' and
    // fails both tests. The ACOMPTES sum counts only rows in situation 'D', and it is joined per
    // account. The flag adds TOT_DEBIT > 0 and picks the ordering: by account when set, by company
    // and policy otherwise.
    const QString script =
        QStringLiteral("ATTACH '%1' AS compta;\n"
                       "SELECT C.NUM_SERIE, C.NUM_COMPTE, C.NUM_POLICE, upper(trim(C.CIE)), C.CODE, C.ECHEANCE, C.TOT_DEBIT,"
                       " C.PAYE, C.NET_CLIENT, coalesce(D.MONTANT, 0), C.SITUATION FROM compta.COMPTA C LEFT JOIN"
                       " (SELECT NUM_COMPTE, sum(MONTANT) AS MONTANT FROM compta.ACOMPTES WHERE upper(trim(coalesce(SITUATION, '')))"
                       " = 'D' GROUP BY NUM_COMPTE) D ON D.NUM_COMPTE = C.NUM_COMPTE WHERE"
                       " upper(trim(coalesce(C.SITUATION, ''))) IN ('I', 'A', 'W') AND upper(trim(coalesce(C.CONFIE, ''))) = 'O'"
                       " AND C.ECHEANCE >= '%2' AND C.ECHEANCE < '%3'%4 ORDER BY %5;\n")
            .arg(compta, YearStart.toString(Qt::ISODate), YearStart.addYears(1).toString(Qt::ISODate),
                 positive ? QStringLiteral(" AND C.TOT_DEBIT > 0") : QString(),
                 positive ? QStringLiteral("C.NUM_COMPTE, C.ECHEANCE, C.NUM_SERIE")
                          : QStringLiteral("upper(trim(C.CIE)), C.NUM_POLICE, C.ECHEANCE, C.NUM_SERIE"));
    QString error;
    const double t = shell.run(script, QStringLiteral(":memory:"), &error);
    if (t < 0)
        out() << "  sqlite3 : " << error << Qt::endl;
    return t;
}

int runSheetsBench(const QStringList &arguments)
{
    int clients = 1000;
    int receipts = 1000000;
    bool keep = false;
    QString firm, pdf;
    // Unknown arguments are skipped. "--clients" is raised to at least 1 and "--receipts" to at
    // least 0, so a non-number gives 1 or 0. "--print" is taken only when two more arguments
    // follow it.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--clients") && i + 1 < arguments.size())
            clients = std::max(1, arguments.at(++i).toInt());
        else if (a == QLatin1String("--receipts") && i + 1 < arguments.size())
            receipts = std::max(0, arguments.at(++i).toInt());
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a == QLatin1String("--print") && i + 2 < arguments.size()) {
            firm = arguments.at(++i);
            pdf = arguments.at(++i);
        }
    }
    // A non-empty firm means this is the child started below, and it only prints.
    if (!firm.isEmpty())
        return printSheets(firm, pdf);

    QTemporaryDir dir;
    // The folder, with the firm, the PDF and the CSV, is removed on exit unless --keep is given.
    dir.setAutoRemove(!keep);
    const QString root = dir.filePath(QStringLiteral("cabinet"));
    store::createFirm(root, store::FirmSetup{});
    {
        // This connection is destroyed at the end of the block, before the child process opens the
        // same firm.
        store::Database db(root);
        QElapsedTimer t;
        t.start();
        fillFirm(db, clients, receipts);
        out() << clients << " clients, " << receipts << " quittances sur un an (écrits en " << formatMs(bench::msSince(t))
              << ")" << Qt::endl;
    }

    // The sheets, in a process of its own.
    QProcess child;
    // The child's report lines go straight to this process's output, in place between the lines
    // printed here.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts the same executable as "sheets --print ROOT PDF". The peak memory the child reads
    // then belongs to a process that only opened the firm and printed. The wait below has no
    // timeout, and the child's exit status is not read.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("sheets"), QStringLiteral("--print"), root, dir.filePath(QStringLiteral("fiches.pdf"))});
    child.waitForFinished(-1);

    bench::SqliteShell shell;
    // Calibrated once, before the two lists are timed.
    shell.calibrate();
    store::Database db(root);
    for (const sheets::ListKind kind : {sheets::ListKind::UnpaidPositive, sheets::ListKind::Unpaid}) {
        sheets::ListRequest r;
        r.kind = kind;
        r.from = YearStart;
        // The last day of the year is included, which matches the shell's "< next January 1st".
        r.to = YearStart.addYears(1).addDays(-1);
        sheets::BusinessListReport report(db, r);
        QElapsedTimer t;
        t.start();
        // Both kinds write to the same liste.csv, so the second overwrites the first. The timer
        // covers only the CSV writing, because the report is built before it starts.
        const int rows = printing::writeReportCsv(report, dir.filePath(QStringLiteral("liste.csv")));
        const double ours = bench::msSince(t);
        const double theirs = shellUnpaid(shell, root, kind == sheets::ListKind::UnpaidPositive);
        // The list title is padded to 36 columns so the counts and times line up.
        out() << "  " << QString::fromUtf8(sheets::listKindInfo(kind).title).leftJustified(36) << rows << " lignes en "
              << formatMs(ours) << " (CSV) ; shell sqlite3 " << shell.version() << " : " << formatMs(theirs) << Qt::endl;
    }
    if (keep)
        out() << "  dossier gardé          " << dir.path() << Qt::endl;
    return 0;
}

// Registers the "sheets" command with runSheetsBench as its entry point.
const bench::Registration reg("sheets", "fiches clients en PDF et listes des impayées face au shell sqlite3", runSheetsBench);

}  // namespace

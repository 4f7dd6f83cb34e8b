// ardane_bench claims: the claim file on a firm of many claims.
//
//   ardane_bench claims [--claims N] [--rows N] [--runs N] [--keep]
//
// A new firm gets N claims (50,000) over 400 policies, 12 companies and five years. Then:
// - the advanced claim search by policy number, by product family and period, and by the
//   company's claim number, each the best and median of --runs (20), beside the same
//   statements run by the sqlite3 shell on the file (goal: under 50 ms);
// - a claim list of --rows claims (5,000) printed to PDF through the report engine, by
//   date and grouped by company (goal: under 3 s), beside the shell reading the same rows.
// The shell has no FR collation: it compares texts in binary, on the same data.

#include "Bench.h"
#include "BenchSupport.h"
#include "claims/ClaimReports.h"
#include "claims/ClaimSearch.h"
#include "printing/ReportRenderer.h"
#include "store/Database.h"
#include "store/FirmSetup.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

using bench::out;

// Twelve company codes. fillClaims picks one with `policy % 12`, so a policy always belongs to the
// same company; policy 123, for example, gets GAN. The PDF pass later lists all twelve.
const char *const Companies[] = {"ABC", "AXA", "MAAF", "GAN", "MMA", "MACIF", "AVIVA", "ALLIANZ", "SWISS", "MATMUT",
                                 "GMF", "PACIFICA"};
// Five product families, picked with `i % 5`. Some hold accented letters, which is why they are
// read with fromUtf8 while the company codes use fromLatin1.
const char *const Families[] = {"Auto confort", "Habitation", "Santé", "Prévoyance", "Multirisque pro"};

// Writes the twelve companies, then `claims` claims with values derived only from their index `i`,
// so every run builds the same data.
void fillClaims(store::Database &db, int claims)
{
    // The inserts go into the sinistres and codes_cab databases, the two named here, and are
    // committed once after the loop.
    store::Transaction tx(db, {QStringLiteral("sinistres"), QStringLiteral("codes_cab")});
    for (int c = 0; c < 12; ++c)
        db.exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES (?, ?)"),
                {QString::fromLatin1(Companies[c]), QStringLiteral("Compagnie ") + QString::fromLatin1(Companies[c])});
    const QDate start(2020, 1, 1);
    for (int i = 1; i <= claims; ++i) {
        // Gives policies 1 to 400. Policy 123 comes from i = 122, 522, 922 and so on, so with
        // 50,000 claims the "AN00123" search finds 125 of them.
        const int policy = i % 400 + 1;
        // 37 shares no factor with 1826 (2 × 11 × 83), so i = 1..1826 lands on each of the 1826
        // days once and the claims spread evenly over five years. For example, i = 1 gives
        // 2020-02-07.
        const QDate date = start.addDays((i * 37) % 1826);
        // The claim number is the four-digit year followed by i, so it is unique. The company
        // claim number is "S-" followed by 7·i, so "S-700" matches only i = 100.
        db.exec(QStringLiteral("INSERT INTO sinistres.SINISTRES (NUM_SINISTRE, NUM_POLICE, NUM_CLIENT, NOM_CLIENT,"
                               " PRENOM_CLIENT, COMPAGNIE, FAM_PRODUIT, NUM_SIN_CIE, DATE_SIN, NATURE_SIN, LIB_SIT,"
                               " EVALUATION, COUT, CLOTURE, SELECTION) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                {QString::number(date.year()) + QString::number(i),
                 QStringLiteral("AN") + QString::number(policy).rightJustified(5, QLatin1Char('0')), policy,
                 QStringLiteral("CLIENT%1").arg(policy), QStringLiteral("Prénom"),
                 QString::fromLatin1(Companies[policy % 12]), QString::fromUtf8(Families[i % 5]),
                 QStringLiteral("S-%1").arg(i * 7), store::storedDate(date), QStringLiteral("DDE"),
                 QStringLiteral("En cours"), double((i * 7919) % 500000) / 100.0, double((i * 104729) % 300000) / 100.0});
    }
    // Commits everything written since the transaction was opened.
    tx.commit();
}

// The fastest run and the median run, both in milliseconds.
struct Timing {
    double best = 0;
    double median = 0;
};

// Calls `run` `runs` times and sorts the times. The callers keep runs ≥ 1, so front() exists.
// size()/2 is the upper median: with 20 runs it is the 11th fastest.
template <typename F>
Timing timeRuns(int runs, F &&run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(bench::msSince(t));
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

// Parses the options, builds and fills a new firm, times each search and both PDF lists, and
// prints the shell's time beside each one.
int runClaimsBench(const QStringList &arguments)
{
    int claims = 50000;
    int rows = 5000;
    int runs = 20;
    bool keep = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Options without a value, and unknown words, are ignored. A value that is not a number
        // reads as 0 and is raised to the minimum, so "--claims x" gives 100.
        if (a == QLatin1String("--claims") && i + 1 < arguments.size())
            claims = std::max(100, arguments.at(++i).toInt());
        else if (a == QLatin1String("--rows") && i + 1 < arguments.size())
            rows = std::max(10, arguments.at(++i).toInt());
        else if (a == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else if (a == QLatin1String("--keep"))
            keep = true;
    }
    // The firm lives in a temporary folder, which is deleted on exit unless --keep was given.
    QTemporaryDir dir;
    dir.setAutoRemove(!keep);
    const QString root = dir.filePath(QStringLiteral("cabinet"));
    store::createFirm(root, store::FirmSetup{});
    store::Database db(root);
    {
        QElapsedTimer t;
        t.start();
        fillClaims(db, claims);
        out() << claims << " sinistres écrits en " << qRound(bench::msSince(t)) << " ms" << Qt::endl;
    }
    bench::SqliteShell shell;
    shell.calibrate();
    // The shell reads the sinistres database file directly.
    const QString file = db.databaseFile(QStringLiteral("sinistres"));

    // A named search: the criteria given to searchClaims, plus a WHERE clause for the shell. The
    // criteria are in lower case, while the WHERE clause repeats the stored case, because the
    // shell compares texts in binary.
    struct Search {
        const char *name;
        claims::ClaimCriteria criteria;
        QString shellWhere;
    };
    // The period search ends on 2022-03-31. The shell's clause uses `< '2022-04-01'` so that the
    // whole of the last day is included.
    const std::vector<Search> searches = {
        {"par n° de police", {{}, QStringLiteral("an00123"), {}, {}, {}, {}}, QStringLiteral("NUM_POLICE = 'AN00123'")},
        {"famille et période",
         {QStringLiteral("habitation"), {}, {}, {}, QDate(2022, 1, 1), QDate(2022, 3, 31)},
         QStringLiteral("FAM_PRODUIT = 'Habitation' AND DATE_SIN >= '2022-01-01' AND DATE_SIN < '2022-04-01'")},
        {"n° de sinistre Cie", {{}, {}, {}, QStringLiteral("s-700"), {}, {}}, QStringLiteral("NUM_SIN_CIE = 'S-700'")},
    };
    out() << "\nRecherche avancée (meilleur / médiane de " << runs << ", objectif 50 ms)\n";
    for (const Search &s : searches) {
        size_t found = 0;
        // `found` keeps the count from the last run, and that count is printed.
        const Timing t = timeRuns(runs, [&] { found = claims::searchClaims(db, s.criteria).size(); });
        QString shellText = QStringLiteral("n/d");
        if (shell.available()) {
            // NOT INDEXED makes SQLite scan the whole table rather than use an index.
            const QString script = QStringLiteral("SELECT * FROM SINISTRES NOT INDEXED WHERE %1 ORDER BY NUM_SINISTRE;\n")
                                       .arg(s.shellWhere);
            // A negative time from the shell is printed as "erreur". Without a shell, the column
            // shows "n/d".
            const double ms = shell.run(script, file);
            shellText = ms < 0 ? QStringLiteral("erreur") : QString::number(ms, 'f', 1) + QStringLiteral(" ms");
        }
        out() << "  " << QString::fromUtf8(s.name).leftJustified(22) << QString::number(t.best, 'f', 1) << " / "
              << QString::number(t.median, 'f', 1) << " ms  (" << found << " trouvés)   sqlite3 : " << shellText
              << "\n";
    }

    // A period holding about `rows` claims of every company.
    const int days = std::max(1, int(double(rows) * 1826.0 / claims));
    // With the defaults, days = 5000 × 1826 / 50000 = 182.6, truncated to 182. At about 27.4
    // claims a day, that gives about 4,980 claims, from 2021-01-01 to 2021-07-01.
    const QDate from(2021, 1, 1);
    const QDate to = from.addDays(days - 1);
    // Passing every company means no claim in the period is left out by the company filter.
    QStringList companies;
    for (const char *c : Companies)
        companies << QString::fromLatin1(c);
    out() << "\nListe des sinistres en PDF (objectif 3 s)\n";
    // The first pass is ordered by date, the second is grouped by company.
    for (const bool grouped : {false, true}) {
        claims::ClaimListReport report(db, from, to, companies, grouped);
        QElapsedTimer t;
        t.start();
        // Both passes write the same liste.pdf, so the grouped list replaces the first one.
        const printing::RenderSummary done = printing::renderToPdf(report, dir.filePath(QStringLiteral("liste.pdf")));
        const double ms = bench::msSince(t);
        QString shellText = QStringLiteral("n/d");
        if (shell.available()) {
            // The shell orders by date, then evaluation and cost descending, then claim number,
            // with COMPAGNIE first in the grouped pass. The end bound is the day after `to`, used
            // with `<`.
            const QString script =
                QStringLiteral("SELECT * FROM SINISTRES NOT INDEXED WHERE DATE_SIN >= '%1' AND DATE_SIN < '%2'"
                               " ORDER BY %3DATE_SIN, EVALUATION DESC, COUT DESC, NUM_SINISTRE;\n")
                    .arg(from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate),
                         grouped ? QStringLiteral("COMPAGNIE, ") : QString());
            const double shellMs = shell.run(script, file);
            shellText = shellMs < 0 ? QStringLiteral("erreur") : QString::number(shellMs, 'f', 1) + QStringLiteral(" ms");
        }
        // The row and page counts come from the render summary.
        out() << "  " << (grouped ? "par compagnie" : "par date     ") << "  " << done.rows << " sinistres, " << done.pages
              << " pages : " << qRound(ms) << " ms   sqlite3 (lecture des lignes) : " << shellText << "\n";
    }
    if (keep)
        out() << "  dossier gardé          " << dir.path() << "\n";
    out() << Qt::flush;
    return 0;
}

// Registers the bench under the command "claims".
const bench::Registration reg("claims", "sinistres : recherche avancée et liste en PDF sur 50 000 sinistres",
                              runClaimsBench);

}  // namespace

// ardane_bench search: the advanced client search "name prefix + postal code" on a demo
// firm of 99,999 clients, from the boxes to the results grid filled, beside the same
// statement run by the sqlite3 command-line shell on the same file.
//
//   ardane_bench search [--clients N] [--firm DIR] [--keep] [--runs N]
//
// The boxes are taken from the client in the middle of the firm: the first three letters
// of its name and its postal code. The goal is a grid filled in under 200 ms.
//
// The shell has neither the FR collation nor the fold() function: it runs the nearest
// statement it can (LIKE, which ignores the case of ASCII letters only, and a binary
// order). Its time is measured around the process, less the start and stop of an empty
// shell. Always exits 0; a step that fails prints its error.

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "clients/SearchRoutines.h"
#include "clients/ui/AdvancedSearchDlg.h"
#include "firm/Session.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using bench::formatMs;
using bench::formatRatio;
using bench::msSince;
using bench::out;

constexpr double GoalMs = 200.0;

int runBench(const QStringList &args)
{
    int clients = admin::MaxDemoClients;
    int runs = 10;
    bool keep = false;
    QString existing;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--clients") && i + 1 < args.size())
            clients = std::clamp(args.at(++i).toInt(), 1, admin::MaxDemoClients);
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--firm") && i + 1 < args.size())
            existing = QDir(args.at(++i)).absolutePath();
        else if (args.at(i) == QLatin1String("--keep"))
            keep = true;
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/ardane-bench-XXXXXX"));
    work.setAutoRemove(!keep);
    const QString root = existing.isEmpty() ? work.path() + QStringLiteral("/cabinet") : existing;
    if (existing.isEmpty())
        bench::createDemoFirm(root, clients);
    else
        out() << "Cabinet existant : " << root << Qt::endl;

    firm::CurrentUser user;
    user.userName = QStringLiteral("ADMIN");
    user.administrator = true;
    user.clients = firm::AccessLevel::Total;
    user.policies = firm::AccessLevel::Total;
    user.accounting = firm::AccessLevel::Total;
    firm::session().currentUser = user;

    store::Database db(root);
    clients::ClientSearchBoxes boxes;
    try {
        QSqlQuery probe = db.exec(QStringLiteral("SELECT NOM, CODE_POSTAL FROM clients.CLIENTS"
                                                 " ORDER BY NUM_CLIENT LIMIT 1 OFFSET ?"),
                                  {std::max(0, clients / 2 - 1)});
        if (!probe.next()) {
            out() << "Aucun client dans le cabinet." << Qt::endl;
            return 0;
        }
        boxes.name = probe.value(0).toString().left(3);
        boxes.postalCode = probe.value(1).toString().trimmed();
    } catch (const store::StoreError &e) {
        out() << "Lecture du client témoin : " << e.text() << Qt::endl;
        return 0;
    }
    out() << QStringLiteral("Recherche avancée : Nom* = « %1 », C.P. / dép. = « %2 »").arg(boxes.name, boxes.postalCode)
          << Qt::endl;

    // Ours: the routine, the rows as the grid shows them, the grid filled and drawn.
    clients::ui::SearchResultsDlg results;
    results.show();
    QApplication::processEvents();
    const QStringList headers = {QStringLiteral("N° Client"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
                                 QStringLiteral("Adresse 1"), QStringLiteral("Adresse 2"), QStringLiteral("CP"),
                                 QStringLiteral("Ville"), QStringLiteral("Profession")};
    std::vector<double> samples;
    int found = 0;
    QString error;
    try {
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            const clients::ClientSearchResult result = clients::advancedClientSearch(db, boxes);
            QList<QStringList> rows;
            rows.reserve(result.clients.size());
            for (const clients::FoundClient &c : result.clients)
                rows.append({QString::number(c.number), c.nom, c.prenom, c.adresse1, c.adresse2, c.codePostal, c.ville,
                             c.profession});
            results.setResults(QStringLiteral("%1 clients trouvés").arg(rows.size()), headers, rows);
            results.grid()->grab();
            samples.push_back(msSince(timer));
            found = results.grid()->model()->rowCount();
        }
    } catch (const store::StoreError &e) {
        error = e.text();
    }

    // The shell: the nearest statement it can run, on the same file.
    bench::SqliteShell shell;
    shell.calibrate();
    double shellMs = -1;
    QString shellError;
    if (shell.available()) {
        const QString pattern = bench::sqlText(boxes.name + QLatin1Char('%'));
        const QString statement =
            QStringLiteral("SELECT NUM_CLIENT, NOM, PRENOM, ADRESSE1, ADRESSE2, CODE_POSTAL, VILLE, PROFESSION"
                           " FROM clients.CLIENTS WHERE (NOM LIKE %1 OR NOM2 LIKE %1) AND CODE_POSTAL = %2"
                           " ORDER BY NOM, PRENOM, NUM_CLIENT;\n")
                .arg(pattern, bench::sqlText(boxes.postalCode));
        QString script = QStringLiteral(".output /dev/null\nATTACH %1 AS clients;\n")
                             .arg(bench::sqlText(db.databaseFile(QStringLiteral("clients"))));
        for (int r = 0; r < runs; ++r)
            script += statement;
        const double total = shell.run(script, QStringLiteral(":memory:"), &shellError);
        shellMs = total < 0 ? -1 : total / runs;
    } else {
        shellError = QStringLiteral("sqlite3 introuvable");
    }

    std::sort(samples.begin(), samples.end());
    const double first = samples.empty() ? -1 : samples.front();
    const double median = samples.empty() ? -1 : samples.at(samples.size() / 2);
    const double worst = samples.empty() ? -1 : samples.back();
    out() << "\n" << QStringLiteral("").leftJustified(46) << QStringLiteral("Ardane").rightJustified(12)
          << QStringLiteral("sqlite3").rightJustified(12) << QStringLiteral("Ardane/sqlite3").rightJustified(16) << "\n";
    out() << QStringLiteral("Recherche + grille remplie (médiane de %1)").arg(samples.size()).leftJustified(46)
          << formatMs(median).rightJustified(12) << formatMs(shellMs).rightJustified(12)
          << formatRatio(median, shellMs).rightJustified(16) << "\n";
    out() << QStringLiteral("  meilleure / pire").leftJustified(46)
          << (formatMs(first) + QStringLiteral(" / ") + formatMs(worst)).rightJustified(24) << "\n";
    out() << QStringLiteral("Clients trouvés : %1").arg(found) << "\n";
    if (!error.isEmpty())
        out() << "Erreur : " << error << "\n";
    if (!shellError.isEmpty())
        out() << "Shell : " << shellError << "\n";
    out() << QStringLiteral("Objectif : grille remplie en moins de %1 ms : %2")
                 .arg(GoalMs)
                 .arg(worst >= 0 && worst < GoalMs ? QStringLiteral("atteint (pire mesure)")
                      : median >= 0 && median < GoalMs ? QStringLiteral("atteint (médiane), dépassé au pire")
                                                       : QStringLiteral("NON atteint"))
          << "\n";
    out() << "Le shell compare NOM avec LIKE (casse ASCII seulement, sans les accents) et trie en binaire ;"
             " Ardane compare sans casse ni accents (fold) et trie avec la collation FR.\n";
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    out().flush();
    return 0;
}

}  // namespace

static const bench::Registration registration("search", "recherche avancée « début de nom + code postal » face au "
                                                        "shell sqlite3",
                                              runBench);

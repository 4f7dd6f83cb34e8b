// ardane_bench ui: times the main window on a large demo firm: moving to the next client
// and repainting the whole window, the same in the policy mode, and switching between
// the two modes.
//
//   ardane_bench ui [--clients N] [--moves N] [--firm DIR] [--keep]
//
// --clients: size of the demo firm (99,999, the largest a firm's numbering allows);
// --moves: moves measured in each mode (200); --firm: measure an existing firm instead of
// making one (the moves post nothing, so it is only read); --keep: keep the temporary
// folder and say where it is. Each move is the toolbar's "Enregistrement suivant" (the
// mode's tables re-read, then the next row) followed by a grab() of the main window,
// which paints every widget of the page in front. Always exits 0; a step that fails
// prints its error in its row.

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "clients/DataModuleClients.h"
#include "clients/ui/ClientPage.h"
#include "firm/Session.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::out;

using bench::msSince;

// The times of one repeated step: mean, median and slowest, in milliseconds.
struct Timings {
    QString label;
    std::vector<double> samples;
    QString error;

    double mean() const
    {
        double sum = 0;
        for (double s : samples)
            sum += s;
        return samples.empty() ? -1 : sum / double(samples.size());
    }
    double quantile(double q) const
    {
        if (samples.empty())
            return -1;
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
    }
};

QString ms(double value) { return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', 2); }

void print(const std::vector<Timings> &rows)
{
    int width = 0;
    for (const Timings &r : rows)
        width = std::max(width, int(r.label.size()));
    width += 2;
    out() << "\n"
          << QStringLiteral("Opération").leftJustified(width) << QStringLiteral("fois").rightJustified(6)
          << QStringLiteral("moyenne").rightJustified(10) << QStringLiteral("médiane").rightJustified(10)
          << QStringLiteral("p95").rightJustified(10) << QStringLiteral("max").rightJustified(10) << "   (ms)\n";
    out() << QString(width + 46, QLatin1Char('-')) << "\n";
    for (const Timings &r : rows) {
        out() << r.label.leftJustified(width) << QString::number(r.samples.size()).rightJustified(6)
              << ms(r.mean()).rightJustified(10) << ms(r.quantile(0.5)).rightJustified(10)
              << ms(r.quantile(0.95)).rightJustified(10) << ms(r.quantile(1.0)).rightJustified(10) << "\n";
        if (!r.error.isEmpty())
            out() << "    erreur : " << r.error << "\n";
    }
    out() << Qt::flush;
}

// Runs `step` `count` times, timing each run; stops at the first failure.
template <typename Step>
Timings measure(const QString &label, int count, Step &&step)
{
    Timings t;
    t.label = label;
    try {
        for (int i = 0; i < count; ++i) {
            QElapsedTimer timer;
            timer.start();
            if (!step(i)) {
                t.error = QStringLiteral("arrêt après %1 fois : pas d'enregistrement suivant").arg(i);
                break;
            }
            t.samples.push_back(msSince(timer));
        }
    } catch (const store::StoreError &e) {
        t.error = e.text();
    }
    return t;
}

int runBench(const QStringList &args)
{
    int clients = admin::MaxDemoClients;
    int moves = 200;
    bool keep = false;
    QString existing;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--clients") && i + 1 < args.size())
            clients = std::clamp(args.at(++i).toInt(), 1, admin::MaxDemoClients);
        else if (args.at(i) == QLatin1String("--moves") && i + 1 < args.size())
            moves = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--firm") && i + 1 < args.size())
            existing = QDir(args.at(++i)).absolutePath();
        else if (args.at(i) == QLatin1String("--keep"))
            keep = true;
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/ardane-bench-XXXXXX"));
    work.setAutoRemove(!keep);
    const QString root = existing.isEmpty() ? work.path() + QStringLiteral("/cabinet") : existing;
    if (existing.isEmpty()) {
        bench::createDemoFirm(root, clients);
    } else {
        out() << "Cabinet existant : " << root << Qt::endl;
    }

    // An administrator with every right, as the firm's manager works.
    firm::CurrentUser user;
    user.userName = QStringLiteral("ADMIN");
    user.administrator = true;
    firm::session().currentUser = user;

    store::Database db(root);
    clients::TDataModuleClients module(db);
    std::vector<Timings> rows;
    {
        QElapsedTimer timer;
        timer.start();
        module.open();
        shell::TMainFormArdo window(db);
        window.setClientModule(module);
        window.show();
        QApplication::processEvents();
        window.grab();
        Timings opening;
        opening.label = QStringLiteral("Ouverture des curseurs et de la fenêtre principale");
        opening.samples.push_back(msSince(timer));
        rows.push_back(opening);

        const auto nextAndPaint = [&window](int) {
            const bool moved = window.navigate(controls::ModeWindow::Move::Next);
            window.grab();
            return moved;
        };
        const auto nextOnly = [&window](int) { return window.navigate(controls::ModeWindow::Move::Next); };

        window.changeMode(firm::ActiveMode::Clients);
        window.navigate(controls::ModeWindow::Move::First);
        rows.push_back(measure(QStringLiteral("Client suivant + grab() de la fenêtre"), moves, nextAndPaint));
        rows.push_back(measure(QStringLiteral("Client suivant, sans dessin"), moves, nextOnly));
        window.grab();
        rows.push_back(measure(QStringLiteral("grab() seul (fiche client)"), moves, [&window](int) {
            window.grab();
            return true;
        }));

        window.changeMode(firm::ActiveMode::Policies);
        window.navigate(controls::ModeWindow::Move::First);
        rows.push_back(measure(QStringLiteral("Police suivante + grab() de la fenêtre"), moves, nextAndPaint));
        rows.push_back(measure(QStringLiteral("Police suivante, sans dessin"), moves, nextOnly));

        const int switches = std::max(1, moves / 4);
        rows.push_back(measure(QStringLiteral("Clients -> Polices -> Clients + grab() à chaque fois"), switches,
                               [&window](int) {
                                   const bool ok = window.changeMode(firm::ActiveMode::Clients);
                                   window.grab();
                                   const bool back = window.changeMode(firm::ActiveMode::Policies);
                                   window.grab();
                                   return ok && back;
                               }));
        window.changeMode(firm::ActiveMode::Clients);
        window.navigate(controls::ModeWindow::Move::Last);
        rows.push_back(measure(QStringLiteral("Dernier client <-> premier client + grab()"), std::max(1, moves / 4),
                               [&window](int i) {
                                   const bool moved = window.navigate(
                                       i % 2 ? controls::ModeWindow::Move::Last : controls::ModeWindow::Move::First);
                                   window.grab();
                                   return moved;
                               }));
        window.releaseClientModule();
    }
    module.close();

    out() << "\nArdane : fenêtre principale sur " << root << " (plateforme " << QApplication::platformName() << ")";
    print(rows);
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    return 0;
}

}  // namespace

static const bench::Registration registration("ui", "fenêtre principale : client suivant, changement de mode",
                                              runBench);

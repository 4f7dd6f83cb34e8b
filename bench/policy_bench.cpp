// ardane_bench policies: times the list of new policies without receipt and the question
// asked at exit on a firm of about 100,000 policies and 1,000,000 receipts, then the
// policy window's next policy with each of its pages shown.
//
//   ardane_bench policies [--clients N] [--receipts N] [--moves N] [--firm DIR] [--keep]
//
// --clients: size of the demo firm (54,100: one to three policies each, about 100,000
// policies); --receipts: receipts written (1,000,000), a fifth in COMPTA (open) and the
// rest in COMPTAR (settled), spread over every policy but one in fifty, so that the list
// has policies to show; --firm: measure an existing firm instead (nothing is written to
// it); --moves: policies moved through for each page of the policy window (50); --keep:
// keep the temporary folder and say where it is. The receipts are written
// straight into the tables with one prepared statement per table, in one transaction.
// Always exits 0; a step that fails prints its error in its row.

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "clients/DataModuleClients.h"
#include "controls/DbGrids.h"
#include "controls/ModeWindow.h"
#include "firm/Session.h"
#include "policies/RoutinesPolices.h"
#include "policies/ui/PolicyPage.h"
#include "policies/ui/PolicyPages.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/StoreError.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::out;

using bench::msSince;

struct Row {
    QString label;
    double best = -1;     // ms, best of the runs
    double worst = -1;
    QString result;       // what the step found
    QString error;
};

// Runs `step` `runs` times; keeps the best and worst times and the last result.
Row measure(const QString &label, int runs, const std::function<QString()> &step)
{
    Row row;
    row.label = label;
    try {
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            row.result = step();
            const double t = msSince(timer);
            row.best = row.best < 0 ? t : std::min(row.best, t);
            row.worst = std::max(row.worst, t);
        }
    } catch (const store::StoreError &e) {
        row.error = e.text();
    }
    return row;
}

// One prepared insert per receipt table, the values bound row by row, in one transaction.
qint64 writeReceipts(store::Database &db, qint64 count)
{
    struct Policy {
        QString number;
        QString account;
        QString company;
    };
    std::vector<Policy> policies;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE, NUM_COMPTE, COMPAGNIE FROM polices.POLICES"
                                             " ORDER BY NUM_SERIE"));
        int n = 0;
        while (q.next()) {
            // One policy in fifty keeps no receipt.
            if (++n % 50 == 0)
                continue;
            policies.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
        }
    }
    if (policies.empty())
        throw store::StoreError(store::StoreError::Usage, QStringLiteral("Le cabinet n'a aucune police."));

    // COMPTAR has no VALIDE: a settled receipt is past validation.
    static const char *const insert =
        "INSERT INTO compta.%1 (ECHEANCE, CODE, CIE, NUM_COMPTE, NUM_POLICE, TOTAL_CIE, NET_CLIENT, SITUATION,"
        " PAYE, DATE_JOUR) VALUES (?, 'QT', ?, ?, ?, ?, ?, ?, ?, ?)";
    store::Transaction tx(db, {QStringLiteral("compta")});
    QSqlQuery open(db.connection());
    QSqlQuery settled(db.connection());
    if (!open.prepare(QString::fromLatin1(insert).arg(QStringLiteral("COMPTA")))
        || !settled.prepare(QString::fromLatin1(insert).arg(QStringLiteral("COMPTAR"))))
        throw store::StoreError(store::StoreError::Engine, open.lastError().text() + settled.lastError().text());
    const QDate first = QDate::currentDate().addYears(-5);
    for (qint64 i = 0; i < count; ++i) {
        const Policy &p = policies[size_t(i % qint64(policies.size()))];
        const bool isOpen = i % 5 == 0;
        QSqlQuery &q = isOpen ? open : settled;
        const double amount = 50.0 + double(i % 900);
        const QDate due = first.addDays(int(i % 1800));
        q.addBindValue(due.toString(Qt::ISODate));
        q.addBindValue(p.company);
        q.addBindValue(p.account);
        q.addBindValue(p.number);
        q.addBindValue(amount * 0.85);
        q.addBindValue(amount);
        q.addBindValue(isOpen ? QStringLiteral("I") : QStringLiteral("R"));
        q.addBindValue(isOpen ? 0.0 : amount);
        q.addBindValue(due.toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
        if (!q.exec())
            throw store::StoreError(store::StoreError::Engine, q.lastError().text());
    }
    tx.commit();
    return count;
}

// The policy window on the same firm: the next policy, its fields and the page shown read
// again and the window drawn, for each page that has rows. The goal is 100 ms a move.
void windowRows(store::Database &db, int moves, std::vector<Row> &rows)
{
    firm::CurrentUser user;
    user.userName = QStringLiteral("ADMIN");
    user.administrator = true;
    user.policies = firm::AccessLevel::Total;
    firm::session().currentUser = user;
    clients::TDataModuleClients module(db);
    try {
        module.open();
    } catch (const store::StoreError &e) {
        Row failed;
        failed.label = QStringLiteral("Fiche police");
        failed.error = e.text();
        rows.push_back(failed);
        return;
    }
    {
        shell::TMainFormArdo window(db);
        window.setClientModule(module);
        window.show();
        QApplication::processEvents();
        auto *page = static_cast<policies::ui::TMDIChildPolices *>(window.policiesChild());
        // A demo policy with an incorrect fraction would stop the run on its warning.
        page->showWarning = [](const QString &) {};
        window.changeMode(firm::ActiveMode::Policies);
        const struct {
            int page;
            const char *name;
        } shown[] = {{0, "Ttes les pol."}, {1, "Garanties"}, {5, "Avenants"}, {7, "Quit."},
                     {8, "Hist Quit."},    {9, "Règlmts"},   {10, "Compte"},  {11, "Sinistres"}};
        for (const auto &p : shown) {
            window.navigate(controls::ModeWindow::Move::First);
            page->pages()->showPage(p.page);
            QApplication::processEvents();
            rows.push_back(measure(QStringLiteral("Police suivante, page « %1 » (objectif 100 ms)")
                                       .arg(QString::fromUtf8(p.name)),
                                   moves, [&window, page] {
                                       window.navigate(controls::ModeWindow::Move::Next);
                                       QApplication::processEvents();
                                       window.grab();
                                       return page->pages()->table(page->pages()->currentPage())
                                                  ? QStringLiteral("%1 lignes").arg(
                                                        page->pages()->grid(page->pages()->currentPage())
                                                            ->model()
                                                            ->rowCount())
                                                  : QString();
                                   }));
        }
        window.releaseClientModule();
    }
    module.close();
}

int runBench(const QStringList &args)
{
    int clients = 54100;
    qint64 receipts = 1000000;
    int moves = 50;
    bool keep = false;
    QString existing;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--clients") && i + 1 < args.size())
            clients = std::clamp(args.at(++i).toInt(), 1, admin::MaxDemoClients);
        else if (args.at(i) == QLatin1String("--receipts") && i + 1 < args.size())
            receipts = std::max<qint64>(1, args.at(++i).toLongLong());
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
        store::Database db(root);
        QElapsedTimer timer;
        timer.start();
        timer.restart();
        const qint64 written = writeReceipts(db, receipts);
        out() << QStringLiteral("  %1 quittances écrites (COMPTA et COMPTAR) en %2 s")
                     .arg(written)
                     .arg(msSince(timer) / 1000.0, 0, 'f', 1)
              << Qt::endl;
    } else {
        out() << "Cabinet existant : " << root << Qt::endl;
    }

    store::Database db(root);
    const auto count = [&db](const char *sql) { return db.scalar(QString::fromLatin1(sql)).toLongLong(); };
    out() << QStringLiteral("  polices : %1 ; quittances : %2 en cours, %3 réglées")
                 .arg(count("SELECT COUNT(*) FROM polices.POLICES"))
                 .arg(count("SELECT COUNT(*) FROM compta.COMPTA"))
                 .arg(count("SELECT COUNT(*) FROM compta.COMPTAR"))
          << Qt::endl;

    const auto listOf = [&db](int days) {
        return [&db, days] {
            return QStringLiteral("%1 polices").arg(policies::newPoliciesWithoutReceipt(db, days).size());
        };
    };
    const auto askedAtExit = [&db](int days) {
        return [&db, days] {
            return policies::hasNewPoliciesWithoutReceipt(db, QDate::currentDate(), days) ? QStringLiteral("oui")
                                                                                          : QStringLiteral("non");
        };
    };
    std::vector<Row> rows;
    rows.push_back(measure(QStringLiteral("Liste sans quittance, 10 jours"), 5, listOf(10)));
    rows.push_back(measure(QStringLiteral("Liste sans quittance, 999 jours"), 3, listOf(999)));
    rows.push_back(measure(QStringLiteral("Question de sortie (10 jours)"), 5, askedAtExit(10)));
    rows.push_back(measure(QStringLiteral("Question de sortie (999 jours)"), 5, askedAtExit(999)));
    // The worst case of the question: no policy made lately, every recent one examined.
    rows.push_back(measure(QStringLiteral("Question de sortie, dans 3 ans (aucune)"), 5, [&db] {
        return policies::hasNewPoliciesWithoutReceipt(db, QDate::currentDate().addYears(3), 10) ? QStringLiteral("oui")
                                                                                                : QStringLiteral("non");
    }));

    windowRows(db, moves, rows);

    int width = 0;
    for (const Row &r : rows)
        width = std::max(width, int(r.label.size()));
    width += 2;
    out() << "\nArdane : polices sans quittance sur " << root << "\n\n"
          << QStringLiteral("Opération").leftJustified(width) << QStringLiteral("meilleur").rightJustified(12)
          << QStringLiteral("pire").rightJustified(12) << "   résultat\n"
          << QString(width + 40, QLatin1Char('-')) << "\n";
    for (const Row &r : rows) {
        out() << r.label.leftJustified(width) << QString::number(r.best, 'f', 1).rightJustified(9) << " ms"
              << QString::number(r.worst, 'f', 1).rightJustified(9) << " ms   " << r.result << "\n";
        if (!r.error.isEmpty())
            out() << "    erreur : " << r.error << "\n";
    }
    out() << Qt::flush;
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    return 0;
}

}  // namespace

static const bench::Registration registration("policies", "polices sans quittance et question de sortie",
                                              runBench);

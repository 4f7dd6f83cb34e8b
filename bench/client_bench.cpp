// ardane_bench client: times the client window's page controls on a large demo firm:
// moving to a client with many policies and receipts and back, both page controls
// following the client.
//
//   ardane_bench client [--clients N] [--moves N] [--policies N] [--receipts N] [--firm DIR] [--keep]
//
// --clients: size of the demo firm (99,999 by default); --moves: moves measured (100);
// --policies, --receipts: what the heavy client is given (30 and 300); --firm: an existing
// firm, to which the heavy client is added; --keep: keep the temporary folder. The goal
// is a move under 100 ms with the receipts page in front. Always exits 0; a step that
// fails prints its error.

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "clients/DataModuleClients.h"
#include "clients/RoutinesClients.h"
#include "clients/ui/ClientLowerPages.h"
#include "clients/ui/ClientPage.h"
#include "clients/ui/ClientUpperPages.h"
#include "firm/Session.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

using bench::msSince;
using bench::out;

// One row of the results table: the time of each move in ms, and the error that stopped it, if
// any.
struct Sample {
    QString label;
    std::vector<double> ms;
    QString error;
};

// Takes `values` by copy and sorts it, then reads index min(size−1, floor(q·size)). With 100
// moves, q = 0.5 reads index 50, q = 0.95 reads 95, and q = 1.0 reads 100, clamped to 99, the
// maximum. When there are no times it returns −1, which is printed as "-1.00".
double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

// A client given `policies` policies and `receipts` open receipts (and as many lines on
// its account), in one transaction: a new client, or the one in the middle of the
// numbers when every number is taken.
int addHeavyClient(store::Database &db, int policies, int receipts)
{
    // A positive number is a free client number, and a client "LOURD" is created with it.
    // Otherwise the heavy client is the lowest existing number from MaxClientNumber/2 upward.
    int number = clients::firstFreeClientNumber(db);
    if (number > 0)
        clients::CreateClient(db, QStringLiteral("LOURD"), number);
    else
        number = db.scalar(QStringLiteral("SELECT MIN(NUM_CLIENT) FROM clients.CLIENTS WHERE NUM_CLIENT >= ?"),
                           {clients::MaxClientNumber / 2})
                     .toInt();
    // Policies, receipts and payments are all tied to this account number, derived from the client
    // number.
    const QString account = clients::clientAccountNumber(number);
    // Policy numbers of this run, so that a firm kept from an earlier run takes them.
    const QString prefix = QStringLiteral("B%1-%2-").arg(QDateTime::currentSecsSinceEpoch() % 100000).arg(number);
    // Every insert goes into polices and compta and is committed once before the number is
    // returned.
    store::Transaction tx(db, {QStringLiteral("polices"), QStringLiteral("compta")});
    // Effective dates start on 2015-01-01 and are 40 days apart.
    for (int p = 0; p < policies; ++p)
        db.exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, SITUATION, DATE_EFFET)"
                               " VALUES (?, ?, ?, 'ENCO', ?)"),
                {prefix + QString::number(p), number, account,
                 QDate(2015, 1, 1).addDays(p * 40).toString(Qt::ISODate)});
    for (int r = 0; r < receipts; ++r) {
        // Receipts go round-robin over the policies. The max(1, …) keeps the modulo defined when
        // --policies is 0.
        const QString policy = prefix + QString::number(r % std::max(1, policies));
        // Due dates are 12 days apart, so 300 receipts cover 3,588 days.
        const QString due = QDate(2015, 1, 1).addDays(r * 12).toString(Qt::ISODate);
        db.exec(QStringLiteral("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, TOTAL_CIE,"
                               " NUM_POLICE, SITUATION, PAYE, NET_CLIENT) VALUES (?, 'CPT', 'AXA', ?, 120, 100, ?, 'I',"
                               " 0, 120)"),
                {due, account, policy});
        // Each receipt gets one payment line on the same account, dated at its due date with
        // midnight appended.
        db.exec(QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, CODE, LIBELLE, DEBIT, CREDIT,"
                               " MONTANT, DR) VALUES (?, ?, 'REG', 'Règlement', 0, 120, 120, 'R')"),
                {account, due + QStringLiteral("T00:00:00")});
    }
    tx.commit();
    return number;
}

// Builds or opens the firm, adds the heavy client, opens the main window in client mode, times
// four kinds of move, and prints the median, p95 and maximum of each.
int runBench(const QStringList &args)
{
    int clientCount = admin::MaxDemoClients;
    int moves = 100;
    int policies = 30;
    int receipts = 300;
    bool keep = false;
    QString existing;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // The client count is clamped to 1..MaxDemoClients. The other numbers are floored at 0 or
        // 1, a missing value is ignored, and --firm is made absolute.
        if (a == QLatin1String("--clients") && hasValue)
            clientCount = std::clamp(args.at(++i).toInt(), 1, admin::MaxDemoClients);
        else if (a == QLatin1String("--moves") && hasValue)
            moves = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--policies") && hasValue)
            policies = std::max(0, args.at(++i).toInt());
        else if (a == QLatin1String("--receipts") && hasValue)
            receipts = std::max(0, args.at(++i).toInt());
        else if (a == QLatin1String("--firm") && hasValue)
            existing = QDir(args.at(++i)).absolutePath();
        else if (a == QLatin1String("--keep"))
            keep = true;
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/ardane-bench-XXXXXX"));
    work.setAutoRemove(!keep);
    // With --firm, the firm is used in place and is never inside `work`, so the heavy client stays
    // in it after the run.
    const QString root = existing.isEmpty() ? work.path() + QStringLiteral("/cabinet") : existing;
    if (existing.isEmpty())
        bench::createDemoFirm(root, clientCount);
    else
        out() << "Cabinet existant : " << root << Qt::endl;

    // An administrator with total access to clients, policies and accounting is set on the session
    // before the window is built.
    firm::CurrentUser user;
    user.userName = QStringLiteral("ADMIN");
    user.administrator = true;
    user.clients = firm::AccessLevel::Total;
    user.policies = firm::AccessLevel::Total;
    user.accounting = firm::AccessLevel::Total;
    firm::session().currentUser = user;

    std::vector<Sample> rows;
    // A StoreError raised while preparing ends the measures and shows up as a "Préparation" row
    // with its text.
    try {
        store::Database db(root);
        const int heavy = addHeavyClient(db, policies, receipts);
        out() << "Client " << heavy << " : " << policies << " polices, " << receipts << " quittances" << Qt::endl;
        // The light client is the heavy client's neighbour by number: heavy − 1, or 2 when heavy
        // is 1. If it does not exist, locate fails and the sample records "client introuvable".
        const int light = heavy > 1 ? heavy - 1 : heavy + 1;

        // The module is opened before the window uses it, released at the end of the window's
        // scope before the window is destroyed, and closed only after that.
        clients::TDataModuleClients module(db);
        module.open();
        {
            shell::TMainFormArdo window(db);
            window.setClientModule(module);
            window.show();
            window.changeMode(firm::ActiveMode::Clients);
            // Lets the mode change take effect before the clients child window and its pages are
            // read.
            QApplication::processEvents();
            clients::ui::TMDIChildClients *child = window.clientsChild();
            clients::ui::ClientLowerPages *lower = child->lowerPages();
            store::Table &table = module.clients();

            // Makes `page` the current lower page, then times `moves` moves. Even moves go to the
            // heavy client and odd moves to the light one, so 100 moves give 50 of each.
            const auto measure = [&](const QString &label, clients::ui::LowerPage page, bool everyPage) {
                Sample s;
                s.label = label;
                lower->setCurrentPage(page);
                for (int i = 0; i < moves; ++i) {
                    QElapsedTimer timer;
                    timer.start();
                    if (!table.locate(QStringLiteral("NUM_CLIENT"), i % 2 ? light : heavy)) {
                        s.error = QStringLiteral("client introuvable");
                        // On failure, the times gathered so far are kept and the sample is still
                        // added.
                        break;
                    }
                    child->upperPages()->refresh();
                    if (everyPage) {
                        // When everyPage is set, each lower page is made current in turn before
                        // returning to `page`, so every page follows the client during the timed
                        // move.
                        for (int p = 0; p < clients::ui::LowerPageCount; ++p)
                            lower->setCurrentPage(clients::ui::LowerPage(p));
                        lower->setCurrentPage(page);
                    }
                    // The grids ask for their rows when painted.
                    child->grab();
                    // The time covers the locate, the refresh, any page changes and the grab.
                    s.ms.push_back(msSince(timer));
                }
                rows.push_back(s);
            };
            measure(QStringLiteral("Client lourd <-> voisin, page Quittances + grab()"), clients::ui::LowerPage::Receipts,
                    false);
            measure(QStringLiteral("Client lourd <-> voisin, page Polices + grab()"), clients::ui::LowerPage::Policies,
                    false);
            measure(QStringLiteral("Client lourd <-> voisin, page Règlements + grab()"),
                    clients::ui::LowerPage::Settlements, false);
            measure(QStringLiteral("Client lourd <-> voisin, les dix pages lues + grab()"),
                    clients::ui::LowerPage::Receipts, true);
            // Releases the module while the window still exists, before the scope ends.
            window.releaseClientModule();
        }
        module.close();
    } catch (const store::StoreError &e) {
        Sample s;
        s.label = QStringLiteral("Préparation");
        s.error = e.text();
        rows.push_back(s);
    }

    out() << "\nArdane : pages de la fiche client sur " << root << " (objectif : < 100 ms par déplacement)\n";
    out() << QStringLiteral("Opération").leftJustified(60) << QStringLiteral("médiane").rightJustified(10)
          << QStringLiteral("p95").rightJustified(10) << QStringLiteral("max").rightJustified(10) << "   (ms)\n";
    // Each row prints the median, the 95th percentile and the maximum, followed by its error on a
    // separate line if there was one.
    for (const Sample &s : rows) {
        out() << s.label.leftJustified(60) << QString::number(quantile(s.ms, 0.5), 'f', 2).rightJustified(10)
              << QString::number(quantile(s.ms, 0.95), 'f', 2).rightJustified(10)
              << QString::number(quantile(s.ms, 1.0), 'f', 2).rightJustified(10) << "\n";
        if (!s.error.isEmpty())
            out() << "    erreur : " << s.error << "\n";
    }
    if (keep)
        out() << "Dossier conservé : " << work.path() << "\n";
    out() << Qt::flush;
    return 0;
}

}  // namespace

// Registers the bench under the command "client".
static const bench::Registration registration("client", "fiche client : pages d'un client à 30 polices et 300 quittances",
                                              runBench);

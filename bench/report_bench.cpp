// ardane_bench report: prints a long bank journal to PDF through the report engine.
//
//   ardane_bench report [--lines N] [--keep]
//   ardane_bench report --print FIRM FILE     (the printing step alone, on a firm made before)
//
// A new firm gets N movement lines (40,000) in one bank journal over one year, with names,
// labels and remarks of varied length (a few wrap over several lines); the journal is then
// rendered to PDF as "Edition des journaux..." prints it. The output gives the pages, the
// time of the measuring pass and painting pass together, the file's size and the peak
// resident memory (getrusage ru_maxrss) on opening the firm and after printing, measured in
// a process of its own that only prints: the engine streams the rows from the query twice
// and keeps no page, so the peak stays near the program's own.
// --keep keeps the temporary folder (and the PDF) and says where it is.

#include "Bench.h"
#include "BenchSupport.h"
#include "ledger/JournalReport.h"
#include "printing/ReportRenderer.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FirmSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

namespace {

using bench::out;

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;   // kilobytes on Linux
}

constexpr const char *Journal = "51200001";

void fillJournal(store::Database &db, int lines)
{
    static const char *const names[] = {"DUPONT", "MARTIN", "LEFÈVRE", "BERNARD", "PETIT", "DURAND", "LEROY", "MOREAU",
                                        "SIMON", "LAURENT", "MICHEL", "GARCIA", "DAVID", "BERTRAND", "ROUX", "VINCENT"};
    static const char *const first[] = {"Jean", "Anne", "Éloïse", "François", "Noël", "Zoé", "Jérôme", "Maëlle"};
    static const char *const codes[] = {"REC", "CHQ", "VIR", "RCI", "PRL"};
    const auto text = [](const char *s) { return QString::fromUtf8(s); };
    const QDate start(2024, 1, 1);

    store::Transaction tx(db, {QStringLiteral("compta")});
    for (int i = 0; i < lines; ++i) {
        const int entry = i / 2;
        const bool counter = i % 2 == 1;
        const double amount = double((entry * 7919) % 250000) / 100.0 + 1;
        const QString account = counter ? QString::fromLatin1(Journal) : QString::number(41100000 + entry % 5000 + 1);
        const QString nom = text(names[entry % 16]) + (entry % 100 == 0 ? QStringLiteral(" ÉPOUSE DE LA FONTAINE-SAINT-MARTIN") : QString());
        QString obs = QStringLiteral("%1 %2 %3").arg(account, nom, text(first[entry % 8]));
        if (entry % 50 == 0)
            obs += QStringLiteral(" – règlement de la prime annuelle et des frais de quittance, solde du compte");
        const QDateTime when(start.addDays(entry % 366), QTime(9 + entry % 8, entry % 60));
        db.exec(QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_JOUR, DATE_REGL, CODE, LIBELLE, MONTANT,"
                               " DEBIT, CREDIT, DR, NOM, PRENOM, BANQCAB, REGLEMT, REMIS, VALIDE, OBS, NSB, CONTREPART)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'C', 'N', ?, ?, 0, ?)"),
                {account, store::Database::toStorage(store::dateTime("X"), when),
                 store::Database::toStorage(store::dateTime("X"), when), text(codes[entry % 5]),
                 QStringLiteral("Règlement client"), counter ? -amount : amount, counter ? amount : 0.0,
                 counter ? 0.0 : amount, counter ? QStringLiteral("D") : QStringLiteral("R"), nom,
                 text(first[entry % 8]), QString::fromLatin1(Journal), entry % 3 ? QStringLiteral("O") : QStringLiteral("N"),
                 obs, entry + 1});
    }
    tx.commit();
}

// Prints the journal of an existing firm and says what it cost. Run in a process of its
// own, so that its peak memory is that of printing, not of filling the firm.
int printJournal(const QString &root, const QString &pdf)
{
    store::Database db(root);
    const long before = peakKiB();
    ledger::JournalReport report(db, QString::fromLatin1(Journal), QDate(2024, 1, 1), QDate(2024, 12, 31));
    QElapsedTimer t;
    t.start();
    const printing::RenderSummary done = printing::renderToPdf(report, pdf);
    const double printMs = double(t.nsecsElapsed()) / 1e6;
    const long after = peakKiB();
    out() << "  pages imprimées        " << done.pages << " (" << done.rows << " lignes)\n"
          << "  impression PDF         " << qRound(printMs) << " ms, "
          << QString::number(printMs / std::max(1, done.pages), 'f', 2) << " ms par page (mesure et peinture)\n"
          << "  fichier                " << QFileInfo(pdf).size() / 1024 << " Kio\n"
          << "  mémoire de pointe      " << before / 1024 << " Mio à l'ouverture, " << after / 1024
          << " Mio après l'impression (+" << (after - before) / 1024 << " Mio)\n"
          << Qt::flush;
    return 0;
}

int runReportBench(const QStringList &arguments)
{
    int lines = 40000;
    bool keep = false;
    QString firm, pdf;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--lines") && i + 1 < arguments.size())
            lines = std::max(1, arguments.at(++i).toInt());
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a == QLatin1String("--print") && i + 2 < arguments.size()) {
            firm = arguments.at(++i);
            pdf = arguments.at(++i);
        }
    }
    if (!firm.isEmpty())
        return printJournal(firm, pdf);

    QTemporaryDir dir;
    dir.setAutoRemove(!keep);
    const QString root = dir.filePath(QStringLiteral("cabinet"));
    store::createFirm(root, store::FirmSetup{});
    {
        store::Database db(root);
        db.exec(QStringLiteral("UPDATE codes_cab.INFOS_CAB SET NOM = 'Cabinet de démonstration'"));
        QElapsedTimer t;
        t.start();
        fillJournal(db, lines);
        out() << "Journal de banque de " << lines << " lignes (écrites en " << qRound(double(t.nsecsElapsed()) / 1e6)
              << " ms)" << Qt::endl;
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString path = dir.filePath(QStringLiteral("journal.pdf"));
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("report"), QStringLiteral("--print"), root, path});
    child.waitForFinished(-1);
    if (keep)
        out() << "  dossier gardé          " << dir.path() << Qt::endl;
    return child.exitCode();
}

const bench::Registration reg("report", "journal de 40 000 lignes imprimé en PDF : temps et mémoire de pointe",
                              runReportBench);

}  // namespace

// ardane_bench notices: times a run of due notices.
//
//   ardane_bench notices [--clients N] [--no-pdf] [--keep]
//
// --clients: how many clients get a notice (2,000 by default); every other one has two
// receipts due in the month, so 2,000 clients give 3,000 receipts. Timed: the selection of
// the receipts, then the notices merged from a template with a repeated row, stacked in
// one .docx and each filed as the client's letter (target under 30 s for 2,000 notices);
// then, apart, the one PDF of the run through LibreOffice (skipped with --no-pdf).
// --keep: keep the temporary folder.

#include "Bench.h"
#include "BenchSupport.h"
#include "firm/Session.h"
#include "letters/BlankDocument.h"
#include "letters/DocumentOperations.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "notices/DueNotices.h"
#include "notices/NoticeError.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/StoreError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using bench::formatMs;
using bench::msSince;
using bench::out;

QString run(const QString &text) { return QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(text); }

// Puts inner between a bookmark start and end sharing one id. An empty inner gives a point
// bookmark, as with repete.
QString mark(int id, const QString &name, const QString &inner)
{
    return QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/>").arg(id).arg(name) + inner
           + QStringLiteral("<w:bookmarkEnd w:id=\"%1\"/>").arg(id);
}

// A notice as a firm writes one: the firm and the client in the heading, a table with the
// repeated row, the total, a few paragraphs of text.
letters::DocxParts noticeTemplate()
{
    // Ids rise by one per bookmark, so none are shared. The 12 heading marks take 1 to 12, repete
    // 13, num_police 14, the five columns 15 to 19, totaltot2 20 and fin_document 21.
    int id = 1;
    QString body;
    for (const char *name : {"nomcab", "adr1cab", "cpcab", "villecab", "telcab", "longtitre", "nom", "prenom", "adresse1",
                             "cp", "ville", "datejour"})
        body += QStringLiteral("<w:p>") + mark(id++, QLatin1String(name), run(QStringLiteral("x"))) + QStringLiteral("</w:p>");
    const QString cell = QStringLiteral("<w:tc><w:p>%1</w:p></w:tc>");
    const int repeatId = id++;
    const int policyId = id++;
    // The first cell holds the empty repete bookmark followed by num_police, both inside the
    // single table row.
    QString row = cell.arg(mark(repeatId, QStringLiteral("repete"), QString())
                           + mark(policyId, QStringLiteral("num_police"), run(QStringLiteral("NUM_POLICE"))));
    // Each column bookmark is the field name in lower case, with the upper-case name as
    // placeholder text. For example, PRIME_PLUS_FRAIS_ECH gives prime_plus_frais_ech.
    for (const char *field : {"COMPAGNIE", "RISQUE", "ASSUR_DU", "ASSUR_AU", "PRIME_PLUS_FRAIS_ECH"})
        row += cell.arg(mark(id++, QString::fromLatin1(field).toLower(), run(QLatin1String(field))));
    body += QStringLiteral("<w:tbl><w:tr>") + row + QStringLiteral("</w:tr></w:tbl>");
    body += QStringLiteral("<w:p>") + run(QStringLiteral("Total : ")) + mark(id++, QStringLiteral("totaltot2"), run(QStringLiteral("0")))
            + QStringLiteral("</w:p>");
    for (int i = 0; i < 12; ++i)
        body += QStringLiteral("<w:p>") + run(QStringLiteral("Texte de l'avis, sans point de fusion, ligne %1.").arg(i)) + QStringLiteral("</w:p>");
    body += QStringLiteral("<w:p>") + mark(id++, QStringLiteral("fin_document"), run(QStringLiteral("#"))) + QStringLiteral("</w:p>");
    // The template has no header or footer.
    return {body, {}, {}};
}

void fillFirm(store::Database &db, int clients, const QDate &month)
{
    // All inserts run in one transaction over clients, polices and compta, committed once at the
    // end.
    store::Transaction t(db, {QStringLiteral("clients"), QStringLiteral("polices"), QStringLiteral("compta")});
    int policy = 0;
    for (int c = 1; c <= clients; ++c) {
        // The account is "411" followed by c padded to five digits; c = 42 gives 41100042.
        const QString account = QStringLiteral("411%1").arg(c, 5, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NUM_COMPTE, TITRE, NOM, PRENOM, ADRESSE1, CODE_POSTAL, VILLE)"
                               " VALUES (?, ?, 'M', ?, 'Jean', '12 rue des Lilas', '75011', 'PARIS')"),
                {c, account, QStringLiteral("CLIENT %1").arg(c)});
        // Even clients get two policies and odd ones get one, each policy with one receipt. So
        // 2,000 clients give 1,000 + 2,000 = 3,000 receipts.
        for (int k = 0; k < (c % 2 == 0 ? 2 : 1); ++k) {
            // Policy numbers count up across all clients: B000001, B000002, and so on.
            const QString number = QStringLiteral("B%1").arg(++policy, 6, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, PRENOM, COMPAGNIE, RISQUE,"
                                   " FRACTION, INDICE, BONUS) VALUES (?, ?, ?, ?, 'Jean', 'ABC', 'AUTOMOBILE', ?, '1.2', 0.5)"),
                    {number, c, account, QStringLiteral("CLIENT %1").arg(c), k == 0 ? 1 : 4});
            db.exec(QStringLiteral("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, NUM_POLICE, SITUATION,"
                                   " CONFIE, NET_CLIENT) VALUES (?, 'QT', 'ABC', ?, ?, ?, 'I', 'O', ?)"),
                    {store::storedDate(month.addDays((c + k) % 28)), account, 100.0 + c % 50, number, 100.0 + c % 50});
        }
    }
    t.commit();
}

int runNoticesBench(const QStringList &args)
{
    const int clients = bench::optionValue(args, "--clients", 2000);
    QTemporaryDir temp;
    temp.setAutoRemove(!args.contains(QStringLiteral("--keep")));
    const QString root = temp.path() + QStringLiteral("/firm");
    try {
        store::createFirm(root, store::FirmSetup{});
        store::Database db(root);
        // Sets the session's current user to a system user with Total at all three access levels
        // before the firm is filled.
        firm::session().currentUser = firm::systemUser(firm::AccessLevel::Total, firm::AccessLevel::Total, firm::AccessLevel::Total);
        const QDate month(2027, 1, 1);
        QElapsedTimer timer;
        timer.start();
        fillFirm(db, clients, month);
        out() << QStringLiteral("Cabinet de %1 clients rempli en %2").arg(clients).arg(formatMs(msSince(timer))) << Qt::endl;
        const QString folder = letters::templatesFolder(root);
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(QStringLiteral("avis.docx")));
        // A failed open or a write of no bytes ends the bench with status 1.
        if (!f.open(QIODevice::WriteOnly) || f.write(letters::buildDocx(noticeTemplate())) <= 0)
            return 1;
        // The template is closed, and so complete on disk, before the notices are merged.
        f.close();

        timer.restart();
        notices::Selection s;
        s.from = month;
        // The window runs from the first day to the last: one month later, less one day.
        s.to = month.addMonths(1).addDays(-1);
        const notices::NoticeLines lines = notices::selectReceipts(db, s);
        const double selection = msSince(timer);
        timer.restart();
        notices::NoticeRun run;
        run.templateFile = QStringLiteral("avis.docx");
        // With fileLetters set, filing each notice as the client's letter is part of the timed
        // merge.
        run.fileLetters = true;
        const notices::RunResult r = notices::printNotices(db, lines.lines, run);
        const double merge = msSince(timer);
        out() << QStringLiteral("Sélection de %1 quittances : %2").arg(lines.lines.size()).arg(formatMs(selection)) << Qt::endl;
        out() << QStringLiteral("%1 avis (%2 quittances) fusionnés, empilés en .docx (%3 Ko) et classés en courriers : %4 (objectif < 30 s)")
                     .arg(r.notices)
                     .arg(r.receipts)
                     .arg(QFileInfo(r.document).size() / 1024)
                     .arg(formatMs(merge))
              << Qt::endl;
        // Prints the peak memory rounded to whole MB.
        out() << QStringLiteral("Mémoire maximale : %1 Mo").arg(bench::peakMemoryMb(), 0, 'f', 0) << Qt::endl;
        if (!args.contains(QStringLiteral("--no-pdf"))) {
            // An empty program path prints the missing-LibreOffice message, and the bench still
            // returns 0.
            if (letters::sofficeProgram().isEmpty()) {
                out() << letters::sofficeMissingMessage() << Qt::endl;
            } else {
                timer.restart();
                // The PDF has its own timer, apart from the merge.
                const QString pdf = notices::convertRunToPdf(r.document);
                out() << QStringLiteral("PDF de l'envoi par LibreOffice (%1 Ko) : %2")
                             .arg(QFileInfo(pdf).size() / 1024)
                             .arg(formatMs(msSince(timer)))
                      << Qt::endl;
            }
        }
    } catch (const notices::NoticeError &e) {
        // Each of these three error kinds prints its message and returns 1.
        out() << e.message() << Qt::endl;
        return 1;
    } catch (const letters::LetterError &e) {
        out() << e.message() << Qt::endl;
        return 1;
    } catch (const store::StoreError &e) {
        out() << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}

}  // namespace

static const bench::Registration registration("notices", "avis d'échéance : 2 000 avis pour 3 000 quittances en .docx, puis le PDF",
                                              runNoticesBench);

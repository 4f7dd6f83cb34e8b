// ardane_bench letters: times the merge engine over .docx templates.
//
//   ardane_bench letters [--letters N] [--copies N] [--keep]
//
// --letters: how many letters are merged from one template carrying 55 merge points (30
// bookmarks, 25 keywords, some in the header and the footer), each read, merged and
// written to its own file (1,000 by default; target under 10 s); --copies: how many
// copies are stacked in one document, timed by hundreds to show that each copy costs the
// same whatever the document's length (500); --keep: keep the temporary folder.
// Beside them, the floor: the same template only unzipped and zipped again, as many times.

#include "Bench.h"
#include "BenchSupport.h"
#include "letters/BlankDocument.h"
#include "letters/DocxPackage.h"
#include "letters/WordOLE.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace {

using bench::formatMs;
using bench::msSince;
using bench::out;

// Wraps text in one Word run. xml:space="preserve" keeps leading and trailing spaces, such as the
// one after "Champ 0 : ". The text goes in as it is, so it must hold no XML markup characters.
QString run(const QString &text) { return QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(text); }

// Builds the three parts of the 55-point template. The body has 30 bookmark paragraphs, 23 keyword
// paragraphs and 40 plain lines the merge must walk past. The header and the footer each add one
// more keyword.
letters::DocxParts template55()
{
    QString body;
    // Each bookmark takes its id and its name from i and encloses a placeholder run "xxx". For
    // example, i = 7 gives id 7 and the name CHAMP7.
    for (int i = 0; i < 30; ++i)
        body += QStringLiteral("<w:p>") + run(QStringLiteral("Champ %1 : ").arg(i))
                + QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"CHAMP%1\"/>").arg(i) + run(QStringLiteral("xxx"))
                + QStringLiteral("<w:bookmarkEnd w:id=\"%1\"/></w:p>").arg(i);
    // Keywords are written as ^table.field^. These 23 plus the header's and the footer's make the
    // 25 keywords.
    for (int i = 0; i < 23; ++i)
        body += QStringLiteral("<w:p>") + run(QStringLiteral("Mot clef ^clients.f%1^ fin de ligne").arg(i)) + QStringLiteral("</w:p>");
    for (int i = 0; i < 40; ++i)
        body += QStringLiteral("<w:p>") + run(QStringLiteral("Texte courant du courrier, sans point de fusion, ligne %1.").arg(i))
                + QStringLiteral("</w:p>");
    // The parts are filled in the order body, header, footer. The header uses f1 and the footer
    // uses f2, so those two keywords also occur in the body.
    return {body, QStringLiteral("<w:p>") + run(QStringLiteral("Cabinet ^clients.f1^")) + QStringLiteral("</w:p>"),
            QStringLiteral("<w:p>") + run(QStringLiteral("Client ^clients.f2^")) + QStringLiteral("</w:p>")};
}

// Ties each name champi to field Fi of table clients. Every third definition (i = 0, 3, …, 27)
// carries UPPER, and field 0 is the one the last letter's check looks for in capitals.
letters::SignetDefinitions definitions()
{
    letters::SignetDefinitions d;
    for (int i = 0; i < 30; ++i)
        d.add({QStringLiteral("champ%1").arg(i), QStringLiteral("F%1").arg(i), i % 3 == 0 ? QStringLiteral("UPPER") : QString(),
               {}, {}, {}, QStringLiteral("clients"), QStringLiteral("CLIENTS")});
    return d;
}

// Builds the source for letter n, so every letter gets its own values. Each field Fi holds "valeur
// i du client n"; for example, n = 12 gives F3 = "valeur 3 du client 12".
letters::MergeSources sources(int n)
{
    letters::SourceTable t;
    t.table = QStringLiteral("clients");
    t.database = QStringLiteral("clients");
    for (int i = 0; i < 30; ++i) {
        t.fields << QStringLiteral("F%1").arg(i);
        t.values.insert(QStringLiteral("F%1").arg(i), QStringLiteral("valeur %1 du client %2").arg(i).arg(n));
    }
    letters::MergeSources s;
    s.add(t);
    return s;
}

// Unzips every entry and zips them again, nothing parsed: what any .docx rewrite costs.
QByteArray unzipZip(const QByteArray &bytes)
{
    // libzip reports failures through error, which is released right after the open.
    zip_error_t error;
    zip_error_init(&error);
    // Flag 0 means the buffer source does not take ownership. bytes outlives the archive, since
    // the archive is discarded before the function returns.
    zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    QList<QPair<QByteArray, QByteArray>> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        // Each entry is read whole into a buffer of the size zip_stat gives. It is then kept with
        // its name and handed to letters::zipOf, which builds the new archive.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        entries.append({QByteArray(st.name), data});
    }
    // Closes the read-only archive without writing anything back.
    zip_discard(archive);
    return letters::zipOf(entries);
}

int runLettersBench(const QStringList &args)
{
    const int letterCount = bench::optionValue(args, "--letters", 1000);
    const int copies = bench::optionValue(args, "--copies", 500);
    QTemporaryDir dir;
    // --keep turns off auto-removal, so the template, the letters and the stack stay on disk.
    dir.setAutoRemove(!args.contains(QStringLiteral("--keep")));
    const QString templatePath = dir.filePath(QStringLiteral("modele.docx"));
    const QByteArray templateBytes = letters::buildDocx(template55());
    {
        QFile f(templatePath);
        // A failed open or a short write ends the bench with status 1 before anything is timed.
        if (!f.open(QIODevice::WriteOnly) || f.write(templateBytes) != templateBytes.size())
            return 1;
    }
    QDir().mkpath(dir.filePath(QStringLiteral("courriers")));
    const letters::SignetDefinitions defs = definitions();

    QElapsedTimer t;
    t.start();
    // Each pass builds a fresh engine with letter n's values and reopens the template from disk.
    // The timed loop therefore covers reading, merging and writing every letter.
    for (int n = 0; n < letterCount; ++n) {
        letters::TWordOLE engine(defs, sources(n));
        engine.OuvrirDocument(templatePath);
        engine.FusionnerTout();
        engine.Enregistrer(dir.filePath(QStringLiteral("courriers/%1.docx").arg(n)));
    }
    const double merged = msSince(t);
    // Only the last letter is checked. With 1,000 letters, its first bookmark should read "VALEUR
    // 0 DU CLIENT 999" once UPPER is applied.
    const QString check = letters::documentText(dir.filePath(QStringLiteral("courriers/%1.docx").arg(letterCount - 1)));
    if (!check.contains(QStringLiteral("VALEUR 0 DU CLIENT %1").arg(letterCount - 1)))
        out() << "ATTENTION : le dernier courrier n'est pas fusionné comme attendu." << Qt::endl;
    out() << letterCount << " courriers de 55 points de fusion (lus, fusionnés, écrits) : " << formatMs(merged)
          << " (objectif : moins de 10 s pour 1 000)" << Qt::endl;

    t.restart();
    for (int n = 0; n < letterCount; ++n) {
        // The floor round-trips the in-memory template and overwrites one file each pass. It
        // measures unzip, zip and write, with no merge.
        const QByteArray again = unzipZip(templateBytes);
        QFile f(dir.filePath(QStringLiteral("plancher.docx")));
        if (!f.open(QIODevice::WriteOnly) || f.write(again) != again.size())
            return 1;
    }
    out() << "  plancher, le même modèle seulement décompressé puis recompressé " << letterCount << " fois : "
          << formatMs(msSince(t)) << Qt::endl;

    // Copy 0 is opened and merged before the timers start, so the first timed copy is n = 1.
    letters::TWordOLE stack(defs, sources(0));
    stack.OuvrirDocument(templatePath);
    stack.FusionnerTout();
    t.restart();
    QElapsedTimer slice;
    slice.start();
    out() << copies << " copies empilées dans un document (par centaine) :" << Qt::endl;
    for (int n = 1; n < copies; ++n) {
        stack.AjouterCopie(templatePath);
        // Before each merge, sources(n)'s table replaces the previous values, so each copy gets
        // its own client's text.
        stack.sources().replace(sources(n).tables().front());
        stack.FusionnerTout();
        // The first slice is printed at n = 99 as copies 1 to 100. It times only the 99 copies
        // added after copy 0, and later slices time 100 each.
        if ((n + 1) % 100 == 0) {
            out() << "  copies " << (n + 1 - 99) << " à " << (n + 1) << " : " << formatMs(msSince(slice)) << Qt::endl;
            slice.restart();
        }
    }
    // The copy is finished before saving. The total then includes writing pile.docx, whose size is
    // shown in KiB.
    stack.TerminerCopie();
    stack.Enregistrer(dir.filePath(QStringLiteral("pile.docx")));
    out() << "  total avec l'écriture : " << formatMs(msSince(t)) << ", "
          << QFileInfo(dir.filePath(QStringLiteral("pile.docx"))).size() / 1024 << " Kio" << Qt::endl;
    return 0;
}

}  // namespace

static const bench::Registration registration("letters", "fusion de courriers .docx : 1 000 courriers, copies empilées",
                                              runLettersBench);

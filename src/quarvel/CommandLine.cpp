/*
 * Runs one state file without a window: it parses the flags, opens the firm's store read-only,
 * builds the query and writes the rows as CSV, XLSX or PDF, or as CSV on standard output when no
 * output flag is given. runCommandLine reads all flags first, then resolves the Workplace, reads
 * the state file into a QueryDefinition and feeds ResultRows to the chosen exporter or renderer.
 * Usage errors return 2, later failures return 1 with the message on err, and success returns 0.
 * File outputs print their summary on err, so out carries only CSV rows.
 */
#include "quarvel/CommandLine.h"

#include "printing/ReportRenderer.h"
#include "quarvel/QueryBuilder.h"
#include "quarvel/ResultExport.h"
#include "quarvel/ResultReport.h"
#include "quarvel/ResultRows.h"
#include "quarvel/StateFile.h"
#include "quarvel/Workplace.h"
#include "store/ReadOnlyConnection.h"
#include "store/StoreError.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>

namespace quarvel {

QString commandLineUsage()
{
    return QStringLiteral("Usage : quarvel --run ETAT.esx [--csv FICHIER | --xlsx FICHIER | --pdf FICHIER] [--root DOSSIER]");
}

bool wantsCommandLine(const QStringList &arguments)
{
    // Any of these flags anywhere selects the command line; --root alone does not.
    for (const QString &a : arguments)
        if (a == QLatin1String("--run") || a == QLatin1String("--csv") || a == QLatin1String("--xlsx")
            || a == QLatin1String("--pdf") || a == QLatin1String("--help"))
            return true;
    return false;
}

int runCommandLine(const QStringList &arguments, const QString &programFolder, QTextStream &out, QTextStream &err)
{
    QString stateFile, root, output, format;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // Apart from --help, every argument must be one of these flags followed by its value; a
        // bare word or unknown flag is a usage error (exit 2).
        const bool takesValue = a == QLatin1String("--run") || a == QLatin1String("--root") || a == QLatin1String("--csv")
                                || a == QLatin1String("--xlsx") || a == QLatin1String("--pdf");
        if (a == QLatin1String("--help")) {
            out << commandLineUsage() << Qt::endl;
            return 0;
        }
        if (!takesValue) {
            err << QStringLiteral("Argument inconnu : %1").arg(a) << Qt::endl << commandLineUsage() << Qt::endl;
            return 2;
        }
        // An empty next argument counts as missing, so --run "" is refused here rather than later.
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
            err << QStringLiteral("Valeur manquante après %1").arg(a) << Qt::endl << commandLineUsage() << Qt::endl;
            return 2;
        }
        // Repeating --run or --root keeps the last value; a second output flag is refused below.
        const QString value = arguments[++i];
        if (a == QLatin1String("--run"))
            stateFile = value;
        else if (a == QLatin1String("--root"))
            root = value;
        else {
            if (!output.isEmpty()) {
                err << QStringLiteral("Une seule sortie à la fois : --csv, --xlsx ou --pdf.") << Qt::endl;
                return 2;
            }
            output = value;
            // Strips the two dashes: --csv, --xlsx and --pdf give csv, xlsx and pdf, the values
            // tested inside the try.
            format = a.mid(2);
        }
    }
    if (stateFile.isEmpty()) {
        err << QStringLiteral("Aucun état à exécuter (--run).") << Qt::endl << commandLineUsage() << Qt::endl;
        return 2;
    }
    const Workplace place = root.isEmpty() ? Workplace::fromProgramFolder(programFolder) : Workplace::fromRoot(root);
    if (!place.isValid()) {
        err << place.error << Qt::endl;
        return 1;
    }
    QueryDefinition definition;
    const StateFileResult read = readStateFile(stateFile, definition);
    if (!read.ok) {
        err << read.message << Qt::endl;
        return 1;
    }
    // Exceptions from building the query, opening the store or reading rows land in the catches
    // below, which print them and fall through to exit code 1.
    try {
        BuiltQuery query = buildQuery(definition);
        store::ReadOnlyConnection connection(place.dataRoot, place.settings);
        ResultRows rows(connection, std::move(query));
        if (format == QLatin1String("pdf")) {
            ResultReport report(rows, definition, ResultReport::fittingOrientation(definition));
            const printing::RenderSummary summary = printing::renderToPdf(report, output);
            err << QStringLiteral("%1 ligne(s) imprimée(s) dans %2 (%3 page(s)).")
                       .arg(qMax(0, summary.rows - 1))
                       .arg(output)
                       .arg(summary.pages)
                << Qt::endl;
            return 0;
        }
        if (format.isEmpty()) {
            // Standard output: the CSV written to a temporary file, then copied.
            QTemporaryFile temporary;
            if (!temporary.open()) {
                err << QStringLiteral("Fichier temporaire impossible à créer.") << Qt::endl;
                return 1;
            }
            // The CSV is written under the temporary file's name while it stays open;
            // QTemporaryFile removes the file when it leaves scope after the copy.
            const ExportResult written = exportCsv(rows, temporary.fileName(), definition.decimals);
            if (!written.ok) {
                err << written.message << Qt::endl;
                return 1;
            }
            QFile copy(temporary.fileName());
            copy.open(QIODevice::ReadOnly);
            // Flushing before and after keeps earlier buffered text ahead of the rows and makes
            // the rows reach standard output before returning.
            out.flush();
            // The first three bytes of the exported file are skipped before the rest is decoded as
            // UTF-8.
            out << QString::fromUtf8(copy.readAll().mid(3));
            out.flush();
            return 0;
        }
        const ExportResult written = format == QLatin1String("csv") ? exportCsv(rows, output, definition.decimals)
                                                                   : exportXlsx(rows, output, definition.decimals);
        if (!written.ok) {
            err << written.message << Qt::endl;
            return 1;
        }
        err << QStringLiteral("%1 ligne(s) écrite(s) dans %2.").arg(written.rows).arg(output) << Qt::endl;
        return 0;
    } catch (const DefinitionError &e) {
        err << QStringLiteral("Erreur : ") << e.text() << Qt::endl;
    } catch (const store::StoreError &e) {
        // Store errors print their own text, with any details in parentheses, and no "Erreur"
        // prefix.
        err << e.text();
        if (!e.details().isEmpty())
            err << QStringLiteral(" (") << e.details() << QLatin1Char(')');
        err << Qt::endl;
    } catch (const std::exception &e) {
        err << QStringLiteral("Erreur : ") << QString::fromLocal8Bit(e.what()) << Qt::endl;
    }
    return 1;
}

}  // namespace quarvel

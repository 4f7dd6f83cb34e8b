/*
 * Runs the due-notice command. It checks the firm folder, the period and its dates, the output
 * file and the PDF converter before opening the database. It then logs in as a system user, picks
 * the template, selects the receipts and prints the notices. Template choice, selection and
 * printing run inside one try, so notice, letter and store errors all end as a failure message.
 * Receipts left out for lack of a client are printed first and, if there are any, make the command
 * fail even after the document is written.
 */
#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "firm/Session.h"
#include "letters/DocumentOperations.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "notices/DueNotices.h"
#include "notices/NoticeError.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace admin {

// due-notices DOSSIER --from DATE --to DATE [--reminder] [--template NOM] [--output FICHIER] [--pdf]:
// the due notices of the receipts falling due in the period (term receipts, or with
// --reminder every entrusted receipt), one per client, stacked in one document; each
// notice is filed as the client's letter. Receipts whose client cannot be found are listed.
int runDueNotices(const QStringList &arguments)
{
    // --from, --to, --template and --output take a value; --reminder and --pdf are flags.
    const Arguments a = parseArguments(arguments,
                                       {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--template"),
                                        QStringLiteral("--output")},
                                       {QStringLiteral("--reminder"), QStringLiteral("--pdf")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound); !e.isEmpty())
        return fail(e);
    if (!a.has(QStringLiteral("--from")) || !a.has(QStringLiteral("--to")))
        return fail(QStringLiteral("indiquez la période (--from JJ/MM/AAAA --to JJ/MM/AAAA)."));
    QDate from, to;
    if (const QString e = dateOptionError(a, QStringLiteral("--from"), &from); !e.isEmpty())
        return fail(e);
    if (const QString e = dateOptionError(a, QStringLiteral("--to"), &to); !e.isEmpty())
        return fail(e);
    QString output;
    if (a.has(QStringLiteral("--output"))) {
        // Made absolute before the check, so a relative path is resolved against the current
        // directory, not the firm folder.
        output = QFileInfo(a.value(QStringLiteral("--output"))).absoluteFilePath();
        if (const QString e = outputFileError(output, a.dir); !e.isEmpty())
            return fail(e);
    }
    const bool pdf = a.has(QStringLiteral("--pdf"));
    // Fails before anything is printed or filed when PDF is asked for and no soffice program is
    // found.
    if (pdf && letters::sofficeProgram().isEmpty())
        return fail(letters::sofficeMissingMessage());

    store::Database db(a.dir);
    firm::logIn(db, firm::systemUser(firm::AccessLevel::Total, firm::AccessLevel::None, firm::AccessLevel::ReadOnly));
    try {
        // The template by its file name, or by its name without extension; the only one
        // there when none is named.
        const QStringList known = letters::templateFiles(db.dataRoot());
        QString templateFile = a.value(QStringLiteral("--template")).trimmed();
        // With no --template, exactly one template must exist. None or several ends with the list
        // of names, or "aucune" when there are none.
        if (templateFile.isEmpty()) {
            if (known.size() != 1)
                return fail(QStringLiteral("indiquez la maquette (--template NOM) parmi : %1.")
                                .arg(known.isEmpty() ? QStringLiteral("aucune") : known.join(QStringLiteral(", "))));
            templateFile = known.first();
        } else if (!known.contains(templateFile)) {
            // A name that is not an exact file name is matched case-insensitively against each
            // file's name without extension, and the first match wins. If nothing matches, the
            // name stays as typed for templatePath to judge.
            for (const QString &f : known)
                if (QFileInfo(f).completeBaseName().compare(templateFile, Qt::CaseInsensitive) == 0) {
                    templateFile = f;
                    break;
                }
        }
        letters::templatePath(db.dataRoot(), templateFile);   // refuses a name outside the templates

        notices::Selection selection;
        selection.from = from;
        selection.to = to;
        selection.reminder = a.has(QStringLiteral("--reminder"));
        const notices::NoticeLines lines = notices::selectReceipts(db, selection);
        for (const QString &line : lines.leftOut)
            out() << line << Qt::endl;
        // Having nothing to print is a failure, reported after the left-out lines have been shown.
        if (lines.lines.isEmpty())
            return fail(notices::noReceiptMessage());

        notices::NoticeRun run;
        run.templateFile = templateFile;
        run.fileLetters = true;
        run.output = output;
        run.reminder = selection.reminder;
        const notices::RunResult r = notices::printNotices(db, lines.lines, run);
        out() << r.notices << " avis d'échéance pour " << r.receipts << " quittance(s), total " << r.total.toString()
              << " € : " << QDir::toNativeSeparators(r.document) << Qt::endl;
        out() << r.letters.size() << " courrier(s) classé(s) chez les clients." << Qt::endl;
        if (pdf)
            out() << "PDF : " << QDir::toNativeSeparators(notices::convertRunToPdf(r.document)) << Qt::endl;
        // Left-out receipts make the exit status a failure even though the document and the
        // letters were already written.
        if (!lines.leftOut.isEmpty())
            return fail(QStringLiteral("%1 quittance(s) sans client n'ont pas eu d'avis.").arg(lines.leftOut.size()));
    } catch (const notices::NoticeError &e) {
        return fail(e.message());
    } catch (const letters::LetterError &e) {
        return fail(e.message());
    } catch (const store::StoreError &e) {
        return fail(e.text());
    }
    return 0;
}

}  // namespace admin

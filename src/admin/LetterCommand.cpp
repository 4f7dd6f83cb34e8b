/*
 * Builds a client's letter from a template on the command line. The arguments are checked first,
 * then the command logs in as a system user and turns exactly one of --client, --policy or --claim
 * into a MergeSubject. It then resolves the template name, finds a free letter name and creates
 * the letter with the letters routines. Last, it optionally converts the letter to PDF or copies
 * it to --output. Any LetterError thrown along the way becomes the command's failure message.
 */
#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "firm/Session.h"
#include "letters/DocumentOperations.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace admin {

namespace {

// The subject of the letter: exactly one of --client, --policy, --claim.
QString subjectError(store::Database &db, const Arguments &a, letters::MergeSubject *subject)
{
    // Each present option counts as 1, so the sum is 1 only when exactly one subject option is
    // given; zero or two or more are refused with the same message.
    const int given = int(a.has(QStringLiteral("--client"))) + int(a.has(QStringLiteral("--policy")))
                      + int(a.has(QStringLiteral("--claim")));
    if (given != 1)
        return QStringLiteral("indiquez le client (--client N), la police (--policy P) ou le sinistre (--claim S), un seul.");
    if (a.has(QStringLiteral("--client"))) {
        bool ok = false;
        // The client number must parse as a positive integer: "0", "-3" or "abc" are all refused.
        subject->client = a.value(QStringLiteral("--client")).trimmed().toInt(&ok);
        if (!ok || subject->client <= 0)
            return QStringLiteral("numéro de client incorrect : « %1 ».").arg(a.value(QStringLiteral("--client")));
    } else if (a.has(QStringLiteral("--policy"))) {
        subject->policy = a.value(QStringLiteral("--policy")).trimmed();
        if (subject->policy.isEmpty())
            return QStringLiteral("numéro de police vide.");
    } else {
        const QString claim = a.value(QStringLiteral("--claim")).trimmed();
        if (claim.isEmpty())
            return QStringLiteral("numéro de sinistre vide.");
        // A claim number is mapped to a row serial; when several rows share the number, the
        // smallest serial is used. When no row matches, MIN yields NULL, toInt gives 0, and the
        // next check reports the claim as missing.
        subject->claimSerial =
            db.scalar(QStringLiteral("SELECT MIN(NUM_SERIE) FROM sinistres.SINISTRES WHERE NUM_SINISTRE = ?"), {claim}).toInt();
        if (subject->claimSerial <= 0)
            return QStringLiteral("le sinistre n° %1 n'existe pas.").arg(claim);
    }
    return {};
}

}  // namespace

// letter DOSSIER --template NOM (--client N | --policy P | --claim S) [--output FICHIER] [--pdf]:
// merges the template with the subject's records and files the result as the client's
// letter, as the letter screen does (under a free name: "relance", then "relance-2"...);
// --output also writes a copy there, --pdf makes that copy (or one beside the letter) a PDF.
int runLetter(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments,
                                       {QStringLiteral("--template"), QStringLiteral("--client"), QStringLiteral("--policy"),
                                        QStringLiteral("--claim"), QStringLiteral("--output")},
                                       {QStringLiteral("--pdf")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound); !e.isEmpty())
        return fail(e);
    const QString templateName = a.value(QStringLiteral("--template")).trimmed();
    if (templateName.isEmpty())
        return fail(QStringLiteral("indiquez la maquette (--template NOM)."));
    QString output = a.value(QStringLiteral("--output"));
    // Made absolute before the check, so the copy later goes to the same place even if the working
    // directory is read differently.
    if (a.has(QStringLiteral("--output"))) {
        output = QFileInfo(output).absoluteFilePath();
        if (const QString e = outputFileError(output, a.dir); !e.isEmpty())
            return fail(e);
    }
    const bool pdf = a.has(QStringLiteral("--pdf"));
    // The PDF converter is looked for before the database is opened, so a missing converter stops
    // the command before any letter is filed.
    if (pdf && letters::sofficeProgram().isEmpty())
        return fail(letters::sofficeMissingMessage());

    store::Database db(a.dir);
    firm::logIn(db, firm::systemUser(firm::AccessLevel::Total, firm::AccessLevel::None, firm::AccessLevel::None));
    letters::MergeSubject subject;
    if (const QString e = subjectError(db, a, &subject); !e.isEmpty())
        return fail(e);
    try {
        // The template by its file name, or by its name without extension.
        QString templateFile = templateName;
        // The exact file name wins. Otherwise the first template whose base name matches
        // case-insensitively is used, so "RELANCE" finds "relance.odt". With no match the name
        // stays as typed, and templatePath decides whether to refuse it.
        const QStringList known = letters::templateFiles(db.dataRoot());
        if (!known.contains(templateFile))
            for (const QString &f : known)
                if (QFileInfo(f).completeBaseName().compare(templateName, Qt::CaseInsensitive) == 0) {
                    templateFile = f;
                    break;
                }
        letters::templatePath(db.dataRoot(), templateFile);   // refuses a name outside the templates

        // One timestamp serves both the free-name search and the creation, so the name checked is
        // the one the letter is filed under.
        const QDateTime now = QDateTime::currentDateTime();
        const letters::MergeSources sources = letters::MergeSources::forSubject(db, subject);
        const int client = sources.clientNumber();
        const QString base = QFileInfo(templateFile).completeBaseName();
        QString name = base;
        // For base "relance", "relance" is tried first, then "relance-2", "relance-3" and so on,
        // until letterExists reports no letter with that name for this client and time.
        for (int n = 2; letters::letterExists(db.dataRoot(), client, now, name, templateFile); ++n)
            name = base + QLatin1Char('-') + QString::number(n);
        const letters::CreatedLetter created = letters::createLetter(db, {name, templateFile, subject}, now);
        out() << "Courrier n° " << created.number << " du client " << client << " : "
              << QDir::toNativeSeparators(created.path) << Qt::endl;
        if (pdf) {
            // Without --output the PDF goes beside the letter, with the last suffix replaced. For
            // example, ".../relance-2.odt" becomes ".../relance-2.pdf".
            const QString target = output.isEmpty() ? QFileInfo(created.path).path() + QLatin1Char('/')
                                                          + QFileInfo(created.path).completeBaseName() + QStringLiteral(".pdf")
                                                    : output;
            letters::convertToPdf(created.path, target);
            out() << "PDF : " << QDir::toNativeSeparators(target) << Qt::endl;
        } else if (!output.isEmpty()) {
            // QFile::copy does not overwrite an existing file, so any earlier file at the target
            // is removed first.
            QFile::remove(output);
            // A failed copy still leaves the created letter filed; only the copy is reported as
            // missing.
            if (!QFile::copy(created.path, output))
                return fail(QStringLiteral("la copie %1 n'a pas pu être écrite (le courrier reste classé).")
                                .arg(QDir::toNativeSeparators(output)));
            out() << "Copie : " << QDir::toNativeSeparators(output) << Qt::endl;
        }
    } catch (const letters::LetterError &e) {
        return fail(e.message());
    }
    return 0;
}

}  // namespace admin

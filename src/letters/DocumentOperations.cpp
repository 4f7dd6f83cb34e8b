/*
 * Uses LibreOffice's soffice in headless mode for every document conversion, through the private
 * helper convert, and builds three operations on it: PDF export, printing through lp, and the
 * one-time conversion of old .doc templates. Each conversion runs soffice with a fresh temporary
 * user profile and writes into a given folder. convertToPdf converts into a temporary folder and
 * copies the result out, and printDocument sends that PDF to lp. Failures become LetterError
 * exceptions with French messages, except in convertOldTemplates, which collects them.
 */
#include "letters/DocumentOperations.h"

#include "letters/LetterError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace letters {

namespace {

// Runs soffice --headless --convert-to `format` on `document` into `outDir`.
bool convert(const QString &document, const QString &format, const QString &outDir, QString *error)
{
    // soffice is looked up on the executable search path at each call. An empty result means it
    // was not found.
    const QString soffice = sofficeProgram();
    if (soffice.isEmpty()) {
        *error = sofficeMissingMessage();
        return false;
    }
    // The profile folder is passed as a file URL in -env:UserInstallation and is removed when
    // `profile` goes out of scope, after the process has ended.
    QTemporaryDir profile;
    if (!profile.isValid()) {
        *error = QStringLiteral("Impossible de créer un dossier temporaire pour LibreOffice.");
        return false;
    }
    QProcess p;
    // Output is merged and never read. Only the exit status and exit code decide success.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                      QStringLiteral("--outdir"), outDir, document});
    // Waits up to 30 s for the start and 5 minutes for the end. A timeout, a crash or a non-zero
    // exit code all count as failure. A process still running is killed and given 5 s to end, so
    // it does not outlive its profile folder.
    if (!p.waitForStarted(30000) || !p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
        *error = QStringLiteral("LibreOffice n'a pas pu convertir « %1 ».").arg(QFileInfo(document).fileName());
        return false;
    }
    return true;
}

}  // namespace

QString sofficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString sofficeMissingMessage()
{
    return QStringLiteral("LibreOffice est introuvable (programme soffice) : l'impression et le PDF ne sont pas "
                          "disponibles. Le courrier reste enregistré.");
}

void convertToPdf(const QString &document, const QString &pdfPath)
{
    QTemporaryDir out;
    QString error;
    if (!out.isValid())
        throw LetterError(QStringLiteral("Impossible de créer un dossier temporaire."));
    if (!convert(document, QStringLiteral("pdf"), out.path(), &error))
        throw LetterError(error);
    // LibreOffice names its output after the input's complete base name, so lettre.v2.docx gives
    // lettre.v2.pdf in the temporary folder. The expected path is built the same way.
    const QString produced = QDir(out.path()).filePath(QFileInfo(document).completeBaseName() + QStringLiteral(".pdf"));
    if (!QFile::exists(produced))
        throw LetterError(QStringLiteral("LibreOffice n'a pas produit le PDF de « %1 ».").arg(QFileInfo(document).fileName()));
    // Any file already at pdfPath is removed first, because QFile::copy does not overwrite an
    // existing destination.
    QFile::remove(pdfPath);
    if (!QFile::copy(produced, pdfPath))
        throw LetterError(QStringLiteral("Le PDF « %1 » n'a pas pu être écrit.").arg(QDir::toNativeSeparators(pdfPath)));
}

// The PDF goes into a temporary folder that is deleted on return. lp gets "--" so a path starting
// with a dash is not read as an option. Taking longer than a minute or a non-zero exit code is
// reported together with lp's standard error.
void printDocument(const QString &document)
{
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty())
        throw LetterError(QStringLiteral("Aucune file d'impression n'est disponible (programme lp introuvable)."));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("impression.pdf"));
    convertToPdf(document, pdf);
    QProcess p;
    p.start(lp, {QStringLiteral("--"), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw LetterError(QStringLiteral("L'impression de « %1 » a échoué : %2")
                              .arg(QFileInfo(document).fileName(), QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
}

QStringList convertOldTemplates(const QString &folder)
{
    QStringList problems;
    const QDir dir(folder);
    // Matches three spellings of the extension. A .doc with a .docx of the same base name beside
    // it is skipped, so running this again converts only what is still missing. A failed
    // conversion is recorded and the loop goes on.
    const QStringList olds = dir.entryList({QStringLiteral("*.doc"), QStringLiteral("*.DOC"), QStringLiteral("*.Doc")},
                                           QDir::Files, QDir::Name);
    if (olds.isEmpty())
        return problems;
    for (const QString &old : olds) {
        const QString docx = QFileInfo(old).completeBaseName() + QStringLiteral(".docx");
        if (dir.exists(docx))
            continue;
        QString error;
        if (!convert(dir.filePath(old), QStringLiteral("docx"), folder, &error))
            problems << error;
    }
    return problems;
}

}  // namespace letters

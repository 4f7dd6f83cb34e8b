/*
 * Implements the backup, verify, list and restore verbs of ardo-admin on top of the backup
 * library. Each verb checks its words and the firm folder or backup file, then calls one backup
 * function inside a try block. A BackupError from that call becomes exit code 1, with its text on
 * standard error. While the work runs, a percentage is shown on standard error only when it is a
 * terminal, and endProgressLine moves back to the start of that line before the final report goes
 * to standard output. Restore asks for confirmation on a terminal and requires --yes otherwise.
 */
#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "backup/BackupOperation.h"
#include "backup/Restore.h"
#include "store/ServerSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <iostream>
#include <string>
#include <unistd.h>

namespace admin {

namespace {

// The progress on a terminal, as a percentage rewritten in place; nothing otherwise (cron).
backup::Progress terminalProgress()
{
    // When standard error is not a terminal, an empty callback is returned and handed to the
    // backup functions as is, so no carriage returns end up in a log.
    if (!isatty(STDERR_FILENO))
        return {};
    // The lambda keeps the last printed percentage in its own mutable capture, starting at -1 so
    // the first call always prints. It writes only when the whole percentage changes: 512 of 2048
    // bytes gives 25, and later calls still at 25 write nothing. It always returns true.
    return [last = -1](const QString &, qint64 done, qint64 total) mutable {
        // The multiplication is done in qint64, so large byte counts do not overflow before the
        // division; a total of zero is shown as 100 instead of dividing by zero.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent != last) {
            last = percent;
            // The leading carriage return sends the cursor back to column one so the next
            // percentage overwrites this one; no newline is written.
            err() << "\r" << percent << " %" << Qt::flush;
        }
        return true;
    };
}

void endProgressLine()
{
    // Writes only a carriage return, so the report that follows starts at column one; it is done
    // only on a terminal, the same test terminalProgress uses.
    if (isatty(STDERR_FILENO))
        err() << "\r" << Qt::flush;
}

// Each failure that may follow a progress display comes through here, so the error message does
// not continue the percentage line.
int backupFailure(const backup::BackupError &e)
{
    endProgressLine();
    return fail(e.text());
}

QString sizeText(qint64 bytes)
{
    // Divides by 1048576 (2^20) and keeps two decimals: 3145728 bytes gives "3.00 Mo".
    return QString::number(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" Mo");
}

}  // namespace

// ardo-admin backup DIR --kind tables|archives|courriers [--output FILE]
int runBackup(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {QStringLiteral("--kind"), QStringLiteral("--output")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet à sauvegarder."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    const std::optional<backup::BackupKind> kind = backup::kindFromName(a.value(QStringLiteral("--kind")));
    if (!kind)
        return fail(QStringLiteral("indiquez ce qui est sauvegardé : --kind tables, archives ou courriers."));
    QString output = a.value(QStringLiteral("--output"));
    // Without --output, a dated file name goes in the firm's backup folder, and an empty folder
    // name means it could not be created. A given --output instead goes through outputFileError,
    // which refuses the firm's own data files.
    if (output.isEmpty()) {
        const QString folder = backup::backupFolder(a.dir);
        if (folder.isEmpty())
            return fail(QStringLiteral("impossible de créer le dossier des sauvegardes de %1.").arg(a.dir));
        output = QDir(folder).filePath(backup::proposedFileName(*kind, QDate::currentDate()));
    } else if (const QString e = outputFileError(output, a.dir); !e.isEmpty()) {
        return fail(e);
    }
    // Also covers the default path built above, which outputFileError never saw.
    if (QFileInfo(output).isDir())
        return fail(QStringLiteral("%1 est un dossier : indiquez un fichier.").arg(output));
    try {
        const backup::BackupResult r = backup::backupFirm(a.dir, store::ServerSettings::read(a.dir), *kind, output,
                                                          terminalProgress());
        // The progress line is ended before the summary so the summary does not follow the last
        // percentage on the same line.
        endProgressLine();
        out() << "Sauvegarde des " << backup::kindName(*kind) << " écrite dans " << QDir::toNativeSeparators(r.path)
              << " : " << r.files << " fichier(s), " << sizeText(r.bytes) << " sauvegardé(s), relue et vérifiée."
              << Qt::endl;
    } catch (const backup::BackupError &e) {
        return backupFailure(e);
    }
    return 0;
}

// ardo-admin verify FILE
int runVerify(const QStringList &arguments)
{
    // verify knows no options; its one free word, stored in dir, is the backup file.
    const Arguments a = parseArguments(arguments, {});
    if (!a.error.isEmpty())
        return fail(a.error);
    if (a.dir.isEmpty())
        return fail(QStringLiteral("indiquez le fichier de sauvegarde à vérifier.\n") + usage());
    try {
        const backup::VerifyResult r = backup::verifyBackup(a.dir, terminalProgress());
        endProgressLine();
        // The total size in the summary is the sum of the verified entries' sizes.
        qint64 bytes = 0;
        for (const backup::VerifiedEntry &f : r.files)
            bytes += f.size;
        out() << "Sauvegarde intacte : « " << r.info.title << " », " << r.files.size() << " fichier(s), "
              << sizeText(bytes)
              << (r.hasHashList ? QStringLiteral(" ; chaque bloc et chaque empreinte SHA-256 vérifiés.")
                                : QStringLiteral(" ; chaque bloc vérifié (pas d'empreintes dans cette sauvegarde)."))
              << Qt::endl;
    } catch (const backup::BackupError &e) {
        return backupFailure(e);
    }
    return 0;
}

// ardo-admin list FILE
int runList(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {});
    if (!a.error.isEmpty())
        return fail(a.error);
    if (a.dir.isEmpty())
        return fail(QStringLiteral("indiquez le fichier de sauvegarde à lister.\n") + usage());
    try {
        QStringList lines;
        // ReadArchiveInfo fills lines with the backup's file list; each line is re-encoded with
        // encodeName and ended with CRLF to rebuild the byte text that parseFileList takes.
        const backup::ArchiveInfo info = backup::ReadArchiveInfo(a.dir, &lines);
        out() << info.title << Qt::endl;
        QByteArray text;
        for (const QString &l : std::as_const(lines))
            text += backup::encodeName(l) + "\r\n";
        const QList<backup::FileListLine> files = backup::parseFileList(text);
        for (const backup::FileListLine &f : files) {
            // The packed DOS date of each entry is turned into a QDateTime for display.
            const QDateTime when = backup::unpackDosDate(f.dosDate);
            out() << when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) << "  " << QString::number(f.size).rightJustified(12)
                  << "  " << f.name << Qt::endl;
        }
        out() << files.size() << " fichier(s)." << Qt::endl;
    } catch (const backup::BackupError &e) {
        // list shows no progress, so its failure goes straight to fail without ending a progress
        // line.
        return fail(e.text());
    }
    return 0;
}

// ardo-admin restore FILE DIR [--yes]
int runRestore(const QStringList &arguments)
{
    // Parsed by hand because restore needs two free words, the file and the folder, while
    // parseArguments takes only one.
    QStringList words;
    bool yes = false;
    for (const QString &w : arguments) {
        if (w == QLatin1String("--yes")) {
            yes = true;
        } else if (w.startsWith(QLatin1String("--"))) {
            return fail(QStringLiteral("option inconnue : %1").arg(w));
        } else {
            words << w;
        }
    }
    if (words.size() != 2)
        return fail(QStringLiteral("indiquez le fichier de sauvegarde et le dossier du cabinet.\n") + usage());
    const QString file = words.at(0);
    Arguments firm;
    firm.dir = words.at(1);
    // A local Arguments carries the folder so firmFolderError can be reused; its missing-folder
    // text is empty because the count check above already ensures a folder.
    if (const QString e = firmFolderError(firm, {}, folderNotFound); !e.isEmpty())
        return fail(e);
    try {
        // The kind is read from the backup file and chooses the firm subfolder that will be
        // replaced, which is the path named in the question.
        const backup::BackupKind kind = backup::restoredKind(file);
        const QString target = QFileInfo(QDir(firm.dir).filePath(backup::kindFolder(kind))).absoluteFilePath();
        if (!yes) {
            // With no terminal on standard input no answer can be read, so the command fails and
            // nothing is changed.
            if (!isatty(STDIN_FILENO))
                return fail(QStringLiteral("la restauration remplace %1 : confirmez avec --yes.").arg(QDir::toNativeSeparators(target)));
            // The question's "\n\r" pairs are turned into plain newlines for the terminal.
            err() << backup::overwriteQuestion(target).replace(QStringLiteral("\n\r"), QStringLiteral("\n"))
                  << "\nConfirmez-vous (oui/non) ? " << Qt::flush;
            std::string answer;
            std::getline(std::cin, answer);
            const QString a = QString::fromStdString(answer).trimmed().toLower();
            // Only "oui" or "o", in any case and with surrounding blanks trimmed, confirms; any
            // other answer, an empty line included, stops with exit code 1.
            if (a != QLatin1String("oui") && a != QLatin1String("o")) {
                out() << "Restauration abandonnée : rien n'a été modifié." << Qt::endl;
                return 1;
            }
        }
        const backup::RestoreResult r =
            backup::restoreBackup(file, firm.dir, store::ServerSettings::read(firm.dir), terminalProgress());
        endProgressLine();
        out() << "Restauration des " << backup::kindName(r.kind) << " terminée : " << r.files << " fichier(s) dans "
              << QDir::toNativeSeparators(r.target) << "." << Qt::endl;
        // keptAside is empty when no replaced data was kept, and then this line is skipped.
        if (!r.keptAside.isEmpty())
            out() << "Les données remplacées sont conservées dans " << QDir::toNativeSeparators(r.keptAside) << "."
                  << Qt::endl;
    } catch (const backup::BackupError &e) {
        return backupFailure(e);
    }
    return 0;
}

}  // namespace admin

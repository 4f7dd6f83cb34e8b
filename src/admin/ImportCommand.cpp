/*
 * Imports an old firm into a firm folder created beforehand. The command checks both folder
 * arguments and refuses when other sessions are connected. It registers its own session, runs the
 * import with a progress line on a terminal, then prints the results of each table and the copied
 * files. The command succeeds only when the final schema check finds no fault; rejected rows alone
 * do not make it fail.
 */
#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "firm/Session.h"
#include "paradox/ParadoxImport.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sessions.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <unistd.h>

namespace admin {

int runImportParadox(const QStringList &arguments)
{
    QStringList words;
    for (const QString &w : arguments) {
        // No option is accepted: any word starting with -- is refused.
        if (w.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("option inconnue : %1").arg(w));
        words << w;
    }
    if (words.size() != 2)
        return fail(QStringLiteral("indiquez le dossier de l'ancien cabinet puis celui du nouveau (créé par « ardo-admin "
                                   "init »).\n")
                    + usage());
    const QString oldRoot = words.at(0);
    Arguments firm;
    firm.dir = words.at(1);
    if (!QFileInfo(oldRoot).isDir())
        return fail(folderNotFound.arg(oldRoot));
    if (const QString e = firmFolderError(firm, {}, folderNotFound); !e.isEmpty())
        return fail(e);
    // Canonical paths resolve links and relative forms, so one folder named in two ways is caught.
    // Both paths have already been checked to exist, so neither comparison side is empty.
    if (QFileInfo(oldRoot).canonicalFilePath() == QFileInfo(firm.dir).canonicalFilePath())
        return fail(QStringLiteral("l'ancien cabinet et le nouveau sont le même dossier."));

    store::Database db(firm.dir);
    db.setUserName(firm::systemUserName());
    // Stops when another session is connected, before this command registers its own.
    if (const int others = store::Sessions::otherCount(db); others > 0)
        return fail(store::Sessions::connectedMessage(others));
    // The registration is held until the function returns, covering the whole import and the
    // check.
    const store::SessionRegistration registration(db, QStringLiteral("ardo-admin"), firm::systemUserName());

    // Progress is drawn only when stderr is a terminal. The carriage return rewrites the same
    // line, and the trailing spaces clear the rest of a longer previous source name.
    const bool terminal = isatty(STDERR_FILENO);
    const paradox::ImportResult r = paradox::importOldFirm(oldRoot, db, [terminal](const QString &source, int done, int total) {
        if (terminal)
            err() << "\r" << done << " / " << total << "  " << source << "          " << Qt::flush;
        // The callback never returns false.
        return true;
    });
    if (terminal)
        err() << "\r" << QString(70, QLatin1Char(' ')) << "\r" << Qt::flush;

    qint64 rejected = 0;
    for (const paradox::TableImport &t : r.tables) {
        out() << QDir::toNativeSeparators(t.source) << " -> " << t.summary() << Qt::endl;
        if (!t.unknownFields.isEmpty())
            out() << "  champ(s) inconnu(s), non importé(s) : " << t.unknownFields.join(QStringLiteral(", ")) << Qt::endl;
        for (const QString &line : t.rejections)
            out() << "  rejet " << line << Qt::endl;
        // Only some rejections are listed for each table; the remainder is reported as a count.
        if (t.rejected > t.rejections.size())
            out() << "  ... et " << (t.rejected - t.rejections.size()) << " autre(s) rejet(s)" << Qt::endl;
        rejected += t.rejected;
    }
    for (const QString &s : r.skipped)
        out() << "Non importé : " << QDir::toNativeSeparators(s) << Qt::endl;
    out() << "Courriers et modèles : " << r.copiedFiles << " fichier(s) copié(s)." << Qt::endl;
    for (const QString &p : r.fileProblems)
        out() << "  " << QDir::toNativeSeparators(p) << Qt::endl;

    const QStringList faults = store::Schema::check(db);
    for (const QString &f : faults)
        err() << f << Qt::endl;
    if (!faults.isEmpty())
        return fail(QStringLiteral("le cabinet importé a %1 anomalie(s) au contrôle.").arg(faults.size()));
    out() << "Import terminé : " << r.tables.size() << " table(s) importée(s), " << rejected << " ligne(s) rejetée(s), "
          << r.skipped.size() << " élément(s) non importé(s). Contrôle du cabinet : aucune anomalie." << Qt::endl;
    return 0;
}

}  // namespace admin

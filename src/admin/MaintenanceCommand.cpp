/*
 * Implements the who, compact and rebuild maintenance verbs on a firm folder. compact and rebuild
 * refuse to run while other programs have sessions on the data. They then register their own
 * session under the system user name for the rest of the command and run the store's maintenance
 * routines. These routines report progress through a callback that rewrites a single stderr line
 * when stderr is a terminal. rebuild has three modes: every database with --all, one BASE.TABLE
 * with --table, or, by default, the tables a check finds damaged.
 */
#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "firm/Session.h"
#include "store/Database.h"
#include "store/Maintenance.h"
#include "store/Sessions.h"

#include <QDir>
#include <QTextStream>

#include <unistd.h>

namespace admin {

namespace {

store::MaintenanceProgress terminalProgress()
{
    // When stderr is not a terminal, an empty callback is returned, so redirected output gets no
    // carriage-return progress lines.
    if (!isatty(STDERR_FILENO))
        return {};
    return [](const QString &database, const QString &table, int done, int total) {
        // The trailing spaces erase what remains of a longer previous line, since "\r" only moves
        // back to the line start. The table is shown as "database.table", or just the database
        // when it is empty.
        err() << "\r" << done << " / " << total << "  " << database << (table.isEmpty() ? QString() : QStringLiteral(".") + table)
              << "          " << Qt::flush;
        return true;
    };
}

void endProgressLine()
{
    // Blanks the progress line with 70 spaces and returns to its start, so the next normal output
    // does not mix with leftover progress text.
    if (isatty(STDERR_FILENO))
        err() << "\r" << QString(70, QLatin1Char(' ')) << "\r" << Qt::flush;
}

// Refuses the work while any other program is connected to the data.
QString othersConnectedError(store::Database &db)
{
    // The message ends with the who command for this folder, so the operator can see which
    // sessions block the work.
    if (const int others = store::Sessions::otherCount(db); others > 0)
        return store::Sessions::connectedMessage(others) + QStringLiteral(" (ardo-admin who %1).").arg(db.dataRoot());
    return {};
}

QString sessionLine(const store::SessionInfo &s)
{
    // Tab-separated columns matching the header printed by runWho: the first three args fill %1 to
    // %3, then the pid fills %4 and the start time fills %5. A missing user or an invalid start
    // time shows as "-".
    return QStringLiteral("%1\t%2\t%3\t%4\t%5")
        .arg(s.program, s.user.isEmpty() ? QStringLiteral("-") : s.user, s.host)
        .arg(s.pid)
        .arg(s.since.isValid() ? s.since.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QStringLiteral("-"));
}

int printRebuild(const QList<store::RebuildResult> &results)
{
    // Counts the failure messages across all results; runRebuild fails when this count is above
    // zero, even though every result's summary has been printed.
    int failures = 0;
    for (const store::RebuildResult &r : results) {
        qint64 copied = 0;
        // Row counts are summed across tables as qint64, so large databases do not overflow the
        // total.
        for (const store::TableRebuild &t : r.tables)
            copied += t.copied;
        out() << "Base " << r.database << " reconstruite : " << r.tables.size() << " table(s), " << copied
              << " ligne(s) copiée(s), " << r.rejected() << " rejetée(s) ; copie d'origine : "
              << QDir::toNativeSeparators(r.keptCopy) << Qt::endl;
        for (const store::TableRebuild &t : r.tables)
            if (t.rejected > 0)
                out() << "  " << r.database << " -> " << t.table << " : " << t.rejected << " ligne(s) rejetée(s)" << Qt::endl;
        if (!r.rejectedFile.isEmpty())
            out() << "  Lignes rejetées conservées dans " << QDir::toNativeSeparators(r.rejectedFile) << Qt::endl;
        for (const QString &f : r.failures) {
            err() << f << Qt::endl;
            ++failures;
        }
    }
    return failures;
}

}  // namespace

int runWho(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound); !e.isEmpty())
        return fail(e);
    store::Database db(a.dir);
    // No login is done: the verb only reads the session list and writes nothing.
    const QList<store::SessionInfo> sessions = store::Sessions::others(db);
    if (sessions.isEmpty()) {
        out() << "Aucune session ouverte sur le cabinet." << Qt::endl;
        return 0;
    }
    out() << "Programme\tUtilisateur\tPoste\tProcessus\tDepuis" << Qt::endl;
    for (const store::SessionInfo &s : sessions)
        out() << sessionLine(s) << Qt::endl;
    out() << sessions.size() << " session(s) ouverte(s)." << Qt::endl;
    return 0;
}

int runCompact(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet à compacter."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    store::Database db(a.dir);
    // The user name is set before the session check and registration, so the registration is filed
    // under the system user name.
    db.setUserName(firm::systemUserName());
    if (const QString e = othersConnectedError(db); !e.isEmpty())
        return fail(e);
    // Kept alive until the function returns, so the command's own session stays registered for the
    // whole compaction.
    const store::SessionRegistration registration(db, QStringLiteral("ardo-admin"), firm::systemUserName());
    const store::CompactionResult r = store::compactDatabases(db, terminalProgress());
    endProgressLine();
    for (const QString &f : r.failures)
        err() << f << Qt::endl;
    // A failed compaction still reports how many databases did succeed, for example "2 base(s)
    // compactée(s), 1 échec(s)".
    if (!r.complete())
        return fail(QStringLiteral("compactage incomplet : %1 base(s) compactée(s), %2 échec(s).")
                        .arg(r.compacted.size())
                        .arg(r.failures.size()));
    out() << "Compactage terminé : " << r.compacted.size() << " base(s) compactée(s)." << Qt::endl;
    return 0;
}

int runRebuild(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {QStringLiteral("--table")}, {QStringLiteral("--all")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet à reconstruire."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    // The two modes are exclusive; giving neither selects the check-and-repair mode.
    if (a.has(QStringLiteral("--table")) && a.has(QStringLiteral("--all")))
        return fail(QStringLiteral("--table et --all ne vont pas ensemble."));
    store::Database db(a.dir);
    db.setUserName(firm::systemUserName());
    if (const QString e = othersConnectedError(db); !e.isEmpty())
        return fail(e);
    const store::SessionRegistration registration(db, QStringLiteral("ardo-admin"), firm::systemUserName());

    QList<store::RebuildResult> results;
    if (a.has(QStringLiteral("--all"))) {
        results = store::RebuildFolder(db, a.dir, terminalProgress());
    } else if (a.has(QStringLiteral("--table"))) {
        const QString name = a.value(QStringLiteral("--table"));
        // "clients.CLIENTS" gives alias "clients" and table "CLIENTS". "clients" alone leaves the
        // table empty and is refused. "a.b.c" keeps "b.c" as the table. The alias is lowered and
        // compared case-insensitively with the maintained databases.
        const QString alias = name.section(QLatin1Char('.'), 0, 0).toLower();
        const QString table = name.section(QLatin1Char('.'), 1);
        if (alias.isEmpty() || table.isEmpty() || !store::maintainedDatabases(db).contains(alias, Qt::CaseInsensitive))
            return fail(QStringLiteral("table inconnue : %1 (écrivez BASE.TABLE, par exemple clients.CLIENTS).").arg(name));
        results << store::RebuildTable(db, alias, table, terminalProgress());
    } else {
        // The tables the check finds damaged, each database once.
        QStringList damaged;
        for (const store::TableStatus &s : store::listTables(db, terminalProgress())) {
            // Clears the progress line before any status line is printed.
            endProgressLine();
            if (s.error.isEmpty())
                continue;
            out() << s.line() << Qt::endl;
            // On a server, every damaged table is rebuilt on its own; otherwise a database is
            // rebuilt only for its first damaged table.
            if (!damaged.contains(s.database) || db.isServer()) {
                damaged << s.database;
                results << store::RebuildTable(db, s.database, s.table, terminalProgress());
            }
        }
        // The check found no error, so nothing is rebuilt and the command succeeds.
        if (damaged.isEmpty()) {
            out() << "Aucune table endommagée : rien à reconstruire." << Qt::endl;
            return 0;
        }
    }
    endProgressLine();
    const int failures = printRebuild(results);
    if (failures > 0)
        return fail(QStringLiteral("reconstruction incomplète : %1 anomalie(s).").arg(failures));
    out() << "Reconstruction terminée." << Qt::endl;
    return 0;
}

}  // namespace admin

/*
 * Builds and recognises the names of the monthly run databases and registers each one as an alias
 * of a connection, under tables/quiterm. existingRuns finds the runs among the server's schemas or
 * as folders on disk, and registers every name it returns. runExists registers the name before
 * asking whether the database exists, so the alias is in place for that lookup.
 */
#include "store/TermRunDatabases.h"

#include "store/DataRoot.h"
#include "store/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace store::TermRunDatabases {

QString runName(int month, int year)
{
    if (month < 1 || month > 12 || year < 1000 || year > 9999)
        return {};
    // The year is padded to four digits and the month to two: month 1 of year 1999 gives
    // "qt199901".
    return QStringLiteral("qt%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

bool isRunName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^qt[0-9]{6}$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

void registerRun(Database &db, const QString &name)
{
    // The name is lower-cased first, so the alias and its folder have the same name whatever case
    // the caller used. An alias already known is left as it is.
    const QString alias = name.toLower();
    if (!isRunName(alias))
        throw StoreError(StoreError::Usage, QStringLiteral("Nom de quittancement incorrect : %1").arg(name));
    if (!db.aliases().contains(alias))
        db.aliases().registerAliasAt(alias, DataRoot::resolve(db.dataRoot(), QStringLiteral("tables/quiterm/") + alias));
}

bool runExists(Database &db, const QString &name)
{
    registerRun(db, name);
    return db.databaseExists(name);
}

QStringList existingRuns(Database &db)
{
    QStringList names;
    if (db.isServer()) {
        // Schema names are lower case; the pattern's "_" escapes nothing here, the
        // check below keeps only run names.
        QSqlQuery q = db.exec(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname LIKE 'qt%' ORDER BY nspname"));
        while (q.next())
            if (isRunName(q.value(0).toString()))
                names << q.value(0).toString();
    } else {
        const QDir runs(DataRoot::resolve(db.dataRoot(), QStringLiteral("tables/quiterm")));
        for (const QFileInfo &fi : runs.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (fi.isSymLink() || !isRunName(fi.fileName()))
                continue;
            // A folder counts as a run only when it holds a .sqlite file named after it in lower
            // case. The name returned is lower case too.
            if (QFileInfo::exists(fi.filePath() + QLatin1Char('/') + fi.fileName().toLower() + QStringLiteral(".sqlite")))
                names << fi.fileName().toLower();
        }
    }
    for (const QString &name : names)
        registerRun(db, name);
    return names;
}

}  // namespace store::TermRunDatabases

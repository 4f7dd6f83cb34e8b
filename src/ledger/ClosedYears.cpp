/*
 * Finds the closed years by looking for their copies: on a server, schemas named "compta" plus
 * four digits; otherwise, four-digit folders under tables/compta that hold a file of the same name
 * with ".sqlite". Each year kept must lie within FirstYear..LastYear and has its alias registered
 * on the connection. The other functions build on that list: lastClosedYear takes its last entry,
 * and requireOpenYear refuses any year up to it.
 */
#include "ledger/ClosedYears.h"

#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace ledger {

namespace {

// Years outside these bounds make registerYearCopy throw, and closedYears drops them.
constexpr int FirstYear = 1900;
constexpr int LastYear = 2199;

QString yearFolder(const store::Database &db, int year)
{
    return store::DataRoot::resolve(db.dataRoot(), QStringLiteral("tables/compta/") + QString::number(year));
}

}  // namespace

QString yearCopyAlias(int year) { return QStringLiteral("compta%1").arg(year); }

void registerYearCopy(store::Database &db, int year)
{
    if (year < FirstYear || year > LastYear)
        throw store::refusal(QStringLiteral("Année incorrecte : %1").arg(year));
    const QString alias = yearCopyAlias(year);
    // An alias already known is left alone, so the repeated registrations that closedYears makes
    // on each call do nothing.
    if (!db.aliases().contains(alias))
        db.aliases().registerAliasAt(alias, yearFolder(db, year));
}

bool yearCopyExists(store::Database &db, int year)
{
    // The year is registered before the existence check, so a year out of range throws instead of
    // answering false.
    registerYearCopy(db, year);
    return db.databaseExists(yearCopyAlias(year));
}

QList<int> closedYears(store::Database &db)
{
    QList<int> years;
    static const QRegularExpression copyName(QStringLiteral("^compta([0-9]{4})$"));
    if (db.isServer()) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname LIKE 'compta%' ORDER BY nspname"));
        while (q.next())
            if (const auto m = copyName.match(q.value(0).toString()); m.hasMatch())
                years << m.captured(1).toInt();
    } else {
        const QDir folder(store::DataRoot::resolve(db.dataRoot(), QStringLiteral("tables/compta")));
        static const QRegularExpression yearName(QStringLiteral("^[0-9]{4}$"));
        for (const QFileInfo &fi : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // Symbolic links and names other than four digits are skipped, and a folder counts
            // only with its file inside, e.g. tables/compta/2023/2023.sqlite.
            if (fi.isSymLink() || !yearName.match(fi.fileName()).hasMatch())
                continue;
            if (QFileInfo::exists(fi.filePath() + QLatin1Char('/') + fi.fileName() + QStringLiteral(".sqlite")))
                years << fi.fileName().toInt();
        }
    }
    QList<int> kept;
    for (int year : std::as_const(years))
        if (year >= FirstYear && year <= LastYear) {
            registerYearCopy(db, year);
            kept << year;
        }
    return kept;
}

int lastClosedYear(store::Database &db)
{
    const QList<int> years = closedYears(db);
    // Both lists are sorted by name, and all names are four digits, so the last entry is the
    // highest year.
    return years.isEmpty() ? 0 : years.last();
}

QString closedYearMessage(int year)
{
    return QStringLiteral("L'année %1 est clôturée : aucune écriture ne peut y être datée.").arg(year);
}

void requireOpenYear(store::Database &db, int year)
{
    const int last = lastClosedYear(db);
    // With 2023 the last closed year, 2023 and 2021 are refused and 2024 passes; with none, last
    // is 0 and no year is refused.
    if (last > 0 && year <= last)
        throw store::refusal(closedYearMessage(year));
}

}  // namespace ledger

/*
 * Test helpers for the report generator: fillFirm writes a fixed set of policies, clients and
 * account links into a test database, and the other helpers turn short text specs into column and
 * sort entries of a QueryDefinition. Other helpers take a SHA-256 snapshot of every file under a
 * folder, write and read files, and run the built `quarvel` program, collecting its exit code and
 * output. Tests call fillFirm once on a fresh firm, then compare the statements and rows built
 * against that data.
 */
#pragma once

// A small firm for the report generator's tests: four policies, three clients, two
// accounts paying policies, and helpers to describe definitions in test tables.

#include "quarvel/QueryDefinition.h"
#include "store/Database.h"
#include "support/TestFirm.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>

namespace quarvelTest {

inline void fillFirm(store::Database &db)
{
    struct Policy {
        const char *number;
        int client;
        const char *name;
        const char *risk;
        QDate made;
        double premium;
        const char *introducer;
    };
    // P4 has a null QDate, and the query tests expect "date_reali IS NULL" to match P4 alone, so
    // storedDate turns an invalid date into a missing value.
    const Policy policies[] = {
        {"P1", 1, "DUPONT", "AUTO", QDate(2004, 3, 1), 500.5, "JEAN"},
        {"P2", 1, "DUPONT", "HABITATION", QDate(2003, 6, 15), 200.25, "JEAN"},
        {"P3", 2, "MARTIN", "AUTO", QDate(2005, 1, 10), 300, "PAUL"},
        {"P4", 3, "DURAND", "SANTE", QDate(), 100, "PAUL"},
    };
    for (const Policy &p : policies)
        db.exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM, RISQUE, DATE_REALI, "
                               "PRIME_TTC_AN, APPORTEUR) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(p.number), p.client, QString::fromLatin1(p.name), QString::fromLatin1(p.risk),
                 store::storedDate(p.made), p.premium, QString::fromLatin1(p.introducer)});
    // The towns follow the policy rows through NUM_CLIENT: P1, P2 and P4 resolve to PARIS and P3
    // to LYON. Each client is named "C" plus its number.
    const std::pair<int, const char *> clients[] = {{1, "PARIS"}, {2, "LYON"}, {3, "PARIS"}};
    for (const auto &[number, town] : clients)
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, VILLE) VALUES (?, ?, ?)"),
                {number, QStringLiteral("C%1").arg(number), QString::fromLatin1(town)});
    // Only P1 and P3 get an account row, so a join with banques.POLICES yields exactly two rows.
    db.exec(QStringLiteral("INSERT INTO banques.POLICES (NUM_COMPTE, NUM_POLICE) VALUES (?, ?)"),
            {QStringLiteral("C1"), QStringLiteral("P1")});
    db.exec(QStringLiteral("INSERT INTO banques.POLICES (NUM_COMPTE, NUM_POLICE) VALUES (?, ?)"),
            {QStringLiteral("C2"), QStringLiteral("P3")});
}

// "SUM(|polices.polices.prime_ttc_an" or "polices.polices.num_police": a column added as
// the popup does.
inline void addColumns(quarvel::QueryDefinition &definition, const QStringList &specs)
{
    for (const QString &spec : specs) {
        // For "SUM(|polices.polices.prime_ttc_an", bar is 4, so the function is "SUM(" and the
        // path is split from index 5. Without a bar, bar is -1, the function stays a null QString
        // and mid(0) keeps the whole spec.
        const int bar = int(spec.indexOf(QLatin1Char('|')));
        const QString function = bar >= 0 ? spec.left(bar) : QString();
        const QStringList path = spec.mid(bar + 1).split(QLatin1Char('.'));
        quarvel::ColumnDefinition c;
        c.database = path.value(0);
        c.table = path.value(1);
        c.field = path.value(2);
        definition.addColumn(c, function);
    }
}

// "polices.num_police desc"
inline void addSorts(quarvel::QueryDefinition &definition, const QStringList &specs)
{
    for (const QString &spec : specs) {
        const QStringList parts = spec.split(QLatin1Char(' '));
        // "polices.num_police desc" gives a descending entry. Any second word other than exactly
        // "desc", including "asc" or none at all, gives an ascending one. The column text is kept
        // as written, with two or three parts.
        definition.sorts.push_back({parts.value(0), parts.value(1) == QLatin1String("desc")});
    }
}

// Every file under the folder with the hash of its bytes.
inline QMap<QString, QByteArray> fileHashes(const QString &root)
{
    QMap<QString, QByteArray> hashes;
    // Hidden and system files and every subdirectory are included, and keys are full paths.
    // Comparing two snapshots therefore catches files that were added, removed or changed. Files
    // that cannot be opened are skipped silently.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            hashes.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return hashes;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Opening WriteOnly truncates any existing file. The result is true only if every byte was
    // written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Run {
    // Stays -1 when the program could not be started, because runQuarvel then returns a default
    // Run.
    int exitCode = -1;
    QString out, err;
};

// The program `quarvel` of the build run with `arguments`, waited for.
inline Run runQuarvel(const QStringList &arguments)
{
    QProcess p;
    p.start(qEnvironmentVariable("ARDANE_BUILD_DIR") + QStringLiteral("/quarvel"), arguments);
    if (!p.waitForStarted())
        return {};
    // Waits at most 120000 ms. The exit code and output are read whether or not the wait ended in
    // time.
    p.waitForFinished(120000);
    // Qt's own notices about the session (not the program's messages) are left out.
    QStringList err = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'));
    err.removeIf([](const QString &line) { return line.startsWith(QLatin1String("QStandardPaths:")); });
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), err.join(QLatin1Char('\n'))};
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, so comparisons fail instead of
    // throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace quarvelTest

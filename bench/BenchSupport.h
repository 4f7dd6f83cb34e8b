#pragma once

// Helpers shared by the benchmarks: output, timing, memory, and the sqlite3 shell that the
// store is compared with.

#include "admin/Demo.h"
#include "store/Database.h"
#include "store/FirmSetup.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace bench {

inline QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The number after option `name` on the command line, when it reads as a number of at
// least `minimum`; `fallback` otherwise.
inline int optionValue(const QStringList &args, const char *name, int fallback, int minimum = 1)
{
    const int i = args.indexOf(QLatin1String(name));
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    bool ok = false;
    const int v = args.at(i + 1).toInt(&ok);
    return ok && v >= minimum ? v : fallback;
}

inline double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// A text as an SQL literal for the scripts given to the sqlite3 shell.
inline QString sqlText(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Runs scripts through the sqlite3 shell and times them.
class SqliteShell
{
public:
    SqliteShell() : m_program(QStandardPaths::findExecutable(QStringLiteral("sqlite3"))) {}

    bool available() const { return !m_program.isEmpty() && m_startup >= 0; }
    QString version() const { return m_version; }
    double startup() const { return m_startup; }

    // Measures the start and stop of an empty shell (best of five), subtracted from every
    // later measurement.
    void calibrate()
    {
        if (m_program.isEmpty())
            return;
        QProcess p;
        p.start(m_program, {QStringLiteral("-version")});
        p.waitForFinished(-1);
        m_version = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
        double best = -1;
        for (int i = 0; i < 5; ++i) {
            const double t = runRaw(QStringLiteral(".quit\n"), QStringLiteral(":memory:"));
            if (t >= 0 && (best < 0 || t < best))
                best = t;
        }
        m_startup = best;
    }

    // Elapsed milliseconds less the start-up, or -1 with *error set.
    double run(const QString &script, const QString &file = QStringLiteral(":memory:"), QString *error = nullptr)
    {
        const double t = runRaw(script, file, error);
        return t < 0 ? t : std::max(0.0, t - m_startup);
    }

private:
    double runRaw(const QString &script, const QString &file, QString *error = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setStandardOutputFile(QProcess::nullDevice());
        const QByteArray input = script.toUtf8();
        QElapsedTimer timer;
        timer.start();
        p.start(m_program, {QStringLiteral("-batch"), QStringLiteral("-bail"), file});
        if (!p.waitForStarted(-1)) {
            if (error)
                *error = p.errorString();
            return -1;
        }
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(-1);
        const double elapsed = msSince(timer);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            if (error)
                *error = QString::fromUtf8(p.readAllStandardError()).trimmed();
            return -1;
        }
        return elapsed;
    }

    QString m_program;
    QString m_version;
    double m_startup = -1;
};

inline QString formatMs(double ms)
{
    if (ms < 0)
        return QStringLiteral("—");
    if (ms < 10)
        return QString::number(ms, 'f', 2) + QStringLiteral(" ms");
    if (ms < 100)
        return QString::number(ms, 'f', 1) + QStringLiteral(" ms");
    return QString::number(ms, 'f', 0) + QStringLiteral(" ms");
}

inline QString formatRatio(double ours, double shell)
{
    if (ours < 0 || shell <= 0)
        return QStringLiteral("—");
    return QString::number(ours / shell, 'f', ours / shell < 10 ? 2 : 1);
}

// The process's peak resident memory so far, in megabytes.
inline double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A new firm in `root` filled by the demo with `clients` clients, its progress on standard
// error and its size and time on standard output.
inline admin::DemoResult createDemoFirm(const QString &root, int clients)
{
    out() << "Création du cabinet de démonstration (" << clients << " clients) dans " << root << Qt::endl;
    QElapsedTimer timer;
    timer.start();
    store::createFirm(root, store::FirmSetup{});
    store::Database db(root);
    const admin::DemoResult demo = admin::fillDemoFirm(db, clients, [](int done, int total) {
        std::fprintf(stderr, "\r  %d / %d clients", done, total);
    });
    std::fprintf(stderr, "\n");
    out() << QStringLiteral("  %1 clients, %2 polices, %3 quittances sur un an, en %4 s")
                 .arg(demo.clients)
                 .arg(demo.policies)
                 .arg(demo.receipts)
                 .arg(msSince(timer) / 1000.0, 0, 'f', 1)
          << Qt::endl;
    return demo;
}

}  // namespace bench

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace support {

// What a run of the real ardo-admin gave: its exit code and its two outputs.
struct AdminRun {
    int exitCode = -1;   // -1 when the program could not start
    QString out;
    QString err;
};

// Runs the ardo-admin of the build ($ARDANE_BUILD_DIR) with `arguments`, `input` on its
// standard input, and waits for it (two minutes at most).
inline AdminRun runAdmin(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    p.start(qEnvironmentVariable("ARDANE_BUILD_DIR") + QStringLiteral("/ardo-admin"), arguments);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace support

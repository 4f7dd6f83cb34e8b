#pragma once

#include "shell/Startup.h"

#include <functional>

namespace shell {

// The update published on the maker's web server. The check asks "maj.php" for the
// published version and compares it number by number with this program's; any failure
// means no update. Downloading keeps the package beside the program only when its
// signature verifies against the public key of the settings, and never runs it: the
// user installs it with the system's package tools, as doneMessage() says.
class ServerUpdate : public UpdateCheck
{
public:
    // `address` ends with "/" or gets one; empty: never an update.
    ServerUpdate(const QString &address, const QString &publicKey, const QString &programFolder,
                 const QString &localVersion);

    bool isUpdateAvailable() override;
    bool downloadAndStart() override;
    QString doneMessage() const override;

    QString packagePath() const;
    QString failure() const { return m_failure; }   // the reason of the last failed download

    // The download's bytes and total; false stops it.
    std::function<bool(qint64 done, qint64 total)> progress;
    // Read time-out of the version check, in milliseconds.
    int checkTimeoutMs = 100;

private:
    QString m_address;
    QString m_publicKey;
    QString m_programFolder;
    QString m_localVersion;
    QString m_failure;
};

}

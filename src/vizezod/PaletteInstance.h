#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace vizezod {

// One palette per user and program file. The first copy listens on a local socket in the
// user's private folder of the program file (the folder `ardo` looks in when it asks the
// palette to close); a later copy finds it there, asks it to show itself, and ends.
//
// The check and the start of listening are made under a lock file, so that two copies
// started at the same moment never both become the first. The socket answers two
// requests: "montrer" (show the window, raise it) and "fermer" (close, as `ardo` asks at
// its end and before a backup).
class PaletteInstance : public QObject
{
    Q_OBJECT

public:
    explicit PaletteInstance(const QString &programFile, QObject *parent = nullptr);
    ~PaletteInstance() override;

    enum class Start { First, OtherShown, Failed };
    // Becomes the listening copy, or asks the one listening to show itself.
    Start start();
    QString socketPath() const { return m_socketPath; }

    std::function<void()> onShowRequested;
    std::function<void()> onCloseRequested;

    // Asks the copy of `programFile` listening, if any, to show itself; true when it said so.
    static bool askToShow(const QString &socketPath, int timeoutMs = 3000);

private:
    void acceptConnection();
    void readRequest(QLocalSocket *socket);

    QString m_folder;
    QString m_socketPath;
    QString m_lockPath;
    QLocalServer *m_server = nullptr;
};

}  // namespace vizezod

#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace shell {

// Marks a running copy of a program and lets another copy ask it to close. Every copy
// listens on a local socket of its own, in a folder private to the user and named after
// the program file, so that only copies run by the same user from the same program file
// ever reach one another. A copy asked to close runs onCloseRequested (post its pending
// edits, close its tables, quit) and then answers; the asking copy waits for the answers.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &programFile, QObject *parent = nullptr);
    ~SingleInstance() override;

    bool listen();
    void stopListening();
    bool isListening() const;
    QString socketPath() const { return m_socketPath; }

    // Asks every other copy of this program file to close and waits until each one has
    // answered or `timeoutMs` has passed; pending events are processed meanwhile. Gives
    // the number of copies that answered.
    int askOthersToClose(int timeoutMs = 15000);

    // The same for the copies of another program file (a companion program).
    static int askCopiesToClose(const QString &programFile, int timeoutMs = 15000,
                                const QString &exceptSocket = {});

    // The folder of the sockets of a program file for the current user.
    static QString socketFolder(const QString &programFile);

    std::function<void()> onCloseRequested;

private:
    void acceptConnection();
    void readRequest(QLocalSocket *socket);

    QString m_folder;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};

}  // namespace shell

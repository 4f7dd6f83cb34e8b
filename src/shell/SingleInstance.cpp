/*
 * Lets copies started from the same program file find each other through local sockets kept in a
 * per-user folder named after a hash of that file's path. Each SingleInstance listens on its own
 * socket, named by process id and a counter; when a connection sends the request line,
 * onCloseRequested runs and the answer line is written back. askCopiesToClose() connects to every
 * other socket in the folder, sends the request and runs a local event loop until each socket has
 * answered, failed or disconnected, or the time-out expires, then returns how many copies
 * answered.
 */
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>

namespace shell {

namespace {

const QByteArray CloseRequest = QByteArrayLiteral("fermer\n");
const QByteArray CloseAnswer = QByteArrayLiteral("ferme\n");

// Several instances may live in one process (tests); each needs its own socket.
std::atomic<int> g_instanceCounter{0};

}  // namespace

QString SingleInstance::socketFolder(const QString &programFile)
{
    QFileInfo info(programFile);
    // The canonical path makes links to the same program share one folder; the first 16 hex
    // characters of the SHA-1 name that folder.
    const QString path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // The runtime folder belongs to the user alone (mode 0700): another user's copies
    // can neither list nor reach these sockets.
    static const QString base = [] {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        return runtime.isEmpty() ? QDir::tempPath() : runtime;
    }();
    return base + QStringLiteral("/ardane-") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(const QString &programFile, QObject *parent)
    : QObject(parent), m_folder(socketFolder(programFile))
{
    // The process id plus a counter keeps every instance's socket path unique, even for several
    // instances in one process.
    m_socketPath = m_folder + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid())
                   + QLatin1Char('-') + QString::number(++g_instanceCounter);
}

SingleInstance::~SingleInstance() { stopListening(); }

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    if (!QDir().mkpath(m_folder))
        return false;
    // mkpath() may create the folder with default rights, so access is narrowed to the owner
    // afterwards.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A leftover file at this path would make listen() fail, so it is removed first.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::stopListening()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

bool SingleInstance::isListening() const { return m_server && m_server->isListening(); }

void SingleInstance::acceptConnection()
{
    // Drains every pending connection; each socket is deleted later, once it disconnects.
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // A line may already have arrived before readyRead was connected, so it is read at once.
        if (socket->canReadLine())
            readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        // Lines other than the request are skipped, and each request is answered separately.
        if (socket->readLine() != CloseRequest)
            continue;
        if (onCloseRequested)
            onCloseRequested();
        socket->write(CloseAnswer);
        socket->flush();
    }
}

int SingleInstance::askOthersToClose(int timeoutMs)
{
    return askCopiesToClose(QString(), timeoutMs, m_socketPath);
}

int SingleInstance::askCopiesToClose(const QString &programFile, int timeoutMs, const QString &exceptSocket)
{
    // With no program file, the folder is taken from exceptSocket; askOthersToClose() passes its
    // own socket path, so it searches its own folder and skips itself.
    const QString folder = programFile.isEmpty() ? QFileInfo(exceptSocket).absolutePath()
                                                 : socketFolder(programFile);
    const QDir dir(folder);
    if (!dir.exists())
        return 0;

    QEventLoop loop;
    int pending = 0;
    int answered = 0;
    QList<QLocalSocket *> sockets;
    // A socket can report both an error and a disconnection; the "done" property counts it only
    // once, and the loop quits when the last pending socket is done.
    auto finished = [&](QLocalSocket *socket) {
        if (!socket->property("done").toBool()) {
            socket->setProperty("done", true);
            if (--pending == 0)
                loop.quit();
        }
    };

    // QDir::System is needed because sockets are not regular files on Unix.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString path = entry.absoluteFilePath();
        if (path == exceptSocket)
            continue;
        auto *socket = new QLocalSocket;
        sockets << socket;
        ++pending;
        QObject::connect(socket, &QLocalSocket::connected, socket, [socket] { socket->write(CloseRequest); });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
            if (socket->canReadLine() && socket->readLine() == CloseAnswer) {
                ++answered;
                finished(socket);
            }
        });
        QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [&, socket, path](QLocalSocket::LocalSocketError error) {
            // A socket left by a copy that did not end normally: nobody listens on it.
            if (error == QLocalSocket::ConnectionRefusedError)
                QLocalServer::removeServer(path);
            finished(socket);
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [&, socket] { finished(socket); });
        socket->connectToServer(path);
    }

    // With no socket to ask, it returns 0 at once; otherwise the single-shot timer limits the wait
    // to timeoutMs.
    if (pending > 0) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (QLocalSocket *socket : sockets) {
        // Disconnecting the signals first stops the lambdas, which capture the loop and counters
        // by reference, from running during abort() or after this function returns.
        socket->disconnect();
        socket->abort();
        delete socket;
    }
    return answered;
}

}  // namespace shell

/*
 * Keeps a single palette per user and program file by means of a local socket. start creates the
 * private folder and takes the lock file. It then either reaches a listening copy with askToShow,
 * or removes a stale socket and listens itself. acceptConnection then wires each client to
 * readRequest, which answers line requests and calls onShowRequested or onCloseRequested.
 */
#include "vizezod/PaletteInstance.h"

#include "shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace vizezod {

namespace {

// Requests and answers are whole lines, newline included, compared byte for byte.
const QByteArray ShowRequest = QByteArrayLiteral("montrer\n");
const QByteArray ShowAnswer = QByteArrayLiteral("montre\n");
const QByteArray CloseRequest = QByteArrayLiteral("fermer\n");
const QByteArray CloseAnswer = QByteArrayLiteral("ferme\n");

}  // namespace

PaletteInstance::PaletteInstance(const QString &programFile, QObject *parent)
    : QObject(parent), m_folder(shell::SingleInstance::socketFolder(programFile))
{
    m_socketPath = m_folder + QStringLiteral("/palette");
    // Beside the folder, not in it: every file of the folder is taken for a socket.
    m_lockPath = m_folder + QStringLiteral(".lock");
}

PaletteInstance::~PaletteInstance()
{
    if (m_server) {
        m_server->close();
        delete m_server;
    }
}

bool PaletteInstance::askToShow(const QString &socketPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // Each wait has its own timeoutMs, so a slow answer can take several times that in all; any
    // timeout gives false.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine() == ShowAnswer;
}

PaletteInstance::Start PaletteInstance::start()
{
    // The folder is made readable, writable and searchable by its owner only, before the socket is
    // created in it.
    if (!QDir().mkpath(m_folder))
        return Start::Failed;
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QLockFile lock(m_lockPath);
    // Waits up to 10 seconds. The QLockFile is released when start returns, which is after listen,
    // so a copy waiting here then finds the server.
    if (!lock.tryLock(10000))
        return Start::Failed;
    if (askToShow(m_socketPath))
        return Start::OtherShown;
    // Nobody answers: a socket left by a copy that did not end normally is removed.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    // UserAccessOption limits connections to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        delete m_server;
        m_server = nullptr;
        return Start::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &PaletteInstance::acceptConnection);
    return Start::First;
}

void PaletteInstance::acceptConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        // Each socket deletes itself once its client disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Data may have arrived before readyRead was connected, so it is read at once.
        if (socket->canReadLine())
            readRequest(socket);
    }
}

void PaletteInstance::readRequest(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray request = socket->readLine();
        if (request == ShowRequest) {
            // Either callback may be empty; the answer is written either way, while an unknown
            // line gets no answer.
            if (onShowRequested)
                onShowRequested();
            socket->write(ShowAnswer);
        } else if (request == CloseRequest) {
            if (onCloseRequested)
                onCloseRequested();
            socket->write(CloseAnswer);
        }
        socket->flush();
    }
}

}  // namespace vizezod

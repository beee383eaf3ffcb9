/*
 * Holds both sides of the hand-over between two launches. `forwardToRunning` is the later launch's
 * side and blocks on its socket; `listen` and `readClient` are the running copy's side and work
 * from the event loop. Both find each other through `serverName`, so they must see the same config
 * folder.
 */
#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

namespace tessel {

namespace {
constexpr qint64 singleInstanceMessageCap = 64 * 1024;
}

SingleInstance &SingleInstance::shared()
{
    static SingleInstance instance;
    return instance;
}

QString SingleInstance::serverName()
{
    // Twelve hex digits keep the socket name short while separate config folders still get
    // separate names.
    const QByteArray digest =
        QCryptographicHash::hash(Paths::configHome().toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return QStringLiteral("tessel-calendar-") + QString::fromLatin1(digest);
}

bool SingleInstance::forwardToRunning(const QStringList &urls, bool atLogin, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs)) return false;
    QJsonObject message{{QStringLiteral("reopen"), urls.isEmpty()},
                        {QStringLiteral("urls"), QJsonArray::fromStringList(urls)},
                        {QStringLiteral("atLogin"), atLogin}};
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // Each wait gets the full `timeoutMs` again, so the whole call can take several times that
    // long.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine().trimmed() == "ok";
}

bool SingleInstance::listening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::listen()
{
    if (listening()) return true;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                // Bytes that came before `readyRead` was connected may raise no further signal, so
                // a line already there is read now.
                if (socket->canReadLine()) readClient(socket);
            }
        });
    }
    if (m_server->listen(serverName())) return true;
    // Nobody answered on the name (we only get here after forwarding failed): a dead copy's socket.
    QLocalServer::removeServer(serverName());
    return m_server->listen(serverName());
}

void SingleInstance::readClient(QLocalSocket *socket)
{
    // More than 65536 buffered bytes drops the client; the abort leads to `disconnected`, which
    // deletes the socket.
    if (socket->bytesAvailable() > singleInstanceMessageCap) {
        socket->abort();
        return;
    }
    // A partial line stays buffered until the next `readyRead`.
    if (!socket->canReadLine()) return;
    // Text that is not a JSON object yields an empty one, which ends as a reopen request with
    // `atLogin` false.
    const QJsonObject message = QJsonDocument::fromJson(socket->readLine()).object();
    // The answer goes out before the signals, so the other launch does not wait for whatever their
    // receivers do.
    socket->write("ok\n");
    socket->flush();
    const bool atLogin = message.value(QStringLiteral("atLogin")).toBool();
    QStringList urls;
    for (const QJsonValue &value : message.value(QStringLiteral("urls")).toArray())
        if (value.isString()) urls.append(value.toString());
    if (!urls.isEmpty())
        emit urlsReceived(urls, atLogin);
    else
        emit reopenRequested(atLogin);
}

} // namespace tessel

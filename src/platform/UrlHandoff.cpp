#include "platform/UrlHandoff.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tessel {

UrlHandoff &UrlHandoff::shared()
{
    static UrlHandoff *handoff = new UrlHandoff;
    return *handoff;
}

QString UrlHandoff::defaultName()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::tempPath();
    return folder + QStringLiteral("/tessel-calendar.urls");
}

QList<QUrl> UrlHandoff::urlsIn(const QStringList &arguments, const QStringList &schemes)
{
    QList<QUrl> urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg.startsWith(QLatin1Char('-')) || !arg.contains(QLatin1Char(':'))) continue;
        const QUrl url(arg, QUrl::StrictMode);
        if (url.isValid() && schemes.contains(url.scheme().toLower())) urls << url;
    }
    return urls;
}

bool UrlHandoff::forward(const QList<QUrl> &urls, const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    for (const QUrl &url : urls)
        message += url.toEncoded() + '\n';
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith("ok\n");
}

bool UrlHandoff::listen(const QString &name)
{
    if (m_server && m_server->isListening()) return true;
    // A live instance answers a connection; a socket file nobody answers is left from a crash.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(name);
    if (!m_server) m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) return;
                QList<QUrl> urls;
                bool ended = false;
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed();
                    if (line.isEmpty()) {
                        ended = true;
                        break;
                    }
                    urls << QUrl::fromEncoded(line, QUrl::StrictMode);
                }
                for (const QUrl &url : urls) {
                    if (url.isValid()) emit urlReceived(url);
                }
                if (ended) {
                    socket->write("ok\n");
                    socket->disconnectFromServer();
                }
            });
        }
    });
    return true;
}

void UrlHandoff::close()
{
    if (m_server) m_server->close();
}

bool UrlHandoff::isListening() const
{
    return m_server && m_server->isListening();
}

} // namespace tessel

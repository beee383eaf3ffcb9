#include "platform/UrlHandoff.h"

#include "platform/HeapTuning.h"
#include "platform/SystemLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

UrlHandoff &UrlHandoff::shared()
{
    static UrlHandoff *handoff = new UrlHandoff;
    return *handoff;
}

namespace {
constexpr const char *urlHandoffReopenLine = "!reopen";
constexpr const char *urlHandoffReopenAtLoginLine = "!reopen atLogin";
constexpr mode_t urlHandoffFolderMode = 0700;
// A URL's line: as the launch was given it, its non-ASCII letters kept (percent-encoded they would take
// three bytes a byte, more than the launch could carry).
constexpr QUrl::FormattingOptions urlHandoffLineForm =
    QUrl::FormattingOptions(QUrl::EncodeSpaces | QUrl::EncodeDelimiters | QUrl::EncodeReserved);
// A message past this size makes the listener give its freed memory back to the system at once.
constexpr qsizetype urlHandoffBigMessageBytes = 1024 * 1024;

// Empty when `path` is a real folder (not a link) owned by `uid` with mode 0700, else the reason.
QString urlHandoffFolderProblem(const QString &path, uint uid)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("%1 cannot be read (%2)")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1 is not a folder").arg(path);
    if (info.st_uid != uid)
        return QStringLiteral("%1 belongs to user %2, not %3").arg(path).arg(info.st_uid).arg(uid);
    if ((info.st_mode & 07777) != urlHandoffFolderMode)
        return QStringLiteral("%1 has mode %2, not 0700")
            .arg(path)
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

// The peer of a connection made or taken, when it is this user; logs and answers false otherwise.
bool urlHandoffPeerIsUs(qintptr descriptor, const char *who)
{
    const std::optional<uint> peer = UrlHandoff::peerUser(descriptor);
    if (peer && *peer == uint(::geteuid())) return true;
    SystemLog::write(QStringLiteral("hand-off: refused %1 of %2")
                         .arg(QLatin1String(who), peer ? QStringLiteral("user %1").arg(*peer)
                                                       : QStringLiteral("an unknown user")));
    return false;
}

// A line that ends this launch: the system log keeps it, and the person who started it reads it.
void urlHandoffEnding(const QString &line)
{
    SystemLog::write(line);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// What is left of `deadline`, in the milliseconds Qt's waits take.
int urlHandoffLeft(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}
} // namespace

UrlHandoff::Folder UrlHandoff::socketFolder(const QString &runtimeDir, const QString &tempDir, uint uid)
{
    if (!runtimeDir.isEmpty() && urlHandoffFolderProblem(runtimeDir, uid).isEmpty()) return {runtimeDir, {}};
    const QString own = tempDir + QStringLiteral("/tessel-calendar-") + QString::number(uid);
    const QByteArray encoded = QFile::encodeName(own);
    if (::mkdir(encoded.constData(), urlHandoffFolderMode) == 0) {
        // The mask may have taken bits away; the folder is new and ours, so set exactly 0700.
        ::chmod(encoded.constData(), urlHandoffFolderMode);
    }
    const QString problem = urlHandoffFolderProblem(own, uid);
    if (!problem.isEmpty()) return {{}, problem};
    return {own, {}};
}

QString UrlHandoff::defaultName()
{
    const Folder folder =
        socketFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), uint(::geteuid()));
    if (folder.path.isEmpty()) {
        static std::once_flag logged;
        std::call_once(logged, [&] {
            SystemLog::write(QStringLiteral("hand-off: no private folder for the launch socket: ") +
                             folder.refusal + QStringLiteral("; this launch runs on its own"));
        });
        return {};
    }
    return folder.path + QLatin1Char('/') + QLatin1String(socketName);
}

std::optional<uint> UrlHandoff::peerUser(qintptr socketDescriptor)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return uint(credentials.uid);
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

UrlHandoff::Sent UrlHandoff::forward(const QList<QUrl> &urls, const QString &name, int limitMs)
{
    QByteArray message;
    for (const QUrl &url : urls)
        message += url.toString(urlHandoffLineForm).toUtf8() + '\n';
    return send(message, name, limitMs);
}

UrlHandoff::Sent UrlHandoff::forwardReopen(bool atLogin, const QString &name, int limitMs)
{
    return send(QByteArray(atLogin ? urlHandoffReopenAtLoginLine : urlHandoffReopenLine) + '\n', name,
                limitMs);
}

UrlHandoff::Sent UrlHandoff::send(const QByteArray &lines, const QString &name, int limitMs)
{
    if (name.isEmpty()) return Sent::notTaken;
    const QDeadlineTimer deadline(limitMs);
    const auto waited = [&] {
        urlHandoffEnding(QStringLiteral("hand-off: the running instance has not taken this launch's request "
                                        "in %1 s; this launch ends")
                             .arg(limitMs / 1000.0));
        return Sent::refused;
    };
    QLocalSocket socket;
    socket.connectToServer(name);
    // A socket nobody listens on is refused at once. A running instance whose queue of connections is
    // full leaves the attempt pending: it is there, and is waited for like one slow to read.
    if (!socket.waitForConnected(urlHandoffLeft(deadline)))
        return socket.state() == QLocalSocket::ConnectingState ? waited() : Sent::notTaken;
    // A listener of another user would take sign-in returns and end every launch.
    if (!urlHandoffPeerIsUs(socket.socketDescriptor(), "the running instance")) return Sent::notTaken;
    const QByteArray message = lines + '\n';
    if (message.size() > maxMessageBytes) {
        // Cut short it would be another URL; going on beside the running instance would be a second one.
        urlHandoffEnding(QStringLiteral("hand-off: this launch's URLs take %1 bytes, more than the %2 the "
                                        "running instance takes; nothing was handed over and this launch "
                                        "ends")
                             .arg(message.size())
                             .arg(maxMessageBytes));
        return Sent::refused;
    }
    // A long message goes out in many writes, each as the running instance reads, and the instance
    // answers from its main loop: a busy machine may hold either up for seconds. The instance is waited
    // for as long as it lives (its end closes the connection), up to the limit.
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QLocalSocket::ConnectedState) return Sent::notTaken;
        if (deadline.hasExpired()) return waited();
        socket.waitForBytesWritten(urlHandoffLeft(deadline));
    }
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 16 && socket.state() == QLocalSocket::ConnectedState) {
        if (deadline.hasExpired()) return waited();
        if (socket.waitForReadyRead(urlHandoffLeft(deadline))) answer += socket.read(16);
    }
    if (socket.bytesAvailable() > 0 && answer.size() < 16) answer += socket.read(16 - answer.size());
    return answer.startsWith("ok\n") ? Sent::taken : Sent::notTaken;
}

bool UrlHandoff::listen(const QString &name)
{
    if (m_server && m_server->isListening()) return true;
    if (name.isEmpty()) return false;
    // A live instance answers a connection, or leaves it pending while its queue is full; a socket file
    // nobody answers is left from a crash.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500) || probe.state() == QLocalSocket::ConnectingState) {
        if (probe.state() == QLocalSocket::ConnectedState)
            urlHandoffPeerIsUs(probe.socketDescriptor(), "a listener");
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
            if (!urlHandoffPeerIsUs(socket->socketDescriptor(), "a launch")) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            take(socket);
        }
    });
    return true;
}

void UrlHandoff::take(QLocalSocket *socket)
{
    // The message so far, and how far it has been searched for its empty line.
    struct Message
    {
        QByteArray bytes;
        qsizetype searched = 0;
        bool done = false;
    };
    auto message = std::make_shared<Message>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, message] {
        if (message->done) {
            socket->readAll();
            return;
        }
        message->bytes += socket->read(maxMessageBytes + 1 - message->bytes.size());
        // The message ends with an empty line: at its start, or after another line's end.
        qsizetype end = -1;
        if (message->bytes.startsWith('\n')) {
            end = 0;
        } else {
            const qsizetype at =
                message->bytes.indexOf("\n\n", std::max<qsizetype>(0, message->searched - 1));
            if (at >= 0) end = at + 1;
        }
        message->searched = message->bytes.size();
        const bool big = message->bytes.size() >= urlHandoffBigMessageBytes;
        if (end < 0 && message->bytes.size() <= maxMessageBytes) return;
        message->done = true;
        if (end < 0 || end + 1 > maxMessageBytes) {
            // No launch sends this much: none of it is told, and its memory goes back to the system.
            SystemLog::write(QStringLiteral("hand-off: a connection sent more than the %1 bytes a launch can "
                                            "carry; it was cut and nothing of it was taken")
                                 .arg(maxMessageBytes));
            message->bytes = QByteArray();
            socket->abort();
            socket->deleteLater();
            if (big) HeapTuning::release();
            return;
        }
        QList<QUrl> urls;
        std::optional<bool> reopen;
        for (const QByteArray &raw : QByteArray::fromRawData(message->bytes.constData(), end).split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.isEmpty()) continue;
            if (line == urlHandoffReopenLine || line == urlHandoffReopenAtLoginLine)
                reopen = line == urlHandoffReopenAtLoginLine;
            else
                urls << QUrl::fromEncoded(line, QUrl::StrictMode);
        }
        message->bytes = QByteArray();
        if (big) HeapTuning::release();
        for (const QUrl &url : urls) {
            if (url.isValid()) emit urlReceived(url);
        }
        if (reopen) emit reopenRequested(*reopen);
        socket->write("ok\n");
        socket->disconnectFromServer();
    });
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

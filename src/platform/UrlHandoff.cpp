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
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tessel {

UrlHandoff &UrlHandoff::shared()
{
    static UrlHandoff *handoff = new UrlHandoff;
    return *handoff;
}

namespace {
constexpr const char *urlHandoffReopenLine = "!reopen";
constexpr const char *urlHandoffReopenAtLoginLine = "!reopen atLogin";
// The holder's note in the claim's file when it could not listen, followed by its process number.
constexpr const char *urlHandoffUnreachableNote = "unreachable";
constexpr mode_t urlHandoffFolderMode = 0700;
// A URL's line: as the launch was given it, its non-ASCII letters kept (percent-encoded they would take
// three bytes a byte, more than the launch could carry).
constexpr QUrl::FormattingOptions urlHandoffLineForm =
    QUrl::FormattingOptions(QUrl::EncodeSpaces | QUrl::EncodeDelimiters | QUrl::EncodeReserved);
// A message past this size makes the listener give its freed memory back to the system at once.
constexpr qsizetype urlHandoffBigMessageBytes = 1024 * 1024;
// How often a launch looks again for the socket of a running instance that holds the claim but does not
// listen yet (it is starting), or that cut the launch to make room.
constexpr std::chrono::milliseconds urlHandoffRetry{20};

// The process's claim on being the running instance, and the lock that guards it: a launch's hand-off
// may run on any thread.
struct UrlHandoffClaim
{
    std::mutex mutex;
    std::optional<InstanceLock> lock;
};
UrlHandoffClaim &urlHandoffClaim()
{
    static UrlHandoffClaim claim;
    return claim;
}

// How one try to hand a launch's request over ended.
enum class UrlHandoffTry {
    taken,      // the running instance answered
    tooLong,    // the request is longer than it takes (logged)
    timedOut,   // it lives and has not taken the request within the limit
    noInstance, // nobody of ours listens, or the connection closed unanswered
};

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

// The process holding the claim, when it left word that it could not listen and still lives. A note
// of a holder that is gone (it crashed, and the next holder has not emptied the file yet) names no
// live process.
std::optional<qint64> urlHandoffUnreachableHolder()
{
    UrlHandoffClaim &claim = urlHandoffClaim();
    const std::lock_guard<std::mutex> guard(claim.mutex);
    if (!claim.lock) return std::nullopt;
    const QByteArray &note = claim.lock->holderNote();
    const QByteArray head = QByteArray(urlHandoffUnreachableNote) + ' ';
    if (!note.startsWith(head) || !note.endsWith('\n')) return std::nullopt;
    bool number = false;
    const qint64 pid = note.mid(head.size()).trimmed().toLongLong(&number);
    if (!number || pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM)) return std::nullopt;
    return pid;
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

namespace {
// Hands `message` to the instance listening at `name`, if one of this user does, within `deadline`.
// `strangerSeen` keeps a listener of another user to one log line however often it is met.
UrlHandoffTry urlHandoffTry(const QByteArray &message, const QString &name, const QDeadlineTimer &deadline,
                            bool &strangerSeen)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    // A socket nobody listens on is refused at once. A running instance whose queue of connections is
    // full leaves the attempt pending: it is there, and is waited for like one slow to read.
    if (!socket.waitForConnected(urlHandoffLeft(deadline)))
        return socket.state() == QLocalSocket::ConnectingState ? UrlHandoffTry::timedOut
                                                               : UrlHandoffTry::noInstance;
    // A listener of another user would take sign-in returns and end every launch.
    const std::optional<uint> peer = UrlHandoff::peerUser(socket.socketDescriptor());
    if (!peer || *peer != uint(::geteuid())) {
        if (!std::exchange(strangerSeen, true))
            urlHandoffPeerIsUs(socket.socketDescriptor(), "the running instance");
        return UrlHandoffTry::noInstance;
    }
    if (message.size() > UrlHandoff::maxMessageBytes) {
        // Cut short it would be another URL; going on beside the running instance would be a second one.
        urlHandoffEnding(QStringLiteral("hand-off: this launch's URLs take %1 bytes, more than the %2 the "
                                        "running instance takes; nothing was handed over and this launch "
                                        "ends")
                             .arg(message.size())
                             .arg(UrlHandoff::maxMessageBytes));
        return UrlHandoffTry::tooLong;
    }
    // A long message goes out in many writes, each as the running instance reads, and the instance
    // answers from its main loop: a busy machine may hold either up for seconds. The instance is waited
    // for as long as it lives (its end closes the connection), up to the limit.
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QLocalSocket::ConnectedState) return UrlHandoffTry::noInstance;
        if (deadline.hasExpired()) return UrlHandoffTry::timedOut;
        socket.waitForBytesWritten(urlHandoffLeft(deadline));
    }
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 16 && socket.state() == QLocalSocket::ConnectedState) {
        if (deadline.hasExpired()) return UrlHandoffTry::timedOut;
        if (socket.waitForReadyRead(urlHandoffLeft(deadline))) answer += socket.read(16);
    }
    if (socket.bytesAvailable() > 0 && answer.size() < 16) answer += socket.read(16 - answer.size());
    return answer.startsWith("ok\n") ? UrlHandoffTry::taken : UrlHandoffTry::noInstance;
}
} // namespace

QString UrlHandoff::lockName(const QString &name)
{
    return name + QStringLiteral(".lock");
}

InstanceLock::Taken UrlHandoff::claim(const QString &name)
{
    if (name.isEmpty()) return InstanceLock::Taken::failed;
    UrlHandoffClaim &claim = urlHandoffClaim();
    const std::lock_guard<std::mutex> guard(claim.mutex);
    const QString path = lockName(name);
    if (!claim.lock || claim.lock->path() != path) claim.lock.emplace(path);
    const InstanceLock::Taken taken = claim.lock->take();
    if (!claim.lock->mended().isEmpty())
        SystemLog::write(QStringLiteral("hand-off: %1: %2").arg(path, claim.lock->mended()));
    if (taken == InstanceLock::Taken::failed)
        SystemLog::write(QStringLiteral("hand-off: no claim on the running instance: ") +
                         claim.lock->failure() + QStringLiteral("; this launch runs on its own"));
    return taken;
}

UrlHandoff::Sent UrlHandoff::send(const QByteArray &lines, const QString &name, int limitMs)
{
    if (name.isEmpty()) return Sent::notTaken;
    const QByteArray message = lines + '\n';
    const QDeadlineTimer deadline(limitMs);
    const auto waited = [&] {
        urlHandoffEnding(QStringLiteral("hand-off: the running instance has not taken this launch's request "
                                        "in %1 s; this launch ends")
                             .arg(limitMs / 1000.0));
        return Sent::refused;
    };
    bool strangerSeen = false;
    for (;;) {
        switch (urlHandoffTry(message, name, deadline, strangerSeen)) {
        case UrlHandoffTry::taken:
            return Sent::taken;
        case UrlHandoffTry::tooLong:
            return Sent::refused;
        case UrlHandoffTry::timedOut:
            return waited();
        case UrlHandoffTry::noInstance:
            break;
        }
        // Nobody took the request. When no instance lives, this launch takes the claim and is the one. A
        // holder that lives is starting (it does not listen yet, and may find a crash's socket in its
        // place) or cut this launch to make room: it is tried again while it lives.
        if (claim(name) != InstanceLock::Taken::heldElsewhere) return Sent::notTaken;
        if (const std::optional<qint64> holder = urlHandoffUnreachableHolder()) {
            urlHandoffEnding(
                QStringLiteral("hand-off: the running instance (process %1) could not listen for "
                               "launches; nothing was handed over and this launch ends")
                    .arg(*holder));
            return Sent::refused;
        }
        if (deadline.hasExpired()) return waited();
        std::this_thread::sleep_for(urlHandoffRetry);
    }
}

bool UrlHandoff::listen(const QString &name)
{
    if (m_server && m_server->isListening()) return true;
    if (name.isEmpty()) return false;
    // Only the holder of the claim listens, so whatever it finds at the socket's path is no live
    // instance's: a crash left it.
    switch (claim(name)) {
    case InstanceLock::Taken::taken:
        break;
    case InstanceLock::Taken::heldElsewhere:
        SystemLog::write(QStringLiteral("hand-off: another instance holds %1; this one does not listen")
                             .arg(lockName(name)));
        return false;
    case InstanceLock::Taken::failed:
        return false;
    }
    QLocalServer::removeServer(name);
    if (!m_server) {
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                if (!urlHandoffPeerIsUs(socket->socketDescriptor(), "a launch")) {
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                admit(socket);
            }
        });
    }
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // The claim stays: later launches end rather than run beside this instance. The note in the
        // claim's file tells them at once that nobody will listen, so none waits for it.
        m_listenFailure = QStringLiteral("cannot listen at %1 (%2)").arg(name, m_server->errorString());
        SystemLog::write(
            QStringLiteral("hand-off: %1; later launches cannot reach this instance").arg(m_listenFailure));
        UrlHandoffClaim &claim = urlHandoffClaim();
        const std::lock_guard<std::mutex> guard(claim.mutex);
        if (claim.lock)
            claim.lock->leaveNote(QByteArray(urlHandoffUnreachableNote) + ' ' +
                                  QByteArray::number(qint64(::getpid())) + '\n');
        return false;
    }
    m_listenFailure.clear();
    return true;
}

void UrlHandoff::admit(QLocalSocket *socket)
{
    if (m_pending.size() >= maxPendingLaunches) {
        SystemLog::write(QStringLiteral("hand-off: more than %1 launches at once; the one waiting longest "
                                        "was cut")
                             .arg(maxPendingLaunches));
        cut(m_pending.first().socket);
    }
    m_pending.append({socket, {}, 0});
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
}

void UrlHandoff::read(QLocalSocket *socket)
{
    const auto find = [this, socket] {
        return std::find_if(m_pending.begin(), m_pending.end(),
                            [socket](const Pending &pending) { return pending.socket == socket; });
    };
    if (find() == m_pending.end()) {
        // Told or cut: anything more it sends is no message.
        socket->readAll();
        return;
    }
    // Only what is there, up to one byte past the longest message: asking for more would make a buffer of
    // that size for each read.
    const qint64 wanted =
        std::min(socket->bytesAvailable(), maxMessageBytes + 1 - qint64(find()->bytes.size()));
    makeRoom(socket, wanted);
    Pending &pending = *find();
    const QByteArray chunk = socket->read(wanted);
    pending.bytes += chunk;
    m_pendingBytes += chunk.size();
    // The message ends with an empty line: at its start, or after another line's end.
    qsizetype end = -1;
    if (pending.bytes.startsWith('\n')) {
        end = 0;
    } else {
        const qsizetype at = pending.bytes.indexOf("\n\n", std::max<qsizetype>(0, pending.searched - 1));
        if (at >= 0) end = at + 1;
    }
    pending.searched = pending.bytes.size();
    if (end < 0 && pending.bytes.size() <= maxMessageBytes) return;
    if (end < 0 || end + 1 > maxMessageBytes) {
        // No launch sends this much: none of it is told, and its memory goes back to the system.
        SystemLog::write(QStringLiteral("hand-off: a connection sent more than the %1 bytes a launch can "
                                        "carry; it was cut and nothing of it was taken")
                             .arg(maxMessageBytes));
        cut(socket);
        return;
    }
    QList<QUrl> urls;
    std::optional<bool> reopen;
    for (const QByteArray &raw : QByteArray::fromRawData(pending.bytes.constData(), end).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (line == urlHandoffReopenLine || line == urlHandoffReopenAtLoginLine)
            reopen = line == urlHandoffReopenAtLoginLine;
        else
            urls << QUrl::fromEncoded(line, QUrl::StrictMode);
    }
    forget(socket);
    for (const QUrl &url : urls) {
        if (url.isValid()) emit urlReceived(url);
    }
    if (reopen) emit reopenRequested(*reopen);
    socket->write("ok\n");
    socket->disconnectFromServer();
}

void UrlHandoff::forget(QLocalSocket *socket)
{
    const auto at = std::find_if(m_pending.begin(), m_pending.end(),
                                 [socket](const Pending &pending) { return pending.socket == socket; });
    if (at == m_pending.end()) return;
    const qsizetype held = at->bytes.size();
    m_pendingBytes -= held;
    m_pending.erase(at);
    // The heap keeps freed memory for reuse (HeapTuning); a launch's message is no reload's list.
    if (held >= urlHandoffBigMessageBytes) HeapTuning::release();
}

void UrlHandoff::cut(QLocalSocket *socket)
{
    forget(socket);
    socket->abort();
    socket->deleteLater();
}

void UrlHandoff::makeRoom(const QLocalSocket *keep, qint64 bytes)
{
    while (m_pendingBytes + bytes > maxPendingBytes) {
        const auto oldest = std::find_if(m_pending.begin(), m_pending.end(),
                                         [keep](const Pending &pending) { return pending.socket != keep; });
        if (oldest == m_pending.end()) return;
        SystemLog::write(QStringLiteral("hand-off: launches at once hold more than %1 bytes; the one waiting "
                                        "longest was cut")
                             .arg(maxPendingBytes));
        cut(oldest->socket);
    }
}

void UrlHandoff::close()
{
    if (m_server) m_server->close();
    while (!m_pending.isEmpty())
        cut(m_pending.first().socket);
    UrlHandoffClaim &claim = urlHandoffClaim();
    const std::lock_guard<std::mutex> guard(claim.mutex);
    claim.lock.reset();
}

bool UrlHandoff::isListening() const
{
    return m_server && m_server->isListening();
}

} // namespace tessel

#pragma once

#include "platform/InstanceLock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tessel {

// Keeps one running instance per session: a later launch of the program hands the running instance
// the URLs it was started with (the browser opening "tesselcalendar://auth?...") or, with no URL, a
// reopen request, over a local socket in the runtime folder, and exits. The running instance listens
// once at launch and tells each URL and reopen on the main thread. Protocol: one URL per line, written
// as the launch was given it with anything but its non-ASCII letters percent-encoded (or the line
// "!reopen", "!reopen atLogin" for a launch the autostart entry made), an empty line, then the listener
// answers "ok".
//
// Which launch is the running instance is settled by a claim, not by the socket: a lock on a file beside
// it (`lockName`), taken in one step and held for the process's life (see InstanceLock). Of launches
// made at the same moment exactly one takes it; the rest are later launches, and each waits for the
// holder's socket while the holder lives. Only the holder removes a socket left at the path (a crash's)
// and listens.
//
// A launch may carry URLs of any length the system lets it be given (one argument up to 128 KiB, all of
// them together up to 6 MiB on Linux): they are handed over whole. A message longer than a launch can
// carry is no launch's: the launch refuses to send it, and the listener cuts a connection that sends
// more, tells none of it, and gives the memory it held back to the system. The listener reads at most
// `maxPendingLaunches` unfinished messages at once, holding at most `maxPendingBytes` among them; a
// connection past either bound makes room by cutting the one that has waited longest (a launch that
// is cut while the instance lives tries again), and what a closed or cut connection held goes back to
// the system.
//
// A launch that finds the running instance never becomes a second one. It waits for the instance, busy
// as it may be, for as long as the instance lives (its end lets go of the claim, and the launch then
// goes on as the one instance), up to `waitLimitMs`; past that, when its URLs are too long, or at once
// when the instance left word that it could not listen, it says so in the system log and on standard
// error, and ends.
//
// The socket is private to the user: it lives in "$XDG_RUNTIME_DIR" when that is a folder of ours with
// mode 0700, else in "/tmp/tessel-calendar-<uid>/", made 0700 and refused when it exists with another
// owner or mode. Both ends check the other's user (SO_PEERCRED): the listener drops a peer of another
// user, the sender hands nothing to a listener of another user. Each refusal is one system-log line;
// with no private folder the launch runs on its own, unclaimed and not listening.
class UrlHandoff : public QObject
{
    Q_OBJECT
public:
    static UrlHandoff &shared();
    static constexpr const char *socketName = "tessel-calendar.urls";
    // The most one later launch may send: its URLs, each with its line's end, then the empty line. No
    // more than all a launch's arguments can hold (each with the byte that ends it).
    static constexpr qint64 maxMessageBytes = 6 * 1024 * 1024;
    // The most unfinished messages read at once, and the most bytes they hold together: room for the
    // longest launch beside another.
    static constexpr int maxPendingLaunches = 8;
    static constexpr qint64 maxPendingBytes = 2 * maxMessageBytes;

    // What became of a launch's URLs.
    enum class Sent {
        taken,    // a running instance took them: this launch ends
        refused,  // a running instance is there but did not take them: they are too long for it, or it has
                  // not taken them within the limit (logged): this launch ends
        notTaken, // no running instance is there, or it ended before it answered: this launch now holds
                  // the claim and goes on as the one instance (or, with no private folder or no claim to
                  // be had, logged, it runs on its own)
    };

    // Where the socket may live, or why nowhere.
    struct Folder
    {
        QString path;    // empty when refused
        QString refusal; // the reason, for the log
    };
    // `runtimeDir` when it is a folder owned by `uid` with mode 0700, else "<tempDir>/tessel-calendar-<uid>"
    // (made 0700 when missing) when that is a real folder owned by `uid` with mode 0700.
    [[nodiscard]] static Folder socketFolder(const QString &runtimeDir, const QString &tempDir, uint uid);
    // The socket path in this session's folder; empty (and logged once) when the folder is refused.
    [[nodiscard]] static QString defaultName();
    // The user at the other end of a connected local socket; nothing when the system does not say.
    [[nodiscard]] static std::optional<uint> peerUser(qintptr socketDescriptor);
    // The URLs among a launch's arguments whose scheme is one of `schemes` (lower-case).
    [[nodiscard]] static QList<QUrl> urlsIn(const QStringList &arguments, const QStringList &schemes);
    // How long a launch waits for a running instance that lives but does not take its request: to be
    // let in, to read the message and to answer, all together.
    static constexpr int waitLimitMs = 60 * 1000;
    // The claim's file beside the socket `name`.
    [[nodiscard]] static QString lockName(const QString &name);
    // Takes the claim beside the socket `name` for this process, without waiting; held until `close` or
    // the process's end. A failure is logged.
    static InstanceLock::Taken claim(const QString &name = defaultName());
    // Hands the URLs to a running instance, waiting for it while it lives, up to `limitMs`; when none
    // lives, takes the claim.
    static Sent forward(const QList<QUrl> &urls, const QString &name = defaultName(),
                        int limitMs = waitLimitMs);
    // A launch without URLs: asks the running instance to reopen, as `forward` hands URLs.
    static Sent forwardReopen(bool atLogin, const QString &name = defaultName(), int limitMs = waitLimitMs);

    // Takes the claim and starts listening, replacing a socket left by a process that is gone. False
    // (logged) when another instance holds the claim or the socket cannot be made. Where the claim is
    // this instance's and the socket cannot be made, the claim stays (later launches end at once, told
    // so by a note in the claim's file, rather than run beside it) and `listenFailure` says why.
    bool listen(const QString &name = defaultName());
    // Why the last `listen` that held the claim could not make the socket; empty when it could.
    [[nodiscard]] const QString &listenFailure() const { return m_listenFailure; }
    // Stops listening (the socket goes) and lets go of the claim.
    void close();
    [[nodiscard]] bool isListening() const;

signals:
    void urlReceived(const QUrl &url);
    // A later launch without URLs; `atLogin` when the autostart entry made it.
    void reopenRequested(bool atLogin);

private:
    UrlHandoff() = default;
    // A later launch's message being read, oldest first.
    struct Pending
    {
        QLocalSocket *socket = nullptr;
        QByteArray bytes;
        qsizetype searched = 0; // how far `bytes` has been searched for the empty line
    };
    static Sent send(const QByteArray &lines, const QString &name, int limitMs);
    // Starts reading a later launch's connection (a peer of this user), making room for it.
    void admit(QLocalSocket *socket);
    // Reads what came of `socket`'s message, tells it when it is whole and answers; cuts the connection
    // when it grows past `maxMessageBytes`.
    void read(QLocalSocket *socket);
    // Stops reading `socket`'s message; what it held goes back to the system.
    void forget(QLocalSocket *socket);
    // Closes `socket` unanswered, none of its message told.
    void cut(QLocalSocket *socket);
    // Cuts the message waiting longest, but for `keep`, until `bytes` more fit within the bound.
    void makeRoom(const QLocalSocket *keep, qint64 bytes);
    QLocalServer *m_server = nullptr;
    QList<Pending> m_pending;
    qint64 m_pendingBytes = 0;
    QString m_listenFailure;
};

} // namespace tessel

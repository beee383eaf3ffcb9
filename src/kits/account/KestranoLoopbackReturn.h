#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QTcpServer;
class QTcpSocket;

namespace tessel {

// A one-shot HTTP/1.1 listener on 127.0.0.1 that takes the browser's return from the hub's authorize
// page during one browser sign-in. The loopback flow creates one per attempt; starting one ends the
// previous one, so at most one is current in the process. It serves "/kestrano-auth" only, reads one
// request head per connection and answers each connection at most once; the connection that carried
// the code stays open until the owner says whether the token exchange worked, then gets its page.
//
// Threads: every server, connection and timer callback runs on the listener thread
// ("kestrano.loopback-return", one for the process). `start`, `isCurrent`, `abandon`, `finish` and
// `retireCurrent` may be called from any thread. The class lock guards `current`, each listener's
// done lock guards its `done`; the class lock is taken first. Callbacks to the owner run with no lock
// held. An attempt ends exactly once: `onCode`, or `answer`, or abandoned with neither.
class KestranoLoopbackReturn : public std::enable_shared_from_this<KestranoLoopbackReturn>
{
public:
    enum class RequestKind { code, hubError, wrongState, other };
    struct Request
    {
        RequestKind kind = RequestKind::other;
        QString text; // the code, or the hub's error words
        bool operator==(const Request &) const = default;
    };
    enum class Page { signedIn, failed, notThisWindow };

    using Reply = std::function<void(bool signedIn)>;
    using OnCode = std::function<void(const QString &code, Reply reply)>;
    using Answer = std::function<void(std::optional<QString> token, std::optional<QString> error)>;

    static constexpr const char *path = "/kestrano-auth";
    static constexpr int maxConnections = 16;
    static constexpr int maxHeadBytes = 16384;
    static constexpr int idleLimitMs = 10000;
    // How long a connection may stay silent before it is cut: `idleLimitMs` unless a test set another
    // (a zero or negative duration brings the design's back). Read when a connection arrives.
    [[nodiscard]] static int idleLimit();
    static void setIdleLimitForTesting(int milliseconds);

    static std::shared_ptr<KestranoLoopbackReturn> create(const QString &state, const QString &appName,
                                                          double lifetime, OnCode onCode, Answer answer);
    ~KestranoLoopbackReturn();

    // Makes this listener current and opens it; `ready` gets the callback address once, or nothing.
    void start(std::function<void(std::optional<QString> address)> ready);
    [[nodiscard]] bool isCurrent() const;
    // Ends the attempt without an answer.
    void abandon();
    // Ends the attempt and answers, unless it already ended.
    void finish(std::optional<QString> token, std::optional<QString> error);
    // Ends the attempt with no answer when it is still current and not ended; true when it did.
    bool abandonIfCurrent();
    // True while current and not ended (checked under both locks, class lock first).
    [[nodiscard]] bool liveAndCurrent() const;
    static void retireCurrent();

    [[nodiscard]] static Request verdict(const QString &requestHead, const QString &expectedState,
                                         const QString &expectedHost);
    [[nodiscard]] static QString page(Page page, const QString &appName);
    [[nodiscard]] static QString escape(const QString &text);
    // The whole response for a status and body, head lines ended by CR LF.
    [[nodiscard]] static QByteArray response(int status, const QString &body);

    [[nodiscard]] QString state() const { return m_state; }

private:
    KestranoLoopbackReturn(const QString &state, const QString &appName, double lifetime, OnCode onCode,
                           Answer answer);
    bool markDone();
    void close();
    void open(std::function<void(std::optional<QString>)> ready);
    void serve(QTcpSocket *socket);
    void read(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &head);
    void send(QTcpSocket *socket, int status, const QString &body);

    const QString m_state;
    const QString m_appName;
    const double m_lifetime;
    const OnCode m_onCode;
    const Answer m_answer;

    QObject *m_context = nullptr; // lives on the listener thread
    mutable QMutex m_doneLock;
    bool m_done = false;
    // Listener thread only:
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_connections;
    QTcpSocket *m_held = nullptr;
    QString m_host;
    bool m_reported = false;
};

} // namespace tessel

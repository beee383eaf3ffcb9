#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QHttpServer;
class QHttpServerResponder;

namespace tessel::test {

// One scripted answer of the fake server.
struct FakeReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;    // answer after this long
    bool never = false; // hold the connection open and never answer
    bool held = false;  // answer once the test calls `release()`
    bool drop = false;  // close the connection without answering
    // Stream body bytes without end until the client goes, announcing `endlessLength` as the
    // Content-Length when it is set and no length at all otherwise.
    bool endless = false;
    qint64 endlessLength = -1;

    static FakeReply json(const QByteArray &body, int status = 200);
    static FakeReply text(const QByteArray &body, int status = 200);
    static FakeReply noAnswer();
    // This answer, held until the test calls `FakeServer::release()`.
    static FakeReply heldUntilReleased(FakeReply reply);
    static FakeReply dropConnection();
    static FakeReply endlessBody(qint64 announcedLength = -1);
};

// One request as the fake server saw it.
struct RecordedRequest
{
    QByteArray method;
    QString path;        // decoded: "%2F" reads "/"
    QString encodedPath; // as sent
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

// A web service on 127.0.0.1 for tests, over QtHttpServer. Routes are matched by method and exact path;
// a route answers from its queue of replies (the last one repeats), an unknown path gets 404. Every
// request is recorded in arrival order.
//
// In the TLS mode it speaks https with a certificate for 127.0.0.1 made when the server starts (by the
// openssl tool); a client trusts it by adding `certificate()` to its own configuration in process,
// never through the environment.
class FakeServer : public QObject
{
    Q_OBJECT
public:
    enum class Mode { http, tls };
    explicit FakeServer(Mode mode = Mode::http);
    ~FakeServer() override;

    [[nodiscard]] bool listening() const { return m_port != 0; }
    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" ("https://..." in the TLS mode), no trailing slash.
    [[nodiscard]] QString baseUrl() const;
    // The server's own certificate in the TLS mode (null otherwise, or when it could not be made).
    [[nodiscard]] QSslCertificate certificate() const { return m_certificate; }

    // Replaces the route's replies with this one.
    void on(const QByteArray &method, const QString &path, const FakeReply &reply);
    // Replaces the route's replies with this sequence; the last one repeats.
    void onSequence(const QByteArray &method, const QString &path, const QList<FakeReply> &replies);

    [[nodiscard]] QList<RecordedRequest> requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &path) const;
    // Body bytes written so far by endless answers.
    [[nodiscard]] qint64 streamedBytes() const { return m_streamed; }
    // Sends the answers held for `release()`, in the order their requests came; how many went out (a
    // client that gave up meanwhile gets none).
    int release();
    // Spins the event loop until `count` requests arrived or the time is up (by default a bound for a
    // request that must come, however loaded the machine).
    bool waitForRequests(int count, int timeoutMs = 60000);

signals:
    void requestArrived();

private:
    void answer(const RecordedRequest &request, QHttpServerResponder &&responder);
    void stream(const std::shared_ptr<QHttpServerResponder> &held, const FakeReply &reply);

    std::unique_ptr<QHttpServer> m_server;
    Mode m_mode = Mode::http;
    QSslCertificate m_certificate;
    quint16 m_port = 0;
    QHash<QString, QList<FakeReply>> m_routes; // "METHOD path"
    QList<RecordedRequest> m_requests;
    QList<std::shared_ptr<QHttpServerResponder>> m_held;
    QList<std::function<bool()>> m_releases; // each sends one held answer; false when its client went
    qint64 m_streamed = 0;
};

} // namespace tessel::test

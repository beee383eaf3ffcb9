#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrlQuery>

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
    // Stream body bytes without end until the client goes, announcing `endlessLength` as the
    // Content-Length when it is set and no length at all otherwise.
    bool endless = false;
    qint64 endlessLength = -1;

    static FakeReply json(const QByteArray &body, int status = 200);
    static FakeReply text(const QByteArray &body, int status = 200);
    static FakeReply noAnswer();
    static FakeReply endlessBody(qint64 announcedLength = -1);
};

// One request as the fake server saw it.
struct RecordedRequest
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

// A web service on 127.0.0.1 for tests, over QtHttpServer. Routes are matched by method and exact path;
// a route answers from its queue of replies (the last one repeats), an unknown path gets 404. Every
// request is recorded in arrival order.
class FakeServer : public QObject
{
    Q_OBJECT
public:
    FakeServer();
    ~FakeServer() override;

    [[nodiscard]] bool listening() const { return m_port != 0; }
    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>", no trailing slash.
    [[nodiscard]] QString baseUrl() const;

    // Replaces the route's replies with this one.
    void on(const QByteArray &method, const QString &path, const FakeReply &reply);
    // Replaces the route's replies with this sequence; the last one repeats.
    void onSequence(const QByteArray &method, const QString &path, const QList<FakeReply> &replies);

    [[nodiscard]] QList<RecordedRequest> requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &path) const;
    // Body bytes written so far by endless answers.
    [[nodiscard]] qint64 streamedBytes() const { return m_streamed; }
    // Spins the event loop until `count` requests arrived or the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestArrived();

private:
    void answer(const RecordedRequest &request, QHttpServerResponder &&responder);
    void stream(const std::shared_ptr<QHttpServerResponder> &held, const FakeReply &reply);

    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QHash<QString, QList<FakeReply>> m_routes; // "METHOD path"
    QList<RecordedRequest> m_requests;
    QList<std::shared_ptr<QHttpServerResponder>> m_held;
    qint64 m_streamed = 0;
};

} // namespace tessel::test

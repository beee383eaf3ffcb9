/*
 * Runs a scripted web server inside the test process. Each request is recorded and announced
 * first, then matched against the routes the test set, and the chosen reply decides how it ends:
 * at once, after a delay, on `release()`, never, by a dropped connection or as an endless stream.
 * Responders that must outlive the handler are kept in `m_held`. Everything runs from the event
 * loop, so a test has to spin it for requests to be served.
 */
#include "support/FakeServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QProcess>
#include <QSslKey>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>
#include <utility>

namespace tessel::test {

FakeReply FakeReply::json(const QByteArray &body, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return reply;
}

FakeReply FakeReply::text(const QByteArray &body, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    return reply;
}

FakeReply FakeReply::endlessBody(qint64 announcedLength)
{
    FakeReply reply;
    reply.endless = true;
    reply.endlessLength = announcedLength;
    return reply;
}

FakeReply FakeReply::dropConnection()
{
    FakeReply reply;
    reply.drop = true;
    return reply;
}

FakeReply FakeReply::heldUntilReleased(FakeReply reply)
{
    // `reply` is the function's own copy, so the caller's reply can still be used unheld.
    reply.held = true;
    return reply;
}

FakeReply FakeReply::noAnswer()
{
    FakeReply reply;
    reply.never = true;
    return reply;
}

namespace {

// A self-signed certificate for 127.0.0.1 and its key, made now by the openssl tool.
std::optional<std::pair<QSslCertificate, QSslKey>> fakeServerCertificate()
{
    QTemporaryDir dir;
    if (!dir.isValid()) return std::nullopt;
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // `-nodes` leaves the key without a passphrase, so it can be read back below with none given.
    // The address also goes into subjectAltName, where clients look to match an IP address.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath,
                   QStringLiteral("-out"), certPath, QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return std::nullopt;
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return std::nullopt;
    // Both files are read into memory here, since the temporary directory is deleted on return.
    QSslCertificate certificate(certFile.readAll(), QSsl::Pem);
    QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || key.isNull()) return std::nullopt;
    return std::make_pair(certificate, key);
}

} // namespace

FakeServer::FakeServer(Mode mode) : m_server(std::make_unique<QHttpServer>()), m_mode(mode)
{
    // No route is registered with QHttpServer itself, so requests fall through to this handler and
    // `m_routes` alone decides the answer.
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        RecordedRequest recorded;
        // The enum key reads "Get"; in upper case it becomes "GET", the form `onSequence()` uses
        // in its route keys.
        recorded.method =
            QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method())))
                .toUpper();
        recorded.path = request.url().path();
        recorded.encodedPath = request.url().path(QUrl::FullyEncoded);
        recorded.query = request.query();
        for (const auto &header : request.headers())
            recorded.headers.insert(header.first.toLower(), header.second);
        recorded.body = request.body();
        // Recorded before the signal and the answer, so whoever reacts to either already finds the
        // request in the list.
        m_requests.append(recorded);
        emit requestArrived();
        answer(recorded, std::move(responder));
    });
    if (m_mode == Mode::tls) {
        const auto made = fakeServerCertificate();
        if (!made) return; // not listening: the test sees it
        m_certificate = made->first;
        m_server->sslSetup(made->first, made->second);
    }
    // Port 0 lets the system pick a free port, so servers running side by side don't clash. TLS
    // has to be set up before this call.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
}

// The server goes first, while the answers it may still call back into are alive.
FakeServer::~FakeServer()
{
    m_server.reset();
}

QString FakeServer::baseUrl() const
{
    const QString scheme = m_mode == Mode::tls ? QStringLiteral("https") : QStringLiteral("http");
    return scheme + QStringLiteral("://127.0.0.1:%1").arg(m_port);
}

void FakeServer::on(const QByteArray &method, const QString &path, const FakeReply &reply)
{
    onSequence(method, path, {reply});
}

void FakeServer::onSequence(const QByteArray &method, const QString &path, const QList<FakeReply> &replies)
{
    // Replaces what is left of an earlier sequence for the same route. `replies` must not be
    // empty, because `answer()` takes the first entry unchecked.
    m_routes.insert(QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path, replies);
}

QList<RecordedRequest> FakeServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_requests)
        if (request.path == path) found.append(request);
    return found;
}

bool FakeServer::waitForRequests(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

int FakeServer::release()
{
    // The list is emptied before anything is sent, so no answer goes out twice and one held
    // meanwhile waits for the next `release()`.
    const QList<std::function<bool()>> releases = std::exchange(m_releases, {});
    int sent = 0;
    for (const std::function<bool()> &send : releases)
        sent += send() ? 1 : 0;
    return sent;
}

void FakeServer::answer(const RecordedRequest &request, QHttpServerResponder &&responder)
{
    // The key uses the decoded path without the query: a GET of /a?x=1 finds the route "GET /a".
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    FakeReply reply;
    auto found = m_routes.find(key);
    if (found == m_routes.end()) {
        reply = FakeReply::text("not found", 404);
    } else {
        reply = found->first();
        // With replies 503 and 200 queued, the first request gets 503 and takes it off; the 200 is
        // then alone, stays, and answers all later requests.
        if (found->size() > 1) found->removeFirst();
    }
    // The responder can only be moved, while the callbacks below are copied into `std::function`;
    // sharing it lets each copy hold the same one.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    if (reply.never) {
        // No timer or release is set up for this one, so the client waits until it gives up or the
        // server is destroyed.
        m_held.append(held);
        return;
    }
    if (reply.drop) {
        // Held until the server goes, so the responder never writes into the closed connection.
        m_held.append(held);
        held->socket()->disconnectFromHost();
        return;
    }
    if (reply.endless) {
        stream(held, reply);
        return;
    }
    // Captures the reply by value, as this may run long after `answer()` has returned.
    auto send = [held, reply] {
        held->writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        for (const auto &h : reply.headers)
            held->writeHeader(h.first, h.second);
        held->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        held->writeBody(reply.body);
    };
    if (reply.held) {
        m_held.append(held);
        // Becomes null if the socket is deleted before the test releases the answer, so the check
        // below doesn't touch a dead object.
        QPointer<QTcpSocket> socket(held->socket());
        m_releases.append([send, socket] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) return false;
            send();
            return true;
        });
        return;
    }
    if (reply.delayMs <= 0) {
        send();
        return;
    }
    m_held.append(held);
    QPointer<FakeServer> self(this);
    // A client that gave up meanwhile has closed its socket: nothing is written to it then.
    QPointer<QTcpSocket> socket(held->socket());
    // With `this` as context, the timer's callback is dropped if the server is destroyed before
    // the delay ends.
    QTimer::singleShot(reply.delayMs, this, [self, held, send, socket] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) send();
        if (self) self->m_held.removeAll(held);
    });
}

void FakeServer::stream(const std::shared_ptr<QHttpServerResponder> &held, const FakeReply &reply)
{
    constexpr qint64 chunkBytes = 64 * 1024;
    QTcpSocket *socket = held->socket();
    m_held.append(held);
    // Written to the socket by hand, because the responder's body call above takes a complete body
    // and this one has no end.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " OK\r\nContent-Type: text/plain\r\n";
    // A length of 0 is still announced; only a negative one leaves the header out. The chunks
    // don't stop at the announced length.
    if (reply.endlessLength >= 0)
        head += "Content-Length: " + QByteArray::number(reply.endlessLength) + "\r\n";
    head += "\r\n";
    socket->write(head);
    const QByteArray chunk(chunkBytes, 'x');
    QPointer<FakeServer> self(this);
    // One chunk more each time the last has gone out: the server never holds more than a chunk.
    auto more = [self, socket, chunk] {
        // Also waits while bytes are still queued, so a client that reads slowly slows the stream
        // instead of filling memory.
        if (!self || socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0) return;
        socket->write(chunk);
        // Counts bytes handed to the socket, in steps of 65536, without the header.
        self->m_streamed += chunk.size();
    };
    connect(socket, &QTcpSocket::bytesWritten, this, more);
    // The responder is kept until the client disconnects, then let go.
    connect(socket, &QTcpSocket::disconnected, this, [self, held] {
        if (self) self->m_held.removeAll(held);
    });
    // If the header is still queued, this writes nothing, and the header's own `bytesWritten`
    // signal starts the first chunk.
    more();
}

} // namespace tessel::test

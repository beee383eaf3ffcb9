#pragma once

// A raw HTTP client for the loopback listener tests: writes bytes as given and reads until the
// listener closes, so the tests see exactly what went over the wire.

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace tessel::test {

struct RawReply
{
    bool connected = false;
    QByteArray bytes; // everything received before the close
    [[nodiscard]] int status() const
    {
        const QList<QByteArray> parts = bytes.left(bytes.indexOf("\r\n")).split(' ');
        return parts.size() >= 2 ? parts.at(1).toInt() : 0;
    }
    [[nodiscard]] QByteArray head() const { return bytes.left(bytes.indexOf("\r\n\r\n") + 4); }
    [[nodiscard]] QString body() const
    {
        const qsizetype at = bytes.indexOf("\r\n\r\n");
        return at < 0 ? QString() : QString::fromUtf8(bytes.mid(at + 4));
    }
};

// Reads until the peer closes or the time is up.
inline void readToClose(QTcpSocket &socket, RawReply &reply, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
        socket.waitForReadyRead(50);
        reply.bytes += socket.readAll();
    }
    reply.bytes += socket.readAll();
}

inline RawReply rawRequest(quint16 port, const QByteArray &bytes, int timeoutMs = 3000)
{
    RawReply reply;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    reply.connected = socket.waitForConnected(tessel::test::mustComeMs);
    if (!reply.connected) return reply;
    socket.write(bytes);
    socket.waitForBytesWritten(tessel::test::mustComeMs);
    readToClose(socket, reply, timeoutMs);
    return reply;
}

inline QByteArray getRequest(const QByteArray &target, quint16 port)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
}

} // namespace tessel::test

namespace tessel::test {

// The same request from the main thread's event loop, for tests that must keep the loop running
// while the listener waits on work done there. `done` turns true when the listener closed.
struct AsyncRawRequest
{
    std::shared_ptr<QTcpSocket> socket = std::make_shared<QTcpSocket>();
    std::shared_ptr<RawReply> reply = std::make_shared<RawReply>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);

    AsyncRawRequest(quint16 port, const QByteArray &bytes)
    {
        auto s = socket;
        auto r = reply;
        auto d = done;
        QObject::connect(s.get(), &QTcpSocket::connected, s.get(), [s, r, bytes] {
            r->connected = true;
            s->write(bytes);
        });
        QObject::connect(s.get(), &QTcpSocket::readyRead, s.get(), [s, r] { r->bytes += s->readAll(); });
        QObject::connect(s.get(), &QTcpSocket::disconnected, s.get(), [s, r, d] {
            r->bytes += s->readAll();
            *d = true;
        });
        QObject::connect(s.get(), &QTcpSocket::errorOccurred, s.get(),
                         [d](QAbstractSocket::SocketError) { *d = true; });
        s->connectToHost(QStringLiteral("127.0.0.1"), port);
    }
};

} // namespace tessel::test

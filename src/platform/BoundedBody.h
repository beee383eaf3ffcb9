#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkReply;

namespace tessel {

// Reads one network reply's body as it arrives and keeps at most `limit` bytes of it. A reply that
// announces a longer body, or sends more, is aborted at once, so an endless or oversized answer ends as
// a failed transfer instead of filling memory. Attached as a child of its reply, on the reply's
// thread, before the reply's own `finished` handler is connected; that handler reads `exceeded()` and
// `take()`.
class BoundedBody : public QObject
{
    Q_OBJECT
public:
    // Far above any answer the program reads: the feed's widest window (15 days of events) would need
    // some 30,000 events of 500 bytes to reach it.
    static constexpr qint64 defaultLimit = 16 * 1024 * 1024;

    static BoundedBody *attach(QNetworkReply *reply, qint64 limit = defaultLimit);

    [[nodiscard]] qint64 limit() const { return m_limit; }
    // True when the answer was cut off for being longer than the limit.
    [[nodiscard]] bool exceeded() const { return m_exceeded; }
    // The body as received (empty when exceeded), with whatever the reply still buffers.
    [[nodiscard]] QByteArray take();

private:
    BoundedBody(QNetworkReply *reply, qint64 limit);
    void drain();
    void refuse();

    QNetworkReply *m_reply;
    qint64 m_limit;
    QByteArray m_body;
    bool m_exceeded = false;
};

} // namespace tessel

/*
 * Collects a reply's body as it arrives and aborts the reply once the body would pass the limit. A
 * declared length can refuse it early, but the bytes themselves are counted too.
 */
#include "platform/BoundedBody.h"

#include <QNetworkReply>

#include <algorithm>
#include <utility>

namespace tessel {

namespace {
// The network stack buffers at most this much ahead of us; the rest waits in the socket.
constexpr qint64 boundedReadAhead = 256 * 1024;
} // namespace

BoundedBody *BoundedBody::attach(QNetworkReply *reply, qint64 limit)
{
    // The reply is the parent and deletes this object with itself.
    return new BoundedBody(reply, limit);
}

BoundedBody::BoundedBody(QNetworkReply *reply, qint64 limit) : QObject(reply), m_reply(reply), m_limit(limit)
{
    reply->setReadBufferSize(std::min(limit + 1, boundedReadAhead));
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limit) refuse();
    });
    connect(reply, &QIODevice::readyRead, this, &BoundedBody::drain);
}

void BoundedBody::drain()
{
    if (m_exceeded) return;
    const qint64 available = m_reply->bytesAvailable();
    // Exactly the limit is accepted: with limit 10 and 8 held, 2 more fit and 3 refuse.
    if (m_body.size() + available > m_limit) {
        refuse();
        return;
    }
    m_body += m_reply->read(available);
}

void BoundedBody::refuse()
{
    if (m_exceeded) return;
    // Set before `abort`, whose signals can re-enter this object.
    m_exceeded = true;
    m_body.clear();
    m_body.squeeze();
    m_reply->abort();
}

QByteArray BoundedBody::take()
{
    drain();
    if (m_exceeded) return {};
    return std::exchange(m_body, QByteArray());
}

} // namespace tessel

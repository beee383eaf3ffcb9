#include "kits/ai/URLSessionTransport.h"

#include "platform/BoundedBody.h"
#include "platform/WebCall.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <climits>
#include <cmath>
#include <memory>

namespace tessel {

namespace {

QPointer<QNetworkAccessManager> &sharedAiSession()
{
    static QPointer<QNetworkAccessManager> session;
    return session;
}

// The request's own time-out as QtNetwork takes it: whole milliseconds, at least 1, at most what an int
// holds.
int transferTimeoutMs(double seconds)
{
    const double ms = std::isfinite(seconds) ? std::ceil(seconds * 1000.0) : double(INT_MAX);
    if (ms < 1) return 1;
    if (ms > double(INT_MAX)) return INT_MAX;
    return int(ms);
}

QString networkErrorName(QNetworkReply::NetworkError error)
{
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(int(error));
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError%1").arg(int(error));
}

struct AiSendState
{
    QPointer<QNetworkReply> reply;
    bool cancelled = false;
};

} // namespace

URLSessionTransport::URLSessionTransport(QNetworkAccessManager *session) : m_session(session) {}

void URLSessionTransport::setSharedSession(QNetworkAccessManager *session)
{
    sharedAiSession() = session;
}

QNetworkAccessManager *URLSessionTransport::session() const
{
    if (m_session) return m_session;
    QPointer<QNetworkAccessManager> &shared = sharedAiSession();
    // Kept for the process's life, never taken down with the application object (whose end would
    // stop the manager's network thread after the application is gone).
    if (!shared) shared = WebCall::makeManager();
    return shared;
}

NimbrelAICancel URLSessionTransport::send(const NimbrelAIHttpRequest &request,
                                          std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done)
{
    QNetworkRequest network(request.url);
    for (const auto &[name, value] : request.headers)
        network.setRawHeader(name, value);
    network.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    network.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    network.setTransferTimeout(transferTimeoutMs(request.timeoutSeconds));

    QNetworkReply *reply = session()->sendCustomRequest(network, request.method, request.body);
    BoundedBody *bounded = BoundedBody::attach(reply);
    auto state = std::make_shared<AiSendState>();
    state->reply = reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, bounded, state, done = std::move(done)] {
        reply->deleteLater();
        if (state->cancelled) return;
        const QNetworkReply::NetworkError error = reply->error();
        // Below 200 the transfer itself failed: no answer came, whatever part of one arrived.
        if (bounded->exceeded()) {
            done(NimbrelAIError::other(QStringLiteral("BodyTooLargeError")));
            return;
        }
        if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
            // Nothing of ours aborted this reply, so QtNetwork's transfer time-out did.
            done(NimbrelAIError::timedOut());
            return;
        }
        if (int(error) > 0 && int(error) < 200) {
            done(NimbrelAIError::other(networkErrorName(error)));
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            done(NimbrelAIError::other(QStringLiteral("badServerResponse")));
            return;
        }
        done(NimbrelAIHttpAnswer{status.toInt(), bounded->take()});
    });
    return [state] {
        if (state->cancelled) return;
        state->cancelled = true;
        if (state->reply && state->reply->isRunning()) state->reply->abort();
    };
}

} // namespace tessel

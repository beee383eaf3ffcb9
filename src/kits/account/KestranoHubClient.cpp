/*
 * Sends HTTP requests and turns what comes back into a plain Answer, with all network work kept on
 * the application's main thread. send() goes straight to proSendOnMain() when it is already there
 * and otherwise posts copies through onMain(). The shared manager makes the reply, a BoundedBody
 * limits its length, and the finished handler fills the Answer before it calls `done`.
 */
#include "kits/account/KestranoHubClient.h"

#include "kits/account/KestranoConfiguration.h"
#include "platform/WebCall.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QUrl>

namespace tessel {

namespace {
QNetworkAccessManager &proNetwork()
{
    // Created and used on the main thread only, and kept for the process's life: a manager taken down
    // with the application object stops its network thread after the application is gone, and that
    // thread's last events then crash the exit.
    static QNetworkAccessManager *manager = WebCall::makeManager();
    return *manager;
}

void proSendOnMain(QNetworkRequest request, const QByteArray &verb, const QByteArray &body,
                   const KestranoHubClient::Options &options,
                   std::function<void(const KestranoHubClient::Answer &)> done)
{
    // This limits how long the transfer may stall without any bytes moving, not how long the whole
    // request may take.
    request.setTransferTimeout(options.timeoutMs);
    if (options.noRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (options.ephemeral) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    QNetworkReply *reply = proNetwork().sendCustomRequest(request, verb, body);
    BoundedBody *bounded = BoundedBody::attach(reply, options.bodyBytes);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, bounded, done = std::move(done)] {
        KestranoHubClient::Answer answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Length is judged first, because a cut-off answer can still carry a valid status. A 404
        // counts as an answer, with status 404 and no transport error; a refused connection has no
        // status at all and ends in the last branch.
        if (bounded->exceeded()) {
            answer.transportError = true;
            answer.errorText = QStringLiteral("The answer was longer than %1 bytes").arg(bounded->limit());
        } else if (status.isValid()) {
            answer.status = status.toInt();
            answer.body = bounded->take();
            answer.location = reply->rawHeader("Location");
            answer.retryAfter = reply->rawHeader("Retry-After");
        } else {
            answer.transportError = true;
            answer.errorText = reply->errorString();
        }
        // The reply is deleted once control is back in the event loop, so it outlives this
        // handler. `done` gets values copied out of it and needs no reply.
        reply->deleteLater();
        done(answer);
    });
}
} // namespace

void KestranoHubClient::send(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
                             const Options &options, std::function<void(const Answer &)> done)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        proSendOnMain(request, verb, body, options, std::move(done));
        return;
    }
    // The caller's references may be gone by the time this runs, so the request, body and options
    // are captured by value.
    onMain([request, verb, body, options, done = std::move(done)]() mutable {
        proSendOnMain(request, verb, body, options, std::move(done));
    });
}

QNetworkRequest KestranoHubClient::hubRequest(const QString &path)
{
    QNetworkRequest request(QUrl(KestranoConfiguration::hub() + path));
    return request;
}

bool KestranoHubClient::onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Queued even when called on the main thread, so `work` never runs inside the caller.
void KestranoHubClient::onMain(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace tessel

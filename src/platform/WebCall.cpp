/*
 * Sends one HTTP request and reduces its reply to a `WebAnswer`. The reply object is the hub: the
 * body limit, the overall timer and the completion all hang on it. Timeouts and aborts end in its
 * `finished` signal just as a normal answer does, so the outcome is judged in one place and handed
 * to `done` from there.
 */
#include "platform/WebCall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace tessel::WebCall {

QNetworkAccessManager *makeManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setCache(nullptr);
    return manager;
}

void send(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &method,
          const QByteArray &body, Budget budget, const QObject *context,
          std::function<void(const WebAnswer &)> done)
{
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (budget.noDataMs > 0) request.setTransferTimeout(budget.noDataMs);

    // Null and empty bodies differ here: `QByteArray()` takes the overload without a body, while
    // `QByteArray("")` is sent as a body of zero bytes.
    QNetworkReply *reply = body.isNull() ? manager.sendCustomRequest(request, method)
                                         : manager.sendCustomRequest(request, method, body);
    BoundedBody *bounded = BoundedBody::attach(reply, budget.bodyBytes);
    if (budget.wholeMs > 0) {
        QPointer<QNetworkReply> guarded(reply);
        // With the reply as its context the timer goes away with it; a reply that has finished but
        // is not yet deleted is left alone by the `isRunning` test.
        QTimer::singleShot(budget.wholeMs, Qt::PreciseTimer, reply, [guarded] {
            if (guarded && guarded->isRunning()) guarded->abort();
        });
    }
    // Deletion waits for the event loop, so the completion connected below can still read the
    // reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // The guard is already empty while the context's `destroyed` runs, when the abort below ends the
    // transfer before the connection itself is gone.
    const QPointer<const QObject> guard(context);
    const bool guarded = context != nullptr;
    QObject::connect(reply, &QNetworkReply::finished, context ? context : reply,
                     [reply, bounded, guard, guarded, done = std::move(done)] {
                         if (guarded && !guard) return;
                         WebAnswer answer;
                         // Errors below 200 are the transport's own (refused, timed out, aborted, proxy): no
                         // answer came, whatever part of a status line may have arrived before.
                         const int error = int(reply->error());
                         // A 404 reports error 203, so it passes as an answer with status 404; an
                         // abort reports 5 and leaves status 0 even after a 200 header.
                         const bool transportFailed = (error > 0 && error < 200) || bounded->exceeded();
                         const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         if (!transportFailed && status.isValid()) {
                             answer.http = true;
                             answer.status = status.toInt();
                             answer.body = bounded->take();
                         }
                         done(answer);
                     });
    if (context) QObject::connect(context, &QObject::destroyed, reply, [reply] { reply->abort(); });
}

} // namespace tessel::WebCall

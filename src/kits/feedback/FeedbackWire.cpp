/*
 * Gives each thread its own network manager and sends feedback requests through it, so a transfer
 * and its callback belong to the thread that called `send`. `Return` holds that same manager as
 * the target for results worked out on other threads.
 */
#include "kits/feedback/FeedbackWire.h"

#include "platform/ServiceEndpoints.h"

#include <QNetworkAccessManager>
#include <QThreadStorage>
#include <QUrl>

namespace tessel::FeedbackWire {

QNetworkAccessManager &manager()
{
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) managers.setLocalData(WebCall::makeManager());
    return *managers.localData();
}

Return::Return() : m_context(&manager()) {}

void Return::post(std::function<void()> work) const
{
    QObject *context = m_context.data();
    if (!context) return;
    // Queued even when the caller is already on that thread, so `work` never runs inside `post`.
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

std::optional<QUrl> address(const QString &path)
{
    const QUrl url(ServiceEndpoints::feedback() + path);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    return url;
}

void send(const std::optional<QUrl> &url, QNetworkRequest request, const QByteArray &method,
          const QByteArray &body, int timeoutMs, std::function<void(const WebAnswer &)> done)
{
    QNetworkAccessManager &client = manager();
    if (!url) {
        // `done` gets a default answer through the queue, so it can't run before `send` has
        // returned.
        Return().post([done = std::move(done)] { done(WebAnswer{}); });
        return;
    }
    request.setUrl(*url);
    WebCall::Budget budget;
    budget.noDataMs = timeoutMs;
    WebCall::send(client, request, method, body, budget, &client, std::move(done));
}

} // namespace tessel::FeedbackWire

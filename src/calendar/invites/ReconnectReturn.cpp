/*
 * Keeps one process-wide slot for the flow that expects a returned address. `wait` fills it and
 * starts a timer; `offer`, the timeout, `stop` or a newer `wait` empties it, and only the first
 * two call back. Both copy the callback and clear the slot before calling, so a callback may start
 * a new wait without having it wiped afterwards.
 */
#include "calendar/invites/ReconnectReturn.h"

#include "calendar/invites/Reconnect.h"

#include <QPointer>
#include <QTimer>

namespace tessel::calendar::ReconnectReturn {

namespace {
struct ReconnectWaiter
{
    QPointer<QObject> context;
    std::function<void(const QUrl &)> returned;
    QPointer<QTimer> limit;
};

ReconnectWaiter &reconnectWaiter()
{
    static ReconnectWaiter waiter;
    return waiter;
}

void reconnectClear()
{
    ReconnectWaiter &waiter = reconnectWaiter();
    // Deleted later because this also runs inside the timer's own timeout, where an immediate
    // delete would destroy the object still emitting.
    if (waiter.limit) waiter.limit->deleteLater();
    waiter = {};
}
} // namespace

int &reconnectLimit()
{
    static int limit = waitLimitMs;
    return limit;
}

void setWaitLimitForTesting(int ms)
{
    reconnectLimit() = ms > 0 ? ms : waitLimitMs;
}

void wait(QObject *context, std::function<void(const QUrl &)> returned)
{
    reconnectClear();
    ReconnectWaiter &waiter = reconnectWaiter();
    waiter.context = context;
    waiter.returned = std::move(returned);
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [context] {
        ReconnectWaiter &current = reconnectWaiter();
        if (current.context != context || !current.returned) return;
        auto returned = current.returned;
        reconnectClear();
        returned(QUrl());
    });
    waiter.limit = timer;
    timer->start(reconnectLimit());
}

void stop(QObject *context)
{
    if (reconnectWaiter().context == context) reconnectClear();
}

bool waiting()
{
    const ReconnectWaiter &waiter = reconnectWaiter();
    // The guarded context turns null when its object is destroyed, so an abandoned wait counts as
    // none.
    return waiter.context && waiter.returned;
}

bool offer(const QUrl &url)
{
    if (url.scheme() != QLatin1String(Reconnect::scheme) || !waiting()) return false;
    auto returned = reconnectWaiter().returned;
    reconnectClear();
    returned(url);
    return true;
}

} // namespace tessel::calendar::ReconnectReturn

/*
 * Subscribes to the system bus once, on first use, and passes on only the waking half of each
 * sleep signal.
 */
#include "platform/WakeWatcher.h"

#include <QDBusConnection>

namespace tessel {

WakeWatcher &WakeWatcher::shared()
{
    static WakeWatcher *watcher = new WakeWatcher;
    return *watcher;
}

WakeWatcher::WakeWatcher()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    // The slot is matched by this text at run time, so a rename would compile but stop delivery.
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));
}

void WakeWatcher::prepareForSleep(bool goingToSleep)
{
    if (!goingToSleep) emit didWake();
}

} // namespace tessel

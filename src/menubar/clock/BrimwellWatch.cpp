/*
 * Merges two kinds of session bus news into one signal: the watched name being registered or
 * released, and a broadcast whose string argument equals that name. Both subscriptions are made
 * once, when the process-long instance is first asked for.
 */
#include "menubar/clock/BrimwellWatch.h"

#include "menubar/clock/ClockHandoff.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace tessel::menubar {

BrimwellWatch &BrimwellWatch::shared()
{
    static BrimwellWatch *instance = new BrimwellWatch;
    return *instance;
}

BrimwellWatch::BrimwellWatch()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is subscribed, and the instance stays silent.
    if (!bus.isConnected()) return;
    m_names = new QDBusServiceWatcher(
        QString::fromLatin1(ClockHandoff::brimwellBundle), bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_names, &QDBusServiceWatcher::serviceRegistered, this, &BrimwellWatch::brimwellChanged);
    connect(m_names, &QDBusServiceWatcher::serviceUnregistered, this, &BrimwellWatch::brimwellChanged);
    // The empty service name accepts the broadcast from any sender, so the slot has to compare the
    // argument itself.
    bus.connect(QString(), QString::fromLatin1(ClockHandoff::signalPath),
                QString::fromLatin1(ClockHandoff::signalInterface),
                QString::fromLatin1(ClockHandoff::signalName), this, SLOT(onOwnerChanged(QString)));
}

void BrimwellWatch::onOwnerChanged(const QString &sender)
{
    if (sender == QLatin1String(ClockHandoff::brimwellBundle)) emit brimwellChanged();
}

} // namespace tessel::menubar

/*
 * Exports one object over D-Bus and logs the registrations it receives. `start` publishes the
 * object before it takes the name, so a client that sees the name appear can already call it;
 * `stop` gives up both and closes the connection.
 */
#include "support/StatusWatcherStandIn.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace tessel::test {

namespace {
constexpr const char *standInWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char *standInWatcherPath = "/StatusNotifierWatcher";

int &standInWatchers()
{
    static int count = 0;
    return count;
}
} // namespace

StatusWatcherStandIn::StatusWatcherStandIn()
    : m_connectionName(QStringLiteral("status-watcher-stand-in-%1").arg(++standInWatchers()))
{
}

StatusWatcherStandIn::~StatusWatcherStandIn()
{
    stop();
}

bool StatusWatcherStandIn::start()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(QString::fromLatin1(standInWatcherPath), this,
                            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties))
        return false;
    m_running = bus.registerService(QString::fromLatin1(standInWatcherName));
    return m_running;
}

void StatusWatcherStandIn::stop()
{
    QDBusConnection bus(m_connectionName);
    if (m_running) bus.unregisterService(QString::fromLatin1(standInWatcherName));
    bus.unregisterObject(QString::fromLatin1(standInWatcherPath));
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_running = false;
}

void StatusWatcherStandIn::RegisterStatusNotifierItem(const QString &service)
{
    registered.append(service);
    // The caller's bus name, known only during a call that came over D-Bus; it has the same index
    // as its entry in `registered`.
    senders.append(message().service());
}

} // namespace tessel::test

/*
 * Plays the desktop's notification service on the session bus, so a test can see what the program
 * sent and answer it. Bus calls land in the exported slots, which record them in lists the test
 * reads; `invoke()` and `close()` go the other way, as signals. `start()` has to succeed before a
 * client can reach the object by its well-known name.
 */
#include "support/FakeNotificationServer.h"

#include "platform/Clock.h"

#include <QDBusConnection>
#include <QTest>

namespace tessel::test {

namespace {
constexpr const char *fakeNotificationsName = "org.freedesktop.Notifications";
constexpr const char *fakeNotificationsPath = "/org/freedesktop/Notifications";

int &fakeNotificationServers()
{
    // Never goes back, so two servers in one process get different connection names (ending in 1,
    // then 2). Qt shares bus connections by name, and a reused one could hand back the same
    // connection.
    static int count = 0;
    return count;
}
} // namespace

FakeNotificationServer::FakeNotificationServer()
    : m_connectionName(QStringLiteral("fake-notification-server-%1").arg(++fakeNotificationServers()))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    stop();
}

bool FakeNotificationServer::start()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected()) return false;
    // Exported before the name is claimed, so a client that sees the name appear can already call
    // the object. `notified()` is not scriptable and stays off the bus.
    if (!bus.registerObject(QString::fromLatin1(fakeNotificationsPath), this,
                            QDBusConnection::ExportScriptableSlots |
                                QDBusConnection::ExportScriptableSignals))
        return false;
    m_running = bus.registerService(QString::fromLatin1(fakeNotificationsName));
    return m_running;
}

void FakeNotificationServer::stop()
{
    QDBusConnection bus(m_connectionName);
    // The name is given back only if `start()` got it; the object and connection go either way.
    if (m_running) bus.unregisterService(QString::fromLatin1(fakeNotificationsName));
    bus.unregisterObject(QString::fromLatin1(fakeNotificationsPath));
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_running = false;
}

bool FakeNotificationServer::waitForCalls(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_calls.size() >= count; }, timeoutMs);
}

void FakeNotificationServer::invoke(uint id, const QString &actionKey)
{
    emit ActionInvoked(id, actionKey);
}

void FakeNotificationServer::close(uint id, uint reason)
{
    emit NotificationClosed(id, reason);
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    // Ids start at 1, as 0 means no notification in the protocol.
    NotifyCall call{m_nextId++, appName, replacesId, appIcon,       summary,
                    body,       actions, hints,      expireTimeout, Clock::now()};
    m_calls.append(call);
    emit notified();
    return call.id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    m_closed.append(id);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    ++m_asks;
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
            QStringLiteral("sound")};
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    ++m_asks;
    vendor = QStringLiteral("Tessel tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notification-server");
}

} // namespace tessel::test

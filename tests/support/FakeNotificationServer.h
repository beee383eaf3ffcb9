#pragma once

#include "support/TestWaits.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tessel::test {

// One Notify call as the fake server received it, with the test clock's time of arrival.
struct NotifyCall
{
    uint id = 0;
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    QDateTime at;
};

// A desktop notification server for tests: it owns "org.freedesktop.Notifications" on a session-bus
// connection of its own (the private bus of tests/support/x-session), records every Notify and
// CloseNotification call, and sends the server's two signals when a test acts as the person would.
// It says it reads body markup, shows actions and plays sounds. Main thread of the test.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotificationServer();
    ~FakeNotificationServer() override;
    FakeNotificationServer(const FakeNotificationServer &) = delete;
    FakeNotificationServer &operator=(const FakeNotificationServer &) = delete;

    // Takes the bus name; false when the bus or the name is not available.
    bool start();
    void stop();

    [[nodiscard]] QList<NotifyCall> calls() const { return m_calls; }
    [[nodiscard]] QList<uint> closeCalls() const { return m_closed; }
    // GetCapabilities and GetServerInformation calls.
    [[nodiscard]] int capabilityAsks() const { return m_asks; }
    // Spins the event loop until `count` Notify calls arrived or the time is up.
    bool waitForCalls(int count, int timeoutMs = tessel::test::mustComeMs);

    // The person clicked the notification ("default") or one of its buttons.
    void invoke(uint id, const QString &actionKey);
    // The notification went: 1 expired, 2 dismissed by the person, 3 closed by a call, 4 other.
    void close(uint id, uint reason);

public slots:
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                             const QString &summary, const QString &body, const QStringList &actions,
                             const QVariantMap &hints, int expireTimeout);
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    void notified();

private:
    QString m_connectionName;
    bool m_running = false;
    uint m_nextId = 1;
    QList<NotifyCall> m_calls;
    QList<uint> m_closed;
    int m_asks = 0;
};

} // namespace tessel::test

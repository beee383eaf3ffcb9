#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tessel::test {

// The smallest StatusNotifierWatcher, as a StatusNotifierItem host's desktop runs one: it owns
// "org.kde.StatusNotifierWatcher" on a session-bus connection of its own (so the program under test
// may run in the same process), takes registrations and says that a host runs. Main thread of the
// test.
class StatusWatcherStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    StatusWatcherStandIn();
    ~StatusWatcherStandIn() override;
    StatusWatcherStandIn(const StatusWatcherStandIn &) = delete;
    StatusWatcherStandIn &operator=(const StatusWatcherStandIn &) = delete;

    // Takes the bus name; false when the bus or the name is not available.
    bool start();
    void stop();

    [[nodiscard]] QStringList items() const { return registered; }
    [[nodiscard]] bool hostRegistered() const { return true; }
    [[nodiscard]] int protocolVersion() const { return 0; }
    // The items' services as registered, and the bus names that sent each registration.
    QStringList registered;
    QStringList senders;

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &service);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString &) {}

private:
    QString m_connectionName;
    bool m_running = false;
};

} // namespace tessel::test

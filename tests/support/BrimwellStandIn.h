#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

namespace tessel::test {

// A stand-in for Brimwell, the maker's other tray application, on the session bus: it owns the bus
// name "com.kestrano.brimwell" on a connection of its own while running, and posts ownerChanged
// announcements. It also writes what an installed Brimwell leaves on disk: its defaults file and its
// desktop entry, under the current (temporary) XDG folders.
class BrimwellStandIn
{
public:
    BrimwellStandIn();
    ~BrimwellStandIn();
    BrimwellStandIn(const BrimwellStandIn &) = delete;
    BrimwellStandIn &operator=(const BrimwellStandIn &) = delete;

    // Takes the bus name; false when the bus or the name is not available.
    bool start();
    void stop();
    // Posts com.kestrano.clock.ownerChanged with `sender` as its one argument.
    void announce(const QString &sender = QStringLiteral("com.kestrano.brimwell"));

    static void writeDefaults(const QVariantMap &values);
    static void installDesktopEntry();

private:
    QString m_connectionName;
    bool m_running = false;
};

} // namespace tessel::test

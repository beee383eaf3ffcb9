#pragma once

#include <QProcess>
#include <QTemporaryDir>

namespace tessel::test {

// A session bus of a test's own: a dbus-daemon it starts, whose address `start` puts in
// DBUS_SESSION_BUS_ADDRESS for the process and its children. Lives as long as the test class that
// uses it (made before the process's first connection to a session bus); the daemon ends with it.
class SessionBusDaemon
{
public:
    enum class Started {
        running,
        notInstalled,
        namedNoAddress,
    };
    // Whether the desktop's services may be started on the bus when asked for (a secret service among
    // them, where one is installed), as on a desktop's own session bus, or none are: a session where only
    // what the test starts itself answers.
    enum class Services { desktop, none };

    SessionBusDaemon() = default;
    ~SessionBusDaemon() { stop(); }
    SessionBusDaemon(const SessionBusDaemon &) = delete;
    SessionBusDaemon &operator=(const SessionBusDaemon &) = delete;

    Started start(Services services = Services::desktop);
    // Kills the daemon and waits for it to end; nothing when it is not running.
    void stop();
    // The daemon's process, for a test that stops and continues it; 0 when it is not running.
    [[nodiscard]] qint64 processId() const { return m_daemon.processId(); }

private:
    QProcess m_daemon;
    QTemporaryDir m_config;
};

} // namespace tessel::test

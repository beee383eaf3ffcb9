// GIO's headers use `signals` as a name, which Qt defines as a keyword: they come first, alone.
#if TESSEL_TEST_HAVE_GIO
#include <gio/gio.h>
#endif

#include "support/SessionBusDaemon.h"

#include <QFile>

namespace tessel::test {

namespace {
// How long the daemon may take to start and name its address on a busy machine.
constexpr int daemonComesMs = 60000;
} // namespace

SessionBusDaemon::Started SessionBusDaemon::start(Services services)
{
    QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
    if (services == Services::desktop) {
        arguments.prepend(QStringLiteral("--session"));
    } else {
        // The session bus's own settings without its service folders: nothing is started on demand.
        const QString config = m_config.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!m_config.isValid() || !file.open(QIODevice::WriteOnly)) return Started::notInstalled;
        file.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        file.close();
        arguments.prepend(QStringLiteral("--config-file=") + config);
    }
    m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
    if (!m_daemon.waitForStarted(daemonComesMs)) return Started::notInstalled;
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(daemonComesMs)) return Started::namedNoAddress;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_daemon.readLine().trimmed());
    return Started::running;
}

void SessionBusDaemon::stop()
{
    if (m_daemon.state() == QProcess::NotRunning) return;
#if TESSEL_TEST_HAVE_GIO
    // GIO's shared session connection (the keyring library's and the network monitor's) ends the process
    // with SIGTERM when its bus goes, as at the end of a desktop session. This bus ends with the test, not
    // the session: the signal would reach the test program while it tears down.
    // Held until the bus has gone, so that no other connection is made with the signal in it meanwhile.
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
#endif
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
#if TESSEL_TEST_HAVE_GIO
    if (bus) g_object_unref(bus);
#endif
}

} // namespace tessel::test

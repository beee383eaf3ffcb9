#include "support/SessionBusDaemon.h"

namespace tessel::test {

namespace {
// How long the daemon may take to start and name its address on a busy machine.
constexpr int daemonComesMs = 60000;
} // namespace

SessionBusDaemon::Started SessionBusDaemon::start()
{
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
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
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

} // namespace tessel::test

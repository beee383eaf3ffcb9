/*
 * Plays another application's part on the session bus and on disk. start() opens a connection
 * under a name unique to the instance, and stop() and announce() reach it again through that name.
 * The two static writers need neither a bus nor an instance; they write wherever Paths points when
 * they are called.
 */
#include "support/BrimwellStandIn.h"

#include "platform/Defaults.h"
#include "platform/Paths.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tessel::test {

namespace {
int &brimwellStandInCount()
{
    static int count = 0;
    return count;
}
} // namespace

BrimwellStandIn::BrimwellStandIn()
    : m_connectionName(QStringLiteral("brimwell-stand-in-%1").arg(++brimwellStandInCount()))
{
}

BrimwellStandIn::~BrimwellStandIn()
{
    stop();
}

bool BrimwellStandIn::start()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected()) return false;
    m_running = bus.registerService(QStringLiteral("com.kestrano.brimwell"));
    return m_running;
}

void BrimwellStandIn::stop()
{
    // Makes a second stop harmless, such as the destructor's after an explicit one.
    if (!m_running) return;
    QDBusConnection bus(m_connectionName);
    bus.unregisterService(QStringLiteral("com.kestrano.brimwell"));
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_running = false;
}

void BrimwellStandIn::announce(const QString &sender)
{
    // After start() this hands back the connection already open under that name, so the signal
    // comes from the owner of the bus name.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/com/kestrano/clock"),
                                   QStringLiteral("com.kestrano.clock"), QStringLiteral("ownerChanged"));
    signal << sender;
    bus.send(signal);
}

void BrimwellStandIn::writeDefaults(const QVariantMap &values)
{
    const QString folder = Paths::configHome() + QStringLiteral("/brimwell");
    QDir().mkpath(folder);
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), Defaults::toJson(it.value()));
    QFile file(folder + QStringLiteral("/defaults.json"));
    // Truncating replaces the whole file, so keys from an earlier call do not survive.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(QJsonDocument(object).toJson());
}

void BrimwellStandIn::installDesktopEntry()
{
    const QString folder = Paths::dataHome() + QStringLiteral("/applications");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/com.kestrano.brimwell.desktop"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("[Desktop Entry]\nType=Application\nName=Brimwell\nExec=brimwell\n");
}

} // namespace tessel::test

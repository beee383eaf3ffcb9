/*
 * Reads facts about the machine, the system and the process from kernel files, uname, sysconf and
 * the system bus, with a fixed value such as "?", -1 or 0 standing in for a failed read. Parsing
 * and rounding sit apart from the functions that fetch the data. The power profile can be slow to
 * arrive, so gatherInBackground() asks for it on a worker, which leaves the answer in a
 * mutex-guarded record where lowPowerMode(), and through it hardware(), waits for a limited time.
 */
#include "kits/diagnostics/DiagDevice.h"

#include "platform/Defaults.h"
#include "platform/Guarded.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QStorageInfo>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/utsname.h>
#include <unistd.h>

namespace tessel {

namespace DiagDevice {

namespace {
constexpr const char *deviceInstallIdKey = "diag_install_id";

QString deviceReadModel()
{
    return firstLineOf(dmiFolder() + QStringLiteral("/product_name"));
}

QString deviceReadMachine()
{
    utsname name{};
    if (::uname(&name) != 0 || name.machine[0] == '\0') return QStringLiteral("?");
    return QString::fromUtf8(name.machine);
}
} // namespace

namespace {
QString &deviceDmiFolderSlot()
{
    static QString folder;
    return folder;
}
} // namespace

QString dmiFolder()
{
    const QString folder = deviceDmiFolderSlot();
    return folder.isEmpty() ? QStringLiteral("/sys/class/dmi/id") : folder;
}

void setDmiFolder(const QString &folder)
{
    // Has no effect on modelID() once that has been called, since the first text read is kept.
    deviceDmiFolderSlot() = folder;
}

QString firstLineOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    return line.isEmpty() ? QStringLiteral("?") : line;
}

QString modelID()
{
    static const QString model = deviceReadModel();
    return model;
}

QString machineID()
{
    static const QString machine = deviceReadMachine();
    return machine;
}

QString productID()
{
    return modelID();
}

QString installID()
{
    static Guarded<QString> installId;
    // Look-up, creation and storing happen inside one with() call, so two threads asking first at
    // the same moment get the same id. An empty stored text counts as none.
    return installId.with([](QString &id) {
        if (!id.isEmpty()) return id;
        Defaults &defaults = Defaults::standard();
        const std::optional<QString> stored = defaults.stringValue(QLatin1String(deviceInstallIdKey));
        if (stored && !stored->isEmpty()) {
            id = *stored;
        } else {
            id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            defaults.setValue(QLatin1String(deviceInstallIdKey), id);
        }
        return id;
    });
}

QString chipFromCpuinfo(const QByteArray &cpuinfo)
{
    for (const QByteArray &line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The key is padded before its colon, hence the trim. The cut is at the first colon, so
        // "model name : A: B" gives "A: B".
        if (colon < 0 || line.left(colon).trimmed() != "model name") continue;
        return QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return {};
}

QString chip()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // /proc files report no size: read to the end.
    return chipFromCpuinfo(file.readAll());
}

qint64 ramGigabytes(qint64 bytes)
{
    constexpr qint64 gib = qint64(1) << 30;
    // Adding half a GiB before the whole-number division rounds to the nearest: 15.6 GiB becomes
    // 16.1 and gives 16, while 15.4 becomes 15.9 and gives 15.
    return (bytes + gib / 2) / gib;
}

bool lowPowerFromProfile(const QString &profile)
{
    return profile == QLatin1String("power-saver");
}

QString activePowerProfile()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return {};
    // The daemon answers under its newer name and its older one; either will do.
    const char *const services[][2] = {
        {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
        {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"}};
    for (const auto &service : services) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(service[0]), QString::fromLatin1(service[1]),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QString::fromLatin1(service[0]) << QStringLiteral("ActiveProfile");
        // Two names at 500 ms each keep the calls within about one second, inside the reader's
        // 1500 ms and the quit's 2000 ms; connecting comes on top.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
        // Get wraps the value in a D-Bus variant, hence the second unwrapping. An error or a
        // timeout moves on to the next name; a valid reply ends the search.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toString();
    }
    return {};
}

namespace {
// How long the quit waits for the question to the system bus that runs: each of its calls gives up after
// 500 ms, and a bus that answers at all connects in a moment.
constexpr std::chrono::milliseconds deviceUsualQuitWait{2000};
// Read once, when the worker's queue is made, so a value set after the first question changes
// nothing.
std::atomic<qint64> deviceQuitWaitMs{deviceUsualQuitWait.count()};

// The low-power fact: asked once on its worker, kept for the process.
struct DevicePowerFact
{
    std::mutex lock;
    std::condition_variable answered;
    bool started = false;
    bool known = false;
    bool waited = false; // a reader has waited its while once; no reader waits again
    bool lowPower = false;
};

DevicePowerFact &devicePowerFact()
{
    // Never deleted: the worker holds a reference to it and may still write its answer while
    // statics are being destroyed.
    static auto *fact = new DevicePowerFact;
    return *fact;
}
} // namespace

void gatherInBackground()
{
    DevicePowerFact &fact = devicePowerFact();
    {
        std::lock_guard lock(fact.lock);
        if (fact.started) return;
        fact.started = true;
        // Qt's bus connections are the application object's: without one nobody asks, and nobody waits.
        if (!QCoreApplication::instance()) {
            // Set under the same lock as started, so no reader can come in between and wait for an
            // answer nobody fetches. An application object made later does not bring the question
            // back.
            fact.known = true;
            return;
        }
    }
    // Kept for the process, and stopped as the application object goes: a question to the bus that is
    // still on its way then is waited for a short while, since Qt's bus connections end with that object.
    static auto *queue = [] {
        auto *made = new SerialQueue(QStringLiteral("diag.device"));
        made->stopWithTheApplication(std::chrono::milliseconds(deviceQuitWaitMs.load()),
                                     QStringLiteral("the system bus's power profile"));
        return made;
    }();
    queue->async([&fact] {
        // The question runs without the lock, so readers can time out and go on while the bus is
        // silent.
        const bool low = lowPowerFromProfile(activePowerProfile());
        {
            std::lock_guard lock(fact.lock);
            fact.lowPower = low;
            fact.known = true;
        }
        fact.answered.notify_all();
    });
}

void setQuitWaitForTests(std::chrono::milliseconds wait)
{
    deviceQuitWaitMs = wait.count() > 0 ? wait.count() : deviceUsualQuitWait.count();
}

bool lowPowerMode()
{
    gatherInBackground();
    DevicePowerFact &fact = devicePowerFact();
    std::unique_lock lock(fact.lock);
    if (!fact.known && !fact.waited) {
        // Waiting releases the lock, which lets the worker write. A reader that times out returns
        // the initial false; an answer that arrives later still reaches subsequent readers.
        fact.answered.wait_for(lock, std::chrono::milliseconds(lowPowerWaitMs),
                               [&fact] { return fact.known; });
        fact.waited = true;
    }
    return fact.lowPower;
}

qint64 ramGb()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // A sysconf failure (-1) becomes 0 GiB. Both factors are widened first so the product is
    // formed in 64 bits: 4194304 pages of 4096 bytes make 16 GiB.
    return ramGigabytes((pages > 0 && pageSize > 0) ? qint64(pages) * qint64(pageSize) : 0);
}

QVariantMap hardware()
{
    const long configured = ::sysconf(_SC_NPROCESSORS_CONF);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // A failed count (-1) is reported as 0. Building the map may block for up to lowPowerWaitMs
    // while the power profile is unanswered.
    return QVariantMap{
        {QStringLiteral("cpu_count"), qint64(std::max(configured, 0L))},
        {QStringLiteral("active_cpu_count"), qint64(std::max(online, 0L))},
        {QStringLiteral("ram_gb"), ramGb()},
        {QStringLiteral("low_power_mode"), lowPowerMode()},
    };
}

QString osName()
{
    return Platform::osName();
}
QString osVersion()
{
    return Platform::osVersion();
}
QString platform()
{
    return QString::fromLatin1(Platform::wirePlatform);
}
QString kind()
{
    return QString::fromLatin1(Platform::wirePlatform);
}

} // namespace DiagDevice

namespace DiagPerf {

QString thermal()
{
    return QStringLiteral("?");
}

qint64 residentMBFromStatus(const QByteArray &status)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        // "VmRSS:   204800 kB" loses its six-character key, collapses to "204800 kB" and yields
        // 204800 / 1024 = 200. A figure that does not parse gives -1.
        const QList<QByteArray> parts = line.mid(6).simplified().split(' ');
        bool ok = false;
        const qint64 kb = parts.value(0).toLongLong(&ok);
        return ok ? kb / 1024 : -1;
    }
    return -1;
}

qint64 memoryMB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return residentMBFromStatus(file.readAll());
}

qint64 diskFreeMB()
{
    const QStorageInfo storage(Paths::home());
    if (!storage.isValid()) return -1;
    const qint64 available = storage.bytesAvailable();
    // Counts what the current user may fill, which can be less than the volume's total free space.
    return available < 0 ? -1 : available / 1048576;
}

} // namespace DiagPerf

} // namespace tessel

/*
 * Keeps the process-wide settings of the statistics and derives the file paths from them. Values
 * that stand alone are atomics, while the folders, session token, write error and recorded calls
 * share one struct behind a mutex. Folders and token are worked out together by the first call
 * that needs them, and the home folder starts out equal to the real one. Whether recording is on
 * follows from the configuration, the self-test switch and a comparison of those two folders.
 */
#include "kits/diagnostics/StatsPlaces.h"

#include "kits/diagnostics/StatsConfiguring.h"
#include "platform/Paths.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>

#include <atomic>

namespace tessel {

namespace {
// Held as a plain pointer and not deleted here, so the configuration must outlive the calls that
// read it.
std::atomic<const StatsConfiguring *> statsConfigPointer{nullptr};
std::atomic<qint64> statsFlushIntervalMs{5000};
std::atomic<qint64> statsEventsMaxBytes{1000000};
std::atomic<int> statsUnderSelftest{-1}; // -1: not yet read from the command line

// The folders are worked out together on first use, so one lock keeps them and the values read
// beside them consistent.
struct StatsPlacesValues
{
    // Stays as the configuration gives it, while `home` can be set on its own; muted() compares
    // the two.
    QString realHome;
    QString home;
    bool computed = false;
    QString sessionToken;
    std::optional<QString> lastWriteError;
    QStringList recorded;
};

QMutex &statsPlacesMutex()
{
    static QMutex mutex;
    return mutex;
}

StatsPlacesValues &statsPlacesValues()
{
    static StatsPlacesValues places;
    return places;
}

// An override is taken as the full path; otherwise the folder name is placed under the data
// folder. Without a configuration the application's default folder name is used, so paths can be
// asked for before configure().
QString statsComputeRealHome()
{
    const StatsConfiguring *c = statsConfigPointer.load();
    if (c && !c->homeOverride().isEmpty()) return c->homeOverride();
    const QString name = c ? c->supportName() : QString::fromLatin1(Paths::appFolderName);
    return Paths::dataHome() + QLatin1Char('/') + name;
}

// Callers hold statsPlacesMutex().
void statsEnsurePlacesLocked()
{
    StatsPlacesValues &p = statsPlacesValues();
    if (p.computed) return;
    p.realHome = statsComputeRealHome();
    p.home = p.realHome;
    // The first eight hex digits of a random UUID, which all come before its first dash.
    p.sessionToken = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    p.computed = true;
}

// Reads or writes one of the places under the lock, working them out first if still unset.
template <typename T> T statsPlace(T StatsPlacesValues::*field)
{
    // The mutex is not recursive, so code already holding it must go to statsPlacesValues()
    // directly instead of through these accessors. The value is copied out before the lock is
    // released.
    QMutexLocker lock(&statsPlacesMutex());
    statsEnsurePlacesLocked();
    return statsPlacesValues().*field;
}
template <typename T> void statsSetPlace(T StatsPlacesValues::*field, const T &value)
{
    QMutexLocker lock(&statsPlacesMutex());
    // Working the places out first matters for a write too: otherwise the first later read would
    // compute them and overwrite the value just set.
    statsEnsurePlacesLocked();
    statsPlacesValues().*field = value;
}

bool statsReadSelftestFlag()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The arguments in this file are separated by NUL bytes. If it cannot be opened, the run
    // counts as no self-test.
    const QList<QByteArray> args = file.readAll().split('\0');
    for (const QByteArray &arg : args)
        if (arg.startsWith("--selftest")) return true;
    return false;
}
} // namespace

void StatsPlaces::configure(const StatsConfiguring *config)
{
    // Stored before the folders are computed, because statsComputeRealHome() reads the
    // configuration through this pointer.
    statsConfigPointer.store(config);
    QMutexLocker lock(&statsPlacesMutex());
    // Creates the token and marks the places as computed, so no later access replaces the folders.
    // They are still set again below, since an earlier access may have computed them before this
    // configuration was known.
    statsEnsurePlacesLocked();
    statsPlacesValues().realHome = statsComputeRealHome();
    statsPlacesValues().home = statsPlacesValues().realHome;
}

const StatsConfiguring *StatsPlaces::config()
{
    return statsConfigPointer.load();
}

qint64 StatsPlaces::flushIntervalMs()
{
    return statsFlushIntervalMs.load();
}
void StatsPlaces::setFlushIntervalMs(qint64 milliseconds)
{
    statsFlushIntervalMs.store(milliseconds);
}
qint64 StatsPlaces::eventsMaxBytes()
{
    return statsEventsMaxBytes.load();
}
void StatsPlaces::setEventsMaxBytes(qint64 bytes)
{
    statsEventsMaxBytes.store(bytes);
}

bool StatsPlaces::underSelftest()
{
    int flag = statsUnderSelftest.load();
    if (flag < 0) {
        flag = statsReadSelftestFlag() ? 1 : 0;
        int expected = -1;
        // Replaces only the -1, so a setUnderSelftest() that arrives while the command line is
        // being read wins; the load after it picks up whichever value stands.
        statsUnderSelftest.compare_exchange_strong(expected, flag);
        flag = statsUnderSelftest.load();
    }
    return flag == 1;
}
void StatsPlaces::setUnderSelftest(bool on)
{
    statsUnderSelftest.store(on ? 1 : 0);
}

QString StatsPlaces::sessionToken()
{
    return statsPlace(&StatsPlacesValues::sessionToken);
}
void StatsPlaces::setSessionToken(const QString &token)
{
    statsSetPlace(&StatsPlacesValues::sessionToken, token);
}

// Reads the field without working out the folders, as the error does not depend on them.
std::optional<QString> StatsPlaces::lastWriteError()
{
    QMutexLocker lock(&statsPlacesMutex());
    return statsPlacesValues().lastWriteError;
}
void StatsPlaces::setLastWriteError(const std::optional<QString> &error)
{
    QMutexLocker lock(&statsPlacesMutex());
    statsPlacesValues().lastWriteError = error;
}

QString StatsPlaces::home()
{
    return statsPlace(&StatsPlacesValues::home);
}
void StatsPlaces::setHome(const QString &folder)
{
    statsSetPlace(&StatsPlacesValues::home, folder);
}
QString StatsPlaces::realHome()
{
    return statsPlace(&StatsPlacesValues::realHome);
}

// Built from `home` on each call, as the event paths are, so setHome() moves the summary and both
// logs together.
QString StatsPlaces::path()
{
    const StatsConfiguring *c = config();
    return home() + QLatin1Char('/') + (c ? c->fileName() : QStringLiteral("usage-stats.json"));
}
QString StatsPlaces::eventsPath()
{
    return home() + QLatin1Char('/') + QLatin1String(eventsFileName);
}
QString StatsPlaces::eventsRotatedPath()
{
    return home() + QStringLiteral("/usage-events.1.jsonl");
}

QString StatsPlaces::appKey()
{
    const StatsConfiguring *c = config();
    return c ? c->appKey() : QString();
}
QSet<QString> StatsPlaces::known()
{
    const StatsConfiguring *c = config();
    return c ? c->known() : QSet<QString>();
}
QList<QPair<QString, QStringList>> StatsPlaces::knownFlows()
{
    const StatsConfiguring *c = config();
    return c ? c->knownFlows() : QList<QPair<QString, QStringList>>();
}
bool StatsPlaces::flowHasStep(const QString &flow, const QString &step)
{
    // The first flow with this name decides; an unknown flow has no steps.
    for (const auto &entry : knownFlows())
        if (entry.first == flow) return entry.second.contains(step);
    return false;
}
QStringList StatsPlaces::builtIn()
{
    return {QStringLiteral("app.launch"), QStringLiteral("app.active")};
}

bool StatsPlaces::muted()
{
    // The folders are compared as text. A self-test that has set `home` to a temporary folder is
    // therefore not muted.
    return underSelftest() && home() == realHome();
}
bool StatsPlaces::accepting()
{
    return config() != nullptr && !muted();
}

void StatsPlaces::noteCall(const QString &call)
{
    QMutexLocker lock(&statsPlacesMutex());
    QStringList &list = statsPlacesValues().recorded;
    list.append(call);
    // Each call adds one entry under the lock, so removing one is enough to hold the cap.
    if (list.size() > recordedCap) list.removeFirst();
}
QStringList StatsPlaces::recorded()
{
    QMutexLocker lock(&statsPlacesMutex());
    return statsPlacesValues().recorded;
}
void StatsPlaces::clearRecorded()
{
    QMutexLocker lock(&statsPlacesMutex());
    statsPlacesValues().recorded.clear();
}

} // namespace tessel

#include "kits/diagnostics/Stats.h"

#include "kits/diagnostics/StatsConfiguring.h"
#include "kits/diagnostics/StatsState.h"
#include "platform/AppBundle.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QUuid>

#include <atomic>
#include <cmath>

namespace tessel {

namespace statsdetail {

namespace {
std::atomic<const StatsConfiguring *> statsConfigPointer{nullptr};
std::atomic<qint64> statsFlushIntervalMs{5000};
std::atomic<qint64> statsEventsMaxBytes{1000000};
std::atomic<int> statsUnderSelftest{-1}; // -1: not yet read from the command line

QMutex &statsPlacesMutex()
{
    static QMutex mutex;
    return mutex;
}
struct StatsPlaces
{
    QString realHome;
    QString home;
    bool computed = false;
    QString sessionToken;
    std::optional<QString> lastWriteError;
    QStringList recorded;
};
StatsPlaces &statsPlaces()
{
    static StatsPlaces places;
    return places;
}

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
    StatsPlaces &p = statsPlaces();
    if (p.computed) return;
    p.realHome = statsComputeRealHome();
    p.home = p.realHome;
    p.sessionToken = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    p.computed = true;
}

// Reads or writes one of the places under the lock, working them out first if still unset.
template <typename T> T statsPlace(T StatsPlaces::*field)
{
    QMutexLocker lock(&statsPlacesMutex());
    statsEnsurePlacesLocked();
    return statsPlaces().*field;
}
template <typename T> void statsSetPlace(T StatsPlaces::*field, const T &value)
{
    QMutexLocker lock(&statsPlacesMutex());
    statsEnsurePlacesLocked();
    statsPlaces().*field = value;
}

void statsNoteCall(const QString &call)
{
    QMutexLocker lock(&statsPlacesMutex());
    QStringList &list = statsPlaces().recorded;
    list.append(call);
    if (list.size() > 1000) list.removeFirst();
}

bool statsReadSelftestFlag()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> args = file.readAll().split('\0');
    for (const QByteArray &arg : args)
        if (arg.startsWith("--selftest")) return true;
    return false;
}

bool statsFlowHasStep(const QString &flow, const QString &step)
{
    for (const auto &entry : Stats::knownFlows())
        if (entry.first == flow) return entry.second.contains(step);
    return false;
}

} // namespace

bool statsAccepting()
{
    return statsConfigPointer.load() != nullptr && !Stats::muted();
}

void scheduleFlushLocked()
{
    StatsState &s = state();
    if (s.flushScheduled) return;
    s.flushScheduled = true;
    const quint64 generation = s.generation;
    queue().asyncAfter(std::chrono::milliseconds(statsFlushIntervalMs.load()), [generation] {
        StatsState &st = state();
        if (st.generation != generation) return;
        st.flushScheduled = false;
        flushLocked(secondsOf(QDateTime::currentDateTimeUtc()));
    });
}

namespace {

void writeEventsLocked()
{
    StatsState &s = state();
    if (s.memEvents.isEmpty()) return;
    const QByteArray bytes = s.memEvents.join(QLatin1Char('\n')).toUtf8() + '\n';
    const QString folder = Stats::home();
    auto fail = [&s](const QString &why) { s.lastEventWriteError = why; };
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(QStringLiteral("could not create the folder ") + folder);
    const QString events = Stats::eventsPath();
    const QFileInfo info(events);
    if (info.exists() && info.size() >= statsEventsMaxBytes.load()) {
        QFile::remove(Stats::eventsRotatedPath());
        if (!QFile::rename(events, Stats::eventsRotatedPath()))
            return fail(QStringLiteral("could not move ") + events + QStringLiteral(" aside"));
    }
    if (QFileInfo::exists(events)) {
        QFile file(events);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return fail(file.errorString());
        if (file.write(bytes) != bytes.size()) return fail(file.errorString());
        file.close();
    } else {
        QSaveFile file(events);
        if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
        file.write(bytes);
        if (!file.commit()) return fail(file.errorString());
    }
    s.memEvents.clear();
    s.lastEventWriteError.reset();
}

} // namespace

StatsState &state()
{
    static StatsState *s = new StatsState;
    return *s;
}

SerialQueue &queue()
{
    // Made on first use and kept for the process; its worker runs until exit.
    static SerialQueue *q = new SerialQueue(Stats::appKey() + QStringLiteral(".stats"));
    return *q;
}

const StatsConfiguring *config()
{
    return statsConfigPointer.load();
}

QString realHome()
{
    return statsPlace(&StatsPlaces::realHome);
}

double secondsOf(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime timeOf(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

void appendEventLocked(const QString &id, double time, std::optional<double> seconds)
{
    StatsState &s = state();
    QJsonObject line;
    line.insert(QStringLiteral("b"), AppBundle::buildNumber());
    if (seconds) line.insert(QStringLiteral("d"), std::round(*seconds * 10.0) / 10.0);
    line.insert(QStringLiteral("e"), id);
    line.insert(QStringLiteral("s"), Stats::sessionToken());
    line.insert(QStringLiteral("t"), std::round(time * 1000.0) / 1000.0);
    line.insert(QStringLiteral("v"), AppBundle::shortVersion());
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
    if (bytes.isEmpty()) return;
    s.memEvents.append(QString::fromUtf8(bytes));
    if (s.memEvents.size() > Stats::pendingEventCap)
        s.memEvents.remove(0, s.memEvents.size() - Stats::pendingEventCap);
    s.dirty = true;
}

void countUseLocked(const QString &id, double time)
{
    StatsState &s = state();
    auto found = s.mem.find(id);
    if (found == s.mem.end()) {
        s.mem.insert(id, FeatureCount{1, time, time});
    } else {
        found->n += 1;
        found->last = time;
    }
    s.memDaily[id][Stats::dayKey(timeOf(time))] += 1;
}

void observeLifecycleLocked()
{
    StatsState &s = state();
    if (s.observing || Stats::home() != realHome()) return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    s.observing = true;
    QObject::connect(
        app, &QCoreApplication::aboutToQuit, app, [] { Stats::appDidLeave(QDateTime::currentDateTimeUtc()); },
        Qt::DirectConnection);
}

void flushLocked(double now)
{
    writeEventsLocked();
    if (state().dirty && !state().writeBlocked) writeSummaryLocked(now);
}

} // namespace statsdetail

namespace Stats {

using statsdetail::appendEventLocked;
using statsdetail::config;
using statsdetail::countUseLocked;
using statsdetail::FeatureCount;
using statsdetail::flushLocked;
using statsdetail::loadLocked;
using statsdetail::OpenSpan;
using statsdetail::queue;
using statsdetail::realHome;
using statsdetail::scheduleFlushLocked;
using statsdetail::secondsOf;
using statsdetail::state;
using statsdetail::statsAccepting;
using statsdetail::statsComputeRealHome;
using statsdetail::statsConfigPointer;
using statsdetail::statsEnsurePlacesLocked;
using statsdetail::statsEventsMaxBytes;
using statsdetail::statsFlowHasStep;
using statsdetail::statsFlushIntervalMs;
using statsdetail::statsNoteCall;
using statsdetail::statsPlace;
using statsdetail::statsPlaces;
using statsdetail::StatsPlaces;
using statsdetail::statsPlacesMutex;
using statsdetail::statsReadSelftestFlag;
using statsdetail::statsSetPlace;
using statsdetail::StatsState;
using statsdetail::statsUnderSelftest;
using statsdetail::timeOf;

qint64 FeatureStat::daysSinceLast() const
{
    const qint64 seconds = last.secsTo(QDateTime::currentDateTimeUtc());
    return seconds / 86400;
}

QStringList builtIn()
{
    return {QStringLiteral("app.launch"), QStringLiteral("app.active")};
}

void configure(const StatsConfiguring *c)
{
    statsConfigPointer.store(c);
    QMutexLocker lock(&statsPlacesMutex());
    statsEnsurePlacesLocked();
    statsPlaces().realHome = statsComputeRealHome();
    statsPlaces().home = statsPlaces().realHome;
}

double flushInterval()
{
    return double(statsFlushIntervalMs.load()) / 1000.0;
}
void setFlushInterval(double seconds)
{
    statsFlushIntervalMs.store(qint64(std::llround(seconds * 1000.0)));
}
qint64 eventsMaxBytes()
{
    return statsEventsMaxBytes.load();
}
void setEventsMaxBytes(qint64 bytes)
{
    statsEventsMaxBytes.store(bytes);
}

bool underSelftest()
{
    int flag = statsUnderSelftest.load();
    if (flag < 0) {
        flag = statsReadSelftestFlag() ? 1 : 0;
        int expected = -1;
        statsUnderSelftest.compare_exchange_strong(expected, flag);
        flag = statsUnderSelftest.load();
    }
    return flag == 1;
}
void setUnderSelftest(bool on)
{
    statsUnderSelftest.store(on ? 1 : 0);
}

QString sessionToken()
{
    return statsPlace(&StatsPlaces::sessionToken);
}
void setSessionToken(const QString &token)
{
    statsSetPlace(&StatsPlaces::sessionToken, token);
}

std::optional<QString> lastWriteError()
{
    QMutexLocker lock(&statsPlacesMutex());
    return statsPlaces().lastWriteError;
}
void setLastWriteError(const std::optional<QString> &error)
{
    QMutexLocker lock(&statsPlacesMutex());
    statsPlaces().lastWriteError = error;
}

QString home()
{
    return statsPlace(&StatsPlaces::home);
}
void setHome(const QString &folder)
{
    statsSetPlace(&StatsPlaces::home, folder);
}

QString path()
{
    const StatsConfiguring *c = config();
    return home() + QLatin1Char('/') + (c ? c->fileName() : QStringLiteral("usage-stats.json"));
}
QString eventsPath()
{
    return home() + QLatin1Char('/') + QLatin1String(eventsFileName);
}
QString eventsRotatedPath()
{
    return home() + QStringLiteral("/usage-events.1.jsonl");
}
QString appKey()
{
    const StatsConfiguring *c = config();
    return c ? c->appKey() : QString();
}
QSet<QString> known()
{
    const StatsConfiguring *c = config();
    return c ? c->known() : QSet<QString>();
}
QList<QPair<QString, QStringList>> knownFlows()
{
    const StatsConfiguring *c = config();
    return c ? c->knownFlows() : QList<QPair<QString, QStringList>>();
}
bool muted()
{
    return underSelftest() && home() == realHome();
}

QString dayKey(const QDateTime &time)
{
    return time.toLocalTime().date().toString(Qt::ISODate);
}

QString windowStart(int days, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    const QDate start = today.addDays(-(std::max(days, 1) - 1));
    return start.isValid() ? start.toString(Qt::ISODate) : today.toString(Qt::ISODate);
}

bool isDayKey(const QString &text)
{
    if (text.size() != 10) return false;
    for (QChar c : text)
        if (!(c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))) return false;
    return true;
}

void record(const QString &event, const QDateTime &now)
{
    statsNoteCall(event);
    if (!known().contains(event) || !statsAccepting()) return;
    const double t = secondsOf(now);
    queue().async([event, t] {
        loadLocked();
        countUseLocked(event, t);
        appendEventLocked(event, t, std::nullopt);
        state().dirty = true;
        scheduleFlushLocked();
    });
}

void funnel(const QString &flow, const QString &step, const QDateTime &now)
{
    statsNoteCall(QStringLiteral("funnel:") + flow + QLatin1Char(':') + step);
    if (!statsFlowHasStep(flow, step) || !statsAccepting()) return;
    const double t = secondsOf(now);
    const QString joined = flow + QLatin1Char('.') + step;
    queue().async([joined, t] {
        loadLocked();
        state().memFunnel[joined] += 1;
        appendEventLocked(joined, t, std::nullopt);
        state().dirty = true;
        scheduleFlushLocked();
    });
}

namespace {
// One more launch on the day of `t`; `trim` keeps only the newest active days. On the stats queue.
void countSessionLocked(double t, bool trim)
{
    loadLocked();
    StatsState &s = state();
    s.memLaunches += 1;
    const QString day = dayKey(timeOf(t));
    if (!s.memDays.contains(day)) {
        s.memDays.append(day);
        s.memDays.sort();
        if (trim && s.memDays.size() > activeDayWindow)
            s.memDays.remove(0, s.memDays.size() - activeDayWindow);
    }
}

} // namespace

void noteSession(const QDateTime &now)
{
    if (!statsAccepting()) return;
    const double t = secondsOf(now);
    queue().async([t] {
        countSessionLocked(t, true);
        StatsState &s = state();
        appendEventLocked(QStringLiteral("app.launch"), t, std::nullopt);
        const QString sessionKey = QStringLiteral("app.active#");
        if (!s.openSpans.contains(sessionKey))
            s.openSpans.insert(sessionKey, OpenSpan{QStringLiteral("app.active"), t});
        s.dirty = true;
        scheduleFlushLocked();
    });
}

void flushNow()
{
    queue().sync([] { flushLocked(secondsOf(QDateTime::currentDateTimeUtc())); });
}

bool pendingWrite()
{
    bool dirty = false;
    queue().sync([&dirty] { dirty = state().dirty; });
    return dirty;
}

int pendingEvents()
{
    int count = 0;
    queue().sync([&count] { count = int(state().memEvents.size()); });
    return count;
}

std::optional<QString> lastEventError()
{
    std::optional<QString> error;
    queue().sync([&error] { error = state().lastEventWriteError; });
    return error;
}

void _resetForTests(const QString &folder)
{
    queue().sync([folder] {
        setHome(folder);
        StatsState &s = state();
        const quint64 generation = s.generation + 1;
        const bool observing = s.observing;
        s = StatsState{};
        s.generation = generation;
        s.observing = observing;
        setLastWriteError(std::nullopt);
    });
}

void _recordForTests(const QString &id, const QDateTime &now)
{
    if (!known().contains(id)) return;
    const double t = secondsOf(now);
    const QString day = dayKey(now);
    queue().sync([id, t, day] {
        loadLocked();
        StatsState &s = state();
        auto found = s.mem.find(id);
        if (found == s.mem.end()) {
            s.mem.insert(id, FeatureCount{1, t, t});
        } else {
            found->n += 1;
            found->last = t;
        }
        s.memDaily[id][day] += 1;
        s.dirty = true;
    });
}

void _noteSessionForTests(const QDateTime &now)
{
    const double t = secondsOf(now);
    queue().sync([t] {
        countSessionLocked(t, false);
        state().dirty = true;
    });
}

void _flushForTests(const QDateTime &now)
{
    const double t = secondsOf(now);
    queue().sync([t] { flushLocked(t); });
}

QString _realHomeForTests()
{
    return realHome();
}

QStringList recorded()
{
    QMutexLocker lock(&statsPlacesMutex());
    return statsPlaces().recorded;
}

void clearRecorded()
{
    QMutexLocker lock(&statsPlacesMutex());
    statsPlaces().recorded.clear();
}

} // namespace Stats

} // namespace tessel

/*
 * Counts feature uses, funnel steps, launches and time spans, and reports on them. The recording
 * calls check on the caller's thread whether they apply, then change the shared `StatsState` on
 * one serial queue, so the state itself needs no lock here. The summary is read in before a change
 * or read-out, and the first change of a burst schedules one delayed flush that writes the event
 * log and then the summary. Read-outs copy what they need on the queue and sort or format it on
 * the caller's thread. Settings and paths pass straight to `StatsPlaces`.
 */
#include "kits/diagnostics/Stats.h"

#include "kits/diagnostics/StatsEventLog.h"
#include "kits/diagnostics/StatsPlaces.h"
#include "kits/diagnostics/StatsState.h"
#include "kits/diagnostics/StatsSummary.h"
#include "kits/diagnostics/StatsTimedSpans.h"
#include "platform/Clock.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace Stats {

namespace {
double statsSecondsOf(const QDateTime &time)
{
    return StatsState::secondsOf(time);
}

SerialQueue &statsQueue()
{
    return StatsState::queue();
}

// On the queue: closes the spans when the application quits, once, and only for the real folder.
void statsObserveLifecycleLocked(StatsState &s)
{
    // With another folder set nothing is connected and `observing` stays false, so a later load
    // from the real folder can still connect.
    if (s.observing || home() != StatsPlaces::realHome()) return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    s.observing = true;
    // The direct connection runs the handler inside the signal, and `appDidLeave()` waits for the
    // queue, so the flush ends before the quit goes on.
    QObject::connect(
        app, &QCoreApplication::aboutToQuit, app, [] { Stats::appDidLeave(Clock::now().toUTC()); },
        Qt::DirectConnection);
}

// On the queue: the state with the summary file read into it.
StatsState &statsLoadedLocked()
{
    StatsState &s = StatsState::shared();
    if (!s.loaded) statsObserveLifecycleLocked(s);
    StatsSummary::load(s);
    return s;
}

void statsFlushLocked(double now)
{
    StatsState &s = StatsState::shared();
    // Events are written whether or not the summary is dirty; the summary waits for a change and
    // is held back while `writeBlocked` is set.
    StatsEventLog::write(s);
    if (s.dirty && !s.writeBlocked) StatsSummary::write(s, now);
}

// On the queue: one flush `flushInterval` after the first change of a burst.
void statsScheduleFlushLocked()
{
    StatsState &s = StatsState::shared();
    if (s.flushScheduled) return;
    s.flushScheduled = true;
    const quint64 generation = s.generation;
    statsQueue().asyncAfter(std::chrono::milliseconds(StatsPlaces::flushIntervalMs()), [generation] {
        StatsState &st = StatsState::shared();
        // A reset raises the generation, so a flush scheduled for the state before it does
        // nothing: one scheduled under 4 finds 5 and returns, leaving the new state's
        // `flushScheduled` alone.
        if (st.generation != generation) return;
        st.flushScheduled = false;
        statsFlushLocked(statsSecondsOf(Clock::now().toUTC()));
    });
}
} // namespace

qint64 FeatureStat::daysSinceLast() const
{
    const qint64 seconds = last.secsTo(Clock::now().toUTC());
    // Integer division drops the part day: 86399 seconds give 0, 172800 give 2.
    return seconds / 86400;
}

QStringList builtIn()
{
    return StatsPlaces::builtIn();
}

void configure(const StatsConfiguring *config)
{
    StatsPlaces::configure(config);
}

double flushInterval()
{
    return double(StatsPlaces::flushIntervalMs()) / 1000.0;
}
void setFlushInterval(double seconds)
{
    StatsPlaces::setFlushIntervalMs(qint64(std::llround(seconds * 1000.0)));
}
qint64 eventsMaxBytes()
{
    return StatsPlaces::eventsMaxBytes();
}
void setEventsMaxBytes(qint64 bytes)
{
    StatsPlaces::setEventsMaxBytes(bytes);
}
bool underSelftest()
{
    return StatsPlaces::underSelftest();
}
void setUnderSelftest(bool on)
{
    StatsPlaces::setUnderSelftest(on);
}
QString sessionToken()
{
    return StatsPlaces::sessionToken();
}
void setSessionToken(const QString &token)
{
    StatsPlaces::setSessionToken(token);
}
std::optional<QString> lastWriteError()
{
    return StatsPlaces::lastWriteError();
}
void setLastWriteError(const std::optional<QString> &error)
{
    StatsPlaces::setLastWriteError(error);
}

QString home()
{
    return StatsPlaces::home();
}
void setHome(const QString &folder)
{
    StatsPlaces::setHome(folder);
}
QString path()
{
    return StatsPlaces::path();
}
QString eventsPath()
{
    return StatsPlaces::eventsPath();
}
QString eventsRotatedPath()
{
    return StatsPlaces::eventsRotatedPath();
}
QString appKey()
{
    return StatsPlaces::appKey();
}
QSet<QString> known()
{
    return StatsPlaces::known();
}
QList<QPair<QString, QStringList>> knownFlows()
{
    return StatsPlaces::knownFlows();
}
bool muted()
{
    return StatsPlaces::muted();
}

QString dayKey(const QDateTime &time)
{
    return StatsSummary::dayKey(time);
}
QString windowStart(int days, const QDateTime &now)
{
    return StatsSummary::windowStart(days, now);
}
bool isDayKey(const QString &text)
{
    return StatsSummary::isDayKey(text);
}

// ---- Recording

void record(const QString &event, const QDateTime &now)
{
    // Noted before the checks, so unknown ids and calls made while statistics are not accepted are
    // noted too.
    StatsPlaces::noteCall(event);
    if (!known().contains(event) || !StatsPlaces::accepting()) return;
    // The event's time is fixed here, so time spent waiting in the queue does not shift it.
    const double t = statsSecondsOf(now);
    statsQueue().async([event, t] {
        StatsState &s = statsLoadedLocked();
        StatsSummary::countUse(s, event, t);
        StatsEventLog::append(s, event, t, std::nullopt);
        s.dirty = true;
        statsScheduleFlushLocked();
    });
}

void funnel(const QString &flow, const QString &step, const QDateTime &now)
{
    StatsPlaces::noteCall(QStringLiteral("funnel:") + flow + QLatin1Char(':') + step);
    if (!StatsPlaces::flowHasStep(flow, step) || !StatsPlaces::accepting()) return;
    const double t = statsSecondsOf(now);
    // The key that `funnelReport()` looks up later: flow "setup" and step "done" count under
    // "setup.done".
    const QString joined = flow + QLatin1Char('.') + step;
    statsQueue().async([joined, t] {
        StatsState &s = statsLoadedLocked();
        s.memFunnel[joined] += 1;
        StatsEventLog::append(s, joined, t, std::nullopt);
        s.dirty = true;
        statsScheduleFlushLocked();
    });
}

void noteSession(const QDateTime &now)
{
    if (!StatsPlaces::accepting()) return;
    const double t = statsSecondsOf(now);
    statsQueue().async([t] {
        StatsState &s = statsLoadedLocked();
        StatsSummary::countSession(s, t, true);
        // This id goes to the event log without a `known()` check, and the session span opens with
        // the same time the launch is counted at.
        StatsEventLog::append(s, QStringLiteral("app.launch"), t, std::nullopt);
        StatsTimedSpans::openSession(s, t);
        s.dirty = true;
        statsScheduleFlushLocked();
    });
}

// ---- Spans

namespace {
// Runs `change` on the kit's queue for the span of `id` under `key`, when statistics take `id`.
template <typename Change>
void statsChangeSpan(const QString &id, const QString &key, const QDateTime &now, Change change)
{
    if (!StatsPlaces::accepting() || !known().contains(id)) return;
    const double t = statsSecondsOf(now);
    statsQueue().async([id, key, t, change] {
        StatsState &s = statsLoadedLocked();
        // `change` returns whether a flush is due. `dirty` is not set here, and a flush skips the
        // summary without it, so the change itself must set it when the summary has to be saved.
        if (change(s, StatsTimedSpans::keyOf(id, key), t)) statsScheduleFlushLocked();
    });
}
} // namespace

void begin(const QString &id, const QString &key, const QDateTime &now)
{
    // `id` is captured by value because the change runs later on the queue, when the caller's
    // string may be gone.
    statsChangeSpan(id, key, now, [id](StatsState &s, const QString &spanKey, double t) {
        return StatsTimedSpans::begin(s, id, spanKey, t);
    });
}

void end(const QString &id, const QString &key, const QDateTime &now)
{
    statsChangeSpan(id, key, now, [](StatsState &s, const QString &spanKey, double t) {
        return StatsTimedSpans::end(s, spanKey, t);
    });
}

void appDidLeave(const QDateTime &now)
{
    if (!StatsPlaces::accepting()) return;
    const double t = statsSecondsOf(now);
    // Synchronous, so the caller goes on only after the open spans are handled and the flush has
    // run; the spans come first so that their effect is part of that flush.
    statsQueue().sync([t] {
        StatsTimedSpans::leave(statsLoadedLocked(), t);
        statsFlushLocked(t);
    });
}

void appDidReturn(const QDateTime &now)
{
    if (!StatsPlaces::accepting()) return;
    const double t = statsSecondsOf(now);
    statsQueue().async([t] { StatsTimedSpans::comeBack(statsLoadedLocked(), t); });
}

// ---- Synchronous

void flushNow()
{
    statsQueue().sync([] { statsFlushLocked(statsSecondsOf(Clock::now().toUTC())); });
}

void waitForQueue()
{
    // An empty block returns once the work queued before it is done; a delayed flush may still be
    // outstanding.
    statsQueue().sync([] {});
}

bool pendingWrite()
{
    bool dirty = false;
    statsQueue().sync([&dirty] { dirty = StatsState::shared().dirty; });
    return dirty;
}

int pendingEvents()
{
    int count = 0;
    statsQueue().sync([&count] { count = int(StatsState::shared().memEvents.size()); });
    return count;
}

std::optional<QString> lastEventError()
{
    std::optional<QString> error;
    statsQueue().sync([&error] { error = StatsState::shared().lastEventWriteError; });
    return error;
}

// ---- Read-outs

QList<FeatureStat> snapshot()
{
    QList<FeatureStat> list;
    statsQueue().sync([&list] {
        // The reference is valid only on the queue, so the entries are copied out before the block
        // ends.
        const auto &mem = statsLoadedLocked().mem;
        for (auto it = mem.cbegin(); it != mem.cend(); ++it)
            list.append(
                FeatureStat{it.key(), it->n, StatsState::timeOf(it->first), StatsState::timeOf(it->last)});
    });
    std::sort(list.begin(), list.end(), [](const FeatureStat &a, const FeatureStat &b) {
        return a.count != b.count ? a.count > b.count : a.id < b.id;
    });
    return list;
}

QList<TimeSpent> timeSpent()
{
    QList<TimeSpent> list;
    statsQueue().sync([&list] {
        const auto &dur = statsLoadedLocked().memDur;
        for (auto it = dur.cbegin(); it != dur.cend(); ++it)
            list.append(TimeSpent{it.key(), it.value()});
    });
    std::sort(list.begin(), list.end(),
              [](const TimeSpent &a, const TimeSpent &b) { return a.seconds > b.seconds; });
    return list;
}

Activity activity(int days, const QDateTime &now)
{
    Activity result;
    const QString from = windowStart(days, now);
    const QString to = dayKey(now);
    statsQueue().sync([&] {
        const StatsState &s = statsLoadedLocked();
        // Launches are the whole stored total; only the active days are limited to the window.
        result.launches = s.memLaunches;
        // Day keys are compared as text, with both ends included, which relies on their text order
        // being date order.
        for (const QString &day : s.memDays)
            if (day >= from && day <= to) ++result.activeDays;
    });
    return result;
}

qint64 uses(const QString &id, int days, const QDateTime &now)
{
    qint64 total = 0;
    const QString from = windowStart(days, now);
    const QString to = dayKey(now);
    statsQueue().sync([&] {
        const auto &daily = statsLoadedLocked().memDaily;
        const auto found = daily.constFind(id);
        if (found == daily.cend()) return;
        for (auto day = found->cbegin(); day != found->cend(); ++day)
            if (day.key() >= from && day.key() <= to) total += day.value();
    });
    return total;
}

QList<FunnelStep> funnelReport(const QString &flow)
{
    QStringList steps;
    for (const auto &entry : knownFlows())
        if (entry.first == flow) steps = entry.second;
    QList<FunnelStep> report;
    // An unknown flow or one without steps ends here, which also makes `report.first()` below
    // valid.
    if (steps.isEmpty()) return report;
    statsQueue().sync([&] {
        const auto &funnels = statsLoadedLocked().memFunnel;
        for (const QString &step : steps)
            report.append(FunnelStep{step, funnels.value(flow + QLatin1Char('.') + step, 0), 0});
    });
    // The first step is the base for all percentages, which are cut, not rounded: 3 of 8 gives 37.
    // With a base of 0 every step shows 0, and a step counted more often than the first goes past
    // 100, as 12 of 8 gives 150.
    const qint64 base = report.first().count;
    for (FunnelStep &step : report)
        step.pct = base < 1 ? 0 : qint64(double(step.count) / double(base) * 100.0);
    return report;
}

QStringList unusedSince(int days, const QDateTime &now)
{
    const QList<FeatureStat> stats = snapshot();
    QHash<QString, QDateTime> last;
    for (const FeatureStat &stat : stats)
        last.insert(stat.id, stat.last);
    const double limit = double(days) * 86400.0;
    QStringList unused;
    // Goes through the known ids, so one never recorded is included and a recorded id no longer
    // known is left out.
    for (const QString &id : known()) {
        const auto found = last.constFind(id);
        // The limit is strict: 30 days make 2592000 seconds, and a last use exactly that old still
        // counts as used.
        if (found == last.cend() || statsSecondsOf(now) - statsSecondsOf(*found) > limit) unused.append(id);
    }
    unused.sort();
    return unused;
}

QString report(const QDateTime &now)
{
    const QList<FeatureStat> stats = snapshot();
    if (stats.isEmpty()) return QStringLiteral("usage stats: nothing recorded yet");
    QStringList lines;
    lines.append(QStringLiteral("Feature usage (") + appKey() + QStringLiteral("), most used first:"));
    for (const FeatureStat &stat : stats) {
        const qint64 days = StatsSummary::wholeDays(statsSecondsOf(stat.last), statsSecondsOf(now));
        // Ids up to 25 characters are padded to 26, so the counts line up; a longer id gets one
        // space and pushes its count right.
        const QString id =
            stat.id.size() <= 25 ? stat.id.leftJustified(26, QLatin1Char(' ')) : stat.id + QLatin1Char(' ');
        const QString age =
            days == 0 ? QStringLiteral("today") : QString::number(days) + QStringLiteral("d ago");
        lines.append(QStringLiteral("  ") + id +
                     QString::number(stat.count).rightJustified(4, QLatin1Char(' ')) +
                     QStringLiteral(" uses   last ") + age);
    }
    const QStringList unused = unusedSince(30, now);
    if (!unused.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Not used in 30+ days (") + QString::number(unused.size()) +
                     QStringLiteral("), candidates to remove:"));
        for (const QString &id : unused)
            lines.append(QStringLiteral("  ") + id);
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- Test hooks

void _resetForTests(const QString &folder)
{
    // Folder and state change in one block, so work queued around the reset does not see the new
    // folder with the old counts.
    statsQueue().sync([folder] {
        setHome(folder);
        StatsState &s = StatsState::shared();
        // The generation moves on to disarm a flush still pending, and `observing` survives so
        // that the quit signal is not connected twice. Everything else, unsaved counts included,
        // is dropped.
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
    // Unlike `record()`, this skips the acceptance check, the event log and the flush schedule,
    // and returns with the count already changed.
    if (!known().contains(id)) return;
    const double t = statsSecondsOf(now);
    const QString day = dayKey(now);
    statsQueue().sync([id, t, day] {
        StatsState &s = statsLoadedLocked();
        auto found = s.mem.find(id);
        if (found == s.mem.end()) {
            s.mem.insert(id, StatsState::FeatureCount{1, t, t});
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
    const double t = statsSecondsOf(now);
    statsQueue().sync([t] {
        StatsState &s = statsLoadedLocked();
        StatsSummary::countSession(s, t, false);
        s.dirty = true;
    });
}

void _flushForTests(const QDateTime &now)
{
    const double t = statsSecondsOf(now);
    statsQueue().sync([t] { statsFlushLocked(t); });
}

QString _realHomeForTests()
{
    return StatsPlaces::realHome();
}

QStringList recorded()
{
    return StatsPlaces::recorded();
}

void clearRecorded()
{
    StatsPlaces::clearRecorded();
}

} // namespace Stats

} // namespace tessel

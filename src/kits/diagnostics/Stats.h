#pragma once

#include "kits/diagnostics/StatsEventLog.h"
#include "kits/diagnostics/StatsPlaces.h"
#include "kits/diagnostics/StatsSummary.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

class StatsConfiguring;

// The menu bar face's local usage statistics. Counts uses of the configured feature ids, the steps
// of the configured funnels, launches and active days, and timed spans. Every event becomes one JSON
// line in "usage-events.jsonl"; the counts live in the summary file (`path`). Nothing leaves the
// machine.
//
// The face of the kit: it hops onto the queue and hands the work to its collaborators, the places and
// settings (`StatsPlaces`), the queue's state (`StatsState`), the event log (`StatsEventLog`), the
// summary file (`StatsSummary`) and the timed spans (`StatsTimedSpans`).
//
// All state lives on one serial queue ("<appKey>.stats"). Recording calls may come from any thread
// and return at once; the synchronous calls and read-outs wait for the queue and must not be made
// from work running on it. Lines are batched and written by one flush `flushInterval` after the first
// event of a burst, and by the quit (aboutToQuit closes spans and flushes).
namespace Stats {

struct FeatureStat
{
    QString id;
    qint64 count = 0;
    QDateTime first;
    QDateTime last;
    // Whole days from `last` to the current time, truncated toward zero.
    [[nodiscard]] qint64 daysSinceLast() const;
    bool operator==(const FeatureStat &) const = default;
};

struct TimeSpent
{
    QString id;
    double seconds = 0;
    bool operator==(const TimeSpent &) const = default;
};

struct Activity
{
    qint64 launches = 0;
    qint64 activeDays = 0;
    bool operator==(const Activity &) const = default;
};

struct FunnelStep
{
    QString step;
    qint64 count = 0;
    qint64 pct = 0;
    bool operator==(const FunnelStep &) const = default;
};

inline constexpr int pendingEventCap = StatsEventLog::pendingEventCap;
inline constexpr int dailyWindow = StatsSummary::dailyWindow;
inline constexpr int activeDayWindow = StatsSummary::activeDayWindow;
inline constexpr qint64 countCap = StatsSummary::countCap;
inline constexpr const char *eventsFileName = StatsPlaces::eventsFileName;
// The ids the kit records by itself.
[[nodiscard]] QStringList builtIn();

// Hands the application's settings to the kit; call once at start-up, before recording. Resets
// `home` to the configured folder.
void configure(const StatsConfiguring *config);

// Settable statics.
[[nodiscard]] double flushInterval();
void setFlushInterval(double seconds);
[[nodiscard]] qint64 eventsMaxBytes();
void setEventsMaxBytes(qint64 bytes);
[[nodiscard]] bool underSelftest();
void setUnderSelftest(bool on);
[[nodiscard]] QString sessionToken();
void setSessionToken(const QString &token);
[[nodiscard]] std::optional<QString> lastWriteError();
void setLastWriteError(const std::optional<QString> &error);

// Places.
[[nodiscard]] QString home();
void setHome(const QString &folder);
[[nodiscard]] QString path();
[[nodiscard]] QString eventsPath();
[[nodiscard]] QString eventsRotatedPath();
[[nodiscard]] QString appKey();
[[nodiscard]] QSet<QString> known();
[[nodiscard]] QList<QPair<QString, QStringList>> knownFlows();
// A self-test run that still points at the real folder records nothing.
[[nodiscard]] bool muted();

// Day keys: "yyyy-MM-dd" in the current local time zone.
[[nodiscard]] QString dayKey(const QDateTime &time);
[[nodiscard]] QString windowStart(int days, const QDateTime &now);
[[nodiscard]] bool isDayKey(const QString &text);

// Recording; any thread, returns at once.
void record(const QString &event, const QDateTime &now = Clock::now().toUTC());
void funnel(const QString &flow, const QString &step, const QDateTime &now = Clock::now().toUTC());
void noteSession(const QDateTime &now = Clock::now().toUTC());
void begin(const QString &id, const QString &key, const QDateTime &now = Clock::now().toUTC());
void end(const QString &id, const QString &key, const QDateTime &now = Clock::now().toUTC());
void appDidReturn(const QDateTime &now = Clock::now().toUTC());

// Synchronous; wait for the queue.
void appDidLeave(const QDateTime &now = Clock::now().toUTC());
void flushNow();
// Waits until work queued so far has run (a flush still waiting for its interval stays queued).
void waitForQueue();
[[nodiscard]] bool pendingWrite();
[[nodiscard]] int pendingEvents();
[[nodiscard]] std::optional<QString> lastEventError();

// Read-outs; synchronous.
[[nodiscard]] QList<FeatureStat> snapshot();
[[nodiscard]] QList<TimeSpent> timeSpent();
[[nodiscard]] Activity activity(int days = 30, const QDateTime &now = Clock::now().toUTC());
[[nodiscard]] qint64 uses(const QString &id, int days, const QDateTime &now = Clock::now().toUTC());
[[nodiscard]] QList<FunnelStep> funnelReport(const QString &flow);
[[nodiscard]] QStringList unusedSince(int days, const QDateTime &now = Clock::now().toUTC());
[[nodiscard]] QString report(const QDateTime &now = Clock::now().toUTC());

// Test hooks.
void _resetForTests(const QString &home);
void _recordForTests(const QString &id, const QDateTime &now);
void _noteSessionForTests(const QDateTime &now);
void _flushForTests(const QDateTime &now);
[[nodiscard]] QString _realHomeForTests();
// The recording calls this process received (ids as passed, funnel steps as "funnel:flow:step"),
// oldest first, newest 1000; lets callers' tests see that they counted a use without waiting for
// the files.
[[nodiscard]] QStringList recorded();
void clearRecorded();

} // namespace Stats

} // namespace tessel

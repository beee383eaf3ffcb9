/*
 * Keeps each span's key in openSpans while it runs and in suspended while the application is away.
 * Leaving closes the running spans and parks their keys; returning opens them again with a new
 * start, so time away is not counted. Each closing adds its length to memDur and appends an event
 * line.
 */
#include "kits/diagnostics/StatsTimedSpans.h"

#include "kits/diagnostics/StatsEventLog.h"
#include "kits/diagnostics/StatsPlaces.h"
#include "kits/diagnostics/StatsState.h"
#include "kits/diagnostics/StatsSummary.h"

#include <algorithm>

namespace tessel {

namespace {
const QString statsSessionSpanId = QStringLiteral("app.active");
} // namespace

QString StatsTimedSpans::keyOf(const QString &id, const QString &key)
{
    return id + QLatin1Char('#') + key;
}

bool StatsTimedSpans::begin(StatsState &state, const QString &id, const QString &spanKey, double time)
{
    // Beginning while parked takes the key back, so comeBack cannot reopen it with a later start.
    state.suspended.remove(spanKey);
    if (state.openSpans.contains(spanKey)) return false;
    state.openSpans.insert(spanKey, StatsState::OpenSpan{id, time});
    if (!StatsPlaces::builtIn().contains(id)) StatsSummary::countUse(state, id, time);
    StatsEventLog::append(state, id, time, std::nullopt);
    return true;
}

bool StatsTimedSpans::end(StatsState &state, const QString &spanKey, double time)
{
    // leave has already added this span's length, so only the reopening is called off.
    if (state.suspended.remove(spanKey) > 0) return false;
    const auto found = state.openSpans.constFind(spanKey);
    if (found == state.openSpans.cend()) return false;
    // Copied because the removal below invalidates the iterator.
    const StatsState::OpenSpan span = *found;
    state.openSpans.remove(spanKey);
    close(state, span.id, span.start, time);
    return true;
}

void StatsTimedSpans::openSession(StatsState &state, double time)
{
    const QString sessionKey = keyOf(statsSessionSpanId, QString());
    if (!state.openSpans.contains(sessionKey))
        state.openSpans.insert(sessionKey, StatsState::OpenSpan{statsSessionSpanId, time});
}

void StatsTimedSpans::leave(StatsState &state, double time)
{
    for (auto it = state.openSpans.cbegin(); it != state.openSpans.cend(); ++it) {
        close(state, it->id, it->start, time);
        state.suspended.insert(it.key(), it->id);
    }
    state.openSpans.clear();
}

void StatsTimedSpans::comeBack(StatsState &state, double time)
{
    if (state.suspended.isEmpty()) return;
    for (auto it = state.suspended.cbegin(); it != state.suspended.cend(); ++it)
        state.openSpans.insert(it.key(), StatsState::OpenSpan{it.value(), time});
    state.suspended.clear();
    // Does nothing if the session span was among those just reopened.
    openSession(state, time);
}

void StatsTimedSpans::close(StatsState &state, const QString &id, double start, double endTime)
{
    // A clock set back counts as zero: start 100 and end 90 add 0, not -10.
    const double length = std::max(0.0, endTime - start);
    state.memDur[id] += length;
    auto found = state.mem.find(id);
    if (found != state.mem.end() && endTime > found->last) found->last = endTime;
    StatsEventLog::append(state, id, endTime, length);
}

} // namespace tessel

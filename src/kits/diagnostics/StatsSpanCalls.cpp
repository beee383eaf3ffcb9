// Timed spans of the usage statistics: begin and end, and closing every span when the application
// leaves and reopening them when it returns. Runs on the kit's queue (see Stats.cpp).

#include "kits/diagnostics/Stats.h"
#include "kits/diagnostics/StatsState.h"
#include "platform/SerialQueue.h"

#include <algorithm>

namespace tessel::statsdetail {

// Adds the span's length to the total for the id, moves the last use forward if the end is later,
// and logs the event with its length. If the clock was set back the length is zero: a start of 100
// and an end of 90 add nothing and leave `last` alone.
void closeSpanLocked(const QString &id, double start, double endTime)
{
    StatsState &s = state();
    const double length = std::max(0.0, endTime - start);
    s.memDur[id] += length;
    auto found = s.mem.find(id);
    if (found != s.mem.end() && endTime > found->last) found->last = endTime;
    appendEventLocked(id, endTime, length);
}

// For example, "panel" and "ab12" give "panel#ab12"; an empty key leaves the id with a trailing
// "#".
QString statsSpanKeyOf(const QString &id, const QString &key)
{
    return id + QLatin1Char('#') + key;
}

} // namespace tessel::statsdetail

namespace tessel::Stats {

using statsdetail::appendEventLocked;
using statsdetail::closeSpanLocked;
using statsdetail::countUseLocked;
using statsdetail::flushLocked;
using statsdetail::loadLocked;
using statsdetail::OpenSpan;
using statsdetail::queue;
using statsdetail::scheduleFlushLocked;
using statsdetail::secondsOf;
using statsdetail::state;
using statsdetail::statsAccepting;
using statsdetail::statsSpanKeyOf;
using statsdetail::StatsState;

namespace {
// Runs `change` on the kit's queue for the span of `id` under `key`, when statistics take `id`.
template <typename Change>
void statsChangeSpan(const QString &id, const QString &key, const QDateTime &now, Change change)
{
    // Checked on the caller's thread, so a refused id queues no work. The time also comes from the
    // caller, so a wait in the queue does not shift the span.
    if (!statsAccepting() || !known().contains(id)) return;
    const double t = secondsOf(now);
    queue().async([id, key, t, change] {
        loadLocked();
        change(state(), statsSpanKeyOf(id, key), t);
    });
}
} // namespace

void begin(const QString &id, const QString &key, const QDateTime &now)
{
    statsChangeSpan(id, key, now, [id](StatsState &s, const QString &spanKey, double t) {
        // A begin while the span is suspended takes over from the pending reopening: the span
        // opens now and counts as a new use.
        s.suspended.remove(spanKey);
        // A repeated begin without an end keeps the first start time and counts nothing.
        if (s.openSpans.contains(spanKey)) return;
        s.openSpans.insert(spanKey, OpenSpan{id, t});
        if (!builtIn().contains(id)) countUseLocked(id, t);
        appendEventLocked(id, t, std::nullopt);
        scheduleFlushLocked();
    });
}

void end(const QString &id, const QString &key, const QDateTime &now)
{
    statsChangeSpan(id, key, now, [](StatsState &s, const QString &spanKey, double t) {
        // A suspended span was already closed and its time added by appDidLeave(), so ending it
        // only stops it from being reopened.
        if (s.suspended.remove(spanKey) > 0) return;
        const auto found = s.openSpans.constFind(spanKey);
        if (found == s.openSpans.cend()) return;
        // Copied because the removal on the next line invalidates the iterator.
        const OpenSpan span = *found;
        s.openSpans.remove(spanKey);
        closeSpanLocked(span.id, span.start, t);
        scheduleFlushLocked();
    });
}

void appDidLeave(const QDateTime &now)
{
    if (!statsAccepting()) return;
    const double t = secondsOf(now);
    // Waits, so the spans are closed and the flush has run before the caller goes on to suspend or
    // quit.
    queue().sync([t] {
        loadLocked();
        StatsState &s = state();
        for (auto it = s.openSpans.cbegin(); it != s.openSpans.cend(); ++it) {
            closeSpanLocked(it->id, it->start, t);
            s.suspended.insert(it.key(), it->id);
        }
        // Cleared after the loop, since removing entries inside it would disturb the iteration.
        s.openSpans.clear();
        flushLocked(t);
    });
}

void appDidReturn(const QDateTime &now)
{
    if (!statsAccepting()) return;
    const double t = secondsOf(now);
    queue().async([t] {
        loadLocked();
        StatsState &s = state();
        // With nothing suspended there is nothing to resume, and no session span is opened either.
        if (s.suspended.isEmpty()) return;
        // Reopened spans start at the return time and record no new use or event. A span suspended
        // at 100, resumed at 160 and ended at 170 adds 10 for its second part, not 70.
        for (auto it = s.suspended.cbegin(); it != s.suspended.cend(); ++it)
            s.openSpans.insert(it.key(), OpenSpan{it.value(), t});
        s.suspended.clear();
        const QString sessionKey = QStringLiteral("app.active#");
        // The loop may just have restored the session span; it is opened here only if it did not.
        if (!s.openSpans.contains(sessionKey))
            s.openSpans.insert(sessionKey, OpenSpan{QStringLiteral("app.active"), t});
    });
}

} // namespace tessel::Stats

#pragma once

#include <QString>

namespace tessel {

struct StatsState;

// The timed spans of the usage statistics: a span opens at `begin` and adds its length to the time
// spent when it ends; when the application leaves every open span closes and waits, and when it comes
// back the waiting spans open again with the session span. Stateless; its calls run on the kit's
// queue against the state it is handed.
class StatsTimedSpans
{
public:
    // The key of the span of `id` under a caller's `key`.
    [[nodiscard]] static QString keyOf(const QString &id, const QString &key);
    // Both answer whether the span changed, so the caller knows a flush is due.
    static bool begin(StatsState &state, const QString &id, const QString &spanKey, double time);
    static bool end(StatsState &state, const QString &spanKey, double time);
    // The session span "app.active" opens with a launch and with every return.
    static void openSession(StatsState &state, double time);
    static void leave(StatsState &state, double time);
    static void comeBack(StatsState &state, double time);

private:
    static void close(StatsState &state, const QString &id, double start, double endTime);
};

} // namespace tessel

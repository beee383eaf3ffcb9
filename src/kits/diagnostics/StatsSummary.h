#pragma once

#include <QDateTime>
#include <QString>

namespace tessel {

struct StatsState;

// The summary file of the usage statistics (`StatsPlaces::path`): the feature counts, the daily
// counts, the funnels, the time spent and the launches with their active days. Reads the file once
// into the state, rewrites it at each flush and keeps the counts it holds. Stateless; its calls run
// on the kit's queue against the state it is handed.
class StatsSummary
{
public:
    // The daily counts kept, in days.
    static constexpr int dailyWindow = 400;
    // The newest active days kept.
    static constexpr int activeDayWindow = 60;
    // Counts read from the file stop here.
    static constexpr qint64 countCap = qint64(1) << 40;

    // Reads the file into the state once; an unreadable file is moved aside, a file that cannot be
    // read at all blocks every later write so it is never overwritten.
    static void load(StatsState &state);
    static void write(StatsState &state, double now);

    static void countUse(StatsState &state, const QString &id, double time);
    // One more launch on the day of `time`; `trim` keeps only the newest active days.
    static void countSession(StatsState &state, double time, bool trim);

    // Day keys: "yyyy-MM-dd" in the current local time zone.
    [[nodiscard]] static QString dayKey(const QDateTime &time);
    [[nodiscard]] static QString windowStart(int days, const QDateTime &now);
    [[nodiscard]] static bool isDayKey(const QString &text);
    // Whole days between two instants, truncated toward zero.
    [[nodiscard]] static qint64 wholeDays(double fromSeconds, double toSeconds);
};

} // namespace tessel

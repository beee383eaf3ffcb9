#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <libical/ical.h>
#include <optional>

namespace tessel::calendar {

// One RRULE of a series in plain values: what it steps by, how far it runs and each BY part as a set,
// with the parts the series' start gives where the rule names none (RFC 5545, 3.3.10). Days are Julian
// day numbers and times seconds of the day, on the series' own wall clock. Read once when a file is
// parsed and immutable after, so any thread may walk it (`IcsRuleWalk`).
struct IcsRule
{
    enum class Freq { secondly, minutely, hourly, daily, weekly, monthly, yearly };
    struct WeekDay
    {
        int day = 1; // 1 Monday … 7 Sunday
        int nth = 0; // the nth such day of the month or year (negative: from its end); 0: each one
        friend bool operator==(const WeekDay &, const WeekDay &) = default;
    };

    Freq freq = Freq::daily;
    qint64 interval = 1;
    qint64 count = 0; // 0: no COUNT
    // The last wall clock a start may have (UNTIL, or where COUNT ends once `IcsRuleWalk::settle` found
    // it), as seconds from the Julian epoch; none: the rule runs on.
    std::optional<qint64> untilWall;
    qint64 startDay = 0; // DTSTART
    int startSec = 0;
    bool allDay = false;
    // Seconds, minutes and hours as bit sets; `months` has bits 1 to 12.
    quint64 seconds = 0;
    quint64 minutes = 0;
    quint32 hours = 0;
    quint32 months = 0;
    QList<int> monthDays; // 1…31, -1…-31
    QList<int> yearDays;  // 1…366, -1…-366
    QList<int> weekNos;   // 1…53, -1…-53
    QList<int> setPos;    // 1…366, -1…-366
    QList<WeekDay> weekDays;
    int weekStart = 1; // 1 Monday … 7 Sunday
    // For a rule on another calendar scale whose FREQ is under a month: a daily rule over that scale
    // that picks the days its BYMONTH, BYMONTHDAY, BYYEARDAY and BYWEEKNO name there (`IcsScaleDays`),
    // parts this rule then leaves out of its own. Empty for a rule on the Gregorian scale.
    QByteArray scaleDays;
    // Set once `IcsRuleWalk::settle` ran out of steps before COUNT: the rule ends where it stopped.
    bool cut = false;
    // The rule names no BY part: each start follows the last by one step.
    bool plain = false;

    static constexpr quint64 everySecond = (quint64(1) << 60) - 1;
    static constexpr quint32 everyHour = (quint32(1) << 24) - 1;

    // The rule as libical read it, for a series that starts on `startDay` at `startSec` (a date: the
    // day alone). `untilWall` is UNTIL already on the start's wall clock. None for a rule that cannot
    // be walked: no frequency, or a monthly or yearly rule whose months only libical can tell (on
    // another calendar scale, or that SKIPs a day a month lacks), which `walkedByLibical` names.
    [[nodiscard]] static std::optional<IcsRule> read(const icalrecurrencetype &rule, qint64 startDay,
                                                     int startSec, bool allDay,
                                                     std::optional<qint64> untilWall);

    // Whether libical takes the rule for a series that starts so: one it refuses (a BY part its FREQ
    // cannot have, a value out of range, no INTERVAL) schedules nothing but the series' start, as
    // libical's readers of the file show it.
    [[nodiscard]] static bool libicalTakes(const icalrecurrencetype &rule, qint64 startDay, int startSec,
                                           bool allDay);
    // Whether libical's iterator walks the rule rather than `IcsRuleWalk`: a monthly or yearly rule on
    // another calendar scale, or one that moves a day its month lacks (SKIP=BACKWARD or FORWARD).
    [[nodiscard]] static bool walkedByLibical(const icalrecurrencetype &rule);

    // Whether the rule's periods are days or longer (a finer rule is walked within each day).
    [[nodiscard]] bool byDays() const { return freq >= Freq::daily; }
};

} // namespace tessel::calendar

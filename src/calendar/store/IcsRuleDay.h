#pragma once

#include "calendar/store/IcsRule.h"

#include <QList>

#include <optional>
#include <vector>

namespace tessel::calendar {

// Which seconds of one day a rule starts at, worked out by arithmetic over the day's hours and
// minutes: a whole hour at once where each of its minutes holds the same seconds, else a minute at a
// time, so a day costs at most a step for each of its 1,440 minutes whatever the rule's FREQ. Knows
// nothing of where the rule starts or ends: `IcsRuleWalk` walks the days and bounds them.
//
// Made by each walk from its rule, on the walk's thread; the rule outlives it.
class IcsRuleDay
{
public:
    // A day with at most this many starts lists each; a busier day lists the first start of each hour
    // that has one.
    static constexpr qint64 listMax = 192;
    static constexpr qint64 daySecs = 86400;

    struct Starts
    {
        qint64 day = 0;   // Julian day
        qint64 count = 0; // the rule's starts that day
        // Seconds of the day, in order: each start when `count` is at most `listMax`, else the first
        // start of each hour that has one.
        std::vector<int> secs;
        [[nodiscard]] bool listed() const { return count == qint64(secs.size()); }
    };

    explicit IcsRuleDay(const IcsRule &rule);

    // Whether the rule can never start (a BYSETPOS that no second of a SECONDLY rule meets).
    [[nodiscard]] bool never() const { return m_never; }
    // Whether a day passes the rule's day parts (an nth weekday within its month or year).
    [[nodiscard]] bool passes(qint64 day) const;
    // The starts of `day` in [lo, hi] (seconds of the day), `day` being one the rule's period and day
    // parts allow. With `nth` > 0, sets `nthSec` to the nth of them instead of listing. Answers the
    // work it took, in steps: one for each hour counted at once, or each minute gone through.
    qint64 evaluate(qint64 day, int lo, int hi, Starts &out, qint64 nth = 0, int *nthSec = nullptr) const;
    // Whether second `sec` of `day` is a start, `day` being one the rule allows.
    [[nodiscard]] bool hasStart(qint64 day, int sec) const;

    // Arithmetic the walk shares: division rounding down, its remainder, the weekday (1 Monday …
    // 7 Sunday) of a Julian day, the places of a bit set's bits, and where position `p` of BYSETPOS falls
    // in a set of `n` (none outside it).
    [[nodiscard]] static qint64 floorDiv(qint64 a, qint64 b);
    [[nodiscard]] static qint64 floorMod(qint64 a, qint64 b);
    [[nodiscard]] static int weekdayOf(qint64 day);
    [[nodiscard]] static QList<int> bits(quint64 mask);
    [[nodiscard]] static std::optional<qint64> setPosIndex(int p, qint64 n);

private:
    // The seconds of minute `m` of hour `h` of `day` that are starts, as a bit set.
    [[nodiscard]] quint64 minuteSeconds(qint64 day, int h, int m) const;
    // The starts of a whole hour `h` of `day` and its first second of the day, where the rule lets
    // them be counted at once (each minute of the hour alike); false where minutes differ.
    [[nodiscard]] bool wholeHour(qint64 day, int h, qint64 &count, int &first) const;

    const IcsRule &m_rule;
    bool m_never = false;
    // The seconds of each residue of a second's place in an INTERVAL of under a minute, and the
    // minutes of each residue of a minute's place in one of under an hour.
    std::vector<quint64> m_residueSeconds;
    std::vector<quint64> m_residueMinutes;
    // A within-minute or within-hour set cut down by BYSETPOS: the seconds of each minute.
    quint64 m_minuteSeconds = 0;
    std::vector<quint64> m_hourPattern;
    qint64 m_patternCount = 0;
    int m_patternFirst = -1;
};

} // namespace tessel::calendar

#pragma once

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

namespace tessel::calendar {

// The instants of date-times with each wall clock kept in local time read once: Qt asks the C
// library's `mktime` at every conversion of such a date-time (floating and all-day events are kept so),
// and the C library looks at the zone file again at each call, so a list of thousands of them would pay
// that at every build of the days, over and over for the same wall clocks. Date-times in UTC, at an
// offset or in a zone are converted by Qt alone and pass through. Forgets what it kept when the
// calendar's zone changes, and when it holds `keptLimit` wall clocks.
//
// Owned by what builds days from lists again and again (the home view's agenda days), or made for one
// build; one thread at a time.
class LocalInstants
{
public:
    static constexpr qsizetype keptLimit = 65536;

    // The wall clocks read from now on are read in `zone`, the system's: a different zone forgets them.
    void follow(const QTimeZone &zone);
    // Milliseconds since 1970 UTC of `date`, as `QDateTime::toMSecsSinceEpoch` gives them.
    [[nodiscard]] qint64 msecs(const QDateTime &date);
    // How many wall clocks are kept.
    [[nodiscard]] qsizetype kept() const { return m_byWall.size(); }

private:
    QByteArray m_zone;
    QHash<qint64, qint64> m_byWall; // the wall clock read as UTC -> the instant it names
};

} // namespace tessel::calendar

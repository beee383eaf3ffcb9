#include "calendar/rules/ZonedWallClock.h"

namespace tessel::calendar::ZonedWallClock {

namespace {
// A day before an instant lies before any change of offset that touches the instant's wall clock (a
// change moves the clock by less than a day), and after the change before it.
constexpr qint64 wallBracketMs = 86400 * 1000;

// The clock a wall clock is read on: a zone, or (no zone) the local time where the program runs.
class Clock
{
public:
    explicit Clock(const QTimeZone *zone) : m_zone(zone) {}

    [[nodiscard]] QDateTime at(qint64 epochMs) const
    {
        return m_zone ? QDateTime::fromMSecsSinceEpoch(epochMs, *m_zone)
                      : QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    }
    [[nodiscard]] QDateTime read(const QDate &date, const QTime &time) const
    {
        return m_zone ? QDateTime(date, time, *m_zone) : QDateTime(date, time, Qt::LocalTime);
    }
    [[nodiscard]] int offsetAtUtc(qint64 epochMs) const { return at(epochMs).offsetFromUtc(); }

private:
    const QTimeZone *m_zone;
};

QDateTime instantOn(const Clock &clock, const QDate &date, const QTime &time)
{
    // The wall clock read as if it were UTC: the instant it names is this less the offset then.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    const QDateTime read = clock.read(date, time);
    if (read.isValid() && read.date() == date && read.time() == time) {
        // Qt may have taken the second pass of a repeated wall clock: a larger offset just before,
        // under which the same wall clock also reads back, names the first pass.
        const int offset = read.offsetFromUtc();
        const int before = clock.offsetAtUtc(read.toMSecsSinceEpoch() - wallBracketMs);
        if (before <= offset || clock.offsetAtUtc(wall - qint64(before) * 1000) != before) return read;
        return clock.at(wall - qint64(before) * 1000);
    }
    // A wall clock that a change forward skips: the offset before the change.
    const int before = clock.offsetAtUtc(wall - wallBracketMs);
    return clock.at(wall - qint64(before) * 1000);
}
} // namespace

QDateTime instant(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid()) return {};
    return instantOn(Clock(&zone), date, time);
}

QDateTime localInstant(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid()) return {};
    return instantOn(Clock(nullptr), date, time);
}

int offsetAt(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    const QDateTime at = instant(date, time, zone);
    if (!at.isValid()) return 0;
    return int((QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - at.toMSecsSinceEpoch()) / 1000);
}

} // namespace tessel::calendar::ZonedWallClock

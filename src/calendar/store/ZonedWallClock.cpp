#include "calendar/store/ZonedWallClock.h"

namespace tessel::calendar::ZonedWallClock {

namespace {
// A day before an instant lies before any change of offset that touches the instant's wall clock (a
// change moves the clock by less than a day), and after the change before it.
constexpr qint64 wallBracketMs = 86400 * 1000;

int wallOffsetAtUtc(const QTimeZone &zone, qint64 epochMs)
{
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC));
}
} // namespace

QDateTime instant(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid()) return {};
    // The wall clock read as if it were UTC: the instant it names is this less the offset then.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    const QDateTime read(date, time, zone);
    if (read.isValid() && read.date() == date && read.time() == time) {
        // Qt may have taken the second pass of a repeated wall clock: a larger offset just before,
        // under which the same wall clock also reads back, names the first pass.
        const int offset = read.offsetFromUtc();
        const int before = wallOffsetAtUtc(zone, read.toMSecsSinceEpoch() - wallBracketMs);
        if (before <= offset || wallOffsetAtUtc(zone, wall - qint64(before) * 1000) != before) return read;
        return QDateTime::fromMSecsSinceEpoch(wall - qint64(before) * 1000, zone);
    }
    // A wall clock that a change forward skips: the offset before the change.
    const int before = wallOffsetAtUtc(zone, wall - wallBracketMs);
    return QDateTime::fromMSecsSinceEpoch(wall - qint64(before) * 1000, zone);
}

int offsetAt(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    const QDateTime at = instant(date, time, zone);
    if (!at.isValid()) return 0;
    return int((QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - at.toMSecsSinceEpoch()) / 1000);
}

} // namespace tessel::calendar::ZonedWallClock

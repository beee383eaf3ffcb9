/*
 * Picks, for one day of a view, the single instance of each busy series that tells how many starts
 * are left out, and words that count. The view has to `add` all its occurrences of the day before
 * it asks `told`, since a later call can still replace the chosen instance. The wording functions
 * and `shownOnDay` need none of that state.
 */
#include "calendar/rules/UnshownStarts.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace tessel::calendar {

namespace {
QString unshownSeries(const Occurrence &o)
{
    // The line break keeps the two ids apart: without it "a" with "bc" and "ab" with "c" would
    // make the same key.
    return o.calendarID + QLatin1Char('\n') + o.eventID;
}

QString unshownCount(qint64 count)
{
    return QLocale().toString(qlonglong(count));
}

// The zone the series reads its days in.
QTimeZone unshownZone(const Occurrence &o)
{
    if (o.timeZoneID) {
        const QTimeZone zone(o.timeZoneID->toUtf8());
        if (zone.isValid()) return zone;
    }
    return QTimeZone::systemTimeZone();
}
} // namespace

UnshownStarts::UnshownStarts(const QDate &day) : m_day(day) {}

void UnshownStarts::add(const Occurrence &occurrence)
{
    if (occurrence.unshownStarts <= 0) return;
    // The instance's date is read in the series' own zone but compared with the view's day, so one
    // shown on this day can still belong to the day before or after.
    const First candidate{occurrence.start.toTimeZone(unshownZone(occurrence)).date() != m_day,
                          occurrence.start.toMSecsSinceEpoch(), occurrence.id};
    const QString series = unshownSeries(occurrence);
    const auto known = m_first.constFind(series);
    // False sorts before true, so an instance of the view's own date wins over an earlier one of a
    // neighbouring date; within the same date the earlier start wins, and on a tie the one added
    // first stays.
    if (known != m_first.cend() &&
        std::pair(known->otherDay, known->startMs) <= std::pair(candidate.otherDay, candidate.startMs))
        return;
    m_first.insert(series, candidate);
}

qint64 UnshownStarts::told(const Occurrence &occurrence) const
{
    if (occurrence.unshownStarts <= 0) return 0;
    const auto known = m_first.constFind(unshownSeries(occurrence));
    return known != m_first.cend() && known->id == occurrence.id ? occurrence.unshownStarts : 0;
}

bool UnshownStarts::holds(const Occurrence &occurrence) const
{
    return m_first.contains(unshownSeries(occurrence));
}

QString UnshownStarts::note(qint64 count)
{
    return QStringLiteral("+%1 more this day").arg(unshownCount(count));
}

QStringList UnshownStarts::notes(qint64 count)
{
    const QString number = unshownCount(count);
    return {note(count), QStringLiteral("+%1 more").arg(number), QLatin1Char('+') + number};
}

QString UnshownStarts::spoken(qint64 count)
{
    return QStringLiteral("starts %1 more times this day").arg(unshownCount(count));
}

QString UnshownStarts::cardLine(qint64 unshown, std::optional<qint64> shown)
{
    // With 10 starts left out and 6 shown the line says 16 times; without the shown number it can
    // only say 10 more.
    const QString times =
        shown ? QStringLiteral("Repeats %1 times this day").arg(unshownCount(unshown + *shown))
              : QStringLiteral("Repeats %1 more times this day").arg(unshownCount(unshown));
    return times + QStringLiteral("; only the first of each four hours shows");
}

qint64 UnshownStarts::shownOnDay(const OccurrenceList &occurrences, const Occurrence &occurrence)
{
    const QTimeZone zone = unshownZone(occurrence);
    const QDate day = occurrence.start.toTimeZone(zone).date();
    // Only the series' instances near the day are read in its zone: a zone conversion costs.
    const qint64 dayMs = occurrence.start.toMSecsSinceEpoch();
    // Two instants of one date lie about a day apart at most, so 36 hours either way leaves room
    // for a day lengthened by a clock change.
    constexpr qint64 nearMs = qint64(36) * 3600 * 1000;
    qint64 shown = 0;
    for (const Occurrence &o : occurrences) {
        if (o.eventID != occurrence.eventID || o.calendarID != occurrence.calendarID) continue;
        const qint64 ms = o.start.toMSecsSinceEpoch();
        if (ms < dayMs - nearMs || ms > dayMs + nearMs) continue;
        if (o.start.toTimeZone(zone).date() == day) ++shown;
    }
    return std::max<qint64>(1, shown);
}

} // namespace tessel::calendar

/*
 * Works out the times around moving an event: the marks offered on a day, a day joined with a time
 * of day, and the new start and end. Wall clocks become instants through `ZonedWallClock`, so
 * times near a change of offset are read by one rule throughout. The scope and refusal texts are
 * plain lookups beside it.
 */
#include "calendar/rules/Reschedule.h"

#include "calendar/rules/ZonedWallClock.h"

#include <QSet>

namespace tessel::calendar::Reschedule {

std::optional<Scope> scopeFromText(const QString &raw)
{
    if (raw == QLatin1String("thisEvent")) return Scope::thisEvent;
    if (raw == QLatin1String("futureEvents")) return Scope::futureEvents;
    return std::nullopt;
}

QString text(Scope scope)
{
    return scope == Scope::thisEvent ? QStringLiteral("thisEvent") : QStringLiteral("futureEvents");
}

std::optional<QString> blocked(bool readOnly, bool invitedNotOrganizer)
{
    if (readOnly) return QString::fromUtf8(readOnlyText);
    if (invitedNotOrganizer) return QString::fromUtf8(organizerText);
    return std::nullopt;
}

QList<QDateTime> slotsOn(const QDate &day, const QTimeZone &zone)
{
    QList<QDateTime> marks;
    const QDateTime dayStart = day.startOfDay(zone);
    if (!dayStart.isValid()) return marks;
    const QDate date = dayStart.toTimeZone(zone).date();
    QSet<qint64> taken;
    for (int index = 0; index < 48; ++index) {
        const QDateTime mark = ZonedWallClock::instant(date, QTime(index / 2, index % 2 == 1 ? 30 : 0), zone);
        // A skipped mark comes back moved forward; near midnight that can land it on the next day,
        // where it does not belong.
        if (!mark.isValid() || mark.toTimeZone(zone).date() != date) continue;
        const qint64 second = mark.toSecsSinceEpoch();
        // When 02:00 to 03:00 is skipped, the marks 02:00 and 02:30 name the same instants as
        // 03:00 and 03:30, so the day offers 46 marks.
        if (taken.contains(second)) continue;
        taken.insert(second);
        marks.append(mark);
    }
    return marks;
}

QDateTime combine(const QDate &day, const QDateTime &timeOf, const QTimeZone &zone)
{
    const QTime time = timeOf.toTimeZone(zone).time();
    const QDateTime result = ZonedWallClock::instant(day, QTime(time.hour(), time.minute(), 0), zone);
    if (!result.isValid()) return day.startOfDay(zone);
    return result;
}

std::pair<QDateTime, QDateTime> plan(const QDateTime &start, const QDateTime &end, bool allDay,
                                     const QDateTime &target, const QTimeZone &zone)
{
    if (!allDay) return {target, target.addSecs(start.secsTo(end))};
    const QDate firstDay = start.toTimeZone(zone).date();
    // The end is exclusive: 10 May 00:00 to 12 May 00:00 has its last second on 11 May and counts
    // 2 days. An event with no length falls back to its start and counts 1.
    QDateTime lastInstant = end.addSecs(-1);
    if (lastInstant < start) lastInstant = start;
    const QDate lastDay = lastInstant.toTimeZone(zone).date();
    const qint64 count = qMax<qint64>(1, firstDay.daysTo(lastDay) + 1);
    const QDate targetDay = target.toTimeZone(zone).date();
    const QDateTime newStart = targetDay.startOfDay(zone);
    // The end is found by calendar days, not by adding seconds, so it stays at a day's start when
    // the clocks change in between.
    QDateTime newEnd = targetDay.addDays(count).startOfDay(zone);
    if (!newEnd.isValid()) newEnd = newStart.addSecs(count * 86400);
    return {newStart, newEnd};
}

} // namespace tessel::calendar::Reschedule

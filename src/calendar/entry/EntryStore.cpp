/*
 * Stores the template and draft lists of typed entry and converts between templates, calendar
 * occurrences and parsed events. Reads and writes take their key from the current mode, so a
 * change of mode between the two reaches a different list. The conversions touch no storage; they
 * read instants in the given zone and rebuild them from dates there, so that days of 23 or 25
 * hours still begin and end at the right moment.
 */
#include "calendar/entry/EntryStore.h"

#include "calendar/rules/Reschedule.h"
#include "calendar/rules/ZonedWallClock.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/FixtureCalendar.h"
#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace tessel::calendar {

bool EntryStore::qa()
{
    return FixtureCalendar::on() ||
           CalendarWriter::launchArguments().contains(QStringLiteral("-calendarDryRun"));
}

QString EntryStore::templatesKey()
{
    return QString::fromLatin1(qa() ? templatesQAKey : templatesNormalKey);
}

QString EntryStore::draftsKey()
{
    return QString::fromLatin1(qa() ? draftsQAKey : draftsNormalKey);
}

QList<EventTemplate> EntryStore::templates()
{
    const std::optional<QByteArray> data = Defaults::standard().dataValue(templatesKey());
    if (!data) return {};
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    // Missing data, broken JSON and JSON that is not an array all read as an empty list.
    if (!document.isArray()) return {};
    QList<EventTemplate> out;
    for (const QJsonValue &entry : document.array())
        if (const std::optional<EventTemplate> t = EventTemplate::fromJson(entry)) out.append(*t);
    return out;
}

void EntryStore::setTemplates(const QList<EventTemplate> &templates)
{
    QJsonArray array;
    // Entries past the limit are lost, so callers must put those to keep first.
    for (const EventTemplate &t : templates.mid(0, templateLimit))
        array.append(t.toJson());
    // QJsonDocument always encodes; a failure to store leaves the previous value in place.
    Defaults::standard().setValue(templatesKey(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QStringList EntryStore::drafts()
{
    return Defaults::standard().stringArrayValue(draftsKey()).value_or(QStringList());
}

void EntryStore::setDrafts(const QStringList &drafts)
{
    QVariantList list;
    for (const QString &d : drafts.mid(0, draftLimit))
        list.append(d);
    Defaults::standard().setValue(draftsKey(), list);
}

EventTemplate EntryStore::templateFrom(const Occurrence &occurrence, const QTimeZone &cal)
{
    EventTemplate t;
    t.title = occurrence.title;
    t.place = occurrence.location.value_or(QString());
    const qint64 seconds = occurrence.start.secsTo(occurrence.end);
    // Whole minutes, rounded down but at least 1: 90 seconds gives 1, and so does an event without
    // length.
    t.minutes = std::clamp<qint64>(seconds / 60, 1, EventTemplate::longestMinutes);
    const QDateTime start = occurrence.start.toTimeZone(cal);
    t.hour = start.isValid() ? start.time().hour() : 9;
    t.minute = start.isValid() ? start.time().minute() : 0;
    t.allDay = occurrence.isAllDay;
    if (t.allDay) {
        const QDate first = start.date();
        // An all-day end is exclusive, so one second is taken off to land on the last day covered.
        // From the 10th at 00:00 to the 12th at 00:00, the last day is the 11th and the count is
        // 2. An end not after the start is pulled back to the start and gives 1.
        QDateTime last = occurrence.end.addSecs(-1);
        if (last < occurrence.start) last = occurrence.start;
        const qint64 days = first.daysTo(last.toTimeZone(cal).date()) + 1;
        t.days = std::clamp<qint64>(days, 1, EventTemplate::mostDays);
    }
    return t;
}

ParsedEvent EntryStore::event(const EventTemplate &t, const QDateTime &day, const QTimeZone &cal)
{
    const QDate date = day.toTimeZone(cal).date();
    const QDateTime d = date.startOfDay(cal);
    ParsedEvent out;
    out.title = t.title;
    out.place = t.place;
    out.engine = ParsedEvent::Engine::template_;
    if (t.allDay) {
        const qint64 days = std::clamp<qint64>(t.days.value_or(1), 1, EventTemplate::mostDays);
        // The end is the start of the day after the last: two days from the 10th end as the 12th
        // begins.
        const QDateTime end = date.addDays(days).startOfDay(cal);
        out.start = d;
        out.end = end.isValid() ? end : d;
        out.allDay = true;
        return out;
    }
    QDateTime start = d;
    // An hour or minute out of range, or a time that cannot be built, leaves the event at the
    // start of the day.
    if (t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59) {
        const QDateTime built = ZonedWallClock::instant(date, QTime(int(t.hour), int(t.minute)), cal);
        if (built.isValid()) start = built;
    }
    out.start = start;
    out.end = start.addSecs(std::clamp<qint64>(t.minutes, 1, EventTemplate::longestMinutes) * 60);
    out.notes = t.notes;
    out.url = t.url;
    return out;
}

ParsedEvent EntryStore::onPickedDay(const ParsedEvent &parsed, const QDateTime &day, const QTimeZone &cal,
                                    const QDateTime &now)
{
    if (!parsed.dateAssumed) return parsed;
    const QDate picked = day.toTimeZone(cal).date();
    const QDate startDay = parsed.start.toTimeZone(cal).date();
    // An assumed day is the reading's today; a timed start may lie whole days past it ("midnight").
    const qint64 offset =
        parsed.allDay ? 0 : std::max<qint64>(0, now.toTimeZone(cal).date().daysTo(startDay));
    const QDate target = picked.addDays(offset);
    if (startDay == target) return parsed;
    ParsedEvent moved = parsed;
    if (parsed.allDay) {
        moved.start = picked.startOfDay(cal);
        const QDateTime next = picked.addDays(1).startOfDay(cal);
        moved.end = next.isValid() ? next : moved.start;
        return moved;
    }
    moved.start = Reschedule::combine(target, parsed.start, cal);
    // The length is kept in elapsed seconds, so 90 minutes stay 90 minutes even across a clock
    // change.
    moved.end = moved.start.addSecs(parsed.start.secsTo(parsed.end));
    return moved;
}

} // namespace tessel::calendar

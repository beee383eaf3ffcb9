/*
 * Turns an event record into the JSON object the alert rules read, and converts instants to and
 * from one fixed text form. `json` first gives up on unusable records, then derives the user's
 * attendance, lets a birthday calendar override the layer, and adds the optional keys last. `date`
 * reads what `dateText` writes for four-digit years, so an instant survives the trip to the
 * millisecond.
 */
#include "calendar/alerts/EventAdapter.h"

#include "platform/TextCut.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tessel::calendar::EventAdapter {

namespace {
// Both pointers refer to string literals, so a returned value stays valid for the whole run.
struct Attendance
{
    const char *layer;
    const char *selfResponse;
};

// Decided by the first attendee the calendar marks as the user; "going" without one.
Attendance adapterAttendance(const EventRecord &event)
{
    for (const Participant &person : event.attendees) {
        if (!person.isCurrentUser) continue;
        switch (person.status) {
        case Participant::Status::pending:
        case Participant::Status::tentative:
            return {"maybe", "tentative"};
        case Participant::Status::declined:
            return {"no", "declined"};
        // The remaining statuses count as going, just as when no attendee is marked as the user.
        default:
            return {"going", "accepted"};
        }
    }
    return {"going", "accepted"};
}
} // namespace

QString dateText(const QDateTime &when)
{
    // 14:30 at two hours ahead of UTC is written as "T12:30:00.000Z" after the date. The
    // milliseconds are written even when zero, because `date` requires them.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> date(const QString &text)
{
    // The pattern checks the shape alone: "2025-02-30T10:00:00.000Z" matches it and is turned away
    // below, because that day does not exist.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{3})Z$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    auto field = [&match](int n) { return match.captured(n).toInt(); };
    const QDate day(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6), field(7));
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(day, time, QTimeZone::utc());
}

std::optional<QJsonObject> json(const EventRecord &event)
{
    if (!event.start.isValid() || !event.end.isValid()) return std::nullopt;
    if (event.status == EventRecord::Status::canceled) return std::nullopt;

    const Attendance attendance = adapterAttendance(event);
    QString layer = QString::fromLatin1(attendance.layer);
    // Only the layer changes here; "selfResponse" keeps the value taken from the attendees.
    if (event.calendar.isBirthdays()) layer = QStringLiteral("dates");
    int others = 0;
    for (const Participant &person : event.attendees)
        if (!person.isCurrentUser) ++others;

    QJsonObject object{
        {QStringLiteral("id"), event.eventID.isEmpty() ? event.seriesID : event.eventID},
        {QStringLiteral("title"), event.title.trimmed()},
        {QStringLiteral("start"), dateText(event.start)},
        {QStringLiteral("end"), dateText(event.end)},
        {QStringLiteral("allDay"), event.isAllDay},
        {QStringLiteral("calendarId"), event.calendar.id},
        {QStringLiteral("layer"), layer},
        {QStringLiteral("selfResponse"), QString::fromLatin1(attendance.selfResponse)},
        {QStringLiteral("transparent"), event.availability == EventRecord::Availability::free},
        {QStringLiteral("attendeeCount"), others},
    };
    if (!event.location.isEmpty()) object.insert(QStringLiteral("where"), event.location);
    if (!event.notes.isEmpty())
        object.insert(QStringLiteral("notes"), TextCut::prefix(event.notes, notesCharacters));
    if (!event.url.isEmpty()) object.insert(QStringLiteral("meetLink"), event.url);
    return object;
}

} // namespace tessel::calendar::EventAdapter

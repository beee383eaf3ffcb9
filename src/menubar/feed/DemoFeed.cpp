/*
 * Supplies fixed sample data for a feed that runs without an account: event objects, alert
 * settings, calendars and an email address. The event objects have the shape of the web service's
 * answer, while the month copies work on decoded `DayEvent` values, so a caller has to decode the
 * events between the two steps. Nothing is stored and the clock isn't read; times follow from the
 * `now` passed in. The calendar ids "test" and "test2" link the events to the calendar list, so a
 * change to one must be made in both.
 */
#include "menubar/feed/DemoFeed.h"

#include "menubar/feed/FeedWindow.h"

#include <QDate>
#include <QJsonObject>

namespace tessel::menubar {

namespace {
// The month card shows each demo event again this many days away.
constexpr int demoMonthOffsets[] = {0, 3, 6, -4, 9};
const QString demoEmail = QStringLiteral("test.user@example.com");
const QString demoZoom = QStringLiteral("https://us02web.zoom.us/j/81234567890?pwd=TestDemo");
const QString demoMeet = QStringLiteral("https://meet.google.com/tst-demo-mtg");

// A day in the process's time zone as "yyyy-MM-dd".
QString demoLocalDay(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

// Six events spread from about a minute and a half to 25 hours after `now`, plus one covering
// today. Between them they show the cases a reader must handle: a link in "where", a link in
// "meetLink", no link, no colour and all-day.
QJsonArray DemoFeed::eventObjects(const QDateTime &now)
{
    auto at = [&now](qint64 seconds) { return FeedWindow::iso(now.addSecs(seconds)); };
    // The all-day event belongs to the local date, which can differ from the UTC date near
    // midnight.
    const QDate today = now.toLocalTime().date();
    // Falls back to today if the next date can't be represented, so the end is still a valid date.
    const QDate tomorrow = today.addDays(1).isValid() ? today.addDays(1) : today;
    const QString test = QStringLiteral("test");
    const QString testCalendar = QStringLiteral("Test calendar");
    const QString online = QStringLiteral("online");
    const QString going = QStringLiteral("going");

    // Starts 96 seconds after `now` and ends 31 minutes after it. It lists two attendees by name
    // but gives a count of 3, so the count can't be taken from the list.
    QJsonObject t1{{QStringLiteral("id"), QStringLiteral("t1")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Sample meeting")},
                   {QStringLiteral("start"), at(96)},
                   {QStringLiteral("end"), at(1860)},
                   {QStringLiteral("where"), demoZoom},
                   {QStringLiteral("attendeeCount"), 3},
                   {QStringLiteral("attendees"),
                    QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Test Guest")}},
                               QJsonObject{{QStringLiteral("name"), QStringLiteral("Sample Person")}}}},
                   {QStringLiteral("calendarId"), test},
                   {QStringLiteral("calendarName"), testCalendar},
                   {QStringLiteral("calendarColor"), QStringLiteral("#C9A468")},
                   {QStringLiteral("layer"), online}};
    // Runs from 75 minutes to two hours after `now`.
    QJsonObject t2{{QStringLiteral("id"), QStringLiteral("t2")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Design review")},
                   {QStringLiteral("start"), at(4500)},
                   {QStringLiteral("end"), at(7200)},
                   {QStringLiteral("meetLink"), demoMeet},
                   {QStringLiteral("attendeeCount"), 4},
                   {QStringLiteral("calendarId"), test},
                   {QStringLiteral("calendarName"), testCalendar},
                   {QStringLiteral("calendarColor"), QStringLiteral("#5B8DEF")},
                   {QStringLiteral("layer"), online}};
    // Has no "calendarColor", no attendees and no link, so it exercises the empty values.
    QJsonObject t3{{QStringLiteral("id"), QStringLiteral("t3")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Focus time")},
                   {QStringLiteral("start"), at(9000)},
                   {QStringLiteral("end"), at(12600)},
                   {QStringLiteral("calendarId"), test},
                   {QStringLiteral("calendarName"), testCalendar},
                   {QStringLiteral("layer"), going}};
    // Belongs to the second calendar and runs from 7 to 8.5 hours after `now`, which may fall on
    // the next local day.
    QJsonObject t4{{QStringLiteral("id"), QStringLiteral("t4")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Dinner with Test Family")},
                   {QStringLiteral("start"), at(25200)},
                   {QStringLiteral("end"), at(30600)},
                   {QStringLiteral("attendeeCount"), 2},
                   {QStringLiteral("calendarId"), QStringLiteral("test2")},
                   {QStringLiteral("calendarName"), QStringLiteral("Test home")},
                   {QStringLiteral("calendarColor"), QStringLiteral("#B8322A")},
                   {QStringLiteral("layer"), going}};
    // Start and end are dates without a time, and the end is the day after the last day covered.
    QJsonObject t5{{QStringLiteral("id"), QStringLiteral("t5")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Out of office")},
                   {QStringLiteral("start"), demoLocalDay(today)},
                   {QStringLiteral("end"), demoLocalDay(tomorrow)},
                   {QStringLiteral("allDay"), true},
                   {QStringLiteral("calendarId"), QStringLiteral("test2")},
                   {QStringLiteral("calendarName"), QStringLiteral("Test home")},
                   {QStringLiteral("calendarColor"), QStringLiteral("#3C9A5F")},
                   {QStringLiteral("layer"), going}};
    // Falls 25 hours ahead, so with `now` at 10:00 it starts at 11:00 tomorrow, clock changes
    // aside.
    QJsonObject t6{{QStringLiteral("id"), QStringLiteral("t6")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Planning call")},
                   {QStringLiteral("start"), at(90000)},
                   {QStringLiteral("end"), at(91800)},
                   {QStringLiteral("meetLink"), demoMeet},
                   {QStringLiteral("attendeeCount"), 3},
                   {QStringLiteral("calendarId"), test},
                   {QStringLiteral("calendarName"), testCalendar},
                   {QStringLiteral("calendarColor"), QStringLiteral("#5B8DEF")},
                   {QStringLiteral("layer"), online}};
    return QJsonArray{t1, t2, t3, t4, t5, t6};
}

// The values are typed as the settings use them, booleans, numbers and text, not all as text.
QVariantMap DemoFeed::alertPrefs()
{
    return QVariantMap{{QStringLiteral("on"), true},
                       {QStringLiteral("lead"), 2},
                       {QStringLiteral("scope"), QStringLiteral("smart")},
                       {QStringLiteral("snooze"), 5},
                       {QStringLiteral("chime"), false}};
}

// Each entry is the id, the name and the colour in that order. The ids must match the "calendarId"
// values of the sample events.
QList<FeedCalendar> DemoFeed::calendars()
{
    return {FeedCalendar{QStringLiteral("test"), QStringLiteral("Test calendar"), QStringLiteral("#C9A468")},
            FeedCalendar{QStringLiteral("test2"), QStringLiteral("Test home"), QStringLiteral("#B8322A")}};
}

QString DemoFeed::email()
{
    return demoEmail;
}

// Makes up to five copies of each event to fill the month card. They come out grouped by source
// event, not sorted by start, and an empty list gives an empty result.
QList<DayEvent> DemoFeed::monthCopies(const QList<DayEvent> &events)
{
    QList<DayEvent> copies;
    for (const DayEvent &event : events) {
        for (const int offset : demoMonthOffsets) {
            // Days are added in local time, so a 09:00 event stays at 09:00 on the other side of a
            // clock change. Start and end move by the same number of days.
            const QDateTime start = event.start.toLocalTime().addDays(offset);
            const QDateTime end = event.end.toLocalTime().addDays(offset);
            // Only the copy whose dates can't be represented is left out; the event's other copies
            // are still made.
            if (!start.isValid() || !end.isValid()) continue;
            DayEvent copy = event;
            // Each copy needs an id of its own: "x" becomes "x-3" for offset 3 and "x--4" for
            // offset -4.
            copy.id = event.id + QLatin1Char('-') + QString::number(offset);
            copy.start = start;
            copy.end = end;
            copies.append(copy);
        }
    }
    return copies;
}

} // namespace tessel::menubar

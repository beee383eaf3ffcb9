// The feed's events: the window and its query, the ingest of an events answer, one event as a
// `DayEvent`, the cloud-rows pull for the calendar window, the month card and the demo data.
#include "calendar/shell/TesselCalendarPrefs.h"
#include "engine/AlertEngine.h"
#include "engine/IsoDate.h"
#include "kits/diagnostics/Diag.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/SessionVault.h"

#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace tessel::menubar {

namespace {
// Also the length given to an event whose end is missing or unreadable, besides the look-back of
// the events window.
constexpr qint64 eventsHourSeconds = 3600;
// Thirty hours, 30 × 3600 seconds: the least distance ahead that the events window reaches.
constexpr qint64 eventsThirtyHoursSeconds = 108000;
// Day shifts for the month card's demo copies. An event on the 10th appears on the 10th, 13th,
// 16th, 6th and 19th.
constexpr int eventsDemoOffsets[] = {0, 3, 6, -4, 9};
const QString eventsDemoEmail = QStringLiteral("test.user@example.com");
const QString eventsDemoZoom = QStringLiteral("https://us02web.zoom.us/j/81234567890?pwd=TestDemo");
const QString eventsDemoMeet = QStringLiteral("https://meet.google.com/tst-demo-mtg");

// The internet date-time in UTC with whole seconds and "Z", as the web service reads it.
QString eventsIso(const QDateTime &when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// A day in the process's time zone as "yyyy-MM-dd".
QString eventsLocalDay(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads a text field leniently: a missing key, a null or a number gives an empty string, so
// callers can't tell "absent" from "empty".
QString eventsText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// An events answer's list when it is an array of objects.
std::optional<QJsonArray> eventsObjects(const CalendarFeed::Reply &reply)
{
    // An empty optional means the answer can't be used, while an empty array is a valid answer
    // with no events. Callers rely on that difference to keep old data after a failure.
    if (reply.code != 200 || !reply.json) return std::nullopt;
    const QJsonValue list = reply.json->value(QStringLiteral("events"));
    if (!list.isArray()) return std::nullopt;
    const QJsonArray array = list.toArray();
    for (const QJsonValue &item : array) {
        // A single item that isn't an object rejects the whole list, so a damaged answer is never
        // taken in part.
        if (!item.isObject()) return std::nullopt;
    }
    return array;
}

// Decodes the list with `dayEvent`, which drops what must not be shown, then orders the rest by
// start.
QList<DayEvent> eventsShown(const QJsonArray &array)
{
    QList<DayEvent> shown;
    for (const QJsonValue &item : array) {
        if (auto event = CalendarFeed::dayEvent(item.toObject())) shown.append(*event);
    }
    // The stable sort keeps events with the same start in the order the server sent them, so they
    // don't change places between reads of the same answer.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const DayEvent &a, const DayEvent &b) { return a.start < b.start; });
    return shown;
}
} // namespace

// Runs from an hour ago to the later of two ends: the start of the day after tomorrow in local
// time, or 30 hours from now. At 10:00 the day boundary is normally 38 hours away and wins. At
// 20:00 it is only 28 hours away, so the window ends 30 hours ahead, at 02:00.
std::pair<QDateTime, QDateTime> CalendarFeed::eventsWindow(const QDateTime &now)
{
    const QDateTime start = now.addSecs(-eventsHourSeconds);
    QDateTime dayAfterTomorrow = now.toLocalTime().date().addDays(2).startOfDay();
    const QDateTime thirtyHours = now.addSecs(eventsThirtyHoursSeconds);
    // A day start that can't be computed must not take part in the comparison below, so the
    // 30-hour end stands in for it.
    if (!dayAfterTomorrow.isValid()) dayAfterTomorrow = thirtyHours;
    return {start, std::max(dayAfterTomorrow, thirtyHours)};
}

// Covers fifteen whole local days from the start of yesterday. On 10 March that is 9 March 00:00
// up to 24 March 00:00.
std::pair<QDateTime, QDateTime> CalendarFeed::cloudRowsWindow(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    QDateTime from = today.addDays(-1).startOfDay();
    if (!from.isValid()) from = now;
    // Counting calendar days and asking for the start of the day keeps the end on a day boundary
    // even when a clock change makes one day 23 or 25 hours long.
    QDateTime to = from.date().addDays(15).startOfDay();
    if (!to.isValid()) to = now;
    return {from, to};
}

// Builds the path and query only; the times go out in UTC whatever zone the arguments are in.
QString CalendarFeed::eventsPath(const QDateTime &from, const QDateTime &to)
{
    QString query = QStringLiteral("?start=") + eventsIso(from) + QStringLiteral("&end=") + eventsIso(to);
    // A bare plus in a query is commonly read as a space, so it is escaped. Times written by
    // `eventsIso` end in "Z" and contain none.
    query.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    return QStringLiteral("/api/calendar/events") + query;
}

// Only non-empty text reaches the parser. A missing, null or numeric value counts as no date.
std::optional<QDateTime> CalendarFeed::parseDate(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return IsoDate::parseDate(QVariant(value.toString()));
}

// Turns one server object into a shown event, or nothing when it has no readable start, sits in a
// hidden layer or is cancelled. The other fields are optional and fall back to empty values.
std::optional<DayEvent> CalendarFeed::dayEvent(const QJsonObject &event)
{
    DayEvent day;
    // Only a JSON true counts; the number 1 or the text "true" leaves the event timed.
    day.allDay = event.value(QStringLiteral("allDay")) == QJsonValue(true);
    const std::optional<QDateTime> start = parseDate(event.value(QStringLiteral("start")));
    if (!start) return std::nullopt;
    day.start = *start;
    // Without a readable end the event lasts an hour: a start of 09:00 gives an end of 10:00. An
    // end that does parse is taken as it is, even if it lies before the start.
    day.end = parseDate(event.value(QStringLiteral("end"))).value_or(start->addSecs(eventsHourSeconds));
    day.layer = eventsText(event, QStringLiteral("layer"));
    // Events in these layers are left out of the list, but `ingest` still keeps them in the raw
    // text. An event with no layer is shown.
    static const QStringList hiddenLayers = {QStringLiteral("others"), QStringLiteral("no"),
                                             QStringLiteral("dates"), QStringLiteral("todo")};
    if (hiddenLayers.contains(day.layer)) return std::nullopt;
    if (event.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("cancelled"))) return std::nullopt;
    // The link search gets the whole object, and comes after the filters so that dropped events
    // don't cost one.
    day.join = AlertEngine::sharedForLinks().joinOf(event);
    const QString id = eventsText(event, QStringLiteral("id"));
    day.title = eventsText(event, QStringLiteral("title"));
    // The start is added as raw text, not as the parsed date. Id "t1" starting at
    // "2030-01-02T09:00:00Z" becomes "t1|2030-01-02T09:00:00Z"; without an id the first part is
    // "t:" and the title.
    day.id = (id.isEmpty() ? QStringLiteral("t:") + day.title : id) + QLatin1Char('|') +
             eventsText(event, QStringLiteral("start"));
    day.calendarName = eventsText(event, QStringLiteral("calendarName"));
    day.color = eventsText(event, QStringLiteral("calendarColor"));
    return day;
}

// Takes in a full events answer, replacing the raw text and the event list, and the calendars if
// `state` brings them. The revision is raised last, when all of these are in place.
void CalendarFeed::ingest(const QJsonArray &events, const std::optional<QJsonObject> &state)
{
    // The rules script sees the array as the server sent it; "/" is written "\/" as the service's own
    // serializer writes it.
    QString raw = QString::fromUtf8(QJsonDocument(events).toJson(QJsonDocument::Compact));
    // In compact JSON a slash can occur only inside a string, where "\/" reads back as the same
    // character, so the document's meaning doesn't change.
    raw.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    m_rawEventsJSON = raw;

    // Without a calendars array the current list stays. An array that is present but empty clears
    // it.
    if (state && state->value(QStringLiteral("calendars")).isArray()) {
        QList<FeedCalendar> calendars;
        for (const QJsonValue &item : state->value(QStringLiteral("calendars")).toArray()) {
            if (!item.isObject()) continue;
            const QJsonObject entry = item.toObject();
            const QJsonValue id = entry.value(QStringLiteral("id"));
            // A calendar is dropped only for an explicit false, so one without the "enabled" field
            // is kept. One without a text id is skipped.
            if (!id.isString() || entry.value(QStringLiteral("enabled")) == QJsonValue(false)) continue;
            FeedCalendar calendar;
            calendar.id = id.toString();
            const QJsonValue name = entry.value(QStringLiteral("name"));
            const QJsonValue summary = entry.value(QStringLiteral("summary"));
            // The name falls back from "name" to "summary" to the id. The test is for text, not
            // for content, so an empty "name" is still used.
            calendar.name = name.isString()      ? name.toString()
                            : summary.isString() ? summary.toString()
                                                 : calendar.id;
            calendar.color = eventsText(entry, QStringLiteral("color"));
            calendars.append(calendar);
        }
        setCalendars(calendars);
    }
    setEvents(eventsShown(events));
    raiseRevision();
}

// Fetches the cloud rows for the calendar window and hands them to the calendar's store. `done` is
// called without a check, so it must hold a function; it runs after a failed read too, but not
// when the feed has been destroyed meanwhile.
void CalendarFeed::pullWindow(const QString &token, std::function<void()> done)
{
    // The bounds are carried into the callback, so the rows are stored with the window that was
    // asked for, not one worked out when the answer arrives.
    const auto [from, to] = cloudRowsWindow(now());
    QPointer<CalendarFeed> self(this);
    get(eventsPath(from, to), token,
        [self, from = from, to = to, done = std::move(done)](const Reply &reply) {
            if (!self) return;
            if (const std::optional<QJsonArray> rows = eventsObjects(reply)) {
                // Stamped only after a usable answer; a failed read leaves the earlier time and
                // the stored rows as they were.
                self->m_lastWindowPull = self->now();
                QList<QJsonObject> objects;
                objects.reserve(rows->size());
                for (const QJsonValue &row : *rows)
                    objects.append(row.toObject());
                calendar::TesselCalendarPrefs::setCloudRows(objects, from, to);
                calendar::TesselCalendarPrefs::judgeFillInBackground();
                calendar::TesselCalendarPrefs::writeReadout();
            } else {
                Diag::note(QStringLiteral("window read ") + QString::number(reply.code));
            }
            done();
        });
}

// Gives the month card its events from the cache, the demo copies or the web service, in that
// order. `done` receives no value when the read failed or there is no session, and an empty list
// when the month has no events. With a fresh cache or demo data it runs before this method
// returns.
void CalendarFeed::monthEvents(const QDateTime &from, const QDateTime &to,
                               std::function<void(std::optional<QList<DayEvent>>)> done)
{
    // Both times have a fixed layout, so joining them without a separator stays unambiguous for
    // ordinary four-digit years.
    const QString key = eventsIso(from) + eventsIso(to);
    const QDateTime at = now();
    // One month is remembered at a time: asking for another range misses here, and its result then
    // replaces the entry.
    if (m_monthCache && m_monthCache->key == key &&
        m_monthCache->at.msecsTo(at) < qint64(monthCacheSeconds * 1000)) {
        done(m_monthCache->events);
        return;
    }
    // The demo copies are made from the loaded events without regard to `from` and `to`.
    if (m_demo) {
        QList<DayEvent> copies;
        for (const DayEvent &event : std::as_const(m_events)) {
            for (const int offset : eventsDemoOffsets) {
                // Shifting by days in local time keeps the clock time across a clock change: 09:00
                // stays 09:00, which adding 24-hour steps would not ensure.
                const QDateTime start = event.start.toLocalTime().addDays(offset);
                const QDateTime end = event.end.toLocalTime().addDays(offset);
                if (!start.isValid() || !end.isValid()) continue;
                DayEvent copy = event;
                // The offset keeps the ids of the copies apart; even the copy for offset 0 gets
                // "-0" added.
                copy.id = event.id + QLatin1Char('-') + QString::number(offset);
                copy.start = start;
                copy.end = end;
                copies.append(copy);
            }
        }
        m_monthCache = MonthCache{key, at, copies};
        done(copies);
        return;
    }
    SessionVault::loadThen(
        this, [this, from, to, key, done = std::move(done)](std::optional<SessionVault::Session> stored) {
            if (!stored) {
                done(std::nullopt);
                return;
            }
            // The answer may arrive after the feed is gone, so the callback goes through a guarded
            // pointer and not `this`.
            QPointer<CalendarFeed> self(this);
            get(eventsPath(from, to), stored->token, [self, key, done](const Reply &reply) {
                if (!self) return;
                const std::optional<QJsonArray> list = eventsObjects(reply);
                if (!list) {
                    Diag::note(QStringLiteral("month read ") + QString::number(reply.code));
                    // Failures aren't cached, so the next request for the month tries again.
                    done(std::nullopt);
                    return;
                }
                const QList<DayEvent> shown = eventsShown(*list);
                // The age counts from the arrival of the answer, so a slow reply doesn't use up
                // part of the cache's lifetime.
                self->m_monthCache = MonthCache{key, self->now(), shown};
                done(shown);
            });
        });
}

// Sample events in the server's own shape, so they pass through `ingest` and `dayEvent` like real
// ones. Times are set relative to `now`.
QJsonArray CalendarFeed::demoEventObjects(const QDateTime &now)
{
    auto at = [&now](qint64 seconds) { return eventsIso(now.addSecs(seconds)); };
    const QDate today = now.toLocalTime().date();
    const QDate tomorrow = today.addDays(1).isValid() ? today.addDays(1) : today;
    const QString test = QStringLiteral("test");
    const QString testCalendar = QStringLiteral("Test calendar");
    const QString online = QStringLiteral("online");
    const QString going = QStringLiteral("going");

    // With `now` at 10:00:00 this runs from 10:01:36 to 10:31:00. Its link sits in "where", while
    // t2 and t6 use "meetLink".
    QJsonObject t1{{QStringLiteral("id"), QStringLiteral("t1")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Sample meeting")},
                   {QStringLiteral("start"), at(96)},
                   {QStringLiteral("end"), at(1860)},
                   {QStringLiteral("where"), eventsDemoZoom},
                   {QStringLiteral("attendeeCount"), 3},
                   {QStringLiteral("attendees"),
                    QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Test Guest")}},
                               QJsonObject{{QStringLiteral("name"), QStringLiteral("Sample Person")}}}},
                   {QStringLiteral("calendarId"), test},
                   {QStringLiteral("calendarName"), testCalendar},
                   {QStringLiteral("calendarColor"), QStringLiteral("#C9A468")},
                   {QStringLiteral("layer"), online}};
    QJsonObject t2{{QStringLiteral("id"), QStringLiteral("t2")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Design review")},
                   {QStringLiteral("start"), at(4500)},
                   {QStringLiteral("end"), at(7200)},
                   {QStringLiteral("meetLink"), eventsDemoMeet},
                   {QStringLiteral("attendeeCount"), 4},
                   {QStringLiteral("calendarId"), test},
                   {QStringLiteral("calendarName"), testCalendar},
                   {QStringLiteral("calendarColor"), QStringLiteral("#5B8DEF")},
                   {QStringLiteral("layer"), online}};
    QJsonObject t3{{QStringLiteral("id"), QStringLiteral("t3")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Focus time")},
                   {QStringLiteral("start"), at(9000)},
                   {QStringLiteral("end"), at(12600)},
                   {QStringLiteral("calendarId"), test},
                   {QStringLiteral("calendarName"), testCalendar},
                   {QStringLiteral("layer"), going}};
    QJsonObject t4{{QStringLiteral("id"), QStringLiteral("t4")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Dinner with Test Family")},
                   {QStringLiteral("start"), at(25200)},
                   {QStringLiteral("end"), at(30600)},
                   {QStringLiteral("attendeeCount"), 2},
                   {QStringLiteral("calendarId"), QStringLiteral("test2")},
                   {QStringLiteral("calendarName"), QStringLiteral("Test home")},
                   {QStringLiteral("calendarColor"), QStringLiteral("#B8322A")},
                   {QStringLiteral("layer"), going}};
    // The all-day sample carries plain dates instead of times, ending on the following day.
    QJsonObject t5{{QStringLiteral("id"), QStringLiteral("t5")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Out of office")},
                   {QStringLiteral("start"), eventsLocalDay(today)},
                   {QStringLiteral("end"), eventsLocalDay(tomorrow)},
                   {QStringLiteral("allDay"), true},
                   {QStringLiteral("calendarId"), QStringLiteral("test2")},
                   {QStringLiteral("calendarName"), QStringLiteral("Test home")},
                   {QStringLiteral("calendarColor"), QStringLiteral("#3C9A5F")},
                   {QStringLiteral("layer"), going}};
    // Starts 25 hours ahead, which is still inside the window of at least 30 hours.
    QJsonObject t6{{QStringLiteral("id"), QStringLiteral("t6")},
                   {QStringLiteral("title"), QStringLiteral("TEST: Planning call")},
                   {QStringLiteral("start"), at(90000)},
                   {QStringLiteral("end"), at(91800)},
                   {QStringLiteral("meetLink"), eventsDemoMeet},
                   {QStringLiteral("attendeeCount"), 3},
                   {QStringLiteral("calendarId"), test},
                   {QStringLiteral("calendarName"), testCalendar},
                   {QStringLiteral("calendarColor"), QStringLiteral("#5B8DEF")},
                   {QStringLiteral("layer"), online}};
    return QJsonArray{t1, t2, t3, t4, t5, t6};
}

// Fills the feed without any request: settings, calendars and sign-in first, then the events.
void CalendarFeed::loadDemo(const QDateTime &now)
{
    const QJsonArray objects = demoEventObjects(now);
    setAlertPrefs(QVariantMap{{QStringLiteral("on"), true},
                              {QStringLiteral("lead"), 2},
                              {QStringLiteral("scope"), QStringLiteral("smart")},
                              {QStringLiteral("snooze"), 5},
                              {QStringLiteral("chime"), false}});
    setCalendars(
        {FeedCalendar{QStringLiteral("test"), QStringLiteral("Test calendar"), QStringLiteral("#C9A468")},
         FeedCalendar{QStringLiteral("test2"), QStringLiteral("Test home"), QStringLiteral("#B8322A")}});
    setSignIn(SignIn::signedIn(eventsDemoEmail));
    // Passing no state leaves the calendars set above untouched.
    ingest(objects, std::nullopt);
    setLastSync(now);
}

// Puts the feed in the state without a keyring and with no events. The raw text is set to "[]", as
// `ingest` would write it for an empty array, so it agrees with the empty list.
void CalendarFeed::shotSignedOut()
{
    setSignIn(SignIn::noKeyring());
    setEvents({});
    m_rawEventsJSON = QStringLiteral("[]");
    raiseRevision();
}

} // namespace tessel::menubar

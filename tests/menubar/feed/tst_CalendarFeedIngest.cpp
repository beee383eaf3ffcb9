/*
 * Turns calendar answers into the feed's sorted event list and checks each stage on the way. The
 * static steps (window, query path, date reader, single event) are tested alone first. After that
 * JSON arrays go through ingest() or a full cycle() against fake servers, and come out as
 * DayEvents, raw JSON, calendars and a revision count. The time zone is shared by the whole
 * process, so tests that depend on local time set it before building or reading dates. The link
 * engine is shared as well, and one test wraps its judge function to count calls.
 */
#include "engine/AlertEngine.h"
#include "menubar/feed/FeedTestWorld.h"

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::FeedWorld;

namespace {
// A fixed instant, the same in any zone, for expected values that must not move with the zone
// under test.
QDateTime utc(int y, int mo, int d, int h, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}
// Wall time in the zone set at that moment, so setTimeZone() has to come first. local(2025, 3, 16,
// 0) is 23:00 UTC on 15 March in Berlin, but 00:00 UTC on 16 March in UTC.
QDateTime local(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}
} // namespace

// Events: the window and its query, the date reader, one event as a DayEvent, the ingest of an answer
// and the demo data. Runs in Europe/Berlin and in UTC.
class tst_CalendarFeedIngest : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { test::setTimeZone("UTC"); }
    void windowEnds_data();
    void windowEnds();
    void queryText();
    void parseDate_data();
    void parseDate();
    void dayEvent_data();
    void dayEvent();
    void joinLinks();
    void aReadJudgesOnlyTheEventsThatChanged();
    void ingestThroughTheCycle();
    void emptyAndRepeatedAnswersRaiseRevision();
    void calendarsFromState();
    void demoData_data();
    void demoData();
    void shotSignedOut();
};

// The end is the later of two bounds: the midnight that closes tomorrow, and 30 hours from now.
// With now on 14 March, 10:00 plus 30 hours is 16:00 on the 15th, so midnight wins. 20:00 gives
// 02:00 on the 16th, which wins over midnight. 18:00 gives exactly midnight.
void tst_CalendarFeedIngest::windowEnds_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QDateTime>("end"); // local wall time of the end
    for (const QByteArray &zone : {QByteArray("Europe/Berlin"), QByteArray("UTC")}) {
        QTest::addRow("%s at 10:00 ends with tomorrow", zone.constData())
            << zone << 10 << QDateTime(QDate(2025, 3, 16), QTime(0, 0));
        QTest::addRow("%s at 20:00 ends 30 hours later", zone.constData())
            << zone << 20 << QDateTime(QDate(2025, 3, 16), QTime(2, 0));
        QTest::addRow("%s at 18:00 both bounds meet", zone.constData())
            << zone << 18 << QDateTime(QDate(2025, 3, 16), QTime(0, 0));
    }
}

void tst_CalendarFeedIngest::windowEnds()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, hour);
    QFETCH(QDateTime, end);
    test::setTimeZone(zone);
    const QDateTime now = local(2025, 3, 14, hour);
    const auto [from, to] = CalendarFeed::eventsWindow(now);
    // The window opens an hour back, so for 10:00 it starts at 09:00 and still covers what began
    // shortly before.
    QCOMPARE(from, now.addSecs(-3600));
    // The expected value was built in the data slot, before this row's zone was set. Wall date and
    // time are therefore compared instead of the instant.
    QCOMPARE(to.toLocalTime().date(), end.date());
    QCOMPARE(to.toLocalTime().time(), end.time());

    // This window runs between local midnights and ignores the hour: from the start of yesterday,
    // 13 March, to the midnight 14 days after today's, 28 March. All three hours in the table give
    // the same result.
    const auto [rowsFrom, rowsTo] = CalendarFeed::cloudRowsWindow(now);
    QCOMPARE(rowsFrom, local(2025, 3, 13, 0));
    QCOMPARE(rowsTo, local(2025, 3, 28, 0));
}

// Both bounds are written in UTC with whole seconds. The 750 ms are cut off rather than rounded up
// to 08:30:01, and midnight in Berlin, one hour ahead of UTC in March, becomes 23:00 on the day
// before.
void tst_CalendarFeedIngest::queryText()
{
    test::setTimeZone("Europe/Berlin");
    QCOMPARE(CalendarFeed::eventsPath(utc(2025, 3, 14, 8, 30, 0, 750), local(2025, 3, 16, 0)),
             QStringLiteral("/api/calendar/events?start=2025-03-14T08:30:00Z&end=2025-03-15T23:00:00Z"));
}

void tst_CalendarFeedIngest::parseDate_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QDateTime>("expected"); // invalid: none
    for (const QByteArray &zone : {QByteArray("Europe/Berlin"), QByteArray("UTC")}) {
        const char *z = zone.constData();
        // The expected local midnight is built right here by local(), so the zone has to be set
        // while the rows are made and not only when they run.
        test::setTimeZone(zone);
        // A bare day depends on the zone: 2025-03-14 is 23:00 UTC on the 13th in Berlin and 00:00
        // UTC on the 14th in UTC.
        QTest::addRow("%s day is local midnight", z)
            << zone << QJsonValue(QStringLiteral("2025-03-14")) << local(2025, 3, 14, 0);
        QTest::addRow("%s Z", z) << zone << QJsonValue(QStringLiteral("2025-03-14T09:00:00Z"))
                                 << utc(2025, 3, 14, 9);
        QTest::addRow("%s fraction", z) << zone << QJsonValue(QStringLiteral("2025-03-14T09:00:00.250Z"))
                                        << utc(2025, 3, 14, 9, 0, 0, 250);
        // The offset is applied and does not depend on the local zone: 09:00 at +01:00 is 08:00
        // UTC in both runs.
        QTest::addRow("%s offset", z)
            << zone << QJsonValue(QStringLiteral("2025-03-14T09:00:00+01:00")) << utc(2025, 3, 14, 8);
        // A time of day without Z or an offset is refused instead of being taken as local,
        // although a bare day is.
        QTest::addRow("%s no zone", z)
            << zone << QJsonValue(QStringLiteral("2025-03-14T09:00:00")) << QDateTime();
        QTest::addRow("%s space for T", z)
            << zone << QJsonValue(QStringLiteral("2025-03-14 09:00:00Z")) << QDateTime();
        // The form is right but the day does not exist. It gives no date and does not roll over
        // into March.
        QTest::addRow("%s impossible day", z)
            << zone << QJsonValue(QStringLiteral("2025-02-30")) << QDateTime();
        QTest::addRow("%s empty", z) << zone << QJsonValue(QString()) << QDateTime();
        // Only strings are read, so a number is not taken for a timestamp.
        QTest::addRow("%s number", z) << zone << QJsonValue(1741942800) << QDateTime();
        QTest::addRow("%s absent", z) << zone << QJsonValue(QJsonValue::Undefined) << QDateTime();
    }
}

void tst_CalendarFeedIngest::parseDate()
{
    QFETCH(QByteArray, zone);
    QFETCH(QJsonValue, value);
    QFETCH(QDateTime, expected);
    // Qt fills the whole table before the first row runs, and the loop there ends on UTC. Without
    // this line the Berlin rows would be read in the wrong zone.
    test::setTimeZone(zone);
    const std::optional<QDateTime> parsed = CalendarFeed::parseDate(value);
    QCOMPARE(parsed.has_value(), expected.isValid());
    // Milliseconds since the epoch compare the instant alone, whichever zone the parsed value is
    // held in, and they also catch a lost fraction.
    if (parsed) QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

// Each row changes little in one base event. Where shown is false, the columns after it are only
// fillers that dayEvent() does not look at.
void tst_CalendarFeedIngest::dayEvent_data()
{
    QTest::addColumn<QJsonObject>("event");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");

    const QString start = QStringLiteral("2025-03-14T09:00:00Z");
    // Builds the base event, id "abc" at 09:00 UTC, with some fields replaced. An Undefined value
    // removes the key, which lets the rows tell a missing field from an empty one.
    auto with = [&](std::initializer_list<std::pair<QString, QJsonValue>> fields) {
        QJsonObject event{{QStringLiteral("id"), QStringLiteral("abc")}, {QStringLiteral("start"), start}};
        for (const auto &[key, value] : fields) {
            if (value.isUndefined())
                event.remove(key);
            else
                event.insert(key, value);
        }
        return event;
    };
    // Without a readable end an event lasts one hour from its start, here until 10:00 UTC.
    const QDateTime hourLater = utc(2025, 3, 14, 10);
    // The id joins the sent id and the start text with a bar, so two events with the same id but
    // different starts stay apart.
    QTest::addRow("id and start") << with({}) << true << QStringLiteral("abc|2025-03-14T09:00:00Z")
                                  << hourLater << false;
    QTest::addRow("title when no id")
        << with({{QStringLiteral("id"), QJsonValue::Undefined},
                 {QStringLiteral("title"), QStringLiteral("Standup")}})
        << true << QStringLiteral("t:Standup|2025-03-14T09:00:00Z") << hourLater << false;
    // An empty id counts as missing. There is no title either, so nothing stands between "t:" and
    // the bar, yet the event is still shown.
    QTest::addRow("title when id empty") << with({{QStringLiteral("id"), QString()}}) << true
                                         << QStringLiteral("t:|2025-03-14T09:00:00Z") << hourLater << false;
    QTest::addRow("unreadable end") << with({{QStringLiteral("end"), QStringLiteral("later")}}) << true
                                    << QStringLiteral("abc|2025-03-14T09:00:00Z") << hourLater << false;
    // The end is not checked against the start: 08:00 stays although the event begins at 09:00.
    // Code that uses DayEvent cannot count on a positive length.
    QTest::addRow("end kept even before start")
        << with({{QStringLiteral("end"), QStringLiteral("2025-03-14T08:00:00Z")}}) << true
        << QStringLiteral("abc|2025-03-14T09:00:00Z") << utc(2025, 3, 14, 8) << false;
    QTest::addRow("allDay true") << with({{QStringLiteral("allDay"), true}}) << true
                                 << QStringLiteral("abc|2025-03-14T09:00:00Z") << hourLater << true;
    // Only a JSON true sets the flag; the text "true" leaves it false.
    QTest::addRow("allDay as text is false")
        << with({{QStringLiteral("allDay"), QStringLiteral("true")}}) << true
        << QStringLiteral("abc|2025-03-14T09:00:00Z") << hourLater << false;
    // The start is the one field an event cannot do without. An unreadable end has a fallback, an
    // unreadable start drops the event.
    QTest::addRow("zoneless start dropped")
        << with({{QStringLiteral("start"), QStringLiteral("2025-03-14T09:00:00")}}) << false << QString()
        << QDateTime() << false;
    QTest::addRow("no start dropped") << with({{QStringLiteral("start"), QJsonValue::Undefined}}) << false
                                      << QString() << QDateTime() << false;
    for (const char *layer : {"others", "no", "dates", "todo"})
        QTest::addRow("layer %s dropped", layer)
            << with({{QStringLiteral("layer"), QString::fromLatin1(layer)}}) << false << QString()
            << QDateTime() << false;
    QTest::addRow("layer Todo kept") << with({{QStringLiteral("layer"), QStringLiteral("Todo")}}) << true
                                     << QStringLiteral("abc|2025-03-14T09:00:00Z") << hourLater << false;
    QTest::addRow("cancelled dropped") << with({{QStringLiteral("status"), QStringLiteral("cancelled")}})
                                       << false << QString() << QDateTime() << false;
    QTest::addRow("Cancelled kept") << with({{QStringLiteral("status"), QStringLiteral("Cancelled")}}) << true
                                    << QStringLiteral("abc|2025-03-14T09:00:00Z") << hourLater << false;
}

void tst_CalendarFeedIngest::dayEvent()
{
    QFETCH(QJsonObject, event);
    QFETCH(bool, shown);
    QFETCH(QString, id);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    test::setTimeZone("UTC");
    const std::optional<DayEvent> day = CalendarFeed::dayEvent(event);
    QCOMPARE(day.has_value(), shown);
    // A dropped event has nothing further to compare, and reading the empty optional would be
    // undefined behaviour.
    if (!day) return;
    QCOMPARE(day->id, id);
    QCOMPARE(day->start, utc(2025, 3, 14, 9));
    QCOMPARE(day->end, end);
    QCOMPARE(day->allDay, allDay);
}

void tst_CalendarFeedIngest::joinLinks()
{
    const QJsonObject meet{
        {QStringLiteral("id"), QStringLiteral("a")},
        {QStringLiteral("title"), QStringLiteral("Review")},
        {QStringLiteral("start"), QStringLiteral("2025-03-14")},
        {QStringLiteral("calendarName"), QStringLiteral("Work")},
        {QStringLiteral("calendarColor"), QStringLiteral("#5B8DEF")},
        {QStringLiteral("layer"), QStringLiteral("online")},
        {QStringLiteral("meetLink"), QStringLiteral("https://meet.google.com/abc-defg-hij")}};
    const std::optional<DayEvent> day = CalendarFeed::dayEvent(meet);
    QVERIFY(day);
    // The event itself does not name the service; "Google Meet" is derived from the link.
    QCOMPARE(day->join, (JoinLink{QStringLiteral("https://meet.google.com/abc-defg-hij"),
                                  QStringLiteral("Google Meet")}));
    QCOMPARE(day->title, QStringLiteral("Review"));
    QCOMPARE(day->calendarName, QStringLiteral("Work"));
    QCOMPARE(day->color, QStringLiteral("#5B8DEF"));
    QCOMPARE(day->layer, QStringLiteral("online"));
    // The start is a bare day, yet allDay stays false: the flag comes from the allDay field and is
    // not inferred from the form of the start.
    QCOMPARE(day->allDay, false);

    QJsonObject plain = meet;
    plain.remove(QStringLiteral("meetLink"));
    plain.insert(QStringLiteral("where"), QStringLiteral("Room 4"));
    // "Room 4" contains no link, so the event is kept but has nothing to join.
    QCOMPARE(CalendarFeed::dayEvent(plain)->join, std::nullopt);
}

void tst_CalendarFeedIngest::aReadJudgesOnlyTheEventsThatChanged()
{
    // Counts the events the rules' link engine judges.
    AlertEngine &links = AlertEngine::sharedForLinks();
    // Wraps the script's judge function with a counter that still returns the real verdict, so
    // links come out as usual. The engine is shared and keeps the wrapper, hence the guard against
    // installing it twice.
    links.evaluateForSelftest(
        QStringLiteral("if (!TCAlerts.judgedSince) (function () {"
                       "  var judge = TCAlerts.judge, n = 0;"
                       "  TCAlerts.judge = function (ev, set) { n++; return judge(ev, set); };"
                       "  TCAlerts.judgedSince = function () { var v = n; n = 0; return v; };"
                       "})();"));
    // Reading the counter also resets it, so each call gives the number judged since the previous
    // call. Adding or moving a call changes what the later checks see.
    const auto judged = [&links] { return int(links.call(QStringLiteral("judgedSince"), {}).toDouble()); };
    // Makes 200 events, ten minutes apart from 08:00 UTC. Odd ones carry their link in meetLink,
    // even ones inside the free text of where. The name goes into the ids only, so titles, times
    // and links are equal in all windows.
    const auto window = [](const QString &name) {
        QJsonArray events;
        for (int i = 0; i < 200; ++i) {
            QJsonObject event{
                {QStringLiteral("id"), name + QString::number(i)},
                {QStringLiteral("title"), QStringLiteral("Meeting %1").arg(i)},
                {QStringLiteral("start"), utc(2025, 3, 14, 8).addSecs(600 * i).toString(Qt::ISODate)},
                {QStringLiteral("layer"), QStringLiteral("online")}};
            if (i % 2)
                event.insert(QStringLiteral("meetLink"),
                             QStringLiteral("https://meet.google.com/abc-%1").arg(i));
            else
                event.insert(QStringLiteral("where"), QStringLiteral("Room 4, https://zoom.us/j/%1").arg(i));
            events.append(event);
        }
        return events;
    };
    const auto joinOf = [](const CalendarFeed &feed, const QString &id) {
        for (const DayEvent &event : feed.events())
            if (event.id.startsWith(id + QLatin1Char('|'))) return event.join;
        return std::optional<JoinLink>();
    };

    CalendarFeed feed;
    QJsonArray events = window(QStringLiteral("read-"));
    (void)judged();
    feed.ingest(events, std::nullopt);
    QCOMPARE(judged(), 200);
    QCOMPARE(feed.events().size(), 200);
    QCOMPARE(joinOf(feed, QStringLiteral("read-7")),
             (JoinLink{QStringLiteral("https://meet.google.com/abc-7"), QStringLiteral("Google Meet")}));
    QCOMPARE(joinOf(feed, QStringLiteral("read-8")),
             (JoinLink{QStringLiteral("https://zoom.us/j/8"), QStringLiteral("Zoom")}));
    // The next read brings the same window back: nothing is judged again.
    feed.ingest(events, std::nullopt);
    QCOMPARE(judged(), 0);
    // One event changed its link, another only its title: those two are judged again.
    QJsonObject moved = events.at(7).toObject();
    moved.insert(QStringLiteral("meetLink"), QStringLiteral("https://teams.microsoft.com/l/x"));
    events.replace(7, moved);
    QJsonObject renamed = events.at(8).toObject();
    // The link stays the same, but the verdict is kept for the event as it was judged, so a new
    // title alone makes it stale.
    renamed.insert(QStringLiteral("title"), QStringLiteral("Renamed"));
    events.replace(8, renamed);
    feed.ingest(events, std::nullopt);
    QCOMPARE(judged(), 2);
    QCOMPARE(
        joinOf(feed, QStringLiteral("read-7")),
        (JoinLink{QStringLiteral("https://teams.microsoft.com/l/x"), QStringLiteral("Microsoft Teams")}));
    QCOMPARE(joinOf(feed, QStringLiteral("read-8")),
             (JoinLink{QStringLiteral("https://zoom.us/j/8"), QStringLiteral("Zoom")}));

    // What two reads in a row did not ask about is let go: two other windows, then the first again.
    feed.ingest(window(QStringLiteral("other-")), std::nullopt);
    // These events differ from the first window's mainly by id, and still all of them are judged:
    // a verdict is not shared between events that carry the same link.
    feed.ingest(window(QStringLiteral("third-")), std::nullopt);
    // The counter was last read before these two reads, so it holds both: 200 and 200.
    QCOMPARE(judged(), 400);
    feed.ingest(events, std::nullopt);
    QCOMPARE(judged(), 200);
    // This window was last asked for two reads ago, with just one read in between, so its verdicts
    // are still held. One read in between is bridged, two are not.
    feed.ingest(window(QStringLiteral("third-")), std::nullopt);
    QCOMPARE(judged(), 0);
}

void tst_CalendarFeedIngest::ingestThroughTheCycle()
{
    test::setTimeZone("Europe/Berlin");
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({});
    // Sent out of order on purpose, with two events that must not be shown, so sorting and
    // filtering are both put to work.
    const QJsonArray events{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("late")},
                    {QStringLiteral("start"), QStringLiteral("2025-03-14T12:00:00Z")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("first")},
                    {QStringLiteral("start"), QStringLiteral("2025-03-14T11:00:00Z")}},
        // The same instant as "first", written with an offset.
        QJsonObject{{QStringLiteral("id"), QStringLiteral("second")},
                    {QStringLiteral("start"), QStringLiteral("2025-03-14T12:00:00+01:00")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("todo")},
                    {QStringLiteral("layer"), QStringLiteral("todo")},
                    {QStringLiteral("start"), QStringLiteral("2025-03-14T10:00:00Z")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("gone")},
                    {QStringLiteral("status"), QStringLiteral("cancelled")},
                    {QStringLiteral("start"), QStringLiteral("2025-03-14T10:00:00Z")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("day")},
                    {QStringLiteral("start"), QStringLiteral("2025-03-14")},
                    {QStringLiteral("htmlLink"), QStringLiteral("https://cal.example/e/1")}},
    };
    // The session, the preferences and this answer all have to be set before cycle() runs, because
    // the cycle fetches from the fake servers.
    world.eventsAnswer(events);
    QVERIFY(world.cycle());

    QStringList ids;
    // Cuts off the start that was appended to the id, leaving the id as the server sent it.
    for (const DayEvent &event : world.feed.events())
        ids << event.id.section(QLatin1Char('|'), 0, 0);
    // Sorted by start, equal starts in the server's order; hidden and cancelled ones left out.
    QCOMPARE(ids, QStringList({QStringLiteral("day"), QStringLiteral("first"), QStringLiteral("second"),
                               QStringLiteral("late")}));
    // The bare day is midnight in Berlin, which is 23:00 UTC on the 13th, so it sorts ahead of the
    // timed events.
    QCOMPARE(world.feed.events().first().start, local(2025, 3, 14, 0));
    // A bare day without an end also gets the one-hour length, not a full day.
    QCOMPARE(world.feed.events().first().end, local(2025, 3, 14, 1));

    // The rules script sees every object as sent, "/" escaped as the service's serializer writes it.
    const QString raw = world.feed.rawEventsJSON();
    // The raw text keeps the hidden and the cancelled event although events() leaves both out, so
    // the two views differ in length.
    QVERIFY(raw.contains(QStringLiteral(R"("id":"todo")")));
    QVERIFY(raw.contains(QStringLiteral(R"("status":"cancelled")")));
    // Qt's own JSON writer leaves "/" as it is, so this form needs a step of its own. The
    // backslashes here are literal, because the pattern is a raw string.
    QVERIFY(raw.contains(QStringLiteral(R"(https:\/\/cal.example\/e\/1)")));
    // Read back, the text equals the sent array in full, in the server's order and not in the
    // sorted one.
    QCOMPARE(QJsonDocument::fromJson(raw.toUtf8()).array(), events);
}

void tst_CalendarFeedIngest::emptyAndRepeatedAnswersRaiseRevision()
{
    test::setTimeZone("UTC");
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({});
    world.eventsAnswer({QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                                    {QStringLiteral("start"), QStringLiteral("2025-03-14T11:00:00Z")}}});
    // The spies are attached before the first cycle so that they count it too.
    QSignalSpy revisions(&world.feed, &CalendarFeed::revisionChanged);
    QSignalSpy eventChanges(&world.feed, &CalendarFeed::eventsChanged);
    QVERIFY(world.cycle());
    const QList<DayEvent> first = world.feed.events();
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.events(), first);
    // The revision counts successful reads, not changes: two equal answers make 2, while
    // eventsChanged fires once.
    QCOMPARE(world.feed.revision(), 2);
    QCOMPARE(revisions.size(), 2);
    QCOMPARE(eventChanges.size(), 1); // the list did not change the second time

    world.eventsAnswer({});
    QVERIFY(world.cycle());
    // An empty answer counts as a real one. It clears the list and raises the revision instead of
    // keeping the old events.
    QVERIFY(world.feed.events().isEmpty());
    QCOMPARE(world.feed.rawEventsJSON(), QStringLiteral("[]"));
    QCOMPARE(world.feed.revision(), 3);
}

void tst_CalendarFeedIngest::calendarsFromState()
{
    test::setTimeZone("UTC");
    FeedWorld world;
    world.seedSession(QStringLiteral("sess-1"), QStringLiteral("a@b.example"), 0);
    world.prefsAnswer({});
    // The entries cover the fallbacks: the name is taken from name, then summary, then id, and a
    // missing colour becomes an empty string.
    const QJsonArray calendars{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")},
                    {QStringLiteral("name"), QStringLiteral("Work")},
                    {QStringLiteral("color"), QStringLiteral("#112233")},
                    {QStringLiteral("enabled"), true}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("c2")},
                    {QStringLiteral("name"), QStringLiteral("Off")},
                    {QStringLiteral("enabled"), false}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("c3")},
                    {QStringLiteral("summary"), QStringLiteral("Home")},
                    {QStringLiteral("enabled"), QStringLiteral("no")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("c4")}},
        QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("name"), QStringLiteral("Numbered")}},
        QJsonValue(QStringLiteral("not an object")),
    };
    world.eventsAnswer({}, 200, {{QStringLiteral("calendars"), calendars}});
    QVERIFY(world.cycle());
    // c2 is left out because enabled is false. c3 stays, since the text "no" is not a JSON false.
    // The entry with the number 5 as id and the plain string are skipped without harm to the rest.
    QCOMPARE(world.feed.calendars(),
             (QList<FeedCalendar>{{QStringLiteral("c1"), QStringLiteral("Work"), QStringLiteral("#112233")},
                                  {QStringLiteral("c3"), QStringLiteral("Home"), QString()},
                                  {QStringLiteral("c4"), QStringLiteral("c4"), QString()}}));

    // An answer without a calendars array leaves the list alone.
    world.eventsAnswer({});
    QVERIFY(world.cycle());
    QCOMPARE(world.feed.calendars().size(), 3);
}

// Two zones, because one demo event is a bare day and begins at local midnight, while the sample
// meeting is placed relative to now.
void tst_CalendarFeedIngest::demoData_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addRow("Europe/Berlin") << QByteArray("Europe/Berlin");
    QTest::addRow("UTC") << QByteArray("UTC");
}

void tst_CalendarFeedIngest::demoData()
{
    QFETCH(QByteArray, zone);
    test::setTimeZone(zone);
    CalendarFeed feed;
    // The moment is passed in, so the demo times can be checked exactly and do not depend on the
    // clock.
    const QDateTime now = utc(2025, 3, 14, 9, 30);
    feed.loadDemo(now);

    QCOMPARE(feed.events().size(), 6);
    QStringList ids;
    for (const DayEvent &event : feed.events())
        ids << event.id.section(QLatin1Char('|'), 0, 0);
    // The demo events come out sorted by start: t5 begins at midnight and therefore precedes t1,
    // although its number is higher.
    QCOMPARE(ids, QStringList({QStringLiteral("t5"), QStringLiteral("t1"), QStringLiteral("t2"),
                               QStringLiteral("t3"), QStringLiteral("t4"), QStringLiteral("t6")}));
    const DayEvent sample = feed.events().at(1);
    QCOMPARE(sample.title, QStringLiteral("TEST: Sample meeting"));
    // 96 seconds after 09:30:00 is 09:31:36, and the end at 1860 seconds is 10:01:00.
    QCOMPARE(sample.start, now.addSecs(96));
    QCOMPARE(sample.end, now.addSecs(1860));
    QCOMPARE(sample.join->name, QStringLiteral("Zoom"));
    QCOMPARE(feed.events().at(2).join->name, QStringLiteral("Google Meet"));
    QCOMPARE(feed.events().at(5).join->name, QStringLiteral("Google Meet"));
    QCOMPARE(feed.events().at(3).join, std::nullopt);
    const DayEvent away = feed.events().first();
    QVERIFY(away.allDay);
    QCOMPARE(away.start, local(2025, 3, 14, 0));
    // The id keeps the start as it was written, so for a bare day it ends in the date alone.
    QCOMPARE(away.id, QStringLiteral("t5|2025-03-14"));

    QCOMPARE(QJsonDocument::fromJson(feed.rawEventsJSON().toUtf8()).array().size(), 6);
    // Loading the demo raises the revision once, just as a single read does.
    QCOMPARE(feed.revision(), 1);
    QCOMPARE(feed.signIn().kind, SignIn::Kind::signedIn);
    QVERIFY(feed.signIn().detail.endsWith(QStringLiteral("@example.com")));
    QCOMPARE(feed.alertPrefs(), (QVariantMap{{QStringLiteral("on"), true},
                                             {QStringLiteral("lead"), 2},
                                             {QStringLiteral("scope"), QStringLiteral("smart")},
                                             {QStringLiteral("snooze"), 5},
                                             {QStringLiteral("chime"), false}}));
    QCOMPARE(feed.calendars(),
             (QList<FeedCalendar>{
                 {QStringLiteral("test"), QStringLiteral("Test calendar"), QStringLiteral("#C9A468")},
                 {QStringLiteral("test2"), QStringLiteral("Test home"), QStringLiteral("#B8322A")}}));
    // The last sync is the moment passed in, not the time at which the test runs.
    QCOMPARE(feed.lastSync(), now);
}

void tst_CalendarFeedIngest::shotSignedOut()
{
    CalendarFeed feed;
    // The demo is loaded first so that there are events to clear and a revision of 1 to count up
    // from.
    feed.loadDemo(utc(2025, 3, 14, 9));
    feed.shotSignedOut();
    QCOMPARE(feed.signIn(), SignIn::noKeyring());
    QVERIFY(feed.events().isEmpty());
    QCOMPARE(feed.rawEventsJSON(), QStringLiteral("[]"));
    QCOMPARE(feed.revision(), 2);
    // Only the events are cleared; both demo calendars stay in the list after the switch to signed
    // out.
    QCOMPARE(feed.calendars().size(), 2);
}

QTEST_GUILESS_MAIN(tst_CalendarFeedIngest)
#include "tst_CalendarFeedIngest.moc"

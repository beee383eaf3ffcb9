/*
 * Checks the facts that EventFacts derives for a calendar card, comparing labels and values with
 * exact English strings. A test builds a CardWorld around a start time, adds an event record, a
 * feed row, both or neither, and passes the pieces to EventFacts::facts or to a helper such as
 * showAs or invitees. The table-driven tests keep their cases in the matching _data slot, either
 * as plain values or as setup functions run against a fresh world. The expected texts depend on
 * the time zone and locale that initTestCase sets for the whole process, and the event kind is
 * shared state that cleanup resets between cases.
 */
#include "calendar/detail/EventFacts.h"
#include "calendar/understanding/EventKindStore.h"
#include "support/CardWorld.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::CardWorld;

// An event's facts: their order, the texts of times, repeats, alerts, free/busy, invitees and links,
// and what stands in when the calendar event or the feed row says nothing.
class tst_EventFacts : public QObject
{
    Q_OBJECT
private slots:
    // QtTest finds the tests through these slots: initTestCase runs once before the others,
    // cleanup runs after each test function and data row, and a slot ending in _data fills the
    // table for the slot it is named after.
    void initTestCase();
    void cleanup();
    void everyFactInOrder();
    void times_data();
    void times();
    void minutesText_data();
    void minutesText();
    void alerts_data();
    void alerts();
    void repeats_data();
    void repeats();
    void showAsAndInvitees();
    void linkSite_data();
    void linkSite();
    void reminderStopsAfterItsAlerts();
    void nothingButTheOccurrence();
};

namespace {
// Day is a day of March 2026, where the 10th is a Tuesday; the weekday names in the expected texts
// rest on that.
QDateTime factsAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

// The sign flips here because an alarm's offset counts from the start, negative meaning earlier.
// factsBefore(600) stores -600, ten minutes before, and factsBefore(-300) stores 300, five minutes
// after.
Alarm factsBefore(qint64 seconds)
{
    Alarm a;
    a.offsetSeconds = -seconds;
    return a;
}

// Guests share one address and differ only in status, so the invitee totals below count entries,
// not distinct addresses.
Participant factsGuest(Participant::Status status)
{
    Participant p;
    p.url = QStringLiteral("mailto:guest@example.com");
    p.status = status;
    return p;
}

QStringList factsLabels(const QList<EventFacts::Fact> &facts)
{
    QStringList out;
    for (const EventFacts::Fact &f : facts)
        out.append(f.label);
    return out;
}

// Returns the first match. The marker for a missing fact keeps it distinct from a fact with an
// empty value, and lets data rows expect absence like any other text.
QString factValue(const QList<EventFacts::Fact> &facts, const QString &label)
{
    for (const EventFacts::Fact &f : facts) {
        if (f.label == label) return f.value;
    }
    return QStringLiteral("<absent>");
}

using FactsSetup = std::function<void(CardWorld &)>;
} // namespace

void tst_EventFacts::initTestCase()
{
    // TZ has to be set before tzset, which reads it again for the C library's local time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Fixes the 12-hour clock and the month and weekday names, so the results don't follow the
    // settings of the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Runs even when a comparison has made a test return early, so a kind forced by one test can't
// reach the next.
void tst_EventFacts::cleanup()
{
    EventKindStore::shared().setKindForTesting(std::nullopt);
}

void tst_EventFacts::everyFactInOrder()
{
    // 90 is the length in minutes: 9:00 plus 90 gives the 10:30 AM and "1 hr 30 min" expected
    // below.
    CardWorld world = CardWorld::at(factsAt(10, 9), 90);
    EventRecord &event = world.withEvent();
    // The fields are frequency, interval, until and count. The count of 6 leaves no trace in the
    // expected text, which is just "Every week".
    event.recurrence = EventRecord::Recurrence{EventRecord::Recurrence::Frequency::weekly, 1, {}, 6};
    // Given nearest first, on purpose the reverse of the expected order: 86400 seconds, one day,
    // must come out ahead of 600.
    event.alarms = {factsBefore(600), factsBefore(86400)};
    event.availability = EventRecord::Availability::unavailable;
    event.attendees = {factsGuest(Participant::Status::accepted), factsGuest(Participant::Status::pending)};
    // The capitals and the path check that only the host is shown, in lower case.
    event.url = QStringLiteral("https://Docs.Example.com/plan");
    // Privacy comes from the feed row even though an event record is present.
    world.withRow().isPrivate = true;
    const QList<EventFacts::Fact> facts = EventFacts::facts(world.occurrence, world.event, world.row);
    // The list comparison covers order, labels and values at once, so a new, dropped or moved fact
    // fails here.
    const QList<EventFacts::Fact> expected{
        {QStringLiteral("starts"), QStringLiteral("9 AM")},
        {QStringLiteral("ends"), QStringLiteral("10:30 AM (1 hr 30 min)")},
        {QStringLiteral("repeat"), QStringLiteral("Every week")},
        {QStringLiteral("alert"), QStringLiteral("1 day before")},
        {QStringLiteral("alert 2"), QStringLiteral("10 minutes before")},
        {QStringLiteral("show as"), QStringLiteral("Out of office")},
        {QStringLiteral("visibility"),
         QStringLiteral("Private: people who share this calendar see only busy")},
        {QStringLiteral("invitees"), QStringLiteral("2 invited: 1 going, 1 no reply")},
        {QStringLiteral("link"), QStringLiteral("docs.example.com")},
    };
    QCOMPARE(facts, expected);
    QCOMPARE(facts.first().id(), QStringLiteral("starts"));
}

void tst_EventFacts::times_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QStringList>("facts"); // label=value, the time facts only
    // An end at exactly midnight still counts as the starting day, so no dates appear and the
    // length is kept.
    QTest::addRow("23:00 to midnight is within a day")
        << factsAt(10, 23) << factsAt(11, 0) << false
        << QStringList{QStringLiteral("starts=11 PM"), QStringLiteral("ends=12 AM (1 hr)")};
    QTest::addRow("zero length") << factsAt(10, 10) << factsAt(10, 10) << false
                                 << QStringList{QStringLiteral("starts=10 AM"),
                                                QStringLiteral("ends=10 AM (0 min)")};
    // Once the end passes midnight, both times carry their full date and the length is left out.
    QTest::addRow("across midnight") << factsAt(10, 23) << factsAt(11, 1) << false
                                     << QStringList{QStringLiteral("starts=Tuesday, March 10, 2026, 11 PM"),
                                                    QStringLiteral("ends=Wednesday, March 11, 2026, 1 AM")};
    // The end of an all-day event is exclusive: midnight on the 10th to midnight on the 11th is
    // the 10th alone.
    QTest::addRow("one all-day day") << factsAt(10, 0) << factsAt(11, 0) << true
                                     << QStringList{QStringLiteral("all-day=Tuesday, March 10, 2026")};
    // From the 9th to an exclusive end on the 11th covers two days, so the last day shown is the
    // 10th.
    QTest::addRow("two all-day days")
        << factsAt(9, 0) << factsAt(11, 0) << true
        << QStringList{QStringLiteral("all-day=Monday, March 9, 2026 to Tuesday, March 10, 2026")};
}

void tst_EventFacts::times()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    QFETCH(QStringList, facts);
    CardWorld world = CardWorld::at(start);
    // Replaces the end that CardWorld::at chose, so each row controls both ends.
    world.occurrence.end = end;
    world.occurrence.isAllDay = allDay;
    QStringList got;
    // Without event and row the list still holds facts such as "alert" and "show as", so the loop
    // keeps only the time labels.
    for (const EventFacts::Fact &f : EventFacts::facts(world.occurrence, std::nullopt, std::nullopt)) {
        if (f.label == QLatin1String("starts") || f.label == QLatin1String("ends") ||
            f.label == QLatin1String("all-day"))
            got.append(f.label + QLatin1Char('=') + f.value);
    }
    QCOMPARE(got, facts);
}

void tst_EventFacts::minutesText_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QString>("text");
    // Positive minutes lie before the start. The text uses the largest unit that divides evenly:
    // 90 is no whole number of hours and stays in minutes, while 120 becomes 2 hours.
    QTest::addRow("90") << qint64(90) << QStringLiteral("90 minutes before");
    QTest::addRow("120") << qint64(120) << QStringLiteral("2 hours before");
    QTest::addRow("2880") << qint64(2880) << QStringLiteral("2 days before");
    QTest::addRow("20160") << qint64(20160) << QStringLiteral("2 weeks before");
    QTest::addRow("0") << qint64(0) << QStringLiteral("At start");
    QTest::addRow("-5") << qint64(-5) << QStringLiteral("5 minutes after");
    // The singular applies before the start only; one minute after keeps the plural form.
    QTest::addRow("-1 stays plural") << qint64(-1) << QStringLiteral("1 minutes after");
    QTest::addRow("1") << qint64(1) << QStringLiteral("1 minute before");
    QTest::addRow("60") << qint64(60) << QStringLiteral("1 hour before");
    QTest::addRow("1440") << qint64(1440) << QStringLiteral("1 day before");
    QTest::addRow("10080") << qint64(10080) << QStringLiteral("1 week before");
    // 4320 is 3 times 1440 but less than one week of 10080, so days are the largest unit that
    // fits.
    QTest::addRow("4320 is days, not weeks") << qint64(4320) << QStringLiteral("3 days before");
}

void tst_EventFacts::minutesText()
{
    QFETCH(qint64, minutes);
    QFETCH(QString, text);
    QCOMPARE(EventFacts::minutesText(minutes), text);
}

void tst_EventFacts::alerts_data()
{
    // The column holds a function, so a row can describe any mix of event and feed data; alerts()
    // calls it once the world exists.
    QTest::addColumn<FactsSetup>("setup");
    QTest::addColumn<QStringList>("alerts"); // label=value
    // The first alert has no number and the later ones count from 2.
    QTest::addRow("earliest first, after the start last") << FactsSetup([](CardWorld &w) {
        w.withEvent().alarms = {factsBefore(600), factsBefore(86400), factsBefore(0), factsBefore(-300)};
    })
                                                          << QStringList{
                                                                 QStringLiteral("alert=1 day before"),
                                                                 QStringLiteral("alert 2=10 minutes before"),
                                                                 QStringLiteral("alert 3=At start"),
                                                                 QStringLiteral("alert 4=5 minutes after")};
    // The fixed alarm is listed first and, at 6:30 PM the evening before, is also earlier than one
    // hour before 9 AM. It still comes last, so the order goes by type of alarm before time.
    QTest::addRow("a fixed moment after the relative ones")
        << FactsSetup([](CardWorld &w) {
               Alarm fixed;
               fixed.absolute = factsAt(9, 18, 30);
               w.withEvent().alarms = {fixed, factsBefore(3600)};
           })
        << QStringList{QStringLiteral("alert=1 hour before"),
                       QStringLiteral("alert 2=at 6:30 PM, Monday, March 9, 2026")};
    // 90 seconds is 1.5 minutes and becomes 2 before; 30 seconds after the start is -0.5 and
    // becomes -1, hence "1 minutes after".
    QTest::addRow("halves round away from zero") << FactsSetup([](CardWorld &w) {
        w.withEvent().alarms = {factsBefore(90), factsBefore(-30)};
    }) << QStringList{QStringLiteral("alert=2 minutes before"), QStringLiteral("alert 2=1 minutes after")};
    QTest::addRow("the event's alarms win over the feed's reminders") << FactsSetup([](CardWorld &w) {
        w.withEvent().alarms = {factsBefore(600)};
        w.withRow().reminders = QList<qint64>{30};
    }) << QStringList{QStringLiteral("alert=10 minutes before")};
    // Feed reminders are in minutes, unlike alarm offsets, which are in seconds.
    QTest::addRow("the feed's reminders, earliest first") << FactsSetup([](CardWorld &w) {
        w.withRow().reminders = QList<qint64>{10, 60};
    }) << QStringList{QStringLiteral("alert=1 hour before"), QStringLiteral("alert 2=10 minutes before")};
    // A list that is present but empty means no alert, while a list never set, as in the next row,
    // means the calendar's default.
    QTest::addRow("an empty reminder list")
        << FactsSetup([](CardWorld &w) { w.withRow().reminders = QList<qint64>{}; })
        << QStringList{QStringLiteral("alert=None")};
    QTest::addRow("no reminder list: the calendar's default")
        << FactsSetup([](CardWorld &w) { w.withRow(); })
        << QStringList{QStringLiteral("alert=Calendar default")};
    QTest::addRow("an event without alarms")
        << FactsSetup([](CardWorld &w) { w.withEvent(); }) << QStringList{QStringLiteral("alert=None")};
}

void tst_EventFacts::alerts()
{
    QFETCH(FactsSetup, setup);
    QFETCH(QStringList, alerts);
    CardWorld world = CardWorld::at(factsAt(10, 9));
    setup(world);
    QStringList got;
    for (const EventFacts::Fact &f : EventFacts::facts(world.occurrence, world.event, world.row)) {
        if (f.label.startsWith(QLatin1String("alert"))) got.append(f.label + QLatin1Char('=') + f.value);
    }
    QCOMPARE(got, alerts);
}

void tst_EventFacts::repeats_data()
{
    using F = EventRecord::Recurrence::Frequency;
    QTest::addColumn<FactsSetup>("setup");
    QTest::addColumn<QString>("repeat");
    // The returned setup runs later, in repeats(), so it captures the rule's values by copy;
    // references would dangle by then.
    const auto rule = [](F f, int interval, QDateTime until = {}, int count = 0) {
        return FactsSetup([=](CardWorld &w) {
            w.withEvent().recurrence = EventRecord::Recurrence{f, interval, until, count};
        });
    };
    // 21:59:59 UTC is 23:59:59 in Berlin, on summer time since March 29, so the last day is still
    // March 31.
    QTest::addRow("every 2 weeks until a day")
        << rule(F::weekly, 2, QDateTime(QDate(2026, 3, 31), QTime(21, 59, 59), QTimeZone::utc()))
        << QStringLiteral("Every 2 weeks, until Tuesday, March 31, 2026");
    QTest::addRow("daily") << rule(F::daily, 1) << QStringLiteral("Every day");
    // Unlike an until date, a count of 4 adds nothing to the text.
    QTest::addRow("every 3 months, for a count")
        << rule(F::monthly, 3, {}, 4) << QStringLiteral("Every 3 months");
    QTest::addRow("yearly") << rule(F::yearly, 1) << QStringLiteral("Every year");
    QTest::addRow("every 2 days") << rule(F::daily, 2) << QStringLiteral("Every 2 days");
    QTest::addRow("finer than a day") << rule(F::hourly, 2) << QStringLiteral("Repeats");
    QTest::addRow("a feed row that repeats")
        << FactsSetup([](CardWorld &w) { w.withRow().repeats = true; }) << QStringLiteral("Repeats");
    // An event record without a rule doesn't hide the repeat flag on its feed row.
    QTest::addRow("an event without a rule, its row repeating") << FactsSetup([](CardWorld &w) {
        w.withEvent();
        w.withRow().repeats = true;
    }) << QStringLiteral("Repeats");
    QTest::addRow("no repeat") << FactsSetup([](CardWorld &w) { w.withRow(); }) << QStringLiteral("<absent>");
}

void tst_EventFacts::repeats()
{
    QFETCH(FactsSetup, setup);
    QFETCH(QString, repeat);
    CardWorld world = CardWorld::at(factsAt(10, 9));
    setup(world);
    QCOMPARE(factValue(EventFacts::facts(world.occurrence, world.event, world.row), QStringLiteral("repeat")),
             repeat);
}

void tst_EventFacts::showAsAndInvitees()
{
    CardWorld world = CardWorld::at(factsAt(10, 9));
    // A reference into the world, so the changes to row below carry over from one check to the
    // next.
    CloudFill::Row &row = world.withRow();
    QCOMPARE(EventFacts::showAs(std::nullopt, row), QStringLiteral("Busy"));
    row.transparent = true;
    QCOMPARE(EventFacts::showAs(std::nullopt, row), QStringLiteral("Free"));
    QCOMPARE(EventFacts::showAs(std::nullopt, std::nullopt), QStringLiteral("Busy"));
    EventRecord event;
    event.availability = EventRecord::Availability::notSupported;
    QCOMPARE(EventFacts::showAs(event, row), QStringLiteral("Busy")); // the event wins over the row

    using S = Participant::Status;
    // An unknown status counts as no reply, along with pending, which makes 2. Answers nobody gave
    // are left out of the text.
    event.attendees = {factsGuest(S::accepted), factsGuest(S::accepted), factsGuest(S::accepted),
                       factsGuest(S::pending), factsGuest(S::unknown)};
    QCOMPARE(EventFacts::invitees(world.occurrence, event, row),
             QStringLiteral("5 invited: 3 going, 2 no reply"));
    // Delegated, completed and inProcess all fall under no reply, giving 3.
    event.attendees = {factsGuest(S::delegated), factsGuest(S::completed), factsGuest(S::inProcess),
                       factsGuest(S::declined), factsGuest(S::tentative)};
    QCOMPARE(EventFacts::invitees(world.occurrence, event, row),
             QStringLiteral("5 invited: 1 maybe, 1 not going, 3 no reply"));

    // The event record passed below has no attendees, so the row's list is used. Two addresses
    // give "3 invited", one more than the row lists.
    row.attendees = {QStringLiteral("bo@example.com"), QStringLiteral("cy@example.com")};
    const QList<std::pair<QString, QString>> answers{
        {QStringLiteral("accepted"), QStringLiteral(", you're going")},
        {QStringLiteral("tentative"), QStringLiteral(", you said maybe")},
        {QStringLiteral("declined"), QStringLiteral(", you declined")},
        {QStringLiteral("needsAction"), QStringLiteral(", waiting on your answer")},
        {QStringLiteral("delegated"), QString()}};
    for (const auto &[self, tail] : answers) {
        row.selfResponse = self;
        QCOMPARE(EventFacts::invitees(world.occurrence, EventRecord{}, row),
                 QStringLiteral("3 invited") + tail);
    }
    // With no attendees on either side there is no value at all, even though selfResponse is still
    // set from the loop.
    row.attendees.clear();
    QVERIFY(!EventFacts::invitees(world.occurrence, EventRecord{}, row));
}

void tst_EventFacts::linkSite_data()
{
    QTest::addColumn<QString>("eventUrl");
    QTest::addColumn<QString>("htmlLink");
    QTest::addColumn<QString>("site");
    QTest::addRow("the event's site")
        << QStringLiteral("https://example.com/a") << QString() << QStringLiteral("example.com");
    QTest::addRow("the feed's page") << QString() << QStringLiteral("https://example.org/e/1")
                                     << QStringLiteral("example.org");
    // Links to Google Calendar's own event pages give no link fact, on either host.
    QTest::addRow("Google Calendar's page")
        << QString() << QStringLiteral("https://calendar.google.com/calendar/event?eid=1")
        << QStringLiteral("<absent>");
    QTest::addRow("the search site's page")
        << QString() << QStringLiteral("https://www.google.com/calendar/event?eid=1")
        << QStringLiteral("<absent>");
    // An event link without a host gives no fact, and it doesn't fall back to the feed's usable
    // page.
    QTest::addRow("no host") << QStringLiteral("file:///tmp/a.txt")
                             << QStringLiteral("https://example.org/e/1") << QStringLiteral("<absent>");
    QTest::addRow("no link") << QString() << QString() << QStringLiteral("<absent>");
}

void tst_EventFacts::linkSite()
{
    QFETCH(QString, eventUrl);
    QFETCH(QString, htmlLink);
    QFETCH(QString, site);
    CardWorld world = CardWorld::at(factsAt(10, 9));
    // An empty column adds no record at all, so the feed rows run without an event.
    if (!eventUrl.isEmpty()) world.withEvent().url = eventUrl;
    if (!htmlLink.isEmpty()) world.withRow().htmlLink = QUrl(htmlLink);
    QCOMPARE(factValue(EventFacts::facts(world.occurrence, world.event, world.row), QStringLiteral("link")),
             site);
}

void tst_EventFacts::reminderStopsAfterItsAlerts()
{
    // Forces the kind in the shared store; it has to be set before facts is called.
    EventKindStore::shared().setKindForTesting(EventKind::reminder);
    CardWorld world = CardWorld::at(factsAt(10, 9));
    // Repeated calls to withEvent return the same record, so the alarms, link and attendees add up
    // on one event.
    world.withEvent().alarms = {factsBefore(600), factsBefore(0)};
    world.withEvent().url = QStringLiteral("https://example.com/a");
    world.withEvent().attendees = {factsGuest(Participant::Status::accepted)};
    world.withRow().isPrivate = true;
    // The link, the guest and the private flag would each add a fact for another kind of event;
    // here the list ends with the alerts.
    QCOMPARE(factsLabels(EventFacts::facts(world.occurrence, world.event, world.row)),
             QStringList({QStringLiteral("starts"), QStringLiteral("ends"), QStringLiteral("alert"),
                          QStringLiteral("alert 2")}));
}

void tst_EventFacts::nothingButTheOccurrence()
{
    CardWorld world = CardWorld::at(factsAt(10, 0));
    world.occurrence.end = factsAt(11, 0);
    world.occurrence.isAllDay = true;
    // With no feed row the alert is "None"; "Calendar default" needs a row whose reminder list is
    // unset.
    const QList<EventFacts::Fact> expected{
        {QStringLiteral("all-day"), QStringLiteral("Tuesday, March 10, 2026")},
        {QStringLiteral("alert"), QStringLiteral("None")},
        {QStringLiteral("show as"), QStringLiteral("Busy")}};
    QCOMPARE(EventFacts::facts(world.occurrence, std::nullopt, std::nullopt), expected);
}

// Supplies a main without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_EventFacts)
#include "tst_EventFacts.moc"

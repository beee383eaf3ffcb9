/*
 * Checks a table of made-up calendar events whose times are derived from a given moment, together
 * with the command-line switch that asks for it. Each test asks FixtureCalendar for its
 * occurrences at a moment on one fixed day, so the real clock has no part in the results, then
 * looks rows up by title. The on/off override is shared by the whole process, so it is cleared
 * after every test.
 */
#include "calendar/store/FixtureCalendar.h"

#include <QTest>
#include <QTimeZone>

using namespace tessel::calendar;

namespace {
const QTimeZone zone("Europe/Berlin");

// A time on Wednesday 10 June 2026 or dayOffset days from it: today(23, 0, -1) is 23:00 on 9 June.
// Berlin stays at +0200 all through these days, so no clock change bends the expected times.
QDateTime today(int hour, int minute = 0, int dayOffset = 0)
{
    return QDateTime(QDate(2026, 6, 10).addDays(dayOffset), QTime(hour, minute), zone);
}

// The result points into the caller's list, so that list has to be a named one that outlives it.
// Titles match whole and case-sensitively, and the first of several equal ones wins. Callers
// dereference the result directly, so the title has to be in the table.
const Occurrence *fixtureTitled(const QList<Occurrence> &list, const QString &title)
{
    for (const Occurrence &o : list) {
        if (o.title == title) return &o;
    }
    return nullptr;
}
} // namespace

class tst_FixtureCalendar : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test and each data row, also when a check failed and returned
    // early, so an override set in repeatsAndReadOnly cannot reach another test.
    void cleanup() { FixtureCalendar::overrideOn(std::nullopt); }
    void exactSwitch_data();
    void exactSwitch();
    void hourDependentRows_data();
    void hourDependentRows();
    void tableShape();
    void calendarPairing();
    void repeatsAndReadOnly();
};

void tst_FixtureCalendar::exactSwitch_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("on");
    QTest::addRow("exact") << QStringList{"app", "-fixtureCalendar"} << true;
    QTest::addRow("with a suffix") << QStringList{"app", "-fixtureCalendarX"} << false;
    // The extra leading dash makes this another argument: the switch has to match whole, not as a
    // part of the text.
    QTest::addRow("with a prefix") << QStringList{"app", "--fixtureCalendar"} << false;
    QTest::addRow("absent") << QStringList{"app"} << false;
}

void tst_FixtureCalendar::exactSwitch()
{
    QFETCH(QStringList, args);
    QFETCH(bool, on);
    QCOMPARE(FixtureCalendar::switchIn(args), on);
}

void tst_FixtureCalendar::hourDependentRows_data()
{
    // H is the hour of the moment passed in. In all three rows the keynote is at H-1, the review
    // at H:30, the side meeting at H:45 and coffee at H+2, crossing midnight where needed.
    // Breakfast and dinner stay on the same day instead: dinner is H+5 for 9 and 0, but 21:00 for
    // 23, where H+5 would be 04:00 the next day.
    QTest::addColumn<int>("hour");
    QTest::addColumn<QDateTime>("breakfast");
    QTest::addColumn<QDateTime>("keynote");
    QTest::addColumn<QDateTime>("review");
    QTest::addColumn<QDateTime>("side");
    QTest::addColumn<QDateTime>("coffee");
    QTest::addColumn<QDateTime>("dinner");
    QTest::addRow("H = 9") << 9 << today(7) << today(8) << today(9, 30) << today(9, 45) << today(11)
                           << today(14);
    QTest::addRow("H = 0: keynote the evening before")
        << 0 << today(7) << today(23, 0, -1) << today(0, 30) << today(0, 45) << today(2) << today(5);
    QTest::addRow("H = 23: coffee after midnight")
        << 23 << today(20) << today(22) << today(23, 30) << today(23, 45) << today(1, 0, 1) << today(21);
}

void tst_FixtureCalendar::hourDependentRows()
{
    QFETCH(int, hour);
    QFETCH(QDateTime, breakfast);
    QFETCH(QDateTime, keynote);
    QFETCH(QDateTime, review);
    QFETCH(QDateTime, side);
    QFETCH(QDateTime, coffee);
    QFETCH(QDateTime, dinner);
    // The 17 minutes past the hour must not show in any start: at 09:17 the review is still at
    // 09:30.
    const QList<Occurrence> list = FixtureCalendar::occurrences({}, today(hour, 17), zone);
    QCOMPARE(fixtureTitled(list, "TEST Breakfast with a member")->start, breakfast);
    QCOMPARE(fixtureTitled(list, "TEST Keynote")->start, keynote);
    QCOMPARE(fixtureTitled(list, "TEST Design review")->start, review);
    QCOMPARE(fixtureTitled(list, "TEST Side meeting")->start, side);
    QCOMPARE(fixtureTitled(list, "TEST Coffee with a founder")->start, coffee);
    QCOMPARE(fixtureTitled(list, "TEST Dinner")->start, dinner);
    QCOMPARE(fixtureTitled(list, "TEST Keynote")->end,
             fixtureTitled(list, "TEST Keynote")->start.addSecs(90 * 60));
    QCOMPARE(fixtureTitled(list, "TEST Side meeting")->end,
             fixtureTitled(list, "TEST Side meeting")->start.addSecs(30 * 60));
}

void tst_FixtureCalendar::tableShape()
{
    const QList<Occurrence> list = FixtureCalendar::occurrences({}, today(10), zone);
    QCOMPARE(list.size(), 26);
    const Occurrence *summit = fixtureTitled(list, "TEST Summit days");
    QVERIFY(summit->isAllDay);
    QCOMPARE(summit->start, today(0));
    QCOMPARE(summit->end, today(0, 0, 3)); // the start of the third day after today
    // The id ends in the start, which tells one day's instance from another's; the eventID below
    // has no start in it. Both leave out the title's "TEST " prefix.
    QCOMPARE(summit->id, QStringLiteral("evt|fixture/Summit days@") + QString::number(wholeT(today(0))));
    QCOMPARE(summit->eventID, QStringLiteral("fixture-Summit days"));
    int homes = 0;
    for (const Occurrence &o : list) {
        // The "Home" rows are the one exception to the prefix, and all share a single eventID.
        if (o.title != QLatin1String("Home")) {
            QVERIFY(o.title.startsWith(QLatin1String("TEST ")));
            continue;
        }
        ++homes;
        QCOMPARE(o.calendarTitle, QStringLiteral("TEST Work"));
        QCOMPARE(o.location, std::nullopt);
        QCOMPARE(o.guests, 0);
        // The two spaces are the empty place of the absent location, between title and calendar.
        // With no guests, nothing follows the calendar.
        QCOMPARE(o.haystack, QStringLiteral("home  test work"));
        QVERIFY(o.isAllDay);
        QCOMPARE(o.eventID, QStringLiteral("fixture-Home"));
    }
    // Without this count the checks in the loop would pass on a table that had no such rows.
    QCOMPARE(homes, 5);
    const Occurrence *checkIn = fixtureTitled(list, "TEST Weekly check-in");
    QCOMPARE(checkIn->haystack, QStringLiteral("test weekly check-in test room 4 test work test tova brenn "
                                               "tova.brenn@example.com test ida marsh"));
    QVERIFY(checkIn->pending);
    QCOMPARE(checkIn->start, today(13, 0, 1));
    QVERIFY(fixtureTitled(list, "TEST Side meeting")->tentative);
    QCOMPARE(fixtureTitled(list, "TEST Weekly planning")->location,
             std::optional<QString>("TEST meet.google.com/tst-test-tst"));
    QCOMPARE(fixtureTitled(list, "TEST Screening (OPTIONAL, NOT REGISTERED)")->start, today(7, 30, 2));
    for (const Occurrence &o : list) {
        QCOMPARE(o.layer, AttendanceLayer::going);
        QVERIFY(!o.declined && !o.canceled);
        QVERIFY(o.timeZoneID.has_value());
    }
}

void tst_FixtureCalendar::calendarPairing()
{
    const QList<CalendarRef> first = FixtureCalendar::calendars();
    const QList<CalendarRef> second = FixtureCalendar::calendars();
    QCOMPARE(first.size(), 3);
    QCOMPARE(first[2].title, QStringLiteral("TEST Travel"));
    // The mask drops the alpha byte that rgb() puts above the red, green and blue ones.
    QCOMPARE(first[1].color.rgb() & 0xFFFFFF, 0x30D158u);
    QVERIFY(first[0].id != second[0].id); // a new id per call
    // Occurrence ids use both characters as separators, as in "evt|fixture/Summit days@".
    QVERIFY(!first[0].id.contains(QLatin1Char('|')) && !first[0].id.contains(QLatin1Char('/')));
    // Rows take their calendar by its position in the list passed in. As ids differ from call to
    // call, occurrences match a list of calendars only when given that same list.
    const QList<Occurrence> paired = FixtureCalendar::occurrences(first, today(10), zone);
    QCOMPARE(fixtureTitled(paired, "TEST Keynote")->calendarID, first[0].id);
    QCOMPARE(fixtureTitled(paired, "TEST Dinner")->calendarID, first[1].id);
    QCOMPARE(fixtureTitled(paired, "TEST Flight home")->calendarID, first[2].id);
    // With one calendar passed, position 0 still takes its id, while a row for position 1 falls
    // back to a fixed id of its own.
    const QList<Occurrence> shortList = FixtureCalendar::occurrences(first.mid(0, 1), today(10), zone);
    QCOMPARE(fixtureTitled(shortList, "TEST Keynote")->calendarID, first[0].id);
    QCOMPARE(fixtureTitled(shortList, "TEST Dinner")->calendarID, QStringLiteral("fixture-home"));
    const QList<Occurrence> none = FixtureCalendar::occurrences({}, today(10), zone);
    QCOMPARE(fixtureTitled(none, "TEST Flight home")->calendarID, QStringLiteral("fixture-travel"));
}

void tst_FixtureCalendar::repeatsAndReadOnly()
{
    const QList<Occurrence> list = FixtureCalendar::occurrences({}, today(10), zone);
    const Occurrence *gym = fixtureTitled(list, "TEST Gym");
    const Occurrence *flight = fixtureTitled(list, "TEST Flight home");
    const Occurrence *lunch = fixtureTitled(list, "TEST Lunch");
    // The rows were built before any override, and the same ones are asked about twice: with the
    // fixture off, even the gym does not count as repeating, nor the flight as read-only.
    FixtureCalendar::overrideOn(false);
    QVERIFY(!FixtureCalendar::repeats(*gym));
    QVERIFY(!FixtureCalendar::readOnly(*flight));
    FixtureCalendar::overrideOn(true);
    QVERIFY(FixtureCalendar::repeats(*gym));
    // Lunch is the counterexample, showing that switching the fixture on does not mark every row.
    QVERIFY(!FixtureCalendar::repeats(*lunch));
    QVERIFY(FixtureCalendar::readOnly(*flight));
    QVERIFY(!FixtureCalendar::readOnly(*lunch));
    QVERIFY(!FixtureCalendar::on() || FixtureCalendar::repeating().size() == 3);
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_FixtureCalendar)
#include "tst_FixtureCalendar.moc"

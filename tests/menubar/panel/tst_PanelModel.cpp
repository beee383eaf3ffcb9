/*
 * Checks the panel's date and layout arithmetic by calling static functions with made-up events
 * and a given "now", so no window or live feed is needed. Where a slot has a twin ending in _data,
 * Qt Test runs the twin first to fill a table, then runs the slot once per row. Dates come from
 * one helper and events from another, and lists are compared by event id. The default locale is
 * the shared state that matters: several of the functions under test read it, some tests change
 * it, and it is set again before every run.
 */
#include "menubar/panel/MonthCard.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/NextRow.h"
#include "menubar/panel/PanelModel.h"
#include "menubar/panel/TimelineModel.h"
#include "support/ClockWorld.h"

#include <QLocale>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// The time parts default to zero, so a call with a date alone gives midnight. The tests use that
// form both to name a day and to mark the end of the day before.
QDateTime modelAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return test::clockWorldAt(y, mo, d, h, mi, s);
}

// The id also serves as the title, so tests that order by title can still be read through ids().
// Each event gets the calendar name "Work" and no join link; a test that needs a link sets it on
// the returned event.
DayEvent modelEvent(const QString &id, const QDateTime &start, const QDateTime &end, bool allDay = false,
                    const QString &color = QStringLiteral("#112233"))
{
    return DayEvent{id, id, start, end, allDay, QStringLiteral("Work"), color, std::nullopt, {}};
}

// Keeps the order of the list, so comparing the result checks sorting and duplicates as well as
// membership.
QStringList ids(const QList<DayEvent> &events)
{
    QStringList out;
    for (const DayEvent &e : events)
        out << e.id;
    return out;
}

// Changes the default for the whole process, not for one test. A test may leave it changed,
// because init() puts en_US back before the next run.
void useLocale(const QString &name)
{
    QLocale::setDefault(QLocale(name));
}
} // namespace

// The panel's pure functions: the next meeting, dots, day lists, titles, the month grid, the
// countdowns and the timeline's slice and lanes.
class tst_PanelModel : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, ahead of the first data table, so the dates built in the tables and those built
    // in the test bodies share one clock setup.
    void initTestCase() { test::pinClockWorld(); }
    // Qt Test calls this before every slot and again before every data row, so one row's locale
    // doesn't leak into the next. A data function runs before it, under the locale the previous
    // test left, so the tables should not depend on the locale.
    void init() { useLocale(QStringLiteral("en_US")); }
    void layout_data();
    void layout();
    void nextMeeting_data();
    void nextMeeting();
    void dots();
    void dayListsSpanAndZeroLength();
    void todayTimelineAddsFinishedMonthEvents();
    void agendaPoolAndOrder();
    void dayTitle();
    void gridStart_data();
    void gridStart();
    void monthStepAndTitle();
    void weekdaysFollowFirstWeekday();
    void weekOf();
    void cardCountdown_data();
    void cardCountdown();
    void rowCountdown_data();
    void rowCountdown();
    void span_data();
    void span();
    void window_data();
    void window();
    void lanes_data();
    void lanes();
    void splitAndBlocks();
};

// The stored word must match "month" exactly, case included. Any other value here, an absent one
// too, means the layout is not the month.
void tst_PanelModel::layout_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("month");
    QTest::addRow("month") << "month" << true;
    QTest::addRow("Month is not month") << "Month" << false;
    QTest::addRow("list") << "list" << false;
    QTest::addRow("nothing") << QString() << false;
    QTest::addRow("timeline") << "timeline" << false;
}

void tst_PanelModel::layout()
{
    QFETCH(QString, stored);
    QFETCH(bool, month);
    QCOMPARE(PanelModel::isMonthLayout(stored), month);
}

// An empty expected id means that no meeting qualifies.
void tst_PanelModel::nextMeeting_data()
{
    QTest::addColumn<QList<DayEvent>>("feed");
    QTest::addColumn<QString>("expected");
    // Must stay the same instant as the one nextMeeting() passes in, since the rows are offsets
    // from it.
    const QDateTime now = modelAt(2026, 12, 10, 9, 0);
    // Stands first in the feed in the rows that use it, so a search that took the first entry
    // without checking its end would fail.
    const DayEvent ended = modelEvent("ended", now.addSecs(-3600), now.addSecs(-60));
    QTest::addRow("11 h 59 min ahead qualifies")
        << QList<DayEvent>{ended, modelEvent("far", now.addSecs(11 * 3600 + 59 * 60), now.addSecs(13 * 3600))}
        << "far";
    // The limit is exclusive: 43200 s ahead is out, while the 43140 s of the row above is in.
    QTest::addRow("exactly 12 h ahead does not")
        << QList<DayEvent>{ended, modelEvent("far", now.addSecs(12 * 3600), now.addSecs(13 * 3600))} << "";
    // The event runs from 8:00 to 10:00 around a "now" of 9:00, so being all-day is what rules it
    // out.
    QTest::addRow("all-day never") << QList<DayEvent>{modelEvent("day", now.addSecs(-3600), now.addSecs(3600),
                                                                 true)}
                                   << "";
    // Both events qualify, one begun ten minutes ago and one due in a minute, and the one listed
    // first is returned.
    QTest::addRow("running qualifies, feed order wins")
        << QList<DayEvent>{modelEvent("running", now.addSecs(-600), now.addSecs(600)),
                           modelEvent("soon", now.addSecs(60), now.addSecs(900))}
        << "running";
}

void tst_PanelModel::nextMeeting()
{
    QFETCH(QList<DayEvent>, feed);
    QFETCH(QString, expected);
    const auto next = PanelModel::nextMeeting(feed, modelAt(2026, 12, 10, 9, 0));
    // No result becomes an empty string, which is what the rows with "" expect.
    QCOMPARE(next ? next->id : QString(), expected);
}

// A day's dots are its distinct colors in feed order, three at most.
void tst_PanelModel::dots()
{
    const QDateTime d = modelAt(2026, 12, 10, 9, 0);
    // Five events share 10 December with colors a, b, a, c, d. The second "a" adds nothing and "d"
    // would be a fourth color, so a, b, c remain. The sixth event crosses midnight to test which
    // day gets its dot.
    const QList<DayEvent> feed{
        modelEvent("1", d, d.addSecs(60), false, "a"),
        modelEvent("2", d, d.addSecs(60), false, "b"),
        modelEvent("3", d, d.addSecs(60), false, "a"),
        modelEvent("4", d, d.addSecs(60), false, "c"),
        modelEvent("5", d, d.addSecs(60), false, "d"),
        modelEvent("night", modelAt(2026, 12, 11, 23, 0), modelAt(2026, 12, 12, 1, 0), false, "n")};
    const PanelModel::Dots fromFeed = PanelModel::dots(feed, {});
    QCOMPARE(PanelModel::dotsOn(fromFeed, d), (QStringList{"a", "b", "c"}));
    // The event from 23:00 to 1:00 is dotted on the day it starts and not on the next, unlike the
    // day lists, which show such an event on both days.
    QCOMPARE(PanelModel::dotsOn(fromFeed, modelAt(2026, 12, 11)), QStringList{"n"});
    QVERIFY(PanelModel::dotsOn(fromFeed, modelAt(2026, 12, 12)).isEmpty());
    // Month events, when there are any, replace the feed as the source.
    const PanelModel::Dots fromMonth = PanelModel::dots(
        feed, {modelEvent("m", modelAt(2026, 12, 20, 8), modelAt(2026, 12, 20, 9), false, "m")});
    // The feed is passed here too, yet its colors are gone from the 10th: the two sources are not
    // merged.
    QVERIFY(PanelModel::dotsOn(fromMonth, d).isEmpty());
    QCOMPARE(PanelModel::dotsOn(fromMonth, modelAt(2026, 12, 20)), QStringList{"m"});
}

// An event belongs to each day it overlaps, and a day runs from its midnight up to, but not
// including, the next.
void tst_PanelModel::dayListsSpanAndZeroLength()
{
    // Lies before every day asked about, so the special handling of today stays out of these
    // results.
    const QDateTime now = modelAt(2026, 12, 1, 12, 0);
    const QList<DayEvent> month{
        modelEvent("zero", modelAt(2026, 12, 11, 0, 0), modelAt(2026, 12, 11, 0, 0)),
        modelEvent("night", modelAt(2026, 12, 10, 23, 0), modelAt(2026, 12, 11, 1, 0)),
        modelEvent("holiday", modelAt(2026, 12, 12), modelAt(2026, 12, 15), true)};
    // The zero-length event sits exactly on the midnight that ends the 10th, so it counts for the
    // 11th alone, while "night" touches both days.
    QCOMPARE(ids(PanelModel::dayAll({}, month, modelAt(2026, 12, 10), now).timed), QStringList{"night"});
    // Both lists run by start, whatever the pool's order.
    QCOMPARE(ids(PanelModel::dayAll({}, month, modelAt(2026, 12, 11), now).timed),
             (QStringList{"night", "zero"}));
    QCOMPARE(ids(PanelModel::dayEvents({}, month, modelAt(2026, 12, 11), now).timed),
             (QStringList{"night", "zero"}));
    // An all-day event's end is exclusive: ending at midnight on the 15th, the holiday covers the
    // 12th, 13th and 14th.
    for (int day : {12, 13, 14})
        QCOMPARE(ids(PanelModel::dayEvents({}, month, modelAt(2026, 12, day), now).allDay),
                 QStringList{"holiday"});
    QVERIFY(PanelModel::dayEvents({}, month, modelAt(2026, 12, 15), now).allDay.isEmpty());
    // Without month events the feed is the pool.
    QCOMPARE(ids(PanelModel::dayAll(month, {}, modelAt(2026, 12, 10), now).timed), QStringList{"night"});
}

// For today, dayAll() takes the feed and adds month events that are already over, so the timeline
// can still show the morning.
void tst_PanelModel::todayTimelineAddsFinishedMonthEvents()
{
    const QDateTime now = modelAt(2026, 12, 10, 12, 0);
    const QList<DayEvent> feed{modelEvent("b", modelAt(2026, 12, 10, 13), modelAt(2026, 12, 10, 14)),
                               modelEvent("a", modelAt(2026, 12, 10, 11, 30), modelAt(2026, 12, 10, 12, 30))};
    // At noon "early" has ended and is added. "later" has not ended and is missing from the feed,
    // so it stays out. "a" is in both lists and must come out once.
    const QList<DayEvent> month{
        modelEvent("early", modelAt(2026, 12, 10, 7), modelAt(2026, 12, 10, 8)),
        modelEvent("later", modelAt(2026, 12, 10, 16), modelAt(2026, 12, 10, 17)),
        modelEvent("a", modelAt(2026, 12, 10, 11, 30), modelAt(2026, 12, 10, 12, 30))};
    QCOMPARE(ids(PanelModel::dayAll(feed, month, modelAt(2026, 12, 10), now).timed),
             (QStringList{"early", "a", "b"}));
}

// dayEvents() differs from dayAll() for today: it adds nothing from the month events and drops
// what has finished.
void tst_PanelModel::agendaPoolAndOrder()
{
    // Noon puts "done" (9:00 to 10:00) in the past and leaves "a" and "b" ahead.
    const QDateTime now = modelAt(2026, 12, 10, 12, 0);
    const QList<DayEvent> feed{modelEvent("b", modelAt(2026, 12, 10, 15), modelAt(2026, 12, 10, 16)),
                               modelEvent("done", modelAt(2026, 12, 10, 9), modelAt(2026, 12, 10, 10)),
                               modelEvent("a", modelAt(2026, 12, 10, 13), modelAt(2026, 12, 10, 14)),
                               modelEvent("b", modelAt(2026, 12, 10, 15), modelAt(2026, 12, 10, 16))};
    // Would still be ahead at noon, so its absence from today's result shows that the month list
    // was not consulted.
    const QList<DayEvent> month{
        modelEvent("monthOnly", modelAt(2026, 12, 10, 17), modelAt(2026, 12, 10, 18))};
    // Today: the feed alone, finished meetings left out, ids once, by start (the feed had 15:00 first).
    QCOMPARE(ids(PanelModel::dayEvents(feed, month, modelAt(2026, 12, 10), now).timed),
             (QStringList{"a", "b"}));
    // Equal starts read by title; another day takes the month events in the same order.
    const QList<DayEvent> sameStart{
        modelEvent("Standup", modelAt(2026, 12, 11, 9), modelAt(2026, 12, 11, 10)),
        modelEvent("Review", modelAt(2026, 12, 11, 11), modelAt(2026, 12, 11, 12)),
        modelEvent("Breakfast", modelAt(2026, 12, 11, 9), modelAt(2026, 12, 11, 9, 30)),
        modelEvent("Early", modelAt(2026, 12, 11, 8), modelAt(2026, 12, 11, 9))};
    // The two 9:00 events come out as Breakfast, then Standup, the reverse of their order in the
    // list, so the title breaks the tie.
    QCOMPARE(ids(PanelModel::dayEvents(feed, sameStart, modelAt(2026, 12, 11), now).timed),
             (QStringList{"Early", "Breakfast", "Standup", "Review"}));
}

// Days are compared by date, not by instant: midnight on the 10th lies before the 9:00 "now" and
// still reads as today. A day further off gets no leading word.
void tst_PanelModel::dayTitle()
{
    const QDateTime now = modelAt(2026, 12, 10, 9, 0);
    QCOMPARE(PanelModel::dayTitle(modelAt(2026, 12, 10), now), QStringLiteral("TODAY · THU, DEC 10"));
    QVERIFY(PanelModel::dayTitle(modelAt(2026, 12, 11), now).startsWith(QStringLiteral("TOMORROW · ")));
    QCOMPARE(PanelModel::dayTitle(modelAt(2026, 12, 12), now), QStringLiteral("SAT, DEC 12"));
}

// The grid starts on the locale's first weekday, on or before the 1st. Each expected last day is
// 41 days after the start.
void tst_PanelModel::gridStart_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("month");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("last");
    // February 2026 begins on a Sunday and has 28 days.
    QTest::addRow("28-day February on the first weekday")
        << "en_US" << modelAt(2026, 2, 14) << modelAt(2026, 2, 1) << modelAt(2026, 3, 14);
    // The 1st is a Sunday, the last column of a Monday-first week, so the grid goes back six days
    // to 26 January.
    QTest::addRow("Monday first, Sunday the 1st")
        << "en_GB" << modelAt(2026, 2, 14) << modelAt(2026, 1, 26) << modelAt(2026, 3, 8);
    // 1 December 2026 is a Tuesday, so a Sunday-first grid starts two days earlier. The input is
    // late on the 31st because any moment of the month must give the same grid.
    QTest::addRow("December into January")
        << "en_US" << modelAt(2026, 12, 31, 23) << modelAt(2026, 11, 29) << modelAt(2027, 1, 9);
}

void tst_PanelModel::gridStart()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, month);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, last);
    // Must come before the grid calls, which read the default locale for the first weekday.
    useLocale(locale);
    QCOMPARE(MonthGridModel::gridStart(month), start);
    const QList<QDateTime> days = MonthGridModel::days(month);
    // Six full weeks, even for the 28-day February that would fit in four, so the number of cells
    // does not change with the month.
    QCOMPARE(days.size(), 42);
    QCOMPARE(days.first(), start);
    QCOMPARE(days.last(), last);
}

// Stepping crosses the year in both directions, and startOfMonth() drops the day and the time,
// even from the last minute of the month.
void tst_PanelModel::monthStepAndTitle()
{
    QCOMPARE(MonthCard::step(modelAt(2026, 12, 1), 1), modelAt(2027, 1, 1));
    QCOMPARE(MonthCard::step(modelAt(2027, 1, 1), -1), modelAt(2026, 12, 1));
    QCOMPARE(MonthCard::title(modelAt(2026, 12, 1)), QStringLiteral("December 2026"));
    QCOMPARE(MonthGridModel::startOfMonth(modelAt(2026, 12, 31, 23, 59)), modelAt(2026, 12, 1));
}

// The letters are worked out from the current locale on each call: after the switch to en_GB the
// same function starts with Monday.
void tst_PanelModel::weekdaysFollowFirstWeekday()
{
    QCOMPARE(MonthCard::weekdays(), (QStringList{"S", "M", "T", "W", "T", "F", "S"}));
    useLocale(QStringLiteral("en_GB"));
    QCOMPARE(MonthCard::weekdays(), (QStringList{"M", "T", "W", "T", "F", "S", "S"}));
}

// One Sunday tests both ends of a week: it closes the Monday-first week begun on the 7th and opens
// the Sunday-first one. The 15:00 is dropped, as the days returned are midnights.
void tst_PanelModel::weekOf()
{
    useLocale(QStringLiteral("en_GB"));
    const QList<QDateTime> monday = MonthGridModel::weekOf(modelAt(2026, 12, 13, 15)); // a Sunday
    QCOMPARE(monday.first(), modelAt(2026, 12, 7));
    QCOMPARE(monday.last(), modelAt(2026, 12, 13));
    useLocale(QStringLiteral("en_US"));
    QCOMPARE(MonthGridModel::weekOf(modelAt(2026, 12, 13, 15)).first(), modelAt(2026, 12, 13));
}

// Minutes are rounded up, so a countdown doesn't show zero while time remains.
void tst_PanelModel::cardCountdown_data()
{
    QTest::addColumn<qint64>("startIn"); // seconds from now
    QTest::addColumn<qint64>("endIn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("urgent");
    QTest::addRow("30 s") << qint64(30) << qint64(3600) << "In 1 min" << true;
    QTest::addRow("15 min") << qint64(900) << qint64(3600) << "In 15 min" << true;
    // Urgency ends between this row and the one above: 900 s ahead is urgent, 960 s is not.
    QTest::addRow("16 min") << qint64(960) << qint64(3600) << "In 16 min" << false;
    // A whole hour leaves the minutes out instead of reading "1 hr 0 min".
    QTest::addRow("60 min") << qint64(3600) << qint64(7200) << "In 1 hr" << false;
    QTest::addRow("61 min") << qint64(3660) << qint64(7200) << "In 1 hr 1 min" << false;
    QTest::addRow("11 h 58 min") << qint64(11 * 3600 + 58 * 60) << qint64(12 * 3600) << "In 11 hr 58 min"
                                 << false;
    // A start equal to "now" counts as begun, so the text changes to the time left until the end.
    QTest::addRow("start equal to now") << qint64(0) << qint64(25 * 60) << "Under way · 25 min left" << true;
    // The time left is rounded up as well: 20 s reads as 1 min.
    QTest::addRow("20 s before the end") << qint64(-600) << qint64(20) << "Under way · 1 min left" << true;
}

void tst_PanelModel::cardCountdown()
{
    QFETCH(qint64, startIn);
    QFETCH(qint64, endIn);
    QFETCH(QString, text);
    QFETCH(bool, urgent);
    const QDateTime now = modelAt(2026, 12, 10, 9, 0);
    const DayEvent e = modelEvent("e", now.addSecs(startIn), now.addSecs(endIn));
    QCOMPARE(NextMeetingCard::countdown(e, now), text);
    QCOMPARE(NextMeetingCard::urgent(e, now), urgent);
}

// The row uses the card's rounding and its 15-minute urgency, but in capitals, and it says NOW
// once the meeting starts instead of giving the time left.
void tst_PanelModel::rowCountdown_data()
{
    QTest::addColumn<qint64>("startIn");
    QTest::addColumn<QString>("kicker");
    QTest::addColumn<bool>("urgent");
    QTest::addRow("30 s") << qint64(30) << "NEXT · IN 1 MIN" << true;
    QTest::addRow("15 min") << qint64(900) << "NEXT · IN 15 MIN" << true;
    QTest::addRow("16 min") << qint64(960) << "NEXT · IN 16 MIN" << false;
    // 3541 s rounds up to 60 minutes, and the hour form is chosen after rounding, so it reads 1 HR
    // and not 60 MIN.
    QTest::addRow("59 min 1 s rounds up") << qint64(59 * 60 + 1) << "NEXT · IN 1 HR" << false;
    QTest::addRow("61 min") << qint64(3660) << "NEXT · IN 1 HR 1 MIN" << false;
    QTest::addRow("90 min") << qint64(5400) << "NEXT · IN 1 HR 30 MIN" << false;
    QTest::addRow("120 min") << qint64(7200) << "NEXT · IN 2 HR" << false;
    QTest::addRow("start equal to now") << qint64(0) << "NOW" << true;
}

void tst_PanelModel::rowCountdown()
{
    QFETCH(qint64, startIn);
    QFETCH(QString, kicker);
    QFETCH(bool, urgent);
    const QDateTime now = modelAt(2026, 12, 10, 9, 0);
    const DayEvent e = modelEvent("e", now.addSecs(startIn), now.addSecs(startIn + 1800));
    QCOMPARE(NextRow::kicker(e, now), kicker);
    QCOMPARE(NextRow::urgent(e, now), urgent);
    // Zero is raised to one minute. kicker() does not show this at the start itself, where it says
    // NOW.
    QCOMPARE(NextRow::countdown(0), QStringLiteral("IN 1 MIN"));
}

// The link's name is preferred to the calendar's. When both are missing, the separating dot goes
// too.
void tst_PanelModel::span_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("span");
    QTest::addRow("link name") << "Work" << true << "9:00 AM to 9:30 AM · Video call";
    QTest::addRow("calendar name") << "Work" << false << "9:00 AM to 9:30 AM · Work";
    QTest::addRow("neither") << "" << false << "9:00 AM to 9:30 AM";
}

void tst_PanelModel::span()
{
    QFETCH(QString, calendar);
    QFETCH(bool, link);
    QFETCH(QString, span);
    useLocale(QStringLiteral("de_DE")); // fixed 12-hour times whatever the locale
    DayEvent e = modelEvent("e", modelAt(2026, 12, 10, 9), modelAt(2026, 12, 10, 9, 30));
    e.calendarName = calendar;
    if (link) e.join = JoinLink{QStringLiteral("https://example.com/x"), QStringLiteral("Video call")};
    QCOMPARE(NextMeetingCard::span(e), span);
}

// The slice is eight hours long in every row, starts on a whole hour and stays within the day.
void tst_PanelModel::window_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<DayEvent>>("timed");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    // Puts "now" on another day, so that the events, not the clock, decide where the slice starts.
    const QDateTime other = modelAt(2026, 12, 1, 12);
    QTest::addRow("other day, no events") << modelAt(2026, 12, 10) << other << QList<DayEvent>{}
                                          << modelAt(2026, 12, 10, 8) << modelAt(2026, 12, 10, 16);
    // 10:20 is taken down to its whole hour, giving 10:00 to 18:00.
    QTest::addRow("other day, first at 10:20")
        << modelAt(2026, 12, 10) << other
        << QList<DayEvent>{modelEvent("a", modelAt(2026, 12, 10, 10, 20), modelAt(2026, 12, 10, 11))}
        << modelAt(2026, 12, 10, 10) << modelAt(2026, 12, 10, 18);
    // Starting at 18:00 would run to 2:00 the next day, so the slice is pulled back to end at
    // midnight: 16:00 to 24:00.
    QTest::addRow("other day, first at 18:30")
        << modelAt(2026, 12, 10) << other
        << QList<DayEvent>{modelEvent("a", modelAt(2026, 12, 10, 18, 30), modelAt(2026, 12, 10, 19))}
        << modelAt(2026, 12, 10, 16) << modelAt(2026, 12, 11);
    // Today's slice starts one hour before the current whole hour: 15:10 gives 15:00, then 14:00.
    QTest::addRow("today 15:10") << modelAt(2026, 12, 10) << modelAt(2026, 12, 10, 15, 10)
                                 << QList<DayEvent>{} << modelAt(2026, 12, 10, 14)
                                 << modelAt(2026, 12, 10, 22);
    // 22:00 would be the start, but eight hours from there pass midnight, so it becomes 16:00.
    QTest::addRow("today 23:40") << modelAt(2026, 12, 10) << modelAt(2026, 12, 10, 23, 40)
                                 << QList<DayEvent>{} << modelAt(2026, 12, 10, 16) << modelAt(2026, 12, 11);
    // An hour before 0:00 would fall on the day before, so the start is held at midnight.
    QTest::addRow("today 00:20") << modelAt(2026, 12, 10) << modelAt(2026, 12, 10, 0, 20) << QList<DayEvent>{}
                                 << modelAt(2026, 12, 10) << modelAt(2026, 12, 10, 8);
}

void tst_PanelModel::window()
{
    QFETCH(QDateTime, day);
    QFETCH(QDateTime, now);
    QFETCH(QList<DayEvent>, timed);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    const TimelineModel::Window w = TimelineModel::window(day, timed, now);
    QCOMPARE(w.start, start);
    QCOMPARE(w.end, end);
}

// The first list gives each event's lane, the second how many lanes its group is split into. A
// group is a run of events linked by overlaps, so all its members share one count.
void tst_PanelModel::lanes_data()
{
    QTest::addColumn<QList<DayEvent>>("events");
    QTest::addColumn<QList<int>>("lanes");
    QTest::addColumn<QList<int>>("counts");
    const auto t = [](int h, int m) { return modelAt(2026, 12, 10, h, m); };
    // B takes lane 1 beside A. C starts when B ends and reuses that lane, and since A overlaps
    // both, all three get a count of 2.
    QTest::addRow("A, B, C share two lanes")
        << QList<DayEvent>{modelEvent("A", t(9, 0), t(11, 0)), modelEvent("B", t(9, 30), t(10, 0)),
                           modelEvent("C", t(10, 0), t(10, 30))}
        << QList<int>{0, 1, 1} << QList<int>{2, 2, 2};
    QTest::addRow("touching events are separate groups")
        << QList<DayEvent>{modelEvent("A", t(9, 0), t(10, 0)), modelEvent("B", t(10, 0), t(11, 0))}
        << QList<int>{0, 0} << QList<int>{1, 1};
    // A ends at 9:05, but its block takes up more of the scale than that and covers 9:10, so B has
    // to go beside it.
    QTest::addRow("a 5-minute event holds 15 minutes")
        << QList<DayEvent>{modelEvent("A", t(9, 0), t(9, 5)), modelEvent("B", t(9, 10), t(9, 40))}
        << QList<int>{0, 1} << QList<int>{2, 2};
    // The expected values follow the sorted output, not the input: x and y share 9:00 in two
    // lanes, then "late" stands alone with a count of 1.
    QTest::addRow("sorted by start, stable")
        << QList<DayEvent>{modelEvent("late", t(12, 0), t(13, 0)), modelEvent("x", t(9, 0), t(9, 30)),
                           modelEvent("y", t(9, 0), t(9, 30))}
        << QList<int>{0, 1, 0} << QList<int>{2, 2, 1};
    // A block is at least 20 points high, 28 4/7 minutes of the scale: a quarter hour's block reaches
    // past its end, and the next one takes the other lane rather than lying over it.
    QTest::addRow("back-to-back quarter hours sit side by side")
        << QList<DayEvent>{modelEvent("A", t(9, 0), t(9, 15)), modelEvent("B", t(9, 15), t(9, 30)),
                           modelEvent("C", t(9, 30), t(9, 45))}
        << QList<int>{0, 1, 0} << QList<int>{2, 2, 2};
    // A's block reaches about 9:28:34, so B at 9:29 just clears it and forms a group of its own.
    QTest::addRow("after a short block's least height, the lane is free again")
        << QList<DayEvent>{modelEvent("A", t(9, 0), t(9, 15)), modelEvent("B", t(9, 29), t(10, 0))}
        << QList<int>{0, 0} << QList<int>{1, 1};
    // The slice begins at 9:00: an event begun before it is drawn from the top, 20 points down.
    QTest::addRow("begun before the slice, its block starts at the top")
        << QList<DayEvent>{modelEvent("A", t(8, 0), t(9, 5)), modelEvent("B", t(9, 5), t(10, 0))}
        << QList<int>{0, 1} << QList<int>{2, 2};
}

void tst_PanelModel::lanes()
{
    QFETCH(QList<DayEvent>, events);
    QFETCH(QList<int>, lanes);
    QFETCH(QList<int>, counts);
    const auto t = [](int h, int m) { return modelAt(2026, 12, 10, h, m); };
    // The slice is fixed at 9:00 to 17:00. It matters to the result because an event begun earlier
    // is measured from the top of the slice.
    const QList<TimelineModel::Placed> placed = TimelineModel::lanes(events, {t(9, 0), t(17, 0)});
    QList<int> gotLanes;
    QList<int> gotCounts;
    for (const TimelineModel::Placed &p : placed) {
        gotLanes << p.lane;
        gotCounts << p.lanes;
    }
    QCOMPARE(gotLanes, lanes);
    QCOMPARE(gotCounts, counts);
}

void tst_PanelModel::splitAndBlocks()
{
    const auto t = [](int h, int m) { return modelAt(2026, 12, 10, h, m); };
    // Eight hours at 42 points an hour make the slice 336 points high, the figure behind the
    // heights below.
    const TimelineModel::Window w{t(9, 0), t(17, 0)};
    // The first and third events touch the slice without entering it: one ending at 9:00 counts as
    // earlier and one starting at 17:00 as later. The second crosses the edge and stays visible.
    const QList<DayEvent> timed{
        modelEvent("ends at S", t(8, 0), t(9, 0)), modelEvent("across S", t(8, 30), t(9, 30)),
        modelEvent("starts at E", t(17, 0), t(18, 0)), modelEvent("inside", t(12, 0), t(13, 0))};
    const TimelineModel::Split split = TimelineModel::split(timed, w);
    QCOMPARE(split.earlier, 1);
    QCOMPARE(split.later, 1);
    QCOMPARE(ids(split.visible), (QStringList{"across S", "inside"}));
    // An hour and a half below the top, at 42 points an hour.
    QCOMPARE(TimelineModel::y(t(10, 30), w), 63.0);
    // y() does not clamp, so a time before the slice is negative. Holding the top at 0 is left to
    // block().
    QCOMPARE(TimelineModel::y(t(8, 0), w), -42.0);

    // Chosen so that the short event is over, the long one is running and the linked one is ten
    // minutes away.
    const QDateTime now = t(9, 50);
    // A 5-minute block is drawn as 15 minutes: 0.25 x 42 - 2 = 8.5, raised to 20.
    const TimelineModel::Block shortBlock =
        TimelineModel::block({modelEvent("s", t(9, 0), t(9, 5)), 0, 1}, 300, w, now);
    QCOMPARE(shortBlock.height, 20.0);
    QVERIFY(shortBlock.past && shortBlock.compact);
    // Begun before the slice: top 0; past the end: cut at 336.
    const TimelineModel::Block across =
        TimelineModel::block({modelEvent("a", t(8, 0), t(18, 0)), 0, 2}, 300, w, now);
    QCOMPARE(across.top, 0.0);
    // The 336 points of the slice less the same 2-point gap that the short block loses.
    QCOMPARE(across.height, 334.0);
    // The widths fit 294 points shared evenly: 294 / 2 = 147 here, and 294 / 3 = 98 for the three
    // lanes below.
    QCOMPARE(across.laneWidth, 147.0);
    // A running event counts as near too. Two lanes still count as wide, while the three-lane
    // block below does not.
    QVERIFY(across.live && across.near && across.wide);
    DayEvent linked = modelEvent("j", t(10, 0), t(10, 30));
    linked.join = JoinLink{QStringLiteral("https://example.com"), QStringLiteral("Meet")};
    const TimelineModel::Block soon = TimelineModel::block({linked, 1, 3}, 300, w, now);
    QVERIFY(soon.near && soon.showJoin && !soon.wide && !soon.live);
    // Lane 1 starts one 98-point lane to the right of the 50 points where lane 0 begins.
    QCOMPARE(soon.x, 50 + 98.0);
    // The same event seen from an hour before its start: the join button doesn't wait for the
    // event to be near.
    const TimelineModel::Block hourAway = TimelineModel::block({linked, 0, 1}, 300, w, t(9, 0));
    QVERIFY(!hourAway.near && hourAway.showJoin);
    // The link is still set at 11:00, but an event that has ended no longer offers it.
    const TimelineModel::Block pastLinked = TimelineModel::block({linked, 0, 1}, 300, w, t(11, 0));
    QVERIFY(pastLinked.past && !pastLinked.showJoin);
}

// The class is declared in a .cpp file, so its generated meta-object code gets compiled through
// the include below; without that include the program would not link.
QTEST_MAIN(tst_PanelModel)
#include "tst_PanelModel.moc"

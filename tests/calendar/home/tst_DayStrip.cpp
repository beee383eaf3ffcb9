/*
 * Checks the path from calendar events to the day strip. Ticks::build turns a list of occurrences
 * into data per day, keyed like 20260311: marks for timed events, bars for all-day ones and those
 * that pass midnight, and a count. DayCell::shapes turns one such day into rectangles, and
 * DayCell::label gives its text. The last two tests show a real DayStrip and drive it through
 * setInputs and its scroll bar, watching position, focus and the edge callback. Times are Berlin
 * times, mostly on 11 March 2026, which is also the day the strip tests start on.
 */
#include "calendar/home/DayCell.h"
#include "calendar/home/DayStrip.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/Ticks.h"
#include "calendar/look/Format.h"
#include "calendar/shell/AccessibleRole.h"
#include "platform/Spring.h"

#include <QScrollBar>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// Ticks::build splits events into days in this zone. Naming it keeps the expected day keys
// independent of the zone of the machine that runs the test.
const QTimeZone stripZone("Europe/Berlin");

// The id comes from the start second alone, so events with the same start share an id. The 2,000
// copies further down have one id between them and still have to count as 2,000.
Occurrence timed(const QDateTime &start, const QDateTime &end, quint32 colour = 0x112233)
{
    Occurrence o;
    o.id = QStringLiteral("o%1").arg(start.toSecsSinceEpoch());
    o.title = QStringLiteral("Event");
    o.start = start;
    o.end = end;
    o.colorHex = colour;
    return o;
}

// The end is one second before the day after the last one begins: one day from 11 March runs from
// 00:00:00 to 23:59:59. Using startOfDay for both ends keeps this right across a clock change,
// when a day is not 24 hours long.
Occurrence allDay(const QDate &first, int days, quint32 colour)
{
    Occurrence o =
        timed(first.startOfDay(stripZone), first.addDays(days).startOfDay(stripZone).addSecs(-1), colour);
    o.isAllDay = true;
    return o;
}

// A mark as "from-to/lane", rounded to three places.
QString markText(const Ticks::Mark &mark)
{
    return QStringLiteral("%1-%2/%3").arg(mark.from, 0, 'f', 3).arg(mark.to, 0, 'f', 3).arg(mark.lane);
}

// A key without an entry gives a default Day, so a missing day reads the same here as a day
// without marks: an empty list.
QStringList marksOf(const QHash<QString, Ticks::Day> &days, const QString &key)
{
    QStringList out;
    for (const Ticks::Mark &mark : days.value(key).marks)
        out << markText(mark);
    return out;
}
} // namespace

class tst_DayStrip : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void marks_data();
    void marks();
    void crowdedDayMarks_data();
    void crowdedDayMarks();
    void barsAndCounts();
    void answersCount();
    void picture();
    void cellLabels_data();
    void cellLabels();
    void centresAndReportsEdges();
    void focusOnTheSameDayDoesNotScroll();
};

// The band runs from 07:00 to 22:00, 15 hours, and the ends of a mark are shares of it: 09:00 is
// 2/15 = 0.133 and 10:00 is 3/15 = 0.200. The least length is 0.05, which is 45 minutes of those
// 15 hours.
void tst_DayStrip::marks_data()
{
    QTest::addColumn<QList<Occurrence>>("events");
    QTest::addColumn<QStringList>("marks");
    const auto at = [](int h, int m = 0) { return berlin(2026, 3, 11, h, m); };
    // 09:30 would end the mark at 0.167, which is too short, so the end moves to 0.133 + 0.05 =
    // 0.183.
    QTest::addRow("45 minutes or less takes the least length")
        << QList<Occurrence>{timed(at(9), at(9, 30))} << QStringList{"0.133-0.183/0"};
    QTest::addRow("an hour") << QList<Occurrence>{timed(at(9), at(10))} << QStringList{"0.133-0.200/0"};
    QTest::addRow("ends before 07:00: top edge")
        << QList<Occurrence>{timed(at(5), at(6, 30))} << QStringList{"0.000-0.050/0"};
    // 22:30 would be 15.5/15, past the end of the band. The mark is pulled back so that its least
    // length still fits: 0.95 to 1.
    QTest::addRow("starts after 22:00: bottom edge")
        << QList<Occurrence>{timed(at(22, 30), at(23, 15))} << QStringList{"0.950-1.000/0"};
    QTest::addRow("23:00 to midnight: the band's last share")
        << QList<Occurrence>{timed(at(23), berlin(2026, 3, 12))} << QStringList{"0.950-1.000/0"};
    // The start is 13/15 = 0.867. Midnight read as hour 0 lies before the start, so the mark gets
    // the least length and ends at 0.917 instead of reaching 1.
    QTest::addRow("20:00 to midnight: the end reads hour 0")
        << QList<Occurrence>{timed(at(20), berlin(2026, 3, 12))} << QStringList{"0.867-0.917/0"};
    QTest::addRow("zero length at 10:00")
        << QList<Occurrence>{timed(at(10), at(10))} << QStringList{"0.200-0.250/0"};
    // The third event, 2.5/15 to 3.5/15, overlaps both others. There is no third lane, so it
    // shares lane 1 with the second.
    QTest::addRow("two overlapping take two lanes, a third overlapping the first lane 1")
        << QList<Occurrence>{timed(at(9), at(11)), timed(at(10), at(12)), timed(at(9, 30), at(10, 30))}
        << QStringList{"0.133-0.267/0", "0.200-0.333/1", "0.167-0.233/1"};
    // An end equal to the next start is no overlap, so lane 0 is free again at 10:00.
    QTest::addRow("touching events stay in lane 0")
        << QList<Occurrence>{timed(at(9), at(10)), timed(at(10), at(11))}
        << QStringList{"0.133-0.200/0", "0.200-0.267/0"};
}

void tst_DayStrip::marks()
{
    QFETCH(QList<Occurrence>, events);
    QFETCH(QStringList, marks);
    const QHash<QString, Ticks::Day> days = Ticks::build(events, stripZone, false);
    QCOMPARE(marksOf(days, QStringLiteral("20260311")), marks);
    QCOMPARE(days.value(QStringLiteral("20260311")).count, marks.size());
    QVERIFY(days.value(QStringLiteral("20260311")).bars.isEmpty());
}

void tst_DayStrip::crowdedDayMarks_data()
{
    QTest::addColumn<QList<Occurrence>>("events");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("marks");
    const auto at = [](int h, int m = 0, int s = 0) { return berlin(2026, 3, 11, h, m, s); };
    QList<Occurrence> copies;
    // The first copy takes lane 0 and the others overlap it, so they go to lane 1, where equal
    // marks become one.
    for (int i = 0; i < 2000; ++i)
        copies << timed(at(10), at(11));
    QTest::addRow("2,000 copies at 10:00 are one mark a lane")
        << copies << 2000 << QStringList{"0.200-0.267/0", "0.200-0.267/1"};
    QList<Occurrence> ticks;
    // One event a quarter of an hour: 96 * 900 s is the whole day, and the last starts at 23:45.
    // The one at i = 40 starts at 10:00 and so has the same id as the copies when both lists are
    // joined.
    for (int i = 0; i < 96; ++i)
        ticks << timed(at(0).addSecs(i * 900), at(0).addSecs(i * 900 + 1));
    QTest::addRow("96 one-second events a day keep at most the most a day keeps")
        << ticks << 96 << QStringList();
    QList<Occurrence> both = copies + ticks;
    QTest::addRow("both at once") << both << 2096 << QStringList();
}

void tst_DayStrip::crowdedDayMarks()
{
    QFETCH(QList<Occurrence>, events);
    QFETCH(int, count);
    QFETCH(QStringList, marks);
    const Ticks::Day day = Ticks::build(events, stripZone, false).value(QStringLiteral("20260311"));
    QCOMPARE(day.count, count);
    QVERIFY2(day.marks.size() <= Ticks::maxMarks, qPrintable(QString::number(day.marks.size())));
    // An empty expected list leaves the marks themselves open; such a row fixes just the count,
    // the limit and that no two marks are equal.
    if (!marks.isEmpty())
        QCOMPARE(marksOf({{QStringLiteral("20260311"), day}}, QStringLiteral("20260311")), marks);
    // No two marks look the same.
    for (qsizetype i = 0; i < day.marks.size(); ++i)
        for (qsizetype j = i + 1; j < day.marks.size(); ++j)
            QVERIFY(!(day.marks[i] == day.marks[j]));
    // The cell paints what it keeps and reads the whole count.
    DayCell cell(berlin(2026, 3, 11), day, false, false, DayStrip::cellWidth(), DayStrip::markHeight());
    // This day has no bars, so its shapes are the marks alone, one for one.
    QCOMPARE(DayCell::shapes(day, 40, 40).size(), day.marks.size());
    QVERIFY(cell.accessibleName().endsWith(QString::number(count) + QStringLiteral(" events")));
}

void tst_DayStrip::barsAndCounts()
{
    // A timed event over midnight is a bar on each day it touches.
    QHash<QString, Ticks::Day> days =
        Ticks::build({timed(berlin(2026, 3, 11, 22), berlin(2026, 3, 12, 2), 0xAA0000)}, stripZone, false);
    // 22:00 to 02:00 passes midnight. The 20:00 to 00:00 row in marks_data only reaches it and
    // stays a mark on its one day.
    QCOMPARE(days.value("20260311").bars, QList<quint32>{0xAA0000});
    QCOMPARE(days.value("20260312").bars, QList<quint32>{0xAA0000});
    QVERIFY(days.value("20260311").marks.isEmpty());
    // A zero-length event at midnight adds nothing anywhere.
    QVERIFY(Ticks::build({timed(berlin(2026, 3, 12), berlin(2026, 3, 12))}, stripZone, false).isEmpty());
    // Four all-day events: three bars, a count of four.
    QList<Occurrence> four;
    for (quint32 c : {1u, 2u, 3u, 4u})
        four << allDay(QDate(2026, 3, 11), 1, c);
    days = Ticks::build(four, stripZone, false);
    // The first three colours in list order get the bars; the fourth event shows in the count
    // alone.
    QCOMPARE(days.value("20260311").bars, (QList<quint32>{1, 2, 3}));
    QCOMPARE(days.value("20260311").count, 4);
    // A hundred days long: its first 62 days only.
    days = Ticks::build({allDay(QDate(2026, 1, 1), 100, 9)}, stripZone, false);
    // January and February have 31 + 28 = 59 days, so the 62nd day is 3 March.
    QCOMPARE(days.size(), 62);
    QVERIFY(days.contains("20260303"));
    QVERIFY(!days.contains("20260304"));
}

void tst_DayStrip::answersCount()
{
    Occurrence canceled = timed(berlin(2026, 3, 11, 9), berlin(2026, 3, 11, 10));
    canceled.canceled = true;
    Occurrence declined = timed(berlin(2026, 3, 11, 11), berlin(2026, 3, 11, 12));
    declined.declined = true;
    Occurrence maybe = timed(berlin(2026, 3, 11, 13), berlin(2026, 3, 11, 14));
    maybe.tentative = true;
    const QList<Occurrence> all{canceled, declined, maybe};
    QCOMPARE(Ticks::build(all, stripZone, false).value("20260311").count, 1);
    // With the flag on, one of the two events left out before is counted again. The tentative one
    // is last in the list and in time, so its mark comes second.
    const Ticks::Day shown = Ticks::build(all, stripZone, true).value("20260311");
    QCOMPARE(shown.count, 2);
    QCOMPARE(shown.marks.at(1).tentative, true);
    QCOMPARE(shown.marks.at(0).tentative, false);
}

void tst_DayStrip::picture()
{
    Ticks::Day day;
    day.bars = {1, 2};
    day.marks = {Ticks::Mark{3, 0.0, 0.5, 0, false}, Ticks::Mark{4, 0.2, 0.21, 1, true}};
    // Two bars of 4, each followed by a gap of 2, use up 12 of the height 46. The first mark
    // covers half of the 34 that remain, which is 17. A lane is (35 - 3) / 2 = 16 wide.
    const QList<QRectF> shapes = DayCell::shapes(day, 35, 46);
    QCOMPARE(shapes.size(), 4);
    QCOMPARE(shapes[0], QRectF(0, 0, 35, 4));
    QCOMPARE(shapes[1], QRectF(0, 6, 35, 4));
    // The band starts under the bars: 12 down, 34 high; lanes of 16 with 3 between.
    QCOMPARE(shapes[2], QRectF(0, 12, 16, 17));
    // Lane 1 starts after lane 0 and the gap, at 16 + 3 = 19. Its mark covers 0.01 of 34, about
    // 0.34, and is raised to the least height.
    QCOMPARE(shapes[3].x(), 19.0);
    QCOMPARE(shapes[3].height(), 3.0); // at least 3 high
    // A narrow picture keeps lanes of at least 4.
    QCOMPARE(DayCell::shapes(day, 6, 46).at(2).width(), 4.0);
}

void tst_DayStrip::cellLabels_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("tail");
    // A day without events reads as open, not as 0 events, and a single event takes the singular.
    QTest::addRow("no events") << 0 << ", open";
    QTest::addRow("one event") << 1 << ", 1 event";
    QTest::addRow("two events") << 2 << ", 2 events";
}

void tst_DayStrip::cellLabels()
{
    QFETCH(int, count);
    QFETCH(QString, tail);
    const QDateTime day = berlin(2026, 3, 13);
    // Compared with Format first, so the cell has to word the date as Format does, and then with a
    // literal, so a change inside Format shows up as well.
    QCOMPARE(DayCell::label(day, count), Format::fullDate(day.date()) + tail);
    QCOMPARE(DayCell::label(day, count), QStringLiteral("Friday, March 13, 2026") + tail);
}

// Edge reports wait for the landing: the strip first centres on the focused day, and until that is
// done an end in view is not reported. Afterwards scrolling to an end reports the day at that end.
void tst_DayStrip::centresAndReportsEdges()
{
    HomeWorld world;
    const HomeCalendar cal = HomeCalendar::current(0);
    QList<QDateTime> days;
    for (int i = -3; i <= 3; ++i)
        days << berlin(2026, 3, 11 + i);
    // Declared before the strip because its callbacks hold these lists by reference, so they have
    // to outlive it.
    QList<QDateTime> picked, edges;
    DayStrip strip(
        {}, {}, world.now, cal, [&](const QDateTime &d) { picked << d; },
        DayStrip::Pick([&](const QDateTime &d) { edges << d; }));
    strip.resize(420, strip.sizeHint().height());
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip, tessel::test::mustComeMs));
    QCOMPARE(DayStrip::cellWidth(), 50.0);
    QCOMPARE(DayStrip::markHeight(), 46.0);
    QVERIFY(!strip.landed());
    // The days arrive: the strip centres on the focus; both ends are in view, but it has not landed.
    strip.setInputs(days, {}, world.now, cal);
    QCoreApplication::processEvents();
    QVERIFY(edges.isEmpty());
    QTRY_VERIFY(strip.landed());
    QVERIFY(edges.isEmpty());
    QCOMPARE(strip.position(), QStringLiteral("20260311"));
    DayCell *today = strip.cell(QStringLiteral("20260311"));
    QVERIFY(today && today->isToday() && today->focused());
    QVERIFY(AccessibleRole::selected(today));
    QVERIFY(!AccessibleRole::selected(strip.cell(QStringLiteral("20260312"))));
    QCOMPARE(strip.accessibleName(), QStringLiteral("Days"));
    // Seven days fit 420 points: the content is narrower than the view.
    QVERIFY(strip.contentWidth() <= 420);
    QTest::mouseClick(strip.cell(QStringLiteral("20260313")), Qt::LeftButton);
    QCOMPARE(picked, QList<QDateTime>{berlin(2026, 3, 13)});

    // A longer strip: after landing, each time an end comes into view it is reported again.
    QList<QDateTime> month;
    for (int i = 0; i < 40; ++i)
        month << berlin(2026, 3, 1).addDays(i);
    strip.setInputs(month, {}, world.now, cal);
    QCoreApplication::processEvents();
    // Drops whatever the new days themselves reported, so that the list holds just what the scroll
    // bar moves below cause.
    edges.clear();
    strip.horizontalScrollBar()->setValue(0);
    QCOMPARE(edges, QList<QDateTime>{month.first()});
    strip.horizontalScrollBar()->setValue(strip.horizontalScrollBar()->maximum());
    QCOMPARE(edges, (QList<QDateTime>{month.first(), month.last()}));
    strip.horizontalScrollBar()->setValue(0);
    QCOMPARE(edges.size(), 3);
}

void tst_DayStrip::focusOnTheSameDayDoesNotScroll()
{
    HomeWorld world;
    // With stepped springs the test runs the frames itself, and the number stepUntilIdle returns
    // tells whether an animation was started.
    Spring::Stepped frames;
    const HomeCalendar cal = HomeCalendar::current(0);
    QList<QDateTime> month;
    for (int i = 0; i < 40; ++i)
        month << berlin(2026, 3, 1).addDays(i);
    DayStrip strip(
        month, {}, world.now, cal, [](const QDateTime &) {}, std::nullopt);
    strip.resize(420, strip.sizeHint().height());
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip, tessel::test::mustComeMs));
    QCoreApplication::processEvents();
    const int centred = strip.horizontalScrollBar()->value();
    // A value above 0 shows that the strip really scrolled and is not resting at its start.
    QVERIFY(centred > 0);
    // The focused day's cell sits in the middle.
    const qreal middle = strip.cellLeft(10) + DayStrip::cellWidth() / 2 - centred;
    // Index 10, counted from 1 March, is 11 March. The scroll bar holds whole pixels while the
    // middle of the view can fall on a half, hence the tolerance of 1.
    QVERIFY(qAbs(middle - strip.viewport()->width() / 2.0) <= 1);
    // An hour later is still the same day. No frame to step means no animation was started, not
    // even one that ends where it began.
    strip.setInputs(month, {}, world.now.addSecs(3600), cal);
    QCOMPARE(Spring::stepUntilIdle(), 0);
    QCOMPARE(strip.horizontalScrollBar()->value(), centred);
    // Another day: the strip moves there with the spring.
    strip.setInputs(month, {}, berlin(2026, 3, 25, 9), cal);
    QVERIFY(Spring::stepUntilIdle() > 0);
    QCOMPARE(strip.position(), QStringLiteral("20260325"));
    QVERIFY(strip.horizontalScrollBar()->value() > centred);
    QVERIFY(strip.cell(QStringLiteral("20260325"))->focused());
}

QTEST_MAIN(tst_DayStrip)
#include "tst_DayStrip.moc"

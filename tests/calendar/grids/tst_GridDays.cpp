/*
 * Checks the day table built from an occurrence list and a time zone: which events it hands out
 * for a day, in what order, and when a day's signature changes. The filing test runs once per data
 * row against one unsorted list, and the signature test compares tables built from lists that
 * differ in a single field.
 */
#include "GridTestWorld.h"
#include "calendar/grids/GridDays.h"
#include "calendar/model/OccurrenceList.h"

#include <QTest>

#include <algorithm>
#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using gridtest::at;
using gridtest::ids;
using gridtest::occ;

// The day table the week and day grids select from: filed by day in one zone, holding the store's
// list itself rather than a copy of every occurrence.
class tst_GridDays : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once for each row.
    void filesEachDayFromTheSharedList_data();
    void filesEachDayFromTheSharedList();
    void signatureFollowsWhatIsDrawn();
};

void tst_GridDays::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_GridDays::filesEachDayFromTheSharedList_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("showDeclined");
    QTest::addColumn<QStringList>("timed");
    QTest::addColumn<QStringList>("allDay");
    // Order follows the start: long and early at 9, late at 14, night at 23. Of the two that start
    // together, the longer comes first. The declined event is left out.
    QTest::addRow("a Monday") << QDate(2026, 3, 2) << false << QStringList{"long", "early", "late", "night"}
                              << QStringList{"holiday"};
    // The night event runs from 23:00 to 01:00, so it is filed under both days.
    QTest::addRow("the night's second day")
        << QDate(2026, 3, 3) << false << QStringList{"night"} << QStringList{};
    // Once shown, the declined event takes its place by time: its start at 10 falls between early
    // at 9 and late at 14.
    QTest::addRow("declined shown") << QDate(2026, 3, 2) << true
                                    << QStringList{"long", "early", "declined", "late", "night"}
                                    << QStringList{"holiday"};
    QTest::addRow("a day without events") << QDate(2026, 3, 9) << true << QStringList{} << QStringList{};
}

void tst_GridDays::filesEachDayFromTheSharedList()
{
    QFETCH(QDate, day);
    QFETCH(bool, showDeclined);
    QFETCH(QStringList, timed);
    QFETCH(QStringList, allDay);
    Occurrence declined = occ(QStringLiteral("declined"), at(2026, 3, 2, 10), at(2026, 3, 2, 11));
    declined.declined = true;
    // The list is deliberately out of time order, so the expected order has to come from the
    // table.
    const OccurrenceList list(QList<Occurrence>{
        occ(QStringLiteral("late"), at(2026, 3, 2, 14), at(2026, 3, 2, 15)),
        occ(QStringLiteral("night"), at(2026, 3, 2, 23), at(2026, 3, 3, 1)),
        occ(QStringLiteral("holiday"), at(2026, 3, 2), at(2026, 3, 2, 23, 59), true),
        declined,
        occ(QStringLiteral("long"), at(2026, 3, 2, 9), at(2026, 3, 2, 12)),
        occ(QStringLiteral("early"), at(2026, 3, 2, 9), at(2026, 3, 2, 10)),
    });
    const GridDays days(list, QTimeZone("Europe/Berlin"));
    // One copy of each occurrence: the table holds the store's list, not its own.
    QVERIFY(days.occurrences().sameAs(list));
    const QList<Occurrence> gotTimed = days.timed(day, showDeclined);
    QCOMPARE(ids(gotTimed), timed);
    QCOMPARE(ids(days.allDay(day, showDeclined)), allDay);
    // Handed out with their instants in UTC, the same instants as the store's.
    for (const Occurrence &o : gotTimed) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&o](const Occurrence &s) { return s.id == o.id; });
        // Must come before the comparisons, which dereference the iterator.
        QVERIFY(it != list.end());
        // QDateTime equality compares instants and would pass in any zone, so the UTC form needs
        // its own check.
        QCOMPARE(o.start.timeSpec(), Qt::UTC);
        QCOMPARE(o.start, it->start);
        QCOMPARE(o.end, it->end);
        QCOMPARE(o.title, it->title);
    }
}

void tst_GridDays::signatureFollowsWhatIsDrawn()
{
    const Occurrence lunch = occ(QStringLiteral("lunch"), at(2026, 3, 2, 12), at(2026, 3, 2, 13));
    Occurrence renamed = lunch;
    renamed.title = QStringLiteral("Late lunch");
    Occurrence declined = lunch;
    declined.declined = true;
    const QTimeZone zone("Europe/Berlin");
    const GridDays before(OccurrenceList(QList<Occurrence>{lunch}), zone);
    const QDate day(2026, 3, 2);
    // Rules out the empty signature first, as two empty ones would make the next comparison pass
    // for nothing.
    QVERIFY(!before.timedSignature(day, false).isEmpty());
    // A separately built list with equal content gives the same signature, so it depends on the
    // events and not on which list holds them.
    QCOMPARE(GridDays(OccurrenceList(QList<Occurrence>{lunch}), zone).timedSignature(day, false),
             before.timedSignature(day, false));
    QVERIFY(GridDays(OccurrenceList(QList<Occurrence>{renamed}), zone).timedSignature(day, false) !=
            before.timedSignature(day, false));
    // Declined events are shown on both sides, so the difference must come from the changed flag
    // and not from the event being filtered out.
    QVERIFY(GridDays(OccurrenceList(QList<Occurrence>{declined}), zone).timedSignature(day, true) !=
            before.timedSignature(day, true));
    // Nothing to draw gives an empty signature, both for a day without all-day events and for the
    // empty day after.
    QVERIFY(before.allDaySignature(day, false).isEmpty());
    QVERIFY(before.timedSignature(day.addDays(1), false).isEmpty());
}

QTEST_MAIN(tst_GridDays)
#include "tst_GridDays.moc"

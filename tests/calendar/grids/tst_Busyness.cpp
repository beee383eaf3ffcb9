/*
 * Checks the steps from a list of occurrences to what a day shows: booked minutes per day, the
 * level for those minutes, the level's color and the spoken text. Qt Test runs each "_data"
 * function before the test of the same name, which fetches its row by column name. One distinction
 * runs through the tables: a day without an entry is not the same as a day with 0 minutes. The
 * tables for levels and spoken text write the missing entry as -1, and the tests turn it into an
 * empty optional.
 */
#include "GridTestWorld.h"
#include "calendar/grids/Busyness.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using gridtest::at;
using gridtest::occ;

using BusyMap = QHash<QString, int>;

class tst_Busyness : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void minutes_data();
    void minutes();
    void level_data();
    void level();
    void colorOfLevel();
    void spoken_data();
    void spoken();
    void spokenKeepsFullStop();
};

void tst_Busyness::initTestCase()
{
    // Set before any row is built, because day borders and the clock change row depend on the
    // zone. The call to tzset makes the C library read the new value.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_Busyness::minutes_data()
{
    QTest::addColumn<QList<Occurrence>>("events");
    // Keys are days as yyyyMMdd. The whole map is compared, so an extra day with 0 minutes fails a
    // row just as a wrong number does.
    QTest::addColumn<BusyMap>("expected");
    const auto secs = [](const QDateTime &start, int seconds) {
        return occ("s", start, start.addSecs(seconds));
    };
    // The two cover 9:00 to 10:15 together, which is 75 minutes; adding their lengths would give
    // 90.
    QTest::addRow("30 and 60 overlapping by 15 give 75")
        << QList<Occurrence>{occ("a", at(2026, 3, 10, 9), at(2026, 3, 10, 9, 30)),
                             occ("b", at(2026, 3, 10, 9, 15), at(2026, 3, 10, 10, 15))}
        << BusyMap{{"20260310", 75}};
    // 9:00 to 11:00 is 120 minutes, and the separate half hour makes 150.
    QTest::addRow("touching meetings make one span")
        << QList<Occurrence>{occ("a", at(2026, 3, 10, 9), at(2026, 3, 10, 10)),
                             occ("b", at(2026, 3, 10, 10), at(2026, 3, 10, 11)),
                             occ("c", at(2026, 3, 10, 14), at(2026, 3, 10, 14, 30))}
        << BusyMap{{"20260310", 150}};
    QTest::addRow("a meeting inside another counts once")
        << QList<Occurrence>{occ("a", at(2026, 3, 10, 9), at(2026, 3, 10, 12)),
                             occ("b", at(2026, 3, 10, 10), at(2026, 3, 10, 11))}
        << BusyMap{{"20260310", 180}};
    QTest::addRow("23:00 to 01:00 gives 60 to each day")
        << QList<Occurrence>{occ("a", at(2026, 3, 10, 23), at(2026, 3, 11, 1))}
        << BusyMap{{"20260310", 60}, {"20260311", 60}};
    // Rounding down to 0 still leaves an entry for the day.
    QTest::addRow("29 seconds round to 0")
        << QList<Occurrence>{secs(at(2026, 3, 10, 9), 29)} << BusyMap{{"20260310", 0}};
    QTest::addRow("30 seconds round to 1")
        << QList<Occurrence>{secs(at(2026, 3, 10, 9), 30)} << BusyMap{{"20260310", 1}};
    // Both days must be missing from the map, not present with 0, or they would count as days with
    // an all-day event.
    Occurrence declined = occ("d", at(2026, 3, 10, 9), at(2026, 3, 10, 10));
    declined.declined = true;
    Occurrence canceled = occ("c", at(2026, 3, 11, 9), at(2026, 3, 11, 10));
    canceled.canceled = true;
    QTest::addRow("declined and canceled add nothing") << QList<Occurrence>{declined, canceled} << BusyMap{};
    QTest::addRow("an all-day event beside 45 minutes leaves 45")
        << QList<Occurrence>{occ("a", at(2026, 3, 10), at(2026, 3, 11), true),
                             occ("b", at(2026, 3, 10, 9), at(2026, 3, 10, 9, 45))}
        << BusyMap{{"20260310", 45}};
    // The end is exclusive: an event from the 10th to the 12th marks the 10th and the 11th.
    QTest::addRow("all-day alone gives 0 on each of its days")
        << QList<Occurrence>{occ("a", at(2026, 3, 10), at(2026, 3, 12), true)}
        << BusyMap{{"20260310", 0}, {"20260311", 0}};
    // Only the part inside the range counts: 0:00 to 2:00 on March 1 gives 120, and 23:00 to
    // midnight on February 28 gives 60. The days outside get no entry.
    QTest::addRow("clipped to the range's start and end")
        << QList<Occurrence>{occ("before", at(2026, 2, 28, 22), at(2026, 3, 1, 2)),
                             occ("after", at(2027, 2, 28, 23), at(2027, 3, 1, 3))}
        << BusyMap{{"20260301", 120}, {"20270228", 60}};
    // This is a timed event from midnight to midnight. Clocks skip from 2:00 to 3:00 that night,
    // so it lasts 1380 minutes and not 1440.
    QTest::addRow("a day of the spring clock change has 23 hours")
        << QList<Occurrence>{occ("a", at(2026, 3, 29), at(2026, 3, 30))} << BusyMap{{"20260329", 23 * 60}};
}

void tst_Busyness::minutes()
{
    QFETCH(QList<Occurrence>, events);
    QFETCH(BusyMap, expected);
    const QHash<QString, int> got =
        Busyness::minutes(events, at(2026, 3, 1), at(2027, 3, 1), QTimeZone::systemTimeZone());
    QCOMPARE(got, expected);
}

// Rows sit on both sides of each border: levels 2, 3 and 4 begin at exactly 60, 180 and 300
// minutes. Level 0 is kept for a missing entry, so 0 minutes is already level 1.
void tst_Busyness::level_data()
{
    QTest::addColumn<int>("minutes"); // -1: no entry
    QTest::addColumn<int>("level");
    QTest::addRow("no entry") << -1 << 0;
    QTest::addRow("all-day only") << 0 << 1;
    QTest::addRow("59") << 59 << 1;
    QTest::addRow("60") << 60 << 2;
    QTest::addRow("75") << 75 << 2;
    QTest::addRow("179") << 179 << 2;
    QTest::addRow("180") << 180 << 3;
    QTest::addRow("299") << 299 << 3;
    QTest::addRow("300") << 300 << 4;
    QTest::addRow("a full day") << 1440 << 4;
}

void tst_Busyness::level()
{
    QFETCH(int, minutes);
    QFETCH(int, level);
    QCOMPARE(Busyness::level(minutes < 0 ? std::nullopt : std::optional<int>(minutes)), level);
}

void tst_Busyness::colorOfLevel()
{
    TesselTheme::activateStored();
    QCOMPARE(Busyness::color(1), Theme::heat1());
    QCOMPARE(Busyness::color(4), Theme::heat4());
    QVERIFY(Busyness::color(2) != Busyness::color(3));
    // Level 0 and numbers outside 1 to 4 give a fully transparent color, not an error.
    for (const int clear : {0, 5, -1})
        QCOMPARE(Busyness::color(clear).resolve(false).alpha(), 0);
}

void tst_Busyness::spoken_data()
{
    QTest::addColumn<int>("minutes"); // -1: no entry
    QTest::addColumn<QString>("text");
    QTest::addRow("no entry") << -1 << "nothing booked";
    QTest::addRow("0") << 0 << "all-day event only";
    QTest::addRow("1") << 1 << "1 minute booked";
    QTest::addRow("2") << 2 << "2 minutes booked";
    QTest::addRow("59") << 59 << "59 minutes booked";
    QTest::addRow("60") << 60 << "1 hour booked";
    QTest::addRow("61") << 61 << "1.0 hours booked";
    QTest::addRow("90") << 90 << "1.5 hours booked";
    QTest::addRow("120") << 120 << "2 hours booked";
    QTest::addRow("125") << 125 << "2.1 hours booked";
}

void tst_Busyness::spoken()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(Busyness::spoken(minutes < 0 ? std::nullopt : std::optional<int>(minutes)), text);
}

void tst_Busyness::spokenKeepsFullStop()
{
    // German writes a decimal comma, so this default would show up in the text if the number
    // followed the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = Busyness::spoken(90);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // German set for whatever runs next.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(text, QStringLiteral("1.5 hours booked"));
}

QTEST_MAIN(tst_Busyness)
#include "tst_Busyness.moc"

/*
 * Checks the texts a world clock shows (time, day tag, offset) and the order in which the list of
 * clocks is looked up. The text tests are mostly table-driven: a data function supplies rows and
 * the slot of the same name runs once for each. The loading tests write preferences inside a
 * temporary home, call the loader and compare city names. Together they fix the lookup order: our
 * own stored list, then Brimwell's, then the built-in six.
 */
#include "menubar/clock/WorldClocks.h"
#include "platform/Defaults.h"
#include "support/BrimwellStandIn.h"
#include "support/ClockWorld.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTimeZone>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// The zone is a QVariant so that a row can also store a value of the wrong type, such as the
// number 3 in load_data().
QVariantMap worldEntry(const QString &city, const QVariant &zone)
{
    return {{QStringLiteral("city"), city}, {QStringLiteral("timezone"), zone}};
}

// Keeps list order, so comparing the result checks both which clocks were loaded and their
// sequence.
QStringList worldCities(const QList<WorldClock> &clocks)
{
    QStringList out;
    for (const WorldClock &c : clocks)
        out << c.city;
    return out;
}
} // namespace

// The panel's world clocks: their texts and where the list comes from.
class tst_WorldClocks : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the other slots; invalidZoneClock() depends on it, since it expects a time in
    // the current zone.
    void initTestCase() { test::pinClockWorld(); }
    void offsets_data();
    void offsets();
    void defaultsFromNewYork_data();
    void defaultsFromNewYork();
    void invalidZoneClock();
    void load_data();
    void load();
    void brimwellListUsedNeverSaved();
};

void tst_WorldClocks::offsets_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("here");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("expected");
    // Offsets depend on the date, so the instant is fixed in January, when London is on GMT and
    // St. John's is 3:30 behind it; in July St. John's would be 2:30 behind.
    const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), QTimeZone::utc());
    QTest::addRow("Kolkata from GMT") << QStringLiteral("Asia/Kolkata") << QStringLiteral("GMT") << winter
                                      << QStringLiteral("5:30 hours ahead");
    QTest::addRow("St. John's in winter from GMT")
        << QStringLiteral("America/St_Johns") << QStringLiteral("GMT") << winter
        << QStringLiteral("3:30 hours behind");
    QTest::addRow("one hour ahead") << QStringLiteral("Europe/Paris") << QStringLiteral("GMT") << winter
                                    << QStringLiteral("1 hour ahead");
    QTest::addRow("two hours behind") << QStringLiteral("Atlantic/South_Georgia") << QStringLiteral("GMT")
                                      << winter << QStringLiteral("2 hours behind");
    QTest::addRow("the same zone") << QStringLiteral("Europe/London") << QStringLiteral("Europe/London")
                                   << winter << QStringLiteral("Same time");
    // This zone text is only a marker: offsets() spots it and puts other zones in place of both
    // columns.
    QTest::addRow("under a minute apart")
        << QStringLiteral("UTC+00:00:30") << QStringLiteral("UTC") << winter << QStringLiteral("Same time");
}

void tst_WorldClocks::offsets()
{
    QFETCH(QString, zone);
    QFETCH(QString, here);
    QFETCH(QDateTime, at);
    QFETCH(QString, expected);
    // Not const, because the marker row replaces it below.
    QTimeZone hereZone(here.toUtf8());
    WorldClock clock{QStringLiteral("X"), zone};
    if (zone.startsWith(QLatin1String("UTC+00:00:30"))) {
        // No named zone is 30 seconds off: compare a zone with itself shifted by hand instead.
        hereZone = QTimeZone(30);
        // The clock is now at UTC and the viewer 30 seconds ahead of it; a gap under a minute must
        // read as no difference.
        clock.timezone = QStringLiteral("UTC");
    }
    // A clock with an invalid zone gives an empty offset text, so a zone missing from the system's
    // database is caught here first.
    QVERIFY(clock.tz().isValid());
    QCOMPARE(clock.offsetText(at, hereZone), expected);
}

// All rows describe one instant, 19:05 on Saturday in New York (UTC-5), which is 00:05 UTC on
// Sunday. Tokyo at UTC+9 therefore shows 9:05 AM, tagged Sunday, 14 hours ahead. The index is the
// position in the built-in list, so reordering that list breaks these rows.
void tst_WorldClocks::defaultsFromNewYork_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("offset");
    // The space and the middle dot belong to the tag itself; a clock on the viewer's own day has
    // an empty tag.
    const QString sunday = QStringLiteral(" \u00B7 Sun");
    QTest::addRow("Atlanta") << 0 << QStringLiteral("7:05 PM") << QString() << QStringLiteral("Same time");
    QTest::addRow("London") << 1 << QStringLiteral("12:05 AM") << sunday << QStringLiteral("5 hours ahead");
    QTest::addRow("Cheyenne") << 2 << QStringLiteral("5:05 PM") << QString()
                              << QStringLiteral("2 hours behind");
    QTest::addRow("Paris") << 3 << QStringLiteral("1:05 AM") << sunday << QStringLiteral("6 hours ahead");
    QTest::addRow("Athens") << 4 << QStringLiteral("2:05 AM") << sunday << QStringLiteral("7 hours ahead");
    QTest::addRow("Tokyo") << 5 << QStringLiteral("9:05 AM") << sunday << QStringLiteral("14 hours ahead");
}

void tst_WorldClocks::defaultsFromNewYork()
{
    QFETCH(int, index);
    QFETCH(QString, time);
    QFETCH(QString, tag);
    QFETCH(QString, offset);
    const QTimeZone newYork("America/New_York");
    const QDateTime at(QDate(2026, 11, 28), QTime(19, 5), newYork);
    const WorldClock clock = WorldClocks::tamselDefault().at(index);
    QCOMPARE(clock.timeText(at), time);
    QCOMPARE(clock.dayTag(at, newYork), tag);
    QCOMPARE(clock.offsetText(at, newYork), offset);
}

void tst_WorldClocks::invalidZoneClock()
{
    const WorldClock clock{QStringLiteral("Nowhere"), QStringLiteral("Mars/Olympus")};
    QVERIFY(!clock.tz().isValid());
    const QDateTime at = test::clockWorldAt(2026, 11, 28, 19, 5);
    QCOMPARE(clock.timeText(at), QStringLiteral("7:05 PM")); // the current zone
    QCOMPARE(clock.dayTag(at), QString());
    QCOMPARE(clock.offsetText(at), QString());
    // The id is the city followed directly by the zone name, even when that zone is invalid.
    QCOMPARE(clock.id(), QStringLiteral("NowhereMars/Olympus"));
}

void tst_WorldClocks::load_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("cities");
    const QStringList builtIn{QStringLiteral("Atlanta"), QStringLiteral("London"), QStringLiteral("Cheyenne"),
                              QStringLiteral("Paris"),   QStringLiteral("Athens"), QStringLiteral("Tokyo")};
    QTest::addRow("invalid zones dropped, order kept")
        << QVariant(QVariantList{worldEntry(QStringLiteral("Lima"), QStringLiteral("America/Lima")),
                                 worldEntry(QStringLiteral("Atlantis"), QStringLiteral("Ocean/Atlantis")),
                                 worldEntry(QStringLiteral("Oslo"), QStringLiteral("Europe/Oslo"))})
        << QStringList{QStringLiteral("Lima"), QStringLiteral("Oslo")};
    QTest::addRow("an entry without a city is dropped")
        << QVariant(QVariantList{QVariantMap{{QStringLiteral("timezone"), QStringLiteral("Europe/Oslo")}},
                                 worldEntry(QStringLiteral("Lima"), QStringLiteral("America/Lima"))})
        << QStringList{QStringLiteral("Lima")};
    // Lima alone would be valid, so getting the built-in cities shows that one non-string value
    // rejects the whole list, whereas an unknown zone costs only its own entry.
    QTest::addRow("a number value ignores the list")
        << QVariant(QVariantList{worldEntry(QStringLiteral("Lima"), QStringLiteral("America/Lima")),
                                 worldEntry(QStringLiteral("Oslo"), 3)})
        << builtIn;
    QTest::addRow("an empty array falls through") << QVariant(QVariantList{}) << builtIn;
    QTest::addRow("nothing stored") << QVariant() << builtIn;
}

void tst_WorldClocks::load()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, cities);
    // Made before the first write and anew for each row, so no row finds what an earlier one
    // stored.
    test::TempHome home;
    Defaults::standard().setValue(QString::fromLatin1(WorldClocks::key), stored);
    QCOMPARE(worldCities(WorldClocks::load(Defaults::standard())), cities);
}

void tst_WorldClocks::brimwellListUsedNeverSaved()
{
    test::TempHome home;
    test::BrimwellStandIn::writeDefaults(
        {{QStringLiteral("worldClocks"),
          QVariantList{worldEntry(QStringLiteral("Reykjavik"), QStringLiteral("Atlantic/Reykjavik"))}}});
    QCOMPARE(worldCities(WorldClocks::load(Defaults::standard())), QStringList{QStringLiteral("Reykjavik")});
    // Must come after the load above and before our own list is written. Since our own list wins,
    // a load that saved Brimwell's entries under our key would hide later changes to them.
    QVERIFY(!Defaults::standard().contains(QString::fromLatin1(WorldClocks::key)));
    // Our own list wins once there is one.
    Defaults::standard().setValue(
        QString::fromLatin1(WorldClocks::key),
        QVariantList{worldEntry(QStringLiteral("Lima"), QStringLiteral("America/Lima"))});
    QCOMPARE(worldCities(WorldClocks::load(Defaults::standard())), QStringList{QStringLiteral("Lima")});
}

QTEST_MAIN(tst_WorldClocks)
#include "tst_WorldClocks.moc"

/*
 * Checks how the card words an event's time and which time-zone rows it offers. A test sets the
 * computer's zone through TZ, builds a world at a moment whose zone is named outright, changes the
 * occurrence and then asks a new card. Before every test, and every row of a table, the zone goes
 * back to Berlin and a new home replaces the old, because some tests change TZ or store settings.
 * The dates are picked around the clock changes of 2026: New York moves on 8 March and Berlin on
 * 29 March, so for three weeks they are five hours apart, not six.
 */
#include "calendar/detail/EventDetailModel.h"
#include "calendar/detail/Zones.h"
#include "calendar/look/Format.h"
#include "platform/Defaults.h"
#include "support/CardWorld.h"
#include "support/TempHome.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::CardWorld;

// The card's when line, the note that the event belongs to another zone, and its time-zone rows.
class tst_WhenAndZones : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void when_data();
    void when();
    void zoneNote_data();
    void zoneNote();
    void showZones();
    void eventZoneRow_data();
    void eventZoneRow();
    void addedCitiesShowOnce();
    void losAngelesEveningInJanuary();
    void ownZoneAloneIsOneRow();
    void storedCities();
    void city_data();
    void city();

private:
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// Moves the computer to another zone for the whole process. It has to run before the card is
// built; init() undoes it for the next test.
void zonesUserIn(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The zone is an IANA name and travels with the result, so values made in the data functions do
// not depend on TZ.
QDateTime zonesAt(const char *zone, int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(zone));
}

// Puts a row into one string: zone, note or "-", shift in days, day or night, whether it can be
// removed, and the times. Each arg() call fills the lowest numbers still open, so the calls must
// keep the order of the fields.
QStringList zonesSummary(const QList<ZoneRow> &rows)
{
    QStringList out;
    for (const ZoneRow &r : rows) {
        out.append(QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(r.id, r.note.value_or(QStringLiteral("-")))
                       .arg(r.dayShift)
                       .arg(r.daytime ? "day" : "night")
                       .arg(r.removable ? "removable" : "fixed", r.span));
    }
    return out;
}
} // namespace

void tst_WhenAndZones::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_WhenAndZones::init()
{
    // Hidden rows and added cities are stored settings. Without a new home, showZones() and
    // storedCities() could affect later tests.
    m_home = std::make_unique<test::TempHome>();
    zonesUserIn("Europe/Berlin");
}

void tst_WhenAndZones::cleanup()
{
    m_home.reset();
}

void tst_WhenAndZones::when_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("when");
    const auto berlin = [](int day, int hour, int minute = 0) {
        return zonesAt("Europe/Berlin", 2026, 3, day, hour, minute);
    };
    // Both ends are in the morning, so AM is written once.
    QTest::addRow("an hour") << berlin(10, 9) << berlin(10, 10) << false
                             << QStringLiteral("Tuesday, March 10, 2026, 9 to 10 AM (1 hr)");
    // An end at midnight belongs to the day before. Taken literally, 11 March 0:00 would make this
    // a two-day event.
    QTest::addRow("23:00 to midnight is one day")
        << berlin(10, 23) << berlin(11, 0) << false
        << QStringLiteral("Tuesday, March 10, 2026, 11 PM to 12 AM (1 hr)");
    // Start and end are the same moment, so an end moved back would come before its start.
    QTest::addRow("zero length is one day, its end not moved back")
        << berlin(10, 10) << berlin(10, 10) << false
        << QStringLiteral("Tuesday, March 10, 2026, 10 to 10 AM (0 min)");
    // Once two dates are named, the length in brackets is left out.
    QTest::addRow("past midnight names both days")
        << berlin(10, 23) << berlin(11, 0, 30) << false
        << QStringLiteral("Tuesday, March 10, 2026 11 PM to Wednesday, March 11, 2026 12:30 AM");
    // The end of an all-day event is exclusive: 10 March 0:00 to 11 March 0:00 is the 10th alone.
    QTest::addRow("one all-day day") << berlin(10, 0) << berlin(11, 0) << true
                                     << QStringLiteral("Tuesday, March 10, 2026, all day");
    QTest::addRow("two all-day days ending at midnight")
        << berlin(9, 0) << berlin(11, 0) << true
        << QStringLiteral("Monday, March 9, 2026 to Tuesday, March 10, 2026, all day");
    // 23:59:59 on the 10th must read the same as midnight of the 11th in the row above, since both
    // forms of end occur.
    QTest::addRow("an all-day end kept as the last second")
        << berlin(9, 0) << berlin(10, 23, 59).addSecs(59) << true
        << QStringLiteral("Monday, March 9, 2026 to Tuesday, March 10, 2026, all day");
}

void tst_WhenAndZones::when()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    QFETCH(QString, when);
    // at() already gives the occurrence an end, so the row's own end is set afterwards.
    CardWorld world = CardWorld::at(start);
    world.occurrence.end = end;
    world.occurrence.isAllDay = allDay;
    QCOMPARE(world.card().when(), when);
}

void tst_WhenAndZones::zoneNote_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("eventZone");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("note");
    // The times are those of the event's zone. In Berlin the same hour is 2 to 3 PM.
    QTest::addRow("New York seen from Berlin")
        << QByteArray("Europe/Berlin") << QStringLiteral("America/New_York") << false
        << QStringLiteral("9 to 10 AM New York time");
    // Zones are compared by their offset and not by name: a note that repeats the times already
    // shown would tell the user nothing.
    QTest::addRow("same offset, another name")
        << QByteArray("America/Toronto") << QStringLiteral("America/New_York") << false << QString();
    QTest::addRow("the user's own zone")
        << QByteArray("America/New_York") << QStringLiteral("America/New_York") << false << QString();
    QTest::addRow("all day") << QByteArray("Europe/Berlin") << QStringLiteral("America/New_York") << true
                             << QString();
    QTest::addRow("no zone") << QByteArray("Europe/Berlin") << QString() << false << QString();
    QTest::addRow("a zone nobody knows")
        << QByteArray("Europe/Berlin") << QStringLiteral("Office/Time") << false << QString();
    // An offset is no place, so there is no city to name in a note.
    QTest::addRow("a fixed offset") << QByteArray("Europe/Berlin") << QStringLiteral("UTC+05:30") << false
                                    << QString();
}

void tst_WhenAndZones::zoneNote()
{
    QFETCH(QByteArray, user);
    QFETCH(QString, eventZone);
    QFETCH(bool, allDay);
    QFETCH(QString, note);
    zonesUserIn(user);
    // The moment is the same in every row; only the zone identifier and the user's zone vary.
    CardWorld world = CardWorld::at(zonesAt("America/New_York", 2026, 3, 16, 9));
    world.occurrence.isAllDay = allDay;
    // An empty string in the table stands for an occurrence without a zone, so the field is left
    // unset.
    if (!eventZone.isEmpty()) world.occurrence.timeZoneID = eventZone;
    // A missing note is compared as an empty string.
    QCOMPARE(world.card().zoneNote().value_or(QString()), note);
}

void tst_WhenAndZones::showZones()
{
    CardWorld world = CardWorld::at(zonesAt("Europe/Berlin", 2026, 3, 10, 9));
    EventDetailModel card = world.card();
    QVERIFY(!card.showZones()); // one row only
    card.setZonesAsked(true);
    QVERIFY(card.showZones());
    // Hiding wins over having asked, and it is written to the stored settings as well as to this
    // card.
    card.setZonesHidden(true);
    QVERIFY(!card.showZones());
    QCOMPARE(Defaults::standard().boolValue(Zones::hiddenKey()), std::optional<bool>(true));
    // Put back because the stored setting outlasts this card, and the next ones are expected to
    // show their rows.
    card.setZonesHidden(false);

    world.occurrence.timeZoneID = QStringLiteral("America/New_York");
    EventDetailModel other = world.card();
    QVERIFY(other.showZones()); // two rows

    // An all-day event has no hour to convert, so neither the second zone nor asking brings the
    // rows out.
    world.occurrence.isAllDay = true;
    EventDetailModel allDay = world.card();
    allDay.setZonesAsked(true);
    QVERIFY(!allDay.showZones());
}

void tst_WhenAndZones::eventZoneRow_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("eventZone");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QStringList>("rows");
    const QDateTime berlinMorning = zonesAt("Europe/Berlin", 2026, 3, 10, 9);
    // Paris and Berlin share an offset for the whole event, so the event's zone gets no row of its
    // own.
    QTest::addRow("Berlin seen from Paris")
        << QByteArray("Europe/Paris") << QStringLiteral("Europe/Berlin") << berlinMorning << qint64(60)
        << QStringList{QStringLiteral("Europe/Paris|This computer|0|day|fixed|9 to 10 AM")};
    // The computer's row comes first. 9:00 in Berlin is 8:00 UTC, and New York, on summer time
    // since two days before, reads 4:00.
    QTest::addRow("Berlin seen from New York")
        << QByteArray("America/New_York") << QStringLiteral("Europe/Berlin") << berlinMorning << qint64(60)
        << QStringList{QStringLiteral("America/New_York|This computer|0|night|fixed|4 to 5 AM"),
                       QStringLiteral("Europe/Berlin|The event's time zone|0|day|fixed|9 to 10 AM")};
    // Lagos keeps +1 all year; Berlin moves to +2 at 02:00 on 29 March: equal at the start only.
    QTest::addRow("a daylight-saving change inside the event")
        << QByteArray("Europe/Berlin") << QStringLiteral("Africa/Lagos")
        << zonesAt("Europe/Berlin", 2026, 3, 29, 1) << qint64(120)
        << QStringList{QStringLiteral("Europe/Berlin|This computer|0|night|fixed|1 to 4 AM"),
                       QStringLiteral("Africa/Lagos|The event's time zone|0|night|fixed|1 to 3 AM")};
}

void tst_WhenAndZones::eventZoneRow()
{
    QFETCH(QByteArray, user);
    QFETCH(QString, eventZone);
    QFETCH(QDateTime, start);
    QFETCH(qint64, minutes);
    QFETCH(QStringList, rows);
    zonesUserIn(user);
    // The length matters when the clocks change. From 1:00 on 29 March, 120 minutes end at 2:00
    // UTC, which is 4:00 in Berlin but 3:00 in Lagos. Comparing offsets at the start alone would
    // merge the two rows.
    CardWorld world = CardWorld::at(start, minutes);
    world.occurrence.timeZoneID = eventZone;
    QCOMPARE(zonesSummary(world.card().zoneRows()), rows);
}

void tst_WhenAndZones::addedCitiesShowOnce()
{
    const QDateTime start = zonesAt("America/New_York", 2026, 3, 16, 9);
    // The computer's zone is passed in here, not read from TZ. Of five added cities one row
    // results: Berlin and New York are there already, one name is unknown, and Tokyo comes twice.
    // 9:00 in New York is 13:00 UTC, so Tokyo reads 10 PM on the same date. Only an added city can
    // be removed.
    const QList<ZoneRow> rows = Zones::rows(
        start, start.addSecs(3600), QStringLiteral("America/New_York"),
        {QStringLiteral("Europe/Berlin"), QStringLiteral("America/New_York"), QStringLiteral("Nowhere/City"),
         QStringLiteral("Asia/Tokyo"), QStringLiteral("Asia/Tokyo")},
        QTimeZone("Europe/Berlin"));
    QCOMPARE(zonesSummary(rows),
             QStringList({QStringLiteral("Europe/Berlin|This computer|0|day|fixed|2 to 3 PM"),
                          QStringLiteral("America/New_York|The event's time zone|0|day|fixed|9 to 10 AM"),
                          QStringLiteral("Asia/Tokyo|-|0|night|removable|10 to 11 PM")}));
}

void tst_WhenAndZones::losAngelesEveningInJanuary()
{
    zonesUserIn("America/Los_Angeles");
    // 20:00 at -8 is 4:00 UTC on the 16th. Tokyo and London are both a date ahead, but one is in
    // daylight and the other in the night.
    const QDateTime start = zonesAt("America/Los_Angeles", 2026, 1, 15, 20);
    CardWorld world = CardWorld::at(start);
    world.occurrence.timeZoneID = QStringLiteral("America/Los_Angeles");
    EventDetailModel card = world.card();
    card.setExtras({QStringLiteral("Asia/Tokyo"), QStringLiteral("Europe/London")});
    const QList<ZoneRow> rows = card.zoneRows();
    // The event's zone is the computer's, so the two share a row and the added cities follow in
    // the order given.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1].id, QStringLiteral("Asia/Tokyo"));
    QCOMPARE(rows[1].dayShift, 1);
    QVERIFY(rows[1].daytime); // 13:00 there
    QCOMPARE(rows[2].id, QStringLiteral("Europe/London"));
    QCOMPARE(rows[2].dayShift, 1);
    QVERIFY(!rows[2].daytime); // 04:00 there
    // The second zone is the one compared against. Honolulu reads 18:00, still the 15th as in Los
    // Angeles.
    QCOMPARE(Zones::dayShift(start, QTimeZone("Pacific/Honolulu"), QTimeZone("America/Los_Angeles")), 0);
    // Nineteen hours earlier is 9:00 UTC on the 15th: 23:00 on the 14th in Honolulu and 18:00 on
    // the 15th in Tokyo, hence one day back.
    QCOMPARE(
        Zones::dayShift(start.addSecs(-19 * 3600), QTimeZone("Pacific/Honolulu"), QTimeZone("Asia/Tokyo")),
        -1);
}

void tst_WhenAndZones::ownZoneAloneIsOneRow()
{
    CardWorld world = CardWorld::at(zonesAt("Europe/Berlin", 2026, 3, 10, 9));
    world.occurrence.timeZoneID = QStringLiteral("Europe/Berlin");
    const QList<ZoneRow> rows = world.card().zoneRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().city, QStringLiteral("Berlin"));
    // When both zones are the same, the note for the computer wins over the one for the event.
    QCOMPARE(rows.first().note, std::optional<QString>(QStringLiteral("This computer")));
    QVERIFY(!rows.first().removable);
}

void tst_WhenAndZones::storedCities()
{
    QVERIFY(Zones::extras().isEmpty());
    const QStringList seven = Zones::offered().mid(0, 7);
    // One more than the limit of six. The first six are kept, and the cut happens on storing: the
    // saved list itself has six entries.
    Zones::setExtras(seven);
    QCOMPARE(Zones::extras(), seven.mid(0, 6));
    QCOMPARE(Defaults::standard().arrayValue(Zones::extrasKey())->size(), 6);
    // A card starts from the stored cities and keeps its own copy.
    CardWorld world = CardWorld::at(zonesAt("Europe/Berlin", 2026, 3, 10, 9));
    EventDetailModel card = world.card();
    QCOMPARE(card.extras(), seven.mid(0, 6));
    // Writes past setExtras() to store a value of the wrong kind. It reads as no cities, which
    // also shows that extras() looks at the stored value on each call.
    Defaults::standard().setValue(Zones::extrasKey(), QStringLiteral("Asia/Tokyo"));
    QVERIFY(Zones::extras().isEmpty());
    // One entry that is no string discards the whole list; Tokyo is not rescued from it.
    Defaults::standard().setValue(Zones::extrasKey(), QVariantList{QStringLiteral("Asia/Tokyo"), 3});
    QVERIFY(Zones::extras().isEmpty());
    QCOMPARE(card.extras(), seven.mid(0, 6));
    // The number and both ends pin the offered list, so adding, removing or moving a city there
    // can fail this test.
    QCOMPARE(Zones::offered().size(), 18);
    QCOMPARE(Zones::offered().first(), QStringLiteral("America/Los_Angeles"));
    QCOMPARE(Zones::offered().last(), QStringLiteral("Pacific/Honolulu"));
}

void tst_WhenAndZones::city_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("city");
    QTest::addRow("two pieces") << QStringLiteral("America/New_York") << QStringLiteral("New York");
    // The city is the last piece, with underscores turned into spaces; a region in the middle is
    // dropped.
    QTest::addRow("three pieces") << QStringLiteral("America/Argentina/Buenos_Aires")
                                  << QStringLiteral("Buenos Aires");
    QTest::addRow("one piece") << QStringLiteral("UTC") << QStringLiteral("UTC");
    // The empty piece after the slash is skipped and the one before it taken.
    QTest::addRow("trailing slash") << QStringLiteral("Europe/Paris/") << QStringLiteral("Paris");
    // With no piece left, the identifier comes back unchanged.
    QTest::addRow("only slashes") << QStringLiteral("//") << QStringLiteral("//");
    QTest::addRow("empty") << QString() << QString();
}

void tst_WhenAndZones::city()
{
    QFETCH(QString, identifier);
    QFETCH(QString, city);
    QCOMPARE(Zones::city(identifier), city);
}

QTEST_GUILESS_MAIN(tst_WhenAndZones)
#include "tst_WhenAndZones.moc"

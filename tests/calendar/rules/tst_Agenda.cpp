/*
 * Checks how `Agenda` turns occurrences into days of banners and rows, into density marks and into
 * section keys, using fixed dates in 2026 so that no result hangs on today's date. Small builders
 * make the occurrences, a build or density call takes them over a range, and the helpers flatten
 * the outcome into lists of strings that one comparison can check whole. The tests that measure
 * work share one process-wide counter, fed by a replacement `mktime`: they set local time to
 * Berlin, prepare their data, zero the counter, make the one call to be measured and then read it.
 * The last tests cover the ordering, equality and naming rules the agenda's data rests on.
 */
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/rules/Agenda.h"
#include "calendar/rules/LocalInstants.h"

#include <QTest>
#include <QTimeZone>

#include <atomic>
#include <ctime>
#include <dlfcn.h>

using namespace tessel::calendar;

namespace {
// Qt asks the C library's `mktime` for the offset of each date-time in local time it converts, and
// each call looks at the zone file again: the count of those calls is the agenda's work over events
// kept in local time, as floating and all-day events are.
std::atomic<qint64> agendaLocalReads{0};
} // namespace

// Takes the place of the C library's function for callers that reach it through dynamic linking,
// which is how calls made inside Qt get counted. C linkage is needed because the symbol must bear
// exactly this name. The argument and the result pass through untouched, so conversions come out
// as they would without the counter.
extern "C" time_t mktime(struct tm *tm)
{
    using Real = time_t (*)(struct tm *);
    // `RTLD_NEXT` looks for the symbol after this module in the search order; a plain call to
    // `mktime` here would come back to this same function and recurse without end. The static is
    // initialised once, so later calls cost only the count and the forwarding.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mktime"));
    ++agendaLocalReads;
    return real(tm);
}

namespace {
// A named zone, so a date-time made with it means the same instant whatever local time the process
// runs on.
const QTimeZone berlinZone("Europe/Berlin");

// The C library's local time is Berlin's while one lives, so that the reads the agenda makes through
// it can be counted; the zone before it comes back as it goes.
class BerlinClock
{
public:
    // The old value is read in the initialiser, before the body overwrites it.
    BerlinClock() : m_zone(qgetenv("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        // The C library keeps its own parsed copy of the zone, so a changed `TZ` is put into
        // effect explicitly.
        tzset();
    }
    ~BerlinClock()
    {
        qputenv("TZ", m_zone);
        tzset();
    }
    // Each instance writes `TZ` when it dies, so a copy would write it a second time, at a moment
    // nobody expects.
    BerlinClock(const BerlinClock &) = delete;
    BerlinClock &operator=(const BerlinClock &) = delete;

private:
    QByteArray m_zone;
};

// The day comes first and the month last, with March as its default: `at(10, 9)` is 10 March at
// 09:00, while `at(1, 0, 0, 1)` is midnight on 1 January.
QDateTime at(int day, int hour, int minute = 0, int month = 3)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), berlinZone);
}

// The id is built from calendar and title, so "Late" in the default calendar gets `evt|cal/Late`,
// and two occurrences with the same title and calendar share an id. Start and end are taken as
// given, even with the end before the start, which the density test relies on. Fields not set here
// keep their defaults; tests change them afterwards.
Occurrence occ(const QString &title, const QDateTime &start, const QDateTime &end, bool allDay = false,
               const QString &calendar = QStringLiteral("cal"), quint32 color = 0x111111)
{
    Occurrence o;
    o.id = QStringLiteral("evt|") + calendar + QLatin1Char('/') + title;
    o.title = title;
    o.start = start;
    o.end = end;
    o.isAllDay = allDay;
    o.calendarID = calendar;
    o.colorHex = color;
    return o;
}

// Event rows give their title and other rows their id, such as `now` or `empty-row`, so a single
// comparison covers both the order and the kind of the rows. Banners are left out and have to be
// checked apart.
QStringList rowIds(const AgendaDay &day)
{
    QStringList out;
    for (const AgendaDay::Row &r : day.rows)
        out << (r.kind == AgendaDay::Row::Kind::event ? r.occurrence().title : r.id());
    return out;
}

QStringList titles(const QList<Occurrence> &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out << o.title;
    return out;
}
} // namespace

// Qt Test runs each private slot as a test of its own, in the order declared. A slot ending in
// `_data` is not a test: it fills the table for the slot of the same name, which then runs once
// for each row.
class tst_Agenda : public QObject
{
    Q_OBJECT
private slots:
    void dayKey();
    void bareDays();
    void midnightEnds_data();
    void midnightEnds();
    void nowRowPlace_data();
    void nowRowPlace();
    void declinedHiddenUnlessShown();
    void crowdedDaysReadEachTimeOnce_data();
    void crowdedDaysReadEachTimeOnce();
    void aLaterBuildReadsOnlyNewWallClocks();
    void localInstantsAreQtsOwn_data();
    void localInstantsAreQtsOwn();
    void sortOrders();
    void rowsShareTheListsOccurrences();
    void densityColoursAndCounts();
    void densityInvertedAndMidnight();
    void sectionLookup();
    void isRunningBounds();
    void occurrenceAndCalendarOrder();
    void canonicalEqualityAndHash();
    void layerRawValues();
};

void tst_Agenda::dayKey()
{
    QCOMPARE(Agenda::key(at(5, 12), berlinZone), QStringLiteral("20260305"));
    // 23:30 UTC on 4 March is already 5 March in Berlin.
    QCOMPARE(Agenda::key(QDateTime(QDate(2026, 3, 4), QTime(23, 30), QTimeZone::utc()), berlinZone),
             QStringLiteral("20260305"));
    // The year is padded to four digits, so year 12 gives `0012`. With a fixed width and the year
    // first, keys sorted as text are also in date order.
    QCOMPARE(Agenda::key(QDateTime(QDate(12, 1, 2), QTime(12, 0), berlinZone), berlinZone),
             QStringLiteral("00120102"));
}

// With no occurrences, a day appears only if it is today within the range or is asked for by key.
// Today gets the `now` row as well as `empty-row`; a day that is merely asked for gets `empty-row`
// alone. Asking for today by key changes nothing and adds no second day.
void tst_Agenda::bareDays()
{
    const QList<AgendaDay> today = Agenda::build({}, at(1, 0), at(8, 0), at(3, 10), berlinZone, false);
    QCOMPARE(today.size(), 1);
    QCOMPARE(today[0].key, QStringLiteral("20260303"));
    QVERIFY(today[0].isToday);
    QCOMPARE(rowIds(today[0]), (QStringList{"now", "empty-row"}));
    QVERIFY(today[0].banners.isEmpty());
    QVERIFY(Agenda::build({}, at(10, 0), at(12, 0), at(3, 10), berlinZone, false).isEmpty());
    const QList<AgendaDay> included =
        Agenda::build({}, at(10, 0), at(12, 0), at(3, 10), berlinZone, false, QStringLiteral("20260311"));
    QCOMPARE(included.size(), 1);
    QCOMPARE(rowIds(included[0]), QStringList{"empty-row"});
    QCOMPARE(Agenda::build({}, at(1, 0), at(8, 0), at(3, 10), berlinZone, false, QStringLiteral("20260303")),
             today);
}

// The end of an occurrence is exclusive: one that ends at 00:00 on the 11th does not touch the
// 11th, while one minute more puts it there as a banner. The last row covers all-day events stored
// with an inclusive end, 23:00 plus 3,599 seconds being 23:59:59.
void tst_Agenda::midnightEnds_data()
{
    QTest::addColumn<Occurrence>("o");
    QTest::addColumn<QStringList>("day1Rows");
    QTest::addColumn<int>("day2Banners");
    QTest::addRow("23:00-00:00 is a row of its own day only")
        << occ("Late", at(10, 23), at(11, 0)) << QStringList{"Late"} << 0;
    QTest::addRow("23:00-00:01 is a row and a banner on the next day")
        << occ("Late", at(10, 23), at(11, 0, 1)) << QStringList{"Late"} << 1;
    QTest::addRow("all-day ending at the next midnight")
        << occ("Trip", at(10, 0), at(11, 0), true) << QStringList{} << 0;
    QTest::addRow("all-day ending at 23:59:59")
        << occ("Trip", at(10, 0), at(10, 23).addSecs(3599), true) << QStringList{} << 0;
}

void tst_Agenda::midnightEnds()
{
    QFETCH(Occurrence, o);
    QFETCH(QStringList, day1Rows);
    QFETCH(int, day2Banners);
    // Now is 1 March, outside the range, so no `now` row or bare today gets into the days
    // compared.
    const QList<AgendaDay> days = Agenda::build({o}, at(10, 0), at(13, 0), at(1, 9), berlinZone, false);
    QVERIFY(!days.isEmpty());
    QCOMPARE(days[0].key, QStringLiteral("20260310"));
    QCOMPARE(rowIds(days[0]), day1Rows);
    QCOMPARE(days[0].banners.size(), o.isAllDay ? 1 : 0);
    // A missing second day counts as no banners, which keeps the lookup within the list when only
    // one day is built.
    const int next =
        days.size() > 1 && days[1].key == QLatin1String("20260311") ? int(days[1].banners.size()) : 0;
    QCOMPARE(next, day2Banners);
    // The range runs on to the 13th, so this also proves that days nothing touches are left out.
    QCOMPARE(days.size(), 1 + day2Banners);
}

void tst_Agenda::nowRowPlace_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("rows");
    QTest::addRow("between") << at(3, 9, 30) << QStringList{"Eight", "now", "Two"};
    QTest::addRow("before all") << at(3, 7) << QStringList{"now", "Eight", "Two"};
    QTest::addRow("exactly at a start: after it") << at(3, 14) << QStringList{"Eight", "Two", "now"};
}

void tst_Agenda::nowRowPlace()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, rows);
    // Given with the later event first, so the expected rows also depend on the build sorting
    // them.
    const QList<Occurrence> list{occ("Two", at(3, 14), at(3, 15)), occ("Eight", at(3, 8), at(3, 9))};
    const QList<AgendaDay> days = Agenda::build(list, at(3, 0), at(4, 0), now, berlinZone, false);
    QCOMPARE(days.size(), 1);
    QCOMPARE(rowIds(days[0]), rows);
    // With no rows to stand among, the place is the front.
    QCOMPARE(Agenda::nowIndex({}, now), 0);
}

void tst_Agenda::crowdedDaysReadEachTimeOnce_data()
{
    QTest::addColumn<QList<Occurrence>>("events");
    QTest::addColumn<int>("banners"); // in all the days
    QTest::addColumn<int>("rows");    // event rows in all the days
    QTest::addColumn<int>("walls");   // the wall clocks the events start and end at
    // In local time, as the store keeps floating and all-day events; the process runs on Berlin time.
    const auto local = [](const QDate &day, int seconds) { return day.startOfDay().addSecs(seconds); };
    const QDate crowded(2026, 3, 11);
    QList<Occurrence> allDay;
    QList<Occurrence> copies;
    QList<Occurrence> ticks;
    // However many events there are, each of these two sets uses only two wall clocks: midnight on
    // the 11th and on the 12th for the all-day ones, and 10:00 (36,000 seconds) and 11:00 (39,600
    // seconds) for the copies.
    for (int i = 0; i < 2000; ++i) {
        allDay << occ(QStringLiteral("Holiday %1").arg(i), local(crowded, 0), local(crowded.addDays(1), 0),
                      true);
        copies << occ(QStringLiteral("Sync %1").arg(i), local(crowded, 36000), local(crowded, 39600));
    }
    // Here hardly any time is shared: 90 days of 96 quarter-hours make 8,640 events, with a start
    // and an end one second later for each, so up to 17,280 wall clocks.
    for (int d = 0; d < 90; ++d)
        for (int i = 0; i < 96; ++i)
            ticks << occ(QStringLiteral("Tick %1.%2").arg(d).arg(i),
                         local(QDate(2026, 3, 1).addDays(d), i * 900),
                         local(QDate(2026, 3, 1).addDays(d), i * 900 + 1));
    QTest::addRow("2,000 all-day events on one day") << allDay << 2000 << 0 << 2;
    QTest::addRow("2,000 copies of one meeting at 10:00") << copies << 0 << 2000 << 2;
    QTest::addRow("96 one-second events every day") << ticks << 0 << 96 * 90 << 2 * 96 * 90;
    // The wall clocks are simply added up, though some coincide: tick 40 of 11 March starts at
    // 10:00, as the copies do. That does no harm, since the number serves only as an upper limit.
    QTest::addRow("all three") << allDay + copies + ticks << 2000 << 2000 + 96 * 90 << 4 + 2 * 96 * 90;
    // From 2 March up to, but not including, 2 April is 31 days, hence 31 banners from just two
    // wall clocks.
    QTest::addRow("a month-long event")
        << QList<Occurrence>{occ("Trip", local(QDate(2026, 3, 2), 0), local(QDate(2026, 4, 2), 0), true)}
        << 31 << 0 << 2;
}

void tst_Agenda::crowdedDaysReadEachTimeOnce()
{
    QFETCH(QList<Occurrence>, events);
    QFETCH(int, banners);
    QFETCH(int, rows);
    QFETCH(int, walls);
    const BerlinClock clock;
    const OccurrenceList list(events);
    const QDateTime from = QDate(2026, 3, 1).startOfDay(berlinZone);
    const QDateTime to = QDate(2026, 5, 30).startOfDay(berlinZone);
    // Zeroed after the list and the range are made, so that conversions made while preparing them
    // are not charged to the build.
    agendaLocalReads = 0;
    const QList<AgendaDay> days = Agenda::build(list, from, to, at(11, 10, 30), berlinZone, false);
    // Each wall clock the events start or end at is read once whatever the days and events hold (the
    // C library is asked once or twice a read), and each day a few times: never once for every day and
    // every long event, nor at each comparison of a sort.
    const qint64 reads = agendaLocalReads;
    // For 2,000 all-day events the limit is 2 * 2 + 8 * 90 = 724, whereas reading the start and
    // end of every event would take at least 4,000.
    QVERIFY2(reads <= 2 * walls + 8 * 90, qPrintable(QString::number(reads)));
    int bannersSeen = 0;
    int rowsSeen = 0;
    for (const AgendaDay &day : days) {
        bannersSeen += int(day.banners.size());
        // The range contains now, so there is a `now` row among the others; only event rows are
        // added up.
        for (const AgendaDay::Row &row : day.rows)
            rowsSeen += row.kind == AgendaDay::Row::Kind::event;
    }
    QCOMPARE(bannersSeen, banners);
    QCOMPARE(rowsSeen, rows);
}

void tst_Agenda::aLaterBuildReadsOnlyNewWallClocks()
{
    // Has to come before the events are made, since their `startOfDay()` without a zone uses the
    // process's local time.
    const BerlinClock clock;
    // 96 one-second events a day: ninety days, then a load of forty-five more.
    QList<Occurrence> ticks;
    const auto addDays = [&ticks](int from, int count) {
        for (int d = from; d < from + count; ++d)
            for (int i = 0; i < 96; ++i) {
                const QDateTime start = QDate(2026, 3, 1).addDays(d).startOfDay().addSecs(i * 900);
                ticks << occ(QStringLiteral("Tick %1.%2").arg(d).arg(i), start, start.addSecs(1));
            }
    };
    addDays(0, 90);
    // Outlives both builds and is handed to each by pointer; this is how the second one can reuse
    // what the first one read.
    LocalInstants instants;
    const QDateTime from = QDate(2026, 3, 1).startOfDay(berlinZone);
    const QList<AgendaDay> first = Agenda::build(OccurrenceList(ticks), from, from.addDays(90),
                                                 at(11, 10, 30), berlinZone, false, std::nullopt, &instants);
    QCOMPARE(first.size(), 90);
    addDays(90, 45);
    agendaLocalReads = 0;
    const QList<AgendaDay> more = Agenda::build(OccurrenceList(ticks), from, from.addDays(135),
                                                at(11, 10, 30), berlinZone, false, std::nullopt, &instants);
    QCOMPARE(more.size(), 135);
    const qint64 reads = agendaLocalReads;
    // The 45 new days bring 4,320 events and so 8,640 wall clocks, giving a limit of 18,360.
    // Starting afresh would mean reading about 25,920 wall clocks for all 135 days, so the limit
    // cannot be met without reuse.
    QVERIFY2(reads <= 2 * (2 * 96 * 45) + 8 * 135, qPrintable(QString::number(reads)));
    // The days built again are the days a build of its own gives.
    QCOMPARE(more, Agenda::build(OccurrenceList(ticks), from, from.addDays(135), at(11, 10, 30), berlinZone,
                                 false));
}

// In Berlin the clocks jump from 02:00 to 03:00 on 29 March 2026 and go back from 03:00 to 02:00
// on 25 October. So 02:30 does not exist on the first date and comes twice on the second, and in
// both cases the instant must be the one Qt picks. The last two rows are not in local time at all.
void tst_Agenda::localInstantsAreQtsOwn_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addRow("a winter afternoon, local") << QDateTime(QDate(2026, 1, 15), QTime(15, 30));
    QTest::addRow("midnight, local") << QDate(2026, 3, 11).startOfDay();
    QTest::addRow("inside the hour the clocks skip, local") << QDateTime(QDate(2026, 3, 29), QTime(2, 30));
    QTest::addRow("inside the hour the clocks repeat, local") << QDateTime(QDate(2026, 10, 25), QTime(2, 30));
    QTest::addRow("an hour after the repeat, local") << QDateTime(QDate(2026, 10, 25), QTime(3, 30));
    QTest::addRow("in UTC") << QDateTime(QDate(2026, 3, 29), QTime(2, 30), QTimeZone::utc());
    QTest::addRow("in a zone") << QDateTime(QDate(2026, 10, 25), QTime(2, 30), QTimeZone("America/New_York"));
}

void tst_Agenda::localInstantsAreQtsOwn()
{
    QFETCH(QDateTime, date);
    const BerlinClock clock;
    LocalInstants instants;
    instants.follow(berlinZone);
    // The first read is Qt's own; the second comes from what was kept, asking the C library nothing.
    QCOMPARE(instants.msecs(date), date.toMSecsSinceEpoch());
    // Worked out before the counter is zeroed, because Qt's own conversion may call `mktime` and
    // would spoil the count of zero expected below.
    const qint64 expected = date.toMSecsSinceEpoch();
    agendaLocalReads = 0;
    QCOMPARE(instants.msecs(date), expected);
    QCOMPARE(agendaLocalReads.load(), qint64(0));
    // What was kept in one zone is forgotten for another.
    const qsizetype kept = instants.kept();
    // An instant does not depend on the zone being followed, so the answer stays the same after
    // the switch even though the store starts empty. The number kept is compared with the earlier
    // one, not with a constant, so the test does not fix how many entries a date-time leaves.
    instants.follow(QTimeZone("Asia/Tokyo"));
    QCOMPARE(instants.kept(), 0);
    QCOMPARE(instants.msecs(date), expected);
    QCOMPARE(instants.kept(), kept);
}

// The last flag decides whether declined occurrences count, and build and density have to agree on
// it, or a day could be marked without having anything to show. Now lies outside the range, so
// hiding the only occurrence leaves no day at all.
void tst_Agenda::declinedHiddenUnlessShown()
{
    Occurrence no = occ("No", at(10, 9), at(10, 10));
    no.declined = true;
    QVERIFY(Agenda::build({no}, at(10, 0), at(11, 0), at(1, 0), berlinZone, false).isEmpty());
    QCOMPARE(Agenda::build({no}, at(10, 0), at(11, 0), at(1, 0), berlinZone, true).size(), 1);
    QVERIFY(Agenda::density({no}, at(10, 0), at(11, 0), berlinZone, false).isEmpty());
    QCOMPARE(Agenda::density({no}, at(10, 0), at(11, 0), berlinZone, true).size(), 1);
}

// Banners over the same day go by title. Rows go by start, then the earlier end, then title: all
// three start at 09:00, the two ending at 10:00 come first, and "A short" beats "C short" by name.
// Note that `sortInOccurrenceOrder` puts the longer one first instead.
void tst_Agenda::sortOrders()
{
    const QList<Occurrence> list{
        occ("Zeta", at(10, 0), at(11, 0), true), occ("Alpha", at(10, 0), at(11, 0), true),
        occ("B long", at(10, 9), at(10, 11)),    occ("C short", at(10, 9), at(10, 10)),
        occ("A short", at(10, 9), at(10, 10)),
    };
    const QList<AgendaDay> days = Agenda::build(list, at(10, 0), at(11, 0), at(1, 0), berlinZone, false);
    QCOMPARE(titles(days[0].banners), (QStringList{"Alpha", "Zeta"}));
    QCOMPARE(rowIds(days[0]), (QStringList{"A short", "C short", "B long"}));
}

void tst_Agenda::rowsShareTheListsOccurrences()
{
    const OccurrenceList list(QList<Occurrence>{occ(QStringLiteral("Standup"), at(2, 9), at(2, 10)),
                                                occ(QStringLiteral("Lunch"), at(3, 12), at(3, 13)),
                                                occ(QStringLiteral("Review"), at(2, 8), at(2, 9))});
    const QList<AgendaDay> days = Agenda::build(list, at(2, 0), at(4, 0), at(2, 8, 30), berlinZone, false);
    QCOMPARE(days.size(), 2);
    QCOMPARE(rowIds(days[0]),
             (QStringList{QStringLiteral("Review"), QStringLiteral("now"), QStringLiteral("Standup")}));
    // Each event row is the list's own occurrence, not a copy of it.
    QHash<QString, const Occurrence *> held;
    // Keyed by title, so the titles in this test must stay distinct.
    for (qsizetype i = 0; i < list.size(); ++i)
        held.insert(list.at(i).title, list.item(i).get());
    int rows = 0;
    for (const AgendaDay &day : days)
        for (const AgendaDay::Row &row : day.rows)
            if (row.kind == AgendaDay::Row::Kind::event) {
                // Compares addresses, so an equal copy would fail. A title not in the hash yields
                // a null pointer, which fails as well.
                QCOMPARE(row.item.get(), held.value(row.occurrence().title));
                ++rows;
            }
    // Without this count the loops would pass even if the build gave no event rows.
    QCOMPARE(rows, 3);
}

// At most four colours are kept, while `calendars` counts all five, so c is dropped from the
// colours but not from the number. The tied calendars are added as c, b, a to show that the order
// of insertion does not settle the tie.
void tst_Agenda::densityColoursAndCounts()
{
    QList<Occurrence> list;
    // Calendar e is busiest (3), d next (2), a/b/c once each: a and b win the tie by id.
    for (int i = 0; i < 3; ++i)
        list << occ(QString::number(i), at(10, 8 + i), at(10, 9 + i), false, "e", 0xE0E0E0 + i);
    for (int i = 0; i < 2; ++i)
        list << occ(QString::number(i), at(10, 8 + i), at(10, 9 + i), false, "d", 0xD0D0D0);
    list << occ("c", at(10, 8), at(10, 9), false, "c", 0xC0C0C0)
         << occ("b", at(10, 8), at(10, 9), false, "b", 0xB0B0B0)
         << occ("a", at(10, 8), at(10, 9), false, "a", 0xA0A0A0);
    const auto marks = Agenda::density(list, at(1, 0), at(31, 0), berlinZone, false);
    QCOMPARE(marks.size(), 1);
    const Agenda::Dots dots = marks.value(QStringLiteral("20260310"));
    QCOMPARE(dots.calendars, 5);
    // The colour of a calendar is the one counted last for it.
    QCOMPARE(dots.colors, (QList<quint32>{0xE0E0E2, 0xD0D0D0, 0xA0A0A0, 0xB0B0B0}));
}

void tst_Agenda::densityInvertedAndMidnight()
{
    // An end before the start still marks the day of the start, so such an occurrence is not lost
    // from the density.
    const Occurrence inverted = occ("Inv", at(10, 10), at(10, 9));
    QCOMPARE(Agenda::density({inverted}, at(10, 0), at(11, 0), berlinZone, false).keys(),
             QStringList{"20260310"});
    // Counted only when its start lies in [from, to): `from` itself, not its start of day.
    QVERIFY(Agenda::density({inverted}, at(10, 11), at(11, 0), berlinZone, false).isEmpty());
    const Occurrence toMidnight = occ("M", at(10, 22), at(11, 0));
    QCOMPARE(Agenda::density({toMidnight}, at(1, 0), at(31, 0), berlinZone, false).keys(),
             QStringList{"20260310"});
    // Covers the 10th, 11th and 12th, its end being exclusive; with `from` on the 11th, the first
    // of them falls away.
    const Occurrence threeDays = occ("T", at(10, 0), at(13, 0), true);
    QStringList keys = Agenda::density({threeDays}, at(11, 0), at(31, 0), berlinZone, false).keys();
    // Sorted so that the test does not lean on the order in which `keys()` gives them.
    keys.sort();
    QCOMPARE(keys, (QStringList{"20260311", "20260312"})); // starts before `from`: clipped
}

// A date with its own section finds that one, even at 23:00 when its event is long over. A date
// between sections takes the next one, so the 11th leads to the 12th, and a date past them all
// takes the last. Without any days there is no answer. Now is set in January to keep a bare today
// out of the list.
void tst_Agenda::sectionLookup()
{
    const QList<Occurrence> list{occ("A", at(10, 9), at(10, 10)), occ("B", at(12, 9), at(12, 10))};
    const QList<AgendaDay> days = Agenda::build(list, at(1, 0), at(31, 0), at(1, 0, 0, 1), berlinZone, false);
    QCOMPARE(days.size(), 2);
    QCOMPARE(Agenda::section(at(11, 9), days, berlinZone),
             std::optional<QString>(QStringLiteral("20260312")));
    QCOMPARE(Agenda::section(at(10, 23), days, berlinZone),
             std::optional<QString>(QStringLiteral("20260310")));
    QCOMPARE(Agenda::section(at(20, 9), days, berlinZone),
             std::optional<QString>(QStringLiteral("20260312")));
    QCOMPARE(Agenda::section(at(20, 9), {}, berlinZone), std::nullopt);
}

// The start is included and the end is not, so of two meetings back to back only the second is
// running at the moment they meet. An all-day occurrence does not count as running even at noon on
// its day.
void tst_Agenda::isRunningBounds()
{
    const Occurrence o = occ("A", at(10, 9), at(10, 10));
    QVERIFY(o.isRunning(at(10, 9)));
    QVERIFY(o.isRunning(at(10, 9, 59)));
    QVERIFY(!o.isRunning(at(10, 10)));
    QVERIFY(!o.isRunning(at(10, 8, 59)));
    QVERIFY(!occ("D", at(10, 0), at(11, 0), true).isRunning(at(10, 12)));
}

void tst_Agenda::occurrenceAndCalendarOrder()
{
    // Three of these start at 09:00; the one with the latest end goes first, and a later start
    // puts "later" last although it is short.
    QList<Occurrence> list{occ("short", at(10, 9), at(10, 10)), occ("later", at(10, 11), at(10, 12)),
                           occ("long", at(10, 9), at(10, 12)), occ("short twin", at(10, 9), at(10, 10))};
    sortInOccurrenceOrder(list);
    QCOMPARE(titles(list), (QStringList{"long", "short", "short twin", "later"}));

    // Fixed before sorting, so that a comparison which follows the default locale gives the same
    // order on every machine. The setting is process-wide and stays in force for the slots run
    // after this one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    using Cal = std::pair<QString, QString>; // account, title
    // The mixed case is deliberate: by plain character codes "Zed" would come before "alpha". An
    // empty account sorts ahead of the named ones.
    QList<Cal> cals{{"work", "Zed"}, {"Home", "b"}, {"", "Loose"}, {"work", "alpha"}, {"Home", "A"}};
    sortInCalendarOrder(
        cals, [](const Cal &c) { return c.first; }, [](const Cal &c) { return c.second; });
    QCOMPARE(cals,
             (QList<Cal>{{"", "Loose"}, {"Home", "A"}, {"Home", "b"}, {"work", "alpha"}, {"work", "Zed"}}));
}

void tst_Agenda::canonicalEqualityAndHash()
{
    Occurrence a = occ(QStringLiteral("Caf\u00e9"), at(10, 9), at(10, 10));
    Occurrence b = occ(QStringLiteral("Cafe\u0301"), at(10, 9), at(10, 10));
    // The builder derives the id from the title, so the two ids would differ as well; making them
    // equal leaves the spelling of the title as the only difference.
    b.id = a.id;
    QCOMPARE(a, b);
    // Values that compare equal must hash alike, or a hash container would hold both spellings as
    // separate entries.
    QCOMPARE(qHash(a), qHash(b));
    b.start = at(10, 9).toUTC(); // the same instant in another zone
    QCOMPARE(a, b);
    b.layerSure = true;
    QVERIFY(!(a == b));
    Occurrence c = a;
    c.location = QString();
    QVERIFY(!(a == c)); // absent and empty differ
    // Whole seconds counted from the start of 2001 in UTC. A moment 1.5 seconds before that gives
    // -1, not -2: the fraction is cut off towards zero, not rounded down.
    QCOMPARE(wholeT(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), QTimeZone::utc())), 1);
    QCOMPARE(wholeT(QDateTime(QDate(2000, 12, 31), QTime(23, 59, 58, 500), QTimeZone::utc())), -1);
}

// The text a layer is read from and the words shown for it are separate: `others` is read back as
// a layer, while its words are "Others' plans". Text that matches no layer gives `nullopt`, not a
// default. A new layer means raising the count here.
void tst_Agenda::layerRawValues()
{
    QCOMPARE(allAttendanceLayers().size(), 7);
    QCOMPARE(attendanceLayerFromText(QStringLiteral("others")), std::optional(AttendanceLayer::others));
    QCOMPARE(attendanceLayerFromText(QStringLiteral("Going")), std::nullopt);
    QCOMPARE(words(AttendanceLayer::no), QStringLiteral("Not going"));
    QCOMPARE(words(AttendanceLayer::others), QStringLiteral("Others' plans"));
}

// Provides a `main` with a core application only, so the tests need no display. The moc include
// after it is required because the `Q_OBJECT` class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_Agenda)
#include "tst_Agenda.moc"

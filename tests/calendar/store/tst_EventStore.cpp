/*
 * Runs the calendar store against a folder tree of .ics files in a temporary home and checks both
 * directions: what it reads from the files and what it writes back. Each test gets a freshly
 * installed tree, builds a store of its own, fetches records for a time window and compares them,
 * often also reading the raw file text afterwards. Tests that save or remove start from a record
 * the store returned, change some fields and hand it back with a span. Expected times mix Berlin,
 * UTC and local values, which works because equal instants compare equal and the process is pinned
 * to Berlin time.
 */
#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
// The zone is named explicitly, so the value is a fixed instant: 2 March 09:00 is 08:00 UTC, 30
// March 09:00 is 07:00 UTC, since summer time starts on 29 March 2026.
QDateTime berlin2026(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

// The month is fixed to March, so only the day and the full hour vary.
QDateTime utcAt(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc());
}

// Matches by prefix, so "Standup" also collects "Standup (moved)", "Standup (late)" and "Standup
// v2". The store's order is kept, which the index checks such as standups[2] depend on.
QList<EventRecord> titled(const QList<EventRecord> &records, const QString &prefix)
{
    QList<EventRecord> out;
    for (const EventRecord &r : records) {
        if (r.title.startsWith(prefix)) out.append(r);
    }
    return out;
}

// Compares the whole title after trimming, unlike the prefix match above. For a series this gives
// the first matching instance in the store's order; with no match it gives nullopt, so callers
// check the result before relying on it.
std::optional<EventRecord> first(const QList<EventRecord> &records, const QString &title)
{
    for (const EventRecord &r : records) {
        if (r.title.trimmed() == title) return r;
    }
    return std::nullopt;
}
} // namespace

// Qt Test runs the private slots in the order they are declared and pairs a test with the _data
// slot of the same name. init and cleanup wrap each test, and for data-driven tests each row, so
// no row sees files written by another.
class tst_EventStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void calendarsReadFromFolders();
    void weeklySeriesExpands();
    void seriesForms_data();
    void seriesForms();
    void zonesAsFilesWriteThem_data();
    void zonesAsFilesWriteThem();
    void unknownZoneKeepsItsNameWhenSaved();
    void eventFieldsRead_data();
    void eventFieldsRead();
    void allDayEndIsInclusive();
    void lookUpByIdAndOccurrence();
    void saveOneOffKeepsUnknownProperties();
    void saveThisEventWritesOverride();
    void saveFutureEventsSplitsSeries_data();
    void saveFutureEventsSplitsSeries();
    void removeWithSpan();
    void refusedWritesLeaveFileUnchanged_data();
    void refusedWritesLeaveFileUnchanged();
    void newEventsGetTheirOwnFile();
    void movingToAnotherCalendarMovesTheFile();
    void accessStates();
    void reloadParsesOnlyChangedFile();
    void extraRootIsOneAccount();
    void currentUserFromSetting();
    void concurrentFetchesAgree();

private:
    // Owns the temporary home. The two paths below are set after it is created and are stale once
    // cleanup resets it.
    std::unique_ptr<test::TempHome> m_home;
    QString m_root;
    // Ends with a slash, so file names are appended directly; m_root has none and needs one added.
    QString m_work;
};

// Floating and all-day events are read as local time, and the tests compare them with Berlin
// values or plain local ones. Pinning TZ makes both agree on a machine in any zone; tzset makes
// the C library take up the changed variable.
void tst_EventStore::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // calendar order collates
}

// The order matters: the home has to exist before the main root is asked for, and the root has to
// be known before the fixture is installed there.
void tst_EventStore::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_root = EventStore::mainRoot();
    m_work = m_root + QStringLiteral("/ann.lee@example.com/work/");
    QVERIFY(VdirFixture::install(m_root));
}

// The access override is static, so it would outlast the store that was in use and reach the next
// test. Clearing it here also covers a test that returned early on a failed check.
void tst_EventStore::cleanup()
{
    EventStore::setAccessOverride(std::nullopt);
    m_home.reset();
}

// The order is by account, then by title within the account. "home" comes before "Work" only
// because titles are collated; a plain comparison of character codes would put the capital W
// first.
void tst_EventStore::calendarsReadFromFolders()
{
    EventStore store;
    const QList<CalendarRef> cals = store.calendars();
    QCOMPARE(cals.size(), 3);
    QCOMPARE(cals[0].title, QStringLiteral("home")); // no displayname: the folder's name
    QCOMPARE(cals[1].title, QStringLiteral("Work"));
    QCOMPARE(cals[2].title, QStringLiteral("Team"));
    QCOMPARE(cals[0].sourceTitle, QStringLiteral("ann.lee@example.com"));
    QCOMPARE(cals[2].sourceTitle, QStringLiteral("shared"));
    QVERIFY(!cals[0].color.isValid());
    // rgb() carries the alpha in its top byte, so the mask leaves red, green and blue for this
    // check; the alpha is checked separately as fully opaque.
    QCOMPARE(cals[1].color.rgb() & 0xFFFFFF, 0x0A84FFu); // alpha dropped
    QCOMPARE(cals[1].color.alpha(), 255);
    QVERIFY(!cals[0].readOnly);
    QVERIFY(cals[2].readOnly); // the read-only marker
    for (const CalendarRef &c : cals) {
        QVERIFY(!c.id.contains(QLatin1Char('|')) && !c.id.contains(QLatin1Char('/')));
        QCOMPARE(EventStore().calendar(c.id)->title, c.title); // stable across store instances
    }
    QCOMPARE(store.defaultCalendarForNewEvents()->title, QStringLiteral("home"));
}

// Uses one series to cover the whole expansion: a count, an excluded week, a moved instance and
// the change to summer time. COUNT=6 counts the excluded week too, so five instances remain and no
// seventh week is added to make up for it.
void tst_EventStore::weeklySeriesExpands()
{
    EventStore store;
    const QList<EventRecord> all = store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0));
    const QList<EventRecord> standups = titled(all, QStringLiteral("Standup"));
    // COUNT=6 from 2 March: 2, 9, (16 excluded), 23 moved to 24, 30 (summer time), 6 April.
    QCOMPARE(standups.size(), 5);
    QCOMPARE(standups[0].start, berlin2026(3, 2, 9));
    QCOMPARE(standups[1].start, berlin2026(3, 9, 9));
    QCOMPARE(standups[2].start, berlin2026(3, 24, 10));
    QCOMPARE(standups[2].title, QStringLiteral("Standup (moved)"));
    QVERIFY(standups[2].isDetached);
    // A moved instance keeps the slot it had in the series, 23 March 09:00, although it now starts
    // on 24 March 10:00. Lookup by occurrence uses this original date.
    QCOMPARE(standups[2].occurrenceDate, berlin2026(3, 23, 9));
    QCOMPARE(standups[3].start, berlin2026(3, 30, 9));
    // 09:00 in Berlin is 08:00 UTC up to 28 March and 07:00 UTC from 29 March on. Expanding in
    // steps of 7 times 24 hours would give 10:00 local here.
    QCOMPARE(standups[3].start.toUTC().time(), QTime(7, 0)); // 09:00 stays 09:00 across the change
    QCOMPARE(standups[3].end, berlin2026(3, 30, 9, 15));
    QCOMPARE(standups[4].start, berlin2026(4, 6, 9));
    // The loop includes the moved instance, so a detached record must also report the series' id,
    // rule and file, not just the values of its own component.
    for (const EventRecord &r : standups) {
        QVERIFY(r.hasRecurrence);
        QCOMPARE(r.seriesID, QStringLiteral("standup@example.com"));
        QCOMPARE(r.recurrenceRule, QStringLiteral("FREQ=WEEKLY;COUNT=6"));
        QVERIFY(r.eventID.endsWith(QStringLiteral(":standup.ics")));
    }
    QVERIFY(!standups[0].isDetached);
    QCOMPARE(standups[0].occurrenceDate, standups[0].start);
    // Fixed order: start, then event id.
    for (qsizetype i = 1; i < all.size(); ++i)
        QVERIFY(all[i - 1].start < all[i].start ||
                (all[i - 1].start == all[i].start && all[i - 1].eventID <= all[i].eventID));
    // A window that only overlaps an instance still returns it.
    QCOMPARE(titled(store.events(berlin2026(3, 9, 9, 10), berlin2026(3, 9, 9, 11)), QStringLiteral("Standup"))
                 .size(),
             1);
    // The excluded week must be empty, not merely lack a 09:00 start: the window covers the whole
    // of 16 March.
    QVERIFY(titled(store.events(berlin2026(3, 16, 0), berlin2026(3, 17, 0)), QStringLiteral("Standup"))
                .isEmpty());
}

// Each row gives the timing lines of one event and the starts expected from them, in ascending
// order, because the test compares the two lists position by position.
void tst_EventStore::seriesForms_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<QDateTime>>("starts");
    // Builds a time with no zone given, hence local time, as floating and all-day events are read.
    const auto local = [](int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
    };
    // UNTIL is inclusive and given in UTC: 08:00 UTC on 16 March is 09:00 in Berlin, exactly the
    // third start. Read as 08:00 local time it would cut that instance off.
    QTest::addRow("UNTIL in UTC ends a Berlin series on its last local instance")
        << QByteArray("DTSTART;TZID=Europe/Berlin:20260302T090000\nDURATION:PT30M\n"
                      "RRULE:FREQ=WEEKLY;UNTIL=20260316T080000Z\n")
        << QList<QDateTime>{berlin2026(3, 2, 9), berlin2026(3, 9, 9), berlin2026(3, 16, 9)};
    // The rule gives 2, 3 and 4 March. EXDATE takes out the 3rd without extending the count to the
    // 5th, and RDATE adds the 10th, which leaves 2, 4 and 10.
    QTest::addRow("RDATE adds, EXDATE removes")
        << QByteArray("DTSTART:20260302T100000Z\nDTEND:20260302T110000Z\nRRULE:FREQ=DAILY;COUNT=3\n"
                      "RDATE:20260310T100000Z\nEXDATE:20260303T100000Z\n")
        << QList<QDateTime>{utcAt(2, 10), utcAt(4, 10), utcAt(10, 10)};
    // The rule gives 2, 9 and 16 March; the date-only EXDATE has to match the date-only start to
    // remove the 9th.
    QTest::addRow("all-day weekly with a date EXDATE")
        << QByteArray("DTSTART;VALUE=DATE:20260302\nDTEND;VALUE=DATE:20260303\nRRULE:FREQ=WEEKLY;COUNT=3\n"
                      "EXDATE;VALUE=DATE:20260309\n")
        << QList<QDateTime>{local(2, 0), local(16, 0)};
    QTest::addRow("a Windows zone name")
        << QByteArray("DTSTART;TZID=W. Europe Standard Time:20260305T120000\n"
                      "DTEND;TZID=W. Europe Standard Time:20260305T130000\n")
        << QList<QDateTime>{berlin2026(3, 5, 12)};
    // The three days span the clock change on 29 March. 08:00 local is 07:00 UTC on the 28th but
    // 06:00 UTC on the 29th and 30th, so adding 24 hours per day would miss the last two.
    QTest::addRow("floating daily keeps its wall clock")
        << QByteArray("DTSTART:20260328T080000\nDTEND:20260328T083000\nRRULE:FREQ=DAILY;COUNT=3\n")
        << QList<QDateTime>{local(28, 8), local(29, 8), local(30, 8)};
}

// Wraps the row's lines in a minimal calendar with one event and puts it beside the fixture files
// in the work calendar. The store therefore returns the fixture's events as well, and the title
// "Form" picks out the ones under test.
void tst_EventStore::seriesForms()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<QDateTime>, starts);
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//t//EN\nBEGIN:VEVENT\nUID:form@example.com\n"
                      "DTSTAMP:20260101T000000Z\nSUMMARY:Form\n" +
                      body + "END:VEVENT\nEND:VCALENDAR\n";
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("form.ics"), text));
    EventStore store;
    QList<QDateTime> seen;
    for (const EventRecord &r : store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0))) {
        if (r.title == QLatin1String("Form")) seen << r.start;
    }
    QCOMPARE(seen, starts);
}

// The zones column holds the VTIMEZONE text of the file, possibly empty, and starts are mostly
// given in UTC so that the offset used shows in the number. In the row with seconds, 09:00:00
// minus 03:41:52 gives 05:18:08 UTC; the system's own Asia/Dubai, four hours ahead, would give
// 05:00:00.
void tst_EventStore::zonesAsFilesWriteThem_data()
{
    QTest::addColumn<QByteArray>("zones");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<QDateTime>>("starts");
    const auto utc = [](int month, int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone::utc());
    };
    // Daylight saving from 29 March to 25 October 2026, one transition per part, no rules.
    const QByteArray fixedTransitions = "BEGIN:VTIMEZONE\nTZID:Office Time\n"
                                        "BEGIN:STANDARD\nDTSTART:20251026T030000\nRDATE:20261025T030000\n"
                                        "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\n"
                                        "BEGIN:DAYLIGHT\nDTSTART:20260329T020000\nTZOFFSETFROM:+0100\n"
                                        "TZOFFSETTO:+0200\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
    // The three weeks straddle 29 March: 23 March lies before the change, 30 March and 6 April
    // after it. With Central European offsets 09:00 is 08:00 UTC once and then 07:00 UTC twice.
    const QByteArray weeklyFrom23March = "DTSTART;TZID=Office Time:20260323T090000\nDURATION:PT1H\n"
                                         "RRULE:FREQ=WEEKLY;COUNT=3\n";
    // 09:00 minus 5 hours 30 minutes is 03:30 UTC. The name is not one the system could resolve,
    // so the offset has to come from the file.
    QTest::addRow("a zone of one fixed offset, without rules, places by that offset")
        << QByteArray("BEGIN:VTIMEZONE\nTZID:Custom Kolkata\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                      "TZOFFSETFROM:+0530\nTZOFFSETTO:+0530\nEND:STANDARD\nEND:VTIMEZONE\n")
        << QByteArray(
               "DTSTART;TZID=Custom Kolkata:20260305T090000\nDTEND;TZID=Custom Kolkata:20260305T100000\n")
        << QList<QDateTime>{utc(3, 5, 3, 30)};
    // On 23 March the latest transition is the standard one of 26 October 2025, so +0100 applies;
    // on 30 March it is the daylight one of the day before, so +0200 applies. The RDATE repeats
    // the standard part for October 2026.
    QTest::addRow("a zone of fixed transitions moves a weekly series across its change")
        << fixedTransitions << weeklyFrom23March
        << QList<QDateTime>{utc(3, 23, 8), utc(3, 30, 7), utc(4, 6, 7)};
    // The parts start in 1601 and recur yearly, so their transitions have to be worked out for
    // 2026: the last Sunday in March is the 29th. The result must equal that of the fixed
    // transitions above.
    QTest::addRow("a zone of yearly rules under a name of its own does the same")
        << QByteArray("BEGIN:VTIMEZONE\nTZID:Office Time\n"
                      "BEGIN:STANDARD\nDTSTART:16011028T030000\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\n"
                      "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\n"
                      "BEGIN:DAYLIGHT\nDTSTART:16010325T020000\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\n"
                      "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\nEND:VTIMEZONE\n")
        << weeklyFrom23March << QList<QDateTime>{utc(3, 23, 8), utc(3, 30, 7), utc(4, 6, 7)};
    // New York is already on daylight time on 10 March 2026, four hours behind UTC, so 09:00 there
    // is 13:00 UTC. Read in the event's own Berlin zone it would come out as 08:00 UTC.
    QTest::addRow("an RDATE with a TZID of its own is read in that zone")
        << QByteArray()
        << QByteArray("DTSTART;TZID=Europe/Berlin:20260302T090000\nDURATION:PT30M\n"
                      "RDATE;TZID=America/New_York:20260310T090000\n")
        << QList<QDateTime>{berlin2026(3, 2, 9), utc(3, 10, 13)};
    // The event itself is in a system zone while the extra date refers to the file's definition. 1
    // April is after the change of 29 March, so +0200 turns 09:00 into 07:00 UTC.
    QTest::addRow("an RDATE in a file's own zone is read in that zone")
        << fixedTransitions
        << QByteArray("DTSTART;TZID=Europe/Berlin:20260302T090000\nDURATION:PT30M\n"
                      "RDATE;TZID=Office Time:20260401T090000\n")
        << QList<QDateTime>{berlin2026(3, 2, 9), utc(4, 1, 7)};
    // The file's VTIMEZONE defines its TZID, also one the system knows by that name.
    QTest::addRow("offsets with seconds place the event to the second")
        << QByteArray("BEGIN:VTIMEZONE\nTZID:Asia/Dubai\nBEGIN:STANDARD\nDTSTART:18800101T000000\n"
                      "TZOFFSETFROM:+034152\nTZOFFSETTO:+034152\nEND:STANDARD\nEND:VTIMEZONE\n")
        << QByteArray("DTSTART;TZID=Asia/Dubai:20260305T090000\nDURATION:PT1H\n")
        << QList<QDateTime>{QDateTime(QDate(2026, 3, 5), QTime(5, 18, 8), QTimeZone::utc())};
    // The name is New York's but the offsets are Central European, and the file's have to win: the
    // system zone would give 13:00 UTC in all three weeks. 23 March lies before the first
    // observance, so it takes that observance's TZOFFSETFROM, +0100, which gives 08:00 UTC.
    QTest::addRow("two observances without rules in the events' own year are the file's")
        << QByteArray("BEGIN:VTIMEZONE\nTZID:America/New_York\n"
                      "BEGIN:DAYLIGHT\nDTSTART:20260329T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                      "END:DAYLIGHT\nBEGIN:STANDARD\nDTSTART:20261025T030000\nTZOFFSETFROM:+0200\n"
                      "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n")
        << QByteArray("DTSTART;TZID=America/New_York:20260323T090000\nDURATION:PT1H\n"
                      "RRULE:FREQ=WEEKLY;COUNT=3\n")
        << QList<QDateTime>{utc(3, 23, 8), utc(3, 30, 7), utc(4, 6, 7)};
    // Here the file's rules and the system's zone agree for these dates, so the starts are the
    // same whichever of the two is used.
    QTest::addRow("yearly rules under a name the system knows read as that zone")
        << QByteArray("BEGIN:VTIMEZONE\nTZID:Europe/Berlin\n"
                      "BEGIN:DAYLIGHT\nDTSTART:19700329T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
                      "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\n"
                      "BEGIN:STANDARD\nDTSTART:19701025T030000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
                      "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n")
        << QByteArray(
               "DTSTART;TZID=Europe/Berlin:20260323T090000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=3\n")
        << QList<QDateTime>{utc(3, 23, 8), utc(3, 30, 7), utc(4, 6, 7)};
    // Floating means local time, which is Berlin for this process, hence 09:00 Berlin. The event
    // must not be dropped because its zone cannot be found.
    QTest::addRow("a TZID that names no zone and no VTIMEZONE is floating")
        << QByteArray()
        << QByteArray(
               "DTSTART;TZID=Nowhere/Special:20260305T090000\nDTEND;TZID=Nowhere/Special:20260305T093000\n")
        << QList<QDateTime>{berlin2026(3, 5, 9)};
}

// Works like seriesForms, with the zone definitions placed before the event inside the same
// calendar object.
void tst_EventStore::zonesAsFilesWriteThem()
{
    QFETCH(QByteArray, zones);
    QFETCH(QByteArray, body);
    QFETCH(QList<QDateTime>, starts);
    const QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//t//EN\n" + zones +
                            "BEGIN:VEVENT\nUID:zone@example.com\nDTSTAMP:20260101T000000Z\nSUMMARY:Zoned\n" +
                            body + "END:VEVENT\nEND:VCALENDAR\n";
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("zone.ics"), text));
    EventStore store;
    QList<QDateTime> seen;
    for (const EventRecord &r : store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0))) {
        if (r.title == QLatin1String("Zoned")) seen << r.start;
    }
    QCOMPARE(seen, starts);
}

// The record has no field filled with the unknown name, so a save cannot take it from there and
// has to keep it from the file. Writing the times as plain floating ones would look the same when
// read here, but would lose the name for other programs.
void tst_EventStore::unknownZoneKeepsItsNameWhenSaved()
{
    const QString path = m_work + QStringLiteral("nowhere.ics");
    QVERIFY(VdirFixture::write(path,
                               "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//t//EN\nBEGIN:VEVENT\n"
                               "UID:nowhere@example.com\nDTSTAMP:20260101T000000Z\nSUMMARY:Nowhere\n"
                               "DTSTART;TZID=Nowhere/Special:20260305T090000\n"
                               "DTEND;TZID=Nowhere/Special:20260305T093000\nEND:VEVENT\nEND:VCALENDAR\n"));
    EventStore store;
    const std::optional<EventRecord> read =
        first(store.events(berlin2026(3, 5, 0), berlin2026(3, 6, 0)), QStringLiteral("Nowhere"));
    QVERIFY(read);
    QVERIFY(!read->timeZoneID);
    EventRecord moved = *read;
    // No clock change falls on 5 March, so adding 3600 seconds moves the wall clock by exactly an
    // hour: 09:00 to 10:00, and the end from 09:30 to 10:30.
    moved.start = read->start.addSecs(3600);
    moved.end = read->end.addSecs(3600);
    const EventStore::Result saved = store.save(moved, EventStore::Span::thisEvent);
    QVERIFY2(saved.ok(), qPrintable(saved.message));
    // Still the wall clock of a zone nobody defines, an hour later, under the name it had.
    const QByteArray after = VdirFixture::read(path);
    QVERIFY2(after.contains("DTSTART;TZID=Nowhere/Special:20260305T100000"), after.constData());
    QVERIFY2(after.contains("DTEND;TZID=Nowhere/Special:20260305T103000"), after.constData());
}

// The states are carried as int so that -1 can stand for "no attendee is the current user", which
// no status value expresses. An empty zone stands for a record without a time zone.
void tst_EventStore::eventFieldsRead_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("myStatus");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("zone");
    QTest::addRow("invitation: the user's NEEDS-ACTION, found by the account's address")
        << "Design review" << int(Participant::Status::pending) << int(EventRecord::Status::none) << "UTC";
    QTest::addRow("declined") << "Pitch" << int(Participant::Status::declined)
                              << int(EventRecord::Status::none) << "UTC";
    QTest::addRow("cancelled, no attendees")
        << "Old plan" << -1 << int(EventRecord::Status::canceled) << "UTC";
    QTest::addRow("floating: no zone") << "Run" << -1 << int(EventRecord::Status::none) << "";
    QTest::addRow("zoned one-off") << "Lunch" << -1 << int(EventRecord::Status::none) << "Europe/Berlin";
}

// The checks at the top apply to each row; the blocks for single titles add those that make sense
// for one event only.
void tst_EventStore::eventFieldsRead()
{
    QFETCH(QString, title);
    QFETCH(int, myStatus);
    QFETCH(int, status);
    QFETCH(QString, zone);
    EventStore store;
    const auto r = first(store.events(berlin2026(3, 1, 0), berlin2026(3, 31, 0)), title);
    QVERIFY(r);
    QCOMPARE(int(r->status), status);
    // A missing zone becomes an empty string here, to match the empty column of the floating row.
    QCOMPARE(r->timeZoneID.value_or(QString()), zone);
    int found = -1;
    for (const Participant &p : r->attendees) {
        if (p.isCurrentUser) found = int(p.status);
    }
    QCOMPARE(found, myStatus);
    if (title == QLatin1String("Run")) QCOMPARE(r->start, QDateTime(QDate(2026, 3, 7), QTime(8, 0)));
    if (title == QLatin1String("Lunch")) {
        QCOMPARE(r->location, QStringLiteral("Canteen"));
        QCOMPARE(r->notes, QStringLiteral("Bring the notes"));
        QCOMPARE(r->url, QStringLiteral("https://example.com/lunch"));
        QCOMPARE(r->alarms.size(), 1);
        // Offsets are relative to the start and negative before it: the file's TRIGGER:-PT10M is
        // 10 times 60 seconds, so -600.
        QCOMPARE(r->alarms[0].offsetSeconds, std::optional<qint64>(-600));
        QVERIFY(!r->hasRecurrence && !r->isDetached);
    }
    // No address is configured in this test. The user is recognised because the second attendee's
    // address equals the name of the account folder, and the organizer, with another address, must
    // not be flagged.
    if (title == QLatin1String("Design review")) {
        QVERIFY(r->organizer);
        QVERIFY(!r->organizer->isCurrentUser);
        QCOMPARE(r->attendees.size(), 2);
        QCOMPARE(r->attendees[1].address(), QStringLiteral("ann.lee@example.com"));
    }
}

// In the file the end date is exclusive, in the record it is the last second of the last day. 12
// March in the file thus reads as 11 March 23:59:59, and saving has to add the day back, or the
// event would shrink by a day with each save.
void tst_EventStore::allDayEndIsInclusive()
{
    EventStore store;
    const auto summit =
        first(store.events(berlin2026(3, 1, 0), berlin2026(3, 31, 0)), QStringLiteral("Summit"));
    QVERIFY(summit);
    QVERIFY(summit->isAllDay);
    QCOMPARE(summit->timeZoneID, std::nullopt);
    QCOMPARE(summit->start, QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
    // DTEND;VALUE=DATE Thursday reads Wednesday 23:59:59.
    QCOMPARE(summit->end, QDateTime(QDate(2026, 3, 11), QTime(23, 59, 59)));
    // The day of the exclusive end is not touched.
    QVERIFY(first(store.events(berlin2026(3, 12, 0), berlin2026(3, 13, 0)), QStringLiteral("Summit")) ==
            std::nullopt);
    // Saved unchanged, it is written back as the next day.
    QVERIFY(store.save(*summit, EventStore::Span::thisEvent).ok());
    const QByteArray text =
        VdirFixture::read(m_root + QStringLiteral("/ann.lee@example.com/home/summit.ics"));
    QVERIFY2(text.contains("DTEND;VALUE=DATE:20260312"), text.constData());
    QVERIFY(text.contains("DTSTART;VALUE=DATE:20260309"));
}

// The id stands for the event in its file and the date selects the instance: the first instance's
// id together with 9 March finds the second one. The date is the original slot, so the moved
// instance is found under 23 March, not under the 24th where it takes place.
void tst_EventStore::lookUpByIdAndOccurrence()
{
    EventStore store;
    const auto standups =
        titled(store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0)), QStringLiteral("Standup"));
    const auto moved = store.event(standups[2].eventID, berlin2026(3, 23, 9));
    QVERIFY(moved);
    QCOMPARE(moved->start, berlin2026(3, 24, 10));
    const auto plain = store.event(standups[0].eventID, berlin2026(3, 9, 9));
    QCOMPARE(plain->start, berlin2026(3, 9, 9));
    // Accepts either outcome for an excluded date, no event or a different instance, as long as
    // nothing is returned that starts at the excluded time.
    QVERIFY(!store.event(standups[0].eventID, berlin2026(3, 16, 9)) // the excluded week
            || store.event(standups[0].eventID, berlin2026(3, 16, 9))->start != berlin2026(3, 16, 9));
    QCOMPARE(store.event(standups[0].eventID)->start, berlin2026(3, 2, 9)); // no date: the first instance
    QVERIFY(!store.event(QStringLiteral("nope:missing.ics")));
}

// Changes two fields of a one-off and expects the rest of the file to survive, including
// properties the record does not show. A save that rebuilt the file from the record alone would
// lose them.
void tst_EventStore::saveOneOffKeepsUnknownProperties()
{
    EventStore store;
    auto lunch = first(store.events(berlin2026(3, 5, 0), berlin2026(3, 6, 0)), QStringLiteral("Lunch"));
    QVERIFY(lunch);
    lunch->title = QStringLiteral("Long lunch");
    lunch->end = berlin2026(3, 5, 14);
    const EventStore::Result result = store.save(*lunch, EventStore::Span::thisEvent);
    QVERIFY2(result.ok(), qPrintable(result.message));
    // A save in place must keep the id, so that callers holding it can still look the event up.
    QCOMPARE(result.eventID, lunch->eventID);
    const QByteArray text = VdirFixture::read(m_work + QStringLiteral("lunch.ics"));
    for (const char *kept :
         {"X-OTHER-PROGRAM-COLOR:purple", "X-OTHER-PROGRAM-FLAGS;X-PARAM=1:a", "X-WR-CALNAME:kept",
          "BEGIN:VALARM", "TRIGGER:-PT10M", "UID:lunch-1@example.com", "LOCATION:Canteen"})
        QVERIFY2(text.contains(kept), kept);
    QVERIFY(text.contains("SUMMARY:Long lunch"));
    QVERIFY(text.contains("DTEND;TZID=Europe/Berlin:20260305T140000"));
    QVERIFY(QDir(m_work).entryList({QStringLiteral("*.ics")}).size() == 6); // no new file
    const auto back =
        first(store.events(berlin2026(3, 5, 0), berlin2026(3, 6, 0)), QStringLiteral("Long lunch"));
    QCOMPARE(back->end, berlin2026(3, 5, 14));
}

// Saving one instance of a series adds a component for that date and leaves the series itself
// alone. The number of instances stays at five, because the override replaces its slot and does
// not add to it.
void tst_EventStore::saveThisEventWritesOverride()
{
    EventStore store;
    auto second =
        titled(store.events(berlin2026(3, 9, 0), berlin2026(3, 10, 0)), QStringLiteral("Standup")).value(0);
    // value(0) gives an empty record when nothing was found, so this check also stops the test
    // before such a record could be saved.
    QCOMPARE(second.start, berlin2026(3, 9, 9));
    second.title = QStringLiteral("Standup (late)");
    second.start = berlin2026(3, 9, 9, 30);
    second.end = berlin2026(3, 9, 9, 45);
    QVERIFY(store.save(second, EventStore::Span::thisEvent).ok());
    const QByteArray text = VdirFixture::read(m_work + QStringLiteral("standup.ics"));
    // Three components: the series, the instance the fixture already has moved, and the new
    // override.
    QCOMPARE(text.count("BEGIN:VEVENT"), 3);
    // The override is tied to the series by the slot it replaces, 09:00, not by its new start at
    // 09:30. With the new time it would match no instance, and the 09:00 one would appear as well.
    QVERIFY(text.contains("RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000"));
    QVERIFY(text.contains("X-KEEP-SERIES:yes") && text.contains("X-KEEP-OVERRIDE:yes"));
    const auto standups =
        titled(store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0)), QStringLiteral("Standup"));
    QCOMPARE(standups.size(), 5);
    QCOMPARE(standups[1].title, QStringLiteral("Standup (late)"));
    QCOMPARE(standups[1].start, berlin2026(3, 9, 9, 30));
    QVERIFY(standups[1].isDetached);
    QCOMPARE(standups[1].occurrenceDate, berlin2026(3, 9, 9));
    QCOMPARE(standups[0].title, QStringLiteral("Standup"));
    QCOMPARE(standups[3].title, QStringLiteral("Standup"));
}

// Titles are listed by start. Splitting at 9 March leaves only the 2nd behind; the new series has
// the 9th, the moved one on the 24th, the 30th and 6 April, with the 16th still excluded. Both
// rows add up to the five instances there were before.
void tst_EventStore::saveFutureEventsSplitsSeries_data()
{
    QTest::addColumn<int>("splitDay");
    QTest::addColumn<QStringList>("oldTitles");
    QTest::addColumn<QStringList>("newTitles");
    // The moved instance (23 → 24 March) and the EXDATE week travel with the new series when later.
    QTest::addRow("from 30 March: the moved instance stays behind")
        << 30 << QStringList{"Standup", "Standup", "Standup (moved)"}
        << QStringList{"Standup v2", "Standup v2"};
    QTest::addRow("from 9 March: the moved instance and the exception move along")
        << 9 << QStringList{"Standup"}
        << QStringList{"Standup v2", "Standup (moved)", "Standup v2", "Standup v2"};
}

// The store ends the old series before the chosen instance and continues it under a new id. The
// old id is kept in a variable so that the instances can be sorted into the two halves afterwards.
void tst_EventStore::saveFutureEventsSplitsSeries()
{
    QFETCH(int, splitDay);
    QFETCH(QStringList, oldTitles);
    QFETCH(QStringList, newTitles);
    EventStore store;
    auto instance = titled(store.events(berlin2026(3, splitDay, 0), berlin2026(3, splitDay, 23)),
                           QStringLiteral("Standup"))
                        .value(0);
    QVERIFY(instance.start.isValid());
    const QString oldID = instance.eventID;
    instance.title = QStringLiteral("Standup v2");
    const EventStore::Result result = store.save(instance, EventStore::Span::futureEvents);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY(result.eventID != oldID);
    // The old series must be closed by an end date in its file; otherwise it would go on producing
    // instances beside the new one.
    QVERIFY(VdirFixture::read(m_work + QStringLiteral("standup.ics")).contains("UNTIL="));
    QStringList oldSeen, newSeen;
    for (const EventRecord &r :
         titled(store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0)), QStringLiteral("Standup"))) {
        if (r.eventID == oldID)
            oldSeen << r.title;
        else if (r.eventID == result.eventID)
            newSeen << r.title;
        else
            QFAIL(qPrintable(r.eventID));
        // The new series needs a UID of its own, since two series sharing one would be taken for
        // the same event.
        if (r.eventID == result.eventID) QVERIFY(r.seriesID != QLatin1String("standup@example.com"));
    }
    QCOMPARE(oldSeen, oldTitles);
    QCOMPARE(newSeen, newTitles);
}

// The removals build on each other: the count goes from 5 to 4, to 3, then to 1. Each step fetches
// its record after the preceding write, so none acts on a record read from older file content.
void tst_EventStore::removeWithSpan()
{
    EventStore store;
    // One instance: an EXDATE, the week missing.
    auto week2 =
        titled(store.events(berlin2026(3, 9, 0), berlin2026(3, 10, 0)), QStringLiteral("Standup")).value(0);
    QVERIFY(store.remove(week2, EventStore::Span::thisEvent).ok());
    QVERIFY(VdirFixture::read(m_work + QStringLiteral("standup.ics"))
                .contains("EXDATE;TZID=Europe/Berlin:20260309T090000"));
    QCOMPARE(
        titled(store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0)), QStringLiteral("Standup")).size(), 4);
    // The moved instance: its override goes and the date is excluded.
    auto moved =
        titled(store.events(berlin2026(3, 24, 0), berlin2026(3, 25, 0)), QStringLiteral("Standup")).value(0);
    QVERIFY(moved.isDetached);
    QVERIFY(store.remove(moved, EventStore::Span::thisEvent).ok());
    QCOMPARE(
        titled(store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0)), QStringLiteral("Standup")).size(), 3);
    // Future events: only the first instance remains.
    auto last =
        titled(store.events(berlin2026(3, 30, 0), berlin2026(3, 31, 0)), QStringLiteral("Standup")).value(0);
    // 9 and 23 March are already gone, so the series still has 2 March, 30 March and 6 April.
    // Removing from 30 March on takes the last two together.
    QVERIFY(store.remove(last, EventStore::Span::futureEvents).ok());
    QCOMPARE(
        titled(store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0)), QStringLiteral("Standup")).size(), 1);
    // A one-off loses its file.
    auto lunch = first(store.events(berlin2026(3, 5, 0), berlin2026(3, 6, 0)), QStringLiteral("Lunch"));
    QVERIFY(store.remove(*lunch, EventStore::Span::thisEvent).ok());
    QVERIFY(!QFile::exists(m_work + QStringLiteral("lunch.ics")));
}

// Each row names an event, its file below the main root, whether the file is altered after
// reading, and the error that both save and remove must report.
void tst_EventStore::refusedWritesLeaveFileUnchanged_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("changeOnDisk");
    QTest::addColumn<int>("kind");
    QTest::addRow("read-only calendar")
        << "Team review"
        << "/shared/team/review.ics" << false << int(EventStore::ErrorKind::readOnly);
    QTest::addRow("file changed since reading")
        << "Lunch"
        << "/ann.lee@example.com/work/lunch.ics" << true << int(EventStore::ErrorKind::changedOnDisk);
}

void tst_EventStore::refusedWritesLeaveFileUnchanged()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    QFETCH(bool, changeOnDisk);
    QFETCH(int, kind);
    EventStore store;
    auto r = first(store.events(berlin2026(3, 1, 0), berlin2026(3, 31, 0)), title);
    QVERIFY(r);
    const QString path = m_root + file;
    if (changeOnDisk) {
        QByteArray other = VdirFixture::read(path);
        // "Canteen" and the padded "Cafe" are both seven characters long, so comparing file sizes
        // would not reveal the change.
        other.replace("Canteen", "Cafe   "); // same size, other content: a sync from elsewhere
        QVERIFY(VdirFixture::write(path, other));
    }
    // Taken after the outside change, so the final comparison asks for that change to survive, not
    // for the fixture's text to return.
    const QByteArray before = VdirFixture::read(path);
    r->title = QStringLiteral("Changed here");
    QCOMPARE(int(store.save(*r, EventStore::Span::thisEvent).error), kind);
    // Runs after the refused save with the same record. The failed attempt must not make the store
    // accept the altered file as known, or this remove would go through and delete it.
    QCOMPARE(int(store.remove(*r, EventStore::Span::thisEvent).error), kind);
    QCOMPARE(VdirFixture::read(path), before);
}

// A record without an event id is saved as a new event, and the returned id is the handle for
// reading it back. Covers an all-day event and one in a zone other than the local one.
void tst_EventStore::newEventsGetTheirOwnFile()
{
    EventStore store;
    EventRecord e;
    e.calendar = *store.defaultCalendarForNewEvents();
    e.title = QStringLiteral("Offsite");
    e.isAllDay = true;
    e.start = QDateTime(QDate(2026, 3, 18), QTime(0, 0));
    // The last day is the 19th, written as the inclusive end; the file must then carry the 20th as
    // its exclusive end.
    e.end = QDateTime(QDate(2026, 3, 19), QTime(23, 59, 59));
    const EventStore::Result result = store.save(e, EventStore::Span::thisEvent);
    QVERIFY2(result.ok(), qPrintable(result.message));
    const auto back = store.event(result.eventID);
    QVERIFY(back);
    QCOMPARE(back->title, QStringLiteral("Offsite"));
    QCOMPARE(back->end, e.end);
    // The store picks the file name, so the path is put together from the calendar's folder and
    // the name the record reports.
    const QByteArray text =
        VdirFixture::read(store.folderOf(e.calendar.id) + QLatin1Char('/') + back->fileName());
    QVERIFY(text.contains("DTEND;VALUE=DATE:20260320"));

    EventRecord timed;
    timed.calendar = e.calendar;
    timed.title = QStringLiteral("Call");
    timed.start = QDateTime(QDate(2026, 3, 18), QTime(15, 0), QTimeZone("America/New_York"));
    timed.end = timed.start.addSecs(1800);
    timed.timeZoneID = QStringLiteral("America/New_York");
    const EventStore::Result second = store.save(timed, EventStore::Span::thisEvent);
    QVERIFY(second.ok());
    const QByteArray timedText = VdirFixture::read(store.folderOf(e.calendar.id) + QLatin1Char('/') +
                                                   store.event(second.eventID)->fileName());
    QVERIFY(timedText.contains("DTSTART;TZID=America/New_York:20260318T150000"));
    // A TZID in the file refers to a definition in the same file, so a newly written zoned event
    // has to bring its VTIMEZONE along for other programs to place it.
    QVERIFY(timedText.contains("BEGIN:VTIMEZONE"));
    QCOMPARE(store.event(second.eventID)->start, timed.start);
}

// Putting another calendar into the record and saving it is the request to move. The file keeps
// its name and its unknown properties, and the event is looked up by the id the save returned.
void tst_EventStore::movingToAnotherCalendarMovesTheFile()
{
    EventStore store;
    auto lunch = first(store.events(berlin2026(3, 5, 0), berlin2026(3, 6, 0)), QStringLiteral("Lunch"));
    const CalendarRef home = store.calendars().value(0);
    QCOMPARE(home.title, QStringLiteral("home"));
    lunch->calendar = home;
    const EventStore::Result moved = store.save(*lunch, EventStore::Span::thisEvent);
    QVERIFY2(moved.ok(), qPrintable(moved.message));
    QVERIFY(!QFile::exists(m_work + QStringLiteral("lunch.ics")));
    QVERIFY(QFile::exists(store.folderOf(home.id) + QStringLiteral("/lunch.ics")));
    QCOMPARE(store.event(moved.eventID)->calendar.id, home.id);
    QVERIFY(VdirFixture::read(store.folderOf(home.id) + QStringLiteral("/lunch.ics"))
                .contains("X-OTHER-PROGRAM-COLOR:purple"));
    // Into the read-only calendar: refused, nothing moves.
    auto back = store.event(moved.eventID);
    // Index 2 is Team, the read-only calendar, as the account order puts it last. The refusal must
    // come before the source file is touched, which the last check confirms.
    back->calendar = store.calendars().value(2);
    QCOMPARE(store.save(*back, EventStore::Span::thisEvent).error, EventStore::ErrorKind::readOnly);
    QVERIFY(QFile::exists(store.folderOf(home.id) + QStringLiteral("/lunch.ics")));
}

// One store is used throughout, so the status has to follow the state of the disk: a folder at the
// root is full access, nothing there is undetermined, a plain file in its place is denied.
// Requesting access creates what is missing, but reports an error when the file is in the way.
void tst_EventStore::accessStates()
{
    EventStore store;
    QCOMPARE(store.authorizationStatus(), EventStore::Access::fullAccess);
    QVERIFY(QDir(m_root).removeRecursively());
    QCOMPARE(store.authorizationStatus(), EventStore::Access::notDetermined);
    QVERIFY(store.calendars().isEmpty());
    // An empty result means success; the error text is present only when the request failed.
    QCOMPARE(store.requestAccess(), std::nullopt);
    QCOMPARE(store.authorizationStatus(), EventStore::Access::fullAccess);
    QVERIFY(QDir(m_root).removeRecursively());
    QVERIFY(VdirFixture::write(m_root, "not a folder"));
    QCOMPARE(store.authorizationStatus(), EventStore::Access::denied);
    QVERIFY(store.requestAccess().has_value());
    QVERIFY(store.calendars().isEmpty());
    // The plain file is still at the root, which alone would read as denied, so this shows that
    // the override takes precedence over the disk.
    EventStore::setAccessOverride(EventStore::Access::restricted);
    QCOMPARE(store.authorizationStatus(), EventStore::Access::restricted);
}

// Uses the parse counter to show that the cache works file by file: a repeated fetch parses
// nothing, and a changed file costs a single parse.
void tst_EventStore::reloadParsesOnlyChangedFile()
{
    EventStore store;
    (void)store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0));
    const int cold = store.parseCount();
    // Six files in the work calendar, plus summit.ics in home and review.ics in the shared team
    // calendar.
    QCOMPARE(cold, 8);
    (void)store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0));
    QCOMPARE(store.parseCount(), cold);
    QByteArray text = VdirFixture::read(m_work + QStringLiteral("floating.ics"));
    text.replace("SUMMARY:Run", "SUMMARY:Run fast");
    QVERIFY(VdirFixture::write(m_work + QStringLiteral("floating.ics"), text));
    QVERIFY(first(store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0)), QStringLiteral("Run fast")));
    QCOMPARE(store.parseCount(), cold + 1);
}

// Below the main root the first folder level is accounts and the second calendars. An extra root
// is an account itself: its folder name becomes the account title and its direct subfolders are
// the calendars.
void tst_EventStore::extraRootIsOneAccount()
{
    const QString extra = m_home->path() + QStringLiteral("/synced/personal@example.net");
    QVERIFY(VdirFixture::write(extra + QStringLiteral("/cal1/displayname"), "Personal"));
    QVERIFY(VdirFixture::write(extra + QStringLiteral("/cal1/lunch.ics"), VdirFixture::lunch));
    Defaults::standard().setValue(QStringLiteral("calendar.extraRoots"), QVariantList{extra});
    EventStore store;
    QList<CalendarRef> cals = store.calendars();
    QCOMPARE(cals.size(), 4);
    QCOMPARE(cals[2].title, QStringLiteral("Personal")); // account order: ann.lee@, personal@, shared
    QCOMPARE(cals[2].sourceTitle, QStringLiteral("personal@example.net"));
    // The work calendar has a Lunch on 5 March as well. Passing the calendar id limits the fetch
    // to the extra root's calendar, so one event remains.
    QCOMPARE(store.events(berlin2026(3, 5, 0), berlin2026(3, 6, 0), {cals[2].id}).size(), 1);
}

// Addresses from the setting add to the address given by the account folder's name and do not
// replace it, so both attendees count as the user here.
void tst_EventStore::currentUserFromSetting()
{
    Defaults::standard().setValue(QStringLiteral("calendar.myAddresses"),
                                  QVariantList{QStringLiteral("BO@example.com")});
    EventStore store;
    const auto invite =
        first(store.events(berlin2026(3, 1, 0), berlin2026(3, 31, 0)), QStringLiteral("Design review"));
    QVERIFY(invite->organizer->isCurrentUser); // case-insensitive
    QVERIFY(invite->attendees[0].isCurrentUser);
    QVERIFY(invite->attendees[1].isCurrentUser); // the account folder's address still counts
    // In an account not named by an address, only the setting names the user.
    Defaults::standard().setValue(QStringLiteral("calendar.myAddresses"), QVariantList{});
    // The copy goes into an account called "shared", which is no address, so with the setting
    // emptied nothing identifies the user there. The same store is used, so it has to take up both
    // the new file and the changed setting.
    QVERIFY(VdirFixture::write(m_root + QStringLiteral("/shared/team/invite.ics"),
                               VdirFixture::read(m_work + QStringLiteral("invite.ics"))));
    for (const EventRecord &r : store.events(berlin2026(3, 6, 0), berlin2026(3, 7, 0))) {
        if (r.calendar.title == QLatin1String("Team"))
            for (const Participant &p : r.attendees)
                QVERIFY(!p.isCurrentUser);
    }
}

// Four threads fetch the same window from one shared store that has parsed nothing yet, and each
// result must equal that of a separate store used by one thread alone.
void tst_EventStore::concurrentFetchesAgree()
{
    EventStore store;
    const QList<EventRecord> expected = store.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0));
    // Cold caches on every thread at once: parses and expansions interleave.
    EventStore cold;
    // Sized before the threads start, and each thread assigns only the element of its own index,
    // so the list itself is never resized and needs no lock.
    QList<QList<EventRecord>> results(4);
    QList<QThread *> threads;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. The store and the results are captured by reference, so the threads must have
        // ended before either goes out of scope.
        threads << QThread::create(
            [&, i] { results[i] = cold.events(berlin2026(3, 1, 0), berlin2026(4, 30, 0)); });
        threads.last()->start();
    }
    for (QThread *t : threads) {
        // The wait is bounded, so a deadlock in the store shows as a failed test and not as a
        // hang. Only after a thread has finished may it be deleted and its result be read.
        QVERIFY(t->wait(tessel::test::mustComeMs));
        delete t;
    }
    for (const QList<EventRecord> &r : results) {
        QCOMPARE(r.size(), expected.size());
        // Compares position by position, which is valid because the store's order is fixed by
        // start and then event id, whichever thread parsed a file first.
        for (qsizetype i = 0; i < r.size(); ++i) {
            QCOMPARE(r[i].eventID, expected[i].eventID);
            QCOMPARE(r[i].start, expected[i].start);
        }
    }
}

// Starts a core application without a GUI, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_EventStore)
#include "tst_EventStore.moc"

/*
 * Runs the store of saved templates and drafts against settings that last for one test, and checks
 * what it keeps, what it drops on reading and how templates become events and back. Some tests go
 * through the store's own setters; others put raw values under the literal settings keys, which
 * pins the stored form as well. Launch arguments and the fixture calendar decide which keys the
 * store uses, so both are set before each test and handed back after it. The conversion tests pass
 * the zone, and the current time where it matters, as arguments.
 */
#include "calendar/entry/EntryStore.h"
#include "calendar/entry/QuickParse.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/FixtureCalendar.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// UTC has no clock changes, so an expected end is simply the start plus the minutes or days.
const QTimeZone utc = QTimeZone::utc();

// With the default hour and minute this is midnight, which is how the tests write the bounds of
// all-day events: march(20) to march(21) is one day.
QDateTime march(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
}

// No id is given here, and each call yields a different one, even for the same number. Tests
// therefore keep the list they wrote and compare with that instead of building it again.
EventTemplate numbered(int i)
{
    return EventTemplate{
        .title = QStringLiteral("T%1").arg(i), .minutes = 30, .place = {}, .hour = 9, .minute = 0};
}

// Reads the raw bytes under the normal key without going through EntryStore::templates(), so a
// test can tell what was stored from what was read. A missing value comes back as empty bytes.
QByteArray storedTemplates()
{
    return Defaults::standard()
        .dataValue(QString::fromLatin1(EntryStore::templatesNormalKey))
        .value_or(QByteArray());
}

// The title and location are fixed because templateFromOccurrence() expects exactly these two
// texts in the template.
Occurrence occurrence(const QDateTime &start, const QDateTime &end, bool allDay)
{
    Occurrence o;
    o.title = QStringLiteral("Standup");
    o.start = start;
    o.end = end;
    o.isAllDay = allDay;
    o.location = QStringLiteral("Room 4");
    return o;
}
} // namespace

// Saved templates and drafts in the settings, their test-mode keys, and the conversions between
// templates, occurrences and parsed events.
class tst_EntryStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void templatesKeepTheFirst20();
    void draftsKeepTheFirst10();
    void draftsWithANonText();
    void malformedEntriesAreSkipped();
    void optionalMembersOnlyWhenSet();
    void storedValuesAreCapped();
    void newIDIsAnUpperCaseUUID();
    void testModeKeys_data();
    void testModeKeys();
    void templateFromOccurrence_data();
    void templateFromOccurrence();
    void eventFromTemplate();
    void eventFromUnbuildableTime();
    void eventFromTemplateOnClockChanges_data();
    void eventFromTemplateOnClockChanges();
    void onPickedDay_data();
    void onPickedDay();

private:
    // Made in init() before a test touches the settings and dropped last in cleanup().
    std::unique_ptr<test::TempHome> m_home;
};

// Qt Test calls this before each test function and before each data row. testModeKeys() depends on
// that: its first row writes "templates", and its second expects that key to be absent.
void tst_EntryStore::init()
{
    m_home = std::make_unique<test::TempHome>();
    // An empty argument list and an explicit false select the normal mode, so tests that say
    // nothing about the mode can use the plain keys "templates" and "drafts".
    CalendarWriter::setLaunchArguments(QStringList{});
    FixtureCalendar::overrideOn(false);
}

// The argument list and the fixture override are static state that no test object owns, so
// std::nullopt takes both back before the home goes.
void tst_EntryStore::cleanup()
{
    CalendarWriter::setLaunchArguments(std::nullopt);
    FixtureCalendar::overrideOn(std::nullopt);
    m_home.reset();
}

// Of T0 to T24 the store keeps T0 to T19. The surplus is cut from the end, and the caller gets no
// error.
void tst_EntryStore::templatesKeepTheFirst20()
{
    QList<EventTemplate> written;
    for (int i = 0; i < 25; ++i)
        written.append(numbered(i));
    EntryStore::setTemplates(written);
    QCOMPARE(EntryStore::templates(), written.mid(0, 20));
    // Compact UTF-8 JSON held as data.
    const QByteArray data = storedTemplates();
    // Indented output from QJsonDocument would begin with a bracket and a line break, so these two
    // checks tell the compact form from it.
    QVERIFY(data.startsWith("[{"));
    QVERIFY(!data.contains('\n'));
    // Counting in the stored bytes shows that the limit is applied when writing, not merely when
    // reading.
    QCOMPARE(QJsonDocument::fromJson(data).array().size(), 20);
}

void tst_EntryStore::draftsKeepTheFirst10()
{
    QStringList written;
    for (int i = 0; i < 12; ++i)
        written.append(QStringLiteral("draft %1").arg(i));
    EntryStore::setDrafts(written);
    QCOMPARE(EntryStore::drafts(), written.mid(0, 10));
    // Looks at the raw list under the literal key: drafts are stored as a settings list, not as
    // JSON data, and the cut from 12 to 10 has already happened there.
    QCOMPARE(Defaults::standard().arrayValue(QStringLiteral("drafts"))->size(), 10);
}

// Drafts are read all or nothing: the number 3 makes the whole list read as empty, "lunch"
// included. A malformed template entry costs only itself.
void tst_EntryStore::draftsWithANonText()
{
    Defaults::standard().setValue(QStringLiteral("drafts"), QVariantList{QStringLiteral("lunch"), qint64(3)});
    QCOMPARE(EntryStore::drafts(), QStringList());
    Defaults::standard().setValue(QStringLiteral("drafts"), QStringLiteral("not a list"));
    QCOMPARE(EntryStore::drafts(), QStringList());
}

// A and C survive, in their stored order. B lacks its hour, D has minutes that are not a whole
// number, E has notes that are not a text, and the final 7 is not an object.
void tst_EntryStore::malformedEntriesAreSkipped()
{
    const QByteArray stored =
        R"([{"id":"A","title":"Standup","minutes":15,"place":"","hour":9,"minute":30,"allDay":false},)"
        R"({"id":"B","title":"No hour","minutes":15,"place":"","minute":30,"allDay":false},)"
        R"({"id":"C","title":"Offsite","minutes":60,"place":"Hall","hour":0,"minute":0,"allDay":true,"days":2},)"
        R"({"id":"D","title":"Half","minutes":1.5,"place":"","hour":9,"minute":0,"allDay":false},)"
        R"({"id":"E","title":"Bad notes","minutes":5,"place":"","hour":9,"minute":0,"allDay":false,"notes":4},)"
        R"(7])";
    Defaults::standard().setValue(QStringLiteral("templates"), stored);
    const QList<EventTemplate> read = EntryStore::templates();
    QCOMPARE(read.size(), 2);
    QCOMPARE(read[0].id, QStringLiteral("A"));
    QCOMPARE(read[0].minute, 30);
    QCOMPARE(read[1].id, QStringLiteral("C"));
    QCOMPARE(read[1].days, 2);
    // Reading never rewrites: the stored data stays as it was until the next write.
    QCOMPARE(storedTemplates(), stored);
    EntryStore::setTemplates(read);
    QCOMPARE(EntryStore::templates(), read);
    // The rewrite holds only the two entries that could be read. Saving a list that was read
    // therefore drops the malformed entries for good.
    QVERIFY(storedTemplates() != stored);

    // Data that is no JSON array reads as no templates.
    Defaults::standard().setValue(QStringLiteral("templates"), QByteArray("{\"id\":1}"));
    QCOMPARE(EntryStore::templates(), QList<EventTemplate>());
    // The value before this one was valid JSON with an object at the top; this one is cut off and
    // does not parse. Both give an empty list.
    Defaults::standard().setValue(QStringLiteral("templates"), QByteArray("[{"));
    QCOMPARE(EntryStore::templates(), QList<EventTemplate>());
}

void tst_EntryStore::optionalMembersOnlyWhenSet()
{
    EventTemplate plain = numbered(1);
    const QJsonObject json = plain.toJson();
    // QJsonObject returns its keys sorted, hence the alphabetical list. These seven members are
    // written even when the place is empty.
    QCOMPARE(json.keys(), (QStringList{"allDay", "hour", "id", "minute", "minutes", "place", "title"}));
    plain.days = 3;
    plain.calendarTitle = QStringLiteral("Work");
    plain.url = QStringLiteral("example.com");
    plain.notes = QStringLiteral("Bring slides");
    const QJsonObject full = plain.toJson();
    // The seven members that are always written, plus days, calendarTitle, url and notes.
    QCOMPARE(full.size(), 11);
    QCOMPARE(EventTemplate::fromJson(full), plain);
    // Null optional members read as absent.
    QJsonObject nulls = json;
    nulls.insert(QStringLiteral("notes"), QJsonValue::Null);
    // The null must not make the entry malformed, whereas a number in notes does, as entry E in
    // malformedEntriesAreSkipped() shows.
    QCOMPARE(EventTemplate::fromJson(nulls)->notes, std::nullopt);
}

// Numbers outside the range are pulled to its nearest end and the entry is kept, so all four
// entries come back.
void tst_EntryStore::storedValuesAreCapped()
{
    const QByteArray stored =
        R"([{"id":"A","title":"Long","minutes":99999999999,"place":"","hour":9,"minute":0,"allDay":false},)"
        R"({"id":"B","title":"None","minutes":-4,"place":"","hour":9,"minute":0,"allDay":false},)"
        R"({"id":"C","title":"Years","minutes":60,"place":"","hour":0,"minute":0,"allDay":true,"days":100000},)"
        R"({"id":"D","title":"Zero days","minutes":60,"place":"","hour":0,"minute":0,"allDay":true,"days":0}])";
    Defaults::standard().setValue(QStringLiteral("templates"), stored);
    const QList<EventTemplate> read = EntryStore::templates();
    QCOMPARE(read.size(), 4);
    // The upper limit equals 366 days of 1440 minutes, which matches the limit of 366 on days
    // below.
    QCOMPARE(read[0].minutes, 527040);
    QCOMPARE(read[1].minutes, 1);
    QCOMPARE(read[2].days, 366);
    QCOMPARE(read[3].days, 1);
    // The capped length has to carry through to the event: 527040 minutes make an end 31,622,400
    // seconds after the start.
    const ParsedEvent longest = EntryStore::event(read[0], march(20), utc);
    QCOMPARE(longest.start.secsTo(longest.end), qint64(527040) * 60);
    const ParsedEvent years = EntryStore::event(read[2], march(20), utc);
    // The end of an all-day event is exclusive: 366 days from 20 March 2026 end as 21 March 2027
    // begins.
    QCOMPARE(years.end, march(20).addDays(366));
}

void tst_EntryStore::newIDIsAnUpperCaseUUID()
{
    const EventTemplate a = numbered(1);
    const EventTemplate b = numbered(1);
    // Anchored at both ends, so the braces and lower-case digits that QUuid::toString() gives by
    // default would fail the match.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QVERIFY2(uuid.match(a.id).hasMatch(), qPrintable(a.id));
    QVERIFY(a.id != b.id);
    // A template made from an occurrence takes a new id in the same form.
    QVERIFY(uuid.match(EntryStore::templateFrom(occurrence(march(11, 9), march(11, 10), false), utc).id)
                .hasMatch());
}

void tst_EntryStore::testModeKeys_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("fixture");
    QTest::addColumn<bool>("qa");
    QTest::addRow("normal") << QStringList{} << false << false;
    QTest::addRow("-calendarDryRun") << QStringList{"tessel-calendar", "-calendarDryRun"} << false << true;
    QTest::addRow("fixture calendar") << QStringList{} << true << true;
    // The switch has to match as a whole argument; a prefix comparison would take this one for it.
    QTest::addRow("a similar switch is not it") << QStringList{"-calendarDryRunX"} << false << false;
}

// Either the switch or the fixture calendar alone is enough to move both lists to the ".qa" keys.
void tst_EntryStore::testModeKeys()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, fixture);
    QFETCH(bool, qa);
    CalendarWriter::setLaunchArguments(arguments);
    FixtureCalendar::overrideOn(fixture);
    QCOMPARE(EntryStore::qa(), qa);
    QCOMPARE(EntryStore::templatesKey(), qa ? QStringLiteral("templates.qa") : QStringLiteral("templates"));
    QCOMPARE(EntryStore::draftsKey(), qa ? QStringLiteral("drafts.qa") : QStringLiteral("drafts"));

    EntryStore::setTemplates({numbered(7)});
    EntryStore::setDrafts({QStringLiteral("lunch friday")});
    // The keys of the mode that is not active. They must stay absent, so that a test-mode run
    // leaves the normal lists alone and the other way round.
    const QString other = qa ? QStringLiteral("templates") : QStringLiteral("templates.qa");
    const QString otherDrafts = qa ? QStringLiteral("drafts") : QStringLiteral("drafts.qa");
    QVERIFY(Defaults::standard().contains(EntryStore::templatesKey()));
    QVERIFY(Defaults::standard().contains(EntryStore::draftsKey()));
    QVERIFY(!Defaults::standard().contains(other));
    QVERIFY(!Defaults::standard().contains(otherDrafts));
    QCOMPARE(EntryStore::templates().size(), 1);
    QCOMPARE(EntryStore::drafts(), QStringList{QStringLiteral("lunch friday")});

    // The mode is worked out at every access: back in the normal mode the lists are the other ones.
    CalendarWriter::setLaunchArguments(QStringList{});
    FixtureCalendar::overrideOn(false);
    // In a qa row the template was written under "templates.qa", so the normal list is empty; in a
    // normal row it is the one just written.
    QCOMPARE(EntryStore::templates().size(), qa ? 0 : 1);
}

void tst_EntryStore::templateFromOccurrence_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("hour");
    QTest::addColumn<qint64>("minute");
    QTest::addColumn<qint64>("days"); // 0: none
    // 20 seconds hold no whole minute, and the result is raised to the minimum of 1. The next row
    // drops the half minute: 5430 / 60 = 90.5 becomes 90.
    QTest::addRow("20 seconds is one minute") << march(11, 9, 15) << march(11, 9, 15).addSecs(20) << false
                                              << qint64(1) << qint64(9) << qint64(15) << qint64(0);
    QTest::addRow("90.5 minutes truncates") << march(11, 14) << march(11, 14).addSecs(5430) << false
                                            << qint64(90) << qint64(14) << qint64(0) << qint64(0);
    // An all-day occurrence yields both counts, the days and 1440 minutes for each of them.
    QTest::addRow("all day, one day")
        << march(20) << march(21) << true << qint64(1440) << qint64(0) << qint64(0) << qint64(1);
    QTest::addRow("all day, two days")
        << march(20) << march(22) << true << qint64(2880) << qint64(0) << qint64(0) << qint64(2);
    // 800 days would be 1,152,000 minutes, so the cap applies. The occurrence is timed, so days
    // stays unset however long it is.
    QTest::addRow("a year and more caps") << march(1) << march(1).addDays(800) << false << qint64(527040)
                                          << qint64(0) << qint64(0) << qint64(0);
}

void tst_EntryStore::templateFromOccurrence()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    QFETCH(qint64, minutes);
    QFETCH(qint64, hour);
    QFETCH(qint64, minute);
    QFETCH(qint64, days);
    const EventTemplate t = EntryStore::templateFrom(occurrence(start, end, allDay), utc);
    QCOMPARE(t.title, QStringLiteral("Standup"));
    QCOMPARE(t.place, QStringLiteral("Room 4"));
    QCOMPARE(t.minutes, minutes);
    QCOMPARE(t.hour, hour);
    QCOMPARE(t.minute, minute);
    QCOMPARE(t.allDay, allDay);
    // The data column holds a plain number, so 0 stands for an unset value here; a set value of 0
    // would fail.
    QCOMPARE(t.days, days ? std::optional<qint64>(days) : std::nullopt);
    QCOMPARE(t.calendarTitle, std::nullopt);
    QCOMPARE(t.url, std::nullopt);
    QCOMPARE(t.notes, std::nullopt);
}

// The template supplies the time of day and the length, and the picked moment supplies only its
// date: 15:00 and 22:00 leave no trace in the results.
void tst_EntryStore::eventFromTemplate()
{
    EventTemplate offsite{.title = QStringLiteral("Offsite"),
                          .minutes = 60,
                          .place = QStringLiteral("Hall"),
                          .hour = 9,
                          .minute = 0,
                          .allDay = true,
                          .days = 3};
    offsite.notes = QStringLiteral("Bring boots");
    const ParsedEvent days = EntryStore::event(offsite, march(20, 15), utc);
    // Three days from the 20th end at the start of the 23rd; the template's 09:00 and 60 minutes
    // play no part. The expected notes are unset although the template has some, while the timed
    // event below carries its notes and link.
    QCOMPARE(days, (ParsedEvent{"Offsite", march(20), march(23), true, "Hall", false, false,
                                ParsedEvent::Engine::template_, std::nullopt, std::nullopt}));

    EventTemplate standup{
        .title = QStringLiteral("Standup"), .minutes = 45, .place = {}, .hour = 9, .minute = 30};
    standup.notes = QStringLiteral("Agenda");
    standup.url = QStringLiteral("meet.example/abc");
    const ParsedEvent timed = EntryStore::event(standup, march(14, 22), utc);
    QCOMPARE(timed, (ParsedEvent{"Standup", march(14, 9, 30), march(14, 10, 15), false, QString(), false,
                                 false, ParsedEvent::Engine::template_, QStringLiteral("Agenda"),
                                 QStringLiteral("meet.example/abc")}));

    // In a zone with a spring-forward gap, the day starts where that zone's day starts.
    const QTimeZone newYork("America/New_York");
    // New York's clocks go forward on 8 March 2026, so the three days last 71 hours. The end has
    // to be found by counting calendar days; adding 72 hours would give 01:00 on the 11th.
    const ParsedEvent there =
        EntryStore::event(offsite, QDateTime(QDate(2026, 3, 8), QTime(12, 0), newYork), newYork);
    QCOMPARE(there.start, QDate(2026, 3, 8).startOfDay(newYork));
    QCOMPARE(there.end, QDate(2026, 3, 11).startOfDay(newYork));
}

void tst_EntryStore::eventFromUnbuildableTime()
{
    // Each pair lies just outside 0 to 23 hours or 0 to 59 minutes. The event then begins at the
    // start of the picked day and keeps its length, here 00:00 to 00:30.
    for (const auto &[hour, minute] : {std::pair<qint64, qint64>{24, 0}, {-1, 0}, {9, 60}, {9, -1}}) {
        const EventTemplate t{
            .title = QStringLiteral("Odd"), .minutes = 30, .place = {}, .hour = hour, .minute = minute};
        const ParsedEvent e = EntryStore::event(t, march(14, 12), utc);
        QCOMPARE(e.start, march(14));
        QCOMPARE(e.end, march(14, 0, 30));
    }
}

void tst_EntryStore::eventFromTemplateOnClockChanges_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDateTime>("start");
    // Berlin shows 02:00-03:00 twice on 25 October 2026 (the first pass is still on +2) and skips it
    // on 28 March 2027 (read with the offset before, +1).
    QTest::addRow("the hour shown twice: its first pass")
        << QDate(2026, 10, 25) << QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc());
    // 02:30 at +1 is 01:30 UTC, which Berlin's clocks show as 03:30 that day.
    QTest::addRow("the hour skipped: the offset before it")
        << QDate(2027, 3, 28) << QDateTime(QDate(2027, 3, 28), QTime(1, 30), QTimeZone::utc());
}

void tst_EntryStore::eventFromTemplateOnClockChanges()
{
    QFETCH(QDate, day);
    QFETCH(QDateTime, start);
    const QTimeZone berlin("Europe/Berlin");
    const EventTemplate night{
        .title = QStringLiteral("Night shift"), .minutes = 45, .place = {}, .hour = 2, .minute = 30};
    const ParsedEvent e = EntryStore::event(night, QDateTime(day, QTime(12, 0), berlin), berlin);
    QCOMPARE(e.start, start);
    // The length is counted in elapsed time. On 25 October the event runs from 00:30 to 01:15 UTC,
    // which reads as 02:30 to 02:15 on the clock because the hour repeats in between.
    QCOMPARE(e.end, start.addSecs(45 * 60));
    QVERIFY(!e.allDay);
}

void tst_EntryStore::onPickedDay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("picked");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    // Read at 10:00 on Wednesday 11 March.
    QTest::addRow("stated day stays") << "lunch friday at 1pm" << march(20) << march(13, 13) << march(13, 14);
    QTest::addRow("assumed timed day moves")
        << "call 3-4:30pm" << march(14) << march(14, 15) << march(14, 16, 30);
    // Only the date of the picked moment counts; its 23:00 does not push the event anywhere.
    QTest::addRow("already on the picked day")
        << "call 3-4:30pm" << march(11, 23) << march(11, 15) << march(11, 16, 30);
    QTest::addRow("all day takes one day") << "Holiday" << march(16, 8) << march(16) << march(17);
    // The midnight meant is the one that ends the picked day: picking the 13th gives 14 March
    // 00:00. Setting the start to the picked date would land a day early.
    QTest::addRow("midnight keeps its day after")
        << "Party at midnight" << march(13) << march(14) << march(14, 1);
    QTest::addRow("midnight on the day it names")
        << "Party at midnight" << march(11) << march(12) << march(12, 1);
}

void tst_EntryStore::onPickedDay()
{
    QFETCH(QString, typed);
    QFETCH(QDateTime, picked);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    // The parser and onPickedDay() get the same moment, so both work from the same current day.
    const QDateTime now = march(11, 10);
    const std::optional<ParsedEvent> read = QuickParse::parse(typed, now, utc);
    QVERIFY(read);
    const ParsedEvent moved = EntryStore::onPickedDay(*read, picked, utc, now);
    QCOMPARE(moved.start, start);
    QCOMPARE(moved.end, end);
    // Every other field stays, the assumed day included.
    ParsedEvent rest = moved;
    // With the old start and end put back, the comparison fails if anything else changed.
    rest.start = read->start;
    rest.end = read->end;
    QCOMPARE(rest, *read);
}

// Needs no display, as it makes a QCoreApplication. The include after it is required because a
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_EntryStore)
#include "tst_EntryStore.moc"

/*
 * Runs the calendar writer against a temporary copy of a fixture calendar tree and checks the
 * sentence it returns, the events read back, the files on disk and the feedback calls it records.
 * A test usually takes an occurrence and its record from the store, passes both to the writer,
 * then reads the event again, since the copies in hand keep their old values. Refusals and dry
 * runs are proved by comparing a digest of the whole tree before and after. The writer's switches
 * and the feedback log are process-wide, so they are reset around each test.
 */
#include "calendar/look/Format.h"
#include "calendar/model/ParsedEvent.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "kits/feedback/Feedback.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QTest>

#include <ctime>
#include <libical/ical.h>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Wall-clock time in Berlin, with the offset taken from the date: 9 March 2026 19:00 is 18:00 UTC,
// while a date after the change on 29 March is two hours ahead.
QDateTime berlinAt(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone("Europe/Berlin"));
}

// Every file of the calendar tree and its content digest.
QMap<QString, QByteArray> treeDigest()
{
    // Keyed by path, so comparing two digests catches an added, removed or renamed file as well as
    // changed bytes. Hidden files are included, so a leftover dot file would show too. Directories
    // are not listed, so an empty folder goes unnoticed.
    QMap<QString, QByteArray> out;
    QDirIterator it(EventStore::mainRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, QCryptographicHash::hash(test::VdirFixture::read(path), QCryptographicHash::Sha256));
    }
    return out;
}

// Gives a time in the form the held log uses, so the expected log lines can be built from the same
// QDateTime values that were passed to the writer.
QString secs(const QDateTime &d)
{
    return QString::number(wholeT(d));
}
} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test and each data row. No test relies on events written by another, because the tree is
// installed anew each time.
class tst_CalendarWriter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dryRunSwitches();
    void dryRunWritesNothing();
    void heldLogKeepsNewest50();
    void createRefusals();
    void createSaves();
    void createSaveError();
    void createWritesTheSystemZone();
    // Supplies the rows for rescheduleRefusals(). Qt Test pairs the two by the _data suffix, so
    // they must be renamed together.
    void rescheduleRefusals_data();
    void rescheduleRefusals();
    void rescheduleTimedAndAllDay();
    void rescheduleFutureEvents();
    void moveBack();
    void setLocation();
    void removeAdded();

private:
    Occurrence occurrenceOf(const QString &title) const;
    std::optional<EventRecord> recordOf(const QString &title) const;
    // Declared before m_store so that it is destroyed after it: the store never outlives the
    // folder it reads.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<EventStore> m_store;
};

void tst_CalendarWriter::initTestCase()
{
    // The zone must be set before any test asks for the system zone, because
    // createWritesTheSystemZone() expects new events to carry it. tzset() makes the C library
    // reread the variable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // A fixed default locale keeps text formatted through it from depending on the machine that
    // runs the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_CalendarWriter::init()
{
    // The order matters: the home comes first, then the fixture files are put under mainRoot(),
    // and only then is a store opened on them.
    m_home = std::make_unique<test::TempHome>();
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    m_store = std::make_unique<EventStore>();
    // An empty list replaces the real command line, so a test starts with the dry run off whatever
    // arguments the test program was given.
    CalendarWriter::setLaunchArguments(QStringList{});
    CalendarWriter::setForceDryRun(false);
    Feedback::clearRecorded();
}

void tst_CalendarWriter::cleanup()
{
    // nullopt removes the override, unlike the empty list in init(), which is itself an override.
    // These settings are static and would otherwise leak into the next test.
    CalendarWriter::setLaunchArguments(std::nullopt);
    CalendarWriter::setForceDryRun(false);
    FixtureCalendar::overrideOn(std::nullopt);
    // The store is released while its folder still exists.
    m_store.reset();
    m_home.reset();
}

// Gives the first event of March 2026 whose trimmed title matches, in the form the writer takes. A
// title that isn't found gives a default Occurrence and no test failure, so a misspelt title only
// shows up in later checks.
Occurrence tst_CalendarWriter::occurrenceOf(const QString &title) const
{
    for (const EventRecord &e : m_store->events(berlinAt(2026, 3, 1), berlinAt(2026, 4, 1)))
        if (e.title.trimmed() == title) return CalendarStore::occurrence(e);
    return {};
}

// Same search as occurrenceOf(), but gives the stored record. It asks the store on each call, so
// calling it after a write shows the new state.
std::optional<EventRecord> tst_CalendarWriter::recordOf(const QString &title) const
{
    for (const EventRecord &e : m_store->events(berlinAt(2026, 3, 1), berlinAt(2026, 4, 1)))
        if (e.title.trimmed() == title) return e;
    return std::nullopt;
}

// Tries the three ways into a dry run one at a time: launch argument, forced flag and fixture
// calendar. Each is switched off before the next is set, so no check can pass because of an
// earlier switch. The last one is left on for cleanup() to clear.
void tst_CalendarWriter::dryRunSwitches()
{
    QVERIFY(!CalendarWriter::dryRun());
    CalendarWriter::setLaunchArguments(QStringList{"tessel-calendar", "-calendarDryRun"});
    QVERIFY(CalendarWriter::dryRun());
    CalendarWriter::setLaunchArguments(QStringList{});
    CalendarWriter::setForceDryRun(true);
    QVERIFY(CalendarWriter::dryRun());
    CalendarWriter::setForceDryRun(false);
    FixtureCalendar::overrideOn(true);
    QVERIFY(CalendarWriter::dryRun());
}

// Calls each writing action once in a dry run. Each must answer with a "Test run:" sentence and
// add one line to the held log, while the files, the feedback and lastCreated() stay untouched.
void tst_CalendarWriter::dryRunWritesNothing()
{
    CalendarWriter::setLaunchArguments(QStringList{"-calendarDryRun"});
    const auto before = treeDigest();
    const Occurrence lunch = occurrenceOf(QStringLiteral("Lunch"));
    const Occurrence summit = occurrenceOf(QStringLiteral("Summit"));

    // The values are positional: title, start, end, all-day, then the location. The fields left
    // out keep their defaults.
    ParsedEvent parsed{
        QStringLiteral("Dinner"), berlinAt(2026, 3, 9, 19), berlinAt(2026, 3, 9, 21), false, {}, {}, {}};
    const auto created = CalendarWriter::create(parsed, std::nullopt, *m_store);
    QVERIFY(created.ok());
    QCOMPARE(created.sentence, QStringLiteral("Test run: Dinner would be added for ") +
                                   Format::fullDate(QDate(2026, 3, 9)) + QStringLiteral(", ") +
                                   Format::clock(berlinAt(2026, 3, 9, 19)));
    QCOMPARE(CalendarWriter::lastCreated(), std::nullopt);

    // No event at all: nothing is looked at in a dry run.
    const auto moved =
        CalendarWriter::reschedule(summit, std::nullopt, berlinAt(2026, 3, 16), berlinAt(2026, 3, 19),
                                   Reschedule::Scope::futureEvents, *m_store);
    // The sentence has a date but no clock time, as Summit lasts whole days. Dinner above gets
    // both.
    QCOMPARE(moved.text(),
             QStringLiteral("Test run: Summit would move to ") + Format::fullDate(QDate(2026, 3, 16)));
    QCOMPARE(CalendarWriter::moveBack(lunch, berlinAt(2026, 3, 6, 12), berlinAt(2026, 3, 6, 13),
                                      Reschedule::Scope::thisEvent, *m_store),
             QStringLiteral("Test run: Lunch would move back"));
    QCOMPARE(CalendarWriter::setLocation(lunch, std::nullopt, QString::fromUtf8("Caf\u00e9 K\u00f6ln"), 1.0,
                                         2.0, *m_store)
                 .text(),
             QStringLiteral("Test run: Lunch would get the address"));
    // The dry run left no ID to remove, so the ID is empty here. Outside a dry run the same call
    // answers that the event is already gone, as removeAdded() checks.
    QCOMPARE(CalendarWriter::removeAdded(QString(), QStringLiteral("Dinner"), *m_store),
             QStringLiteral("Test run: Dinner would be removed"));
    QCOMPARE(CalendarWriter::addHeld(berlinAt(2026, 3, 9, 8)),
             QStringLiteral("Test run: the event editor would open on ") +
                 Format::fullDate(QDate(2026, 3, 9)));
    QCOMPARE(CalendarWriter::duplicateHeld(lunch),
             QStringLiteral("Test run: a copy of Lunch would open in the editor"));

    // The lines must come in call order. The location line holds the length of the text and not
    // the text itself: the address has 9 characters, though it takes 11 bytes in UTF-8. The undo
    // line carries the original start of Lunch, not the time it was moved to.
    QCOMPARE(CalendarWriter::held(),
             (QStringList{"create|" + secs(parsed.start) + "|" + secs(parsed.end) + "|0",
                          "reschedule|" + summit.eventID + "|" + secs(berlinAt(2026, 3, 16)) + "|" +
                              secs(berlinAt(2026, 3, 19)) + "|futureEvents",
                          "undo-reschedule|" + lunch.eventID + "|" + secs(lunch.start),
                          "location|" + lunch.eventID + "|9", "undo-create",
                          "add|" + secs(berlinAt(2026, 3, 9, 8)),
                          "duplicate|" + lunch.eventID + "|" + secs(lunch.start)}));
    QCOMPARE(treeDigest(), before);
    QVERIFY(Feedback::recorded().isEmpty());

    // A refused create is refused before the dry run logs it.
    parsed.end = parsed.start;
    // The seven lines above are still the whole log afterwards, so the time check runs ahead of
    // the logging.
    QVERIFY(!CalendarWriter::create(parsed, std::nullopt, *m_store).ok());
    QCOMPARE(CalendarWriter::held().size(), 7);
}

// The log holds at most 50 lines and drops the oldest first. 49 old lines plus new1 make exactly
// 50, so old0 is still there; new2 would be the 51st, so old0 goes and old1 becomes the first.
void tst_CalendarWriter::heldLogKeepsNewest50()
{
    QVariantList earlier;
    for (int i = 0; i < 49; ++i)
        earlier.append(QStringLiteral("old%1").arg(i));
    Defaults::standard().setValue(QString::fromLatin1(CalendarWriter::logKey), earlier);
    // The list is synced and the settings reopened, so logHeld() has to append to what was stored
    // earlier and not just to lines from its own run.
    QVERIFY(Defaults::standard().sync());
    Defaults::reopenAll(); // a later launch
    CalendarWriter::logHeld(QStringLiteral("new1"));
    QCOMPARE(CalendarWriter::held().size(), 50);
    QCOMPARE(CalendarWriter::held().first(), QStringLiteral("old0"));
    CalendarWriter::logHeld(QStringLiteral("new2"));
    const QStringList log = CalendarWriter::held();
    QCOMPARE(log.size(), 50);
    QCOMPARE(log.first(), QStringLiteral("old1"));
    QCOMPARE(log.last(), QStringLiteral("new2"));
}

void tst_CalendarWriter::createRefusals()
{
    const auto before = treeDigest();
    // Start and end are both 19:00. An event of no length is refused with the same sentence as one
    // that ends too early.
    ParsedEvent equal{
        QStringLiteral("Dinner"), berlinAt(2026, 3, 9, 19), berlinAt(2026, 3, 9, 19), false, {}, {}, {}};
    auto out = CalendarWriter::create(equal, std::nullopt, *m_store);
    QCOMPARE(out.failure->kind, CalendarWriter::Failure::Kind::refused);
    QCOMPARE(out.text(), QStringLiteral("The end comes before the start. Change the time and try again."));

    std::optional<CalendarRef> team;
    // Picks a read-only calendar from the fixture; with several, the last one wins.
    for (const CalendarRef &c : m_store->calendars())
        if (c.readOnly) team = c;
    QVERIFY(team);
    ParsedEvent ok = equal;
    // One hour long, so the times are now valid and only the calendar can cause the refusal.
    ok.end = ok.start.addSecs(3600);
    out = CalendarWriter::create(ok, team, *m_store);
    QCOMPARE(out.text(), QStringLiteral("Choose a calendar you can add to."));
    QCOMPARE(CalendarWriter::lastCreated(), std::nullopt);
    QCOMPARE(treeDigest(), before);
    // Not even "tried" is recorded, so refusals happen before feedback starts. A save that fails
    // later does record calls, see createSaveError().
    QVERIFY(Feedback::recorded().isEmpty());
}

// Saves a timed and an all-day event and reads both back through the ID in lastCreated(), which
// each successful create replaces.
void tst_CalendarWriter::createSaves()
{
    ParsedEvent parsed{QStringLiteral("Dinner"),
                       berlinAt(2026, 3, 9, 19),
                       berlinAt(2026, 3, 9, 21),
                       false,
                       QString(),
                       false,
                       false,
                       ParsedEvent::Engine::rules,
                       QStringLiteral("Bring wine"),
                       QStringLiteral("example.com/menu")};
    const auto out = CalendarWriter::create(parsed, std::nullopt, *m_store);
    QVERIFY2(out.ok(), qPrintable(out.text()));
    QCOMPARE(out.sentence, QStringLiteral("Added: Dinner, ") + Format::fullDate(QDate(2026, 3, 9)) +
                               QStringLiteral(", ") + Format::clock(parsed.start));
    QVERIFY(CalendarWriter::lastCreated());
    const auto saved = m_store->event(*CalendarWriter::lastCreated());
    QVERIFY(saved);
    QCOMPARE(saved->url, QStringLiteral("https://example.com/menu"));
    // A web address must not end up in the location, which was left empty.
    QCOMPARE(saved->location, QString());
    QCOMPARE(saved->notes, QStringLiteral("Bring wine"));
    QCOMPARE(saved->calendar.title, QStringLiteral("home")); // the default: first writable calendar
    const QList<Feedback::Call> calls = Feedback::recorded();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].hook, QStringLiteral("tried"));
    QCOMPARE(calls[1].hook, QStringLiteral("succeeded"));
    QCOMPARE(calls[1].feature, QStringLiteral("save"));

    // An all-day event ends one second before the given end: read back as the same one day.
    ParsedEvent day{QStringLiteral("Holiday"),
                    berlinAt(2026, 3, 20),
                    berlinAt(2026, 3, 21),
                    true,
                    QStringLiteral("Alps"),
                    false,
                    false,
                    ParsedEvent::Engine::rules,
                    {},
                    QStringLiteral("https://x.example/a")};
    const auto dayOut = CalendarWriter::create(day, std::nullopt, *m_store);
    QCOMPARE(dayOut.sentence, QStringLiteral("Added: Holiday, ") + Format::fullDate(QDate(2026, 3, 20)));
    const auto dayRecord = m_store->event(*CalendarWriter::lastCreated());
    QVERIFY(dayRecord);
    // The given end is midnight at the start of 21 March, so the stored end is 20 March 23:59:59.
    // Without that second the event would reach into a second day.
    QCOMPARE(dayRecord->end, berlinAt(2026, 3, 21).addSecs(-1));
    QCOMPARE(dayRecord->location, QStringLiteral("Alps"));
    QCOMPARE(dayRecord->url, QStringLiteral("https://x.example/a"));
}

// Reaches a failure in the save itself, not a refusal. The calendar is looked up first and its
// folder deleted afterwards, so the reference still passes the checks and only the writing can
// fail.
void tst_CalendarWriter::createSaveError()
{
    std::optional<CalendarRef> home;
    for (const CalendarRef &c : m_store->calendars())
        if (c.title == QStringLiteral("home")) home = c;
    QVERIFY(home);
    QVERIFY(QDir(m_store->folderOf(home->id)).removeRecursively());
    ParsedEvent parsed{
        QStringLiteral("Dinner"), berlinAt(2026, 3, 9, 19), berlinAt(2026, 3, 9, 21), false, {}, {}, {}};
    const auto out = CalendarWriter::create(parsed, home, *m_store);
    QVERIFY(!out.ok());
    QVERIFY(!out.text().isEmpty());
    // No ID may be left behind, also not one from createSaves(), which runs earlier in the same
    // process.
    QCOMPARE(CalendarWriter::lastCreated(), std::nullopt);
    const QList<Feedback::Call> calls = Feedback::recorded();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].hook, QStringLiteral("failed"));
    QCOMPARE(calls[1].feature, QStringLiteral("save"));
    QCOMPARE(calls[1].event, QStringLiteral("action_failed"));
    // The failed save is described by its error and has no reason set.
    QCOMPARE(calls[1].reason, std::nullopt);
    QVERIFY(calls[1].error);
}

namespace {
// The DTSTART or DTEND of the one VEVENT of a calendar file, read through libical: its value and TZID.
struct WrittenTime
{
    bool isDate = false;
    bool isUtc = false;
    QString tzid;
    QString zoneInFile; // the TZID of a VTIMEZONE of that name, when the file carries one
};

// Reads the written bytes with libical directly, so the check doesn't depend on how the store
// interprets its own files. Text that doesn't parse, or has no such event or property, gives the
// default values. Callers still notice: a timed check then fails on the empty tzid, an all-day
// check on isDate.
WrittenTime writtenTime(const QByteArray &file, icalproperty_kind kind)
{
    WrittenTime out;
    icalcomponent *root = icalparser_parse_string(file.constData());
    if (!root) return out;
    icalcomponent *event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    icalproperty *p = event ? icalcomponent_get_first_property(event, kind) : nullptr;
    if (p) {
        const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
        out.isDate = t.is_date;
        out.isUtc = icaltime_is_utc(t);
        if (icalparameter *tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
            out.tzid = QString::fromUtf8(icalparameter_get_tzid(tz));
        // Searches only the zones defined inside this file, not libical's built-in ones, so a TZID
        // without its VTIMEZONE leaves zoneInFile empty.
        if (icaltimezone *zone = icalcomponent_get_timezone(root, out.tzid.toUtf8().constData()))
            out.zoneInFile = QString::fromUtf8(icaltimezone_get_tzid(zone));
    }
    // Frees the whole tree, including the event and property found in it. The strings in the
    // result were copied into QString before this point.
    icalcomponent_free(root);
    return out;
}
} // namespace

// Checks the file and not only the read-back: a timed event must name the system zone and bring
// its definition along, while an all-day event must hold plain dates with no zone at all.
void tst_CalendarWriter::createWritesTheSystemZone()
{
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // Confirms that the TZ set in initTestCase() took effect. The later comparisons with zone
    // would otherwise test some other zone.
    QCOMPARE(zone, QStringLiteral("Europe/Berlin"));
    // Gives the raw bytes of the file behind an event ID, or an empty array when the store doesn't
    // know the ID.
    const auto fileOf = [this](const QString &eventID) {
        const std::optional<EventRecord> record = m_store->event(eventID);
        return record ? test::VdirFixture::read(m_store->folderOf(record->calendar.id) + QLatin1Char('/') +
                                                record->fileName())
                      : QByteArray();
    };

    ParsedEvent timed{
        QStringLiteral("Dinner"), berlinAt(2026, 3, 9, 19), berlinAt(2026, 3, 9, 21), false, {}, {}, {}};
    QVERIFY(CalendarWriter::create(timed, std::nullopt, *m_store).ok());
    const QString timedID = *CalendarWriter::lastCreated();
    const QByteArray timedFile = fileOf(timedID);
    QVERIFY(!timedFile.isEmpty());
    for (const icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY}) {
        const WrittenTime t = writtenTime(timedFile, kind);
        QVERIFY(!t.isDate);
        // A time converted to UTC would be the same instant but would lose the zone, so it counts
        // as wrong here.
        QVERIFY(!t.isUtc);
        QCOMPARE(t.tzid, zone);
        QCOMPARE(t.zoneInFile, zone);
    }
    // Read back as the same instants, in that zone.
    const std::optional<EventRecord> back = m_store->event(timedID);
    QVERIFY(back);
    QCOMPARE(back->start, timed.start);
    QCOMPARE(back->end, timed.end);
    QCOMPARE(back->timeZoneID, zone);

    ParsedEvent day{
        QStringLiteral("Holiday"), berlinAt(2026, 3, 20), berlinAt(2026, 3, 21), true, {}, {}, {}};
    QVERIFY(CalendarWriter::create(day, std::nullopt, *m_store).ok());
    const QByteArray dayFile = fileOf(*CalendarWriter::lastCreated());
    for (const icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY}) {
        const WrittenTime t = writtenTime(dayFile, kind);
        // This also fails on an empty or unreadable file, which the VTIMEZONE check at the end
        // would let pass.
        QVERIFY(t.isDate);
        QCOMPARE(t.tzid, QString());
    }
    QVERIFY(!dayFile.contains("VTIMEZONE"));
}

void tst_CalendarWriter::rescheduleRefusals_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>(
        "case_"); // 0 no event, 1 start moved a fraction, 2 as is, 3 file changed since read
    QTest::addColumn<QString>("sentence");
    // One sentence serves a missing record, a start that no longer matches and a changed file: in
    // each case the event in hand is not the one now stored.
    const QString gone = QStringLiteral("This event changed in its calendar. Close it and open it again.");
    QTest::addRow("no event") << "Lunch" << 0 << gone;
    QTest::addRow("start moved by a fraction") << "Lunch" << 1 << gone;
    QTest::addRow("file changed since read") << "Lunch" << 3 << gone;
    QTest::addRow("read-only calendar")
        << "Team review" << 2 << "This calendar is read-only, so the event cannot be moved.";
    QTest::addRow("invited, not the organizer")
        << "Design review" << 2
        << "Only the organizer can move this event. Answer it instead, or propose a time in its calendar.";
}

// The occurrence and its record are read first and then put out of step as the row asks. Each row
// must give its sentence and leave the files alone.
void tst_CalendarWriter::rescheduleRefusals()
{
    QFETCH(QString, title);
    QFETCH(int, case_);
    QFETCH(QString, sentence);
    const Occurrence o = occurrenceOf(title);
    std::optional<EventRecord> e = recordOf(title);
    QVERIFY(e);
    if (case_ == 0) e.reset();
    // Half a second is enough to count as a different event, so the start is not compared in whole
    // seconds.
    if (case_ == 1) e->start = e->start.addMSecs(500);
    // Changes the file behind the store's back, so the record in hand is older than the file. The
    // added line break alters the file even if it has no DESCRIPTION to put the new line before.
    if (case_ == 3) {
        const QString path = m_store->folderOf(e->calendar.id) + QLatin1Char('/') + e->fileName();
        QByteArray text = test::VdirFixture::read(path);
        text.replace("DESCRIPTION", "X-TOUCHED:1\r\nDESCRIPTION");
        text.append("\r\n");
        QVERIFY(test::VdirFixture::write(path, text));
    }
    // Taken after the edit above, so that only changes made by reschedule() count.
    const auto before = treeDigest();
    const auto out = CalendarWriter::reschedule(o, e, o.start.addDays(1), o.end.addDays(1),
                                                Reschedule::Scope::thisEvent, *m_store);
    QVERIFY(!out.ok());
    QCOMPARE(out.text(), sentence);
    QCOMPARE(treeDigest(), before);
}

// Moves a timed event and one of whole days. Both are looked up again by title, since the move
// changes the stored event and not the copies passed in.
void tst_CalendarWriter::rescheduleTimedAndAllDay()
{
    const Occurrence lunch = occurrenceOf(QStringLiteral("Lunch"));
    const QDateTime monday9 = berlinAt(2026, 3, 9, 9);
    auto out = CalendarWriter::reschedule(lunch, recordOf(QStringLiteral("Lunch")), monday9,
                                          monday9.addSecs(3600), Reschedule::Scope::thisEvent, *m_store);
    QVERIFY2(out.ok(), qPrintable(out.text()));
    QCOMPARE(out.sentence, QStringLiteral("Moved: Lunch to ") + Format::fullDate(QDate(2026, 3, 9)) +
                               QStringLiteral(", ") + Format::clock(monday9));
    QCOMPARE(recordOf(QStringLiteral("Lunch"))->start, monday9);
    QCOMPARE(Feedback::recorded().last().hook, QStringLiteral("succeeded"));

    const Occurrence summit = occurrenceOf(QStringLiteral("Summit"));
    out = CalendarWriter::reschedule(summit, recordOf(QStringLiteral("Summit")), berlinAt(2026, 3, 16),
                                     berlinAt(2026, 3, 19), Reschedule::Scope::thisEvent, *m_store);
    QCOMPARE(out.sentence, QStringLiteral("Moved: Summit to ") + Format::fullDate(QDate(2026, 3, 16)));
    const auto moved = recordOf(QStringLiteral("Summit"));
    QCOMPARE(moved->start, berlinAt(2026, 3, 16));
    // The end is passed as midnight of 19 March and stored as 18 March 23:59:59, so Summit covers
    // the 16th to the 18th. create() treats all-day ends the same way.
    QCOMPARE(moved->end, berlinAt(2026, 3, 19).addSecs(-1));
}

// Moves one instance of a repeating event together with those after it, by half an hour. The
// result is counted by clock time over two months, as the change can spread across several
// records.
void tst_CalendarWriter::rescheduleFutureEvents()
{
    std::optional<EventRecord> third;
    // The one-day window picks the instance of 9 March out of the series.
    for (const EventRecord &e : m_store->events(berlinAt(2026, 3, 9), berlinAt(2026, 3, 10)))
        if (e.title == QStringLiteral("Standup")) third = e;
    QVERIFY(third);
    const Occurrence o = CalendarStore::occurrence(*third);
    const auto out = CalendarWriter::reschedule(o, third, o.start.addSecs(1800), o.end.addSecs(1800),
                                                Reschedule::Scope::futureEvents, *m_store);
    QVERIFY2(out.ok(), qPrintable(out.text()));
    // The earlier instances stay; this and the later ones start half an hour later.
    int early = 0, late = 0;
    for (const EventRecord &e : m_store->events(berlinAt(2026, 3, 1), berlinAt(2026, 4, 30)))
        if (e.title.startsWith(QStringLiteral("Standup"))) {
            if (e.start.time() == QTime(9, 0)) ++early;
            if (e.start.time() == QTime(9, 30)) ++late;
        }
    // Moving the whole series would leave no start at 09:00 and make this 0. The later ones are
    // only required to exist, with no exact count.
    QCOMPARE(early, 1);
    QVERIFY(late >= 1);
}

// Undoing a move takes the occurrence as it was before and the times it was moved to. The event is
// looked for at the new times and put back at the old ones.
void tst_CalendarWriter::moveBack()
{
    const Occurrence lunch = occurrenceOf(QStringLiteral("Lunch"));
    const QDateTime newStart = berlinAt(2026, 3, 6, 12), newEnd = berlinAt(2026, 3, 6, 13);
    QVERIFY(CalendarWriter::reschedule(lunch, recordOf(QStringLiteral("Lunch")), newStart, newEnd,
                                       Reschedule::Scope::thisEvent, *m_store)
                .ok());
    QCOMPARE(CalendarWriter::moveBack(lunch, newStart, newEnd, Reschedule::Scope::thisEvent, *m_store),
             QStringLiteral("Moved back: Lunch"));
    QCOMPARE(recordOf(QStringLiteral("Lunch"))->start, lunch.start);

    // Moved again elsewhere by another program: it stays.
    const auto before = treeDigest();
    // The same call again. Lunch is back at its old time, so nothing is found at newStart, which
    // looks just like a move made by another program.
    QCOMPARE(CalendarWriter::moveBack(lunch, newStart, newEnd, Reschedule::Scope::thisEvent, *m_store),
             QStringLiteral("Lunch changed since the move, so it stays where it is."));
    QCOMPARE(treeDigest(), before);

    // Found, but its calendar refuses the save: the sentence carries the store's reason.
    const Occurrence review = occurrenceOf(QStringLiteral("Team review"));
    const QString sentence =
        CalendarWriter::moveBack(review, review.start, review.end, Reschedule::Scope::thisEvent, *m_store);
    QVERIFY2(sentence.startsWith(QStringLiteral("Team review could not move back: ")), qPrintable(sentence));
    // The prefix alone isn't enough; a reason must follow it.
    QVERIFY(sentence.size() > QStringLiteral("Team review could not move back: ").size());
    QCOMPARE(treeDigest(), before);
    QCOMPARE(Feedback::recorded().size(), 1); // the reschedule's success only: moving back records nothing
}

// Goes through the refusals first, a missing record and an invitation, and then two real changes.
// The second change shows what happens to coordinates that are already stored.
void tst_CalendarWriter::setLocation()
{
    const Occurrence lunch = occurrenceOf(QStringLiteral("Lunch"));
    const auto before = treeDigest();
    QCOMPARE(CalendarWriter::setLocation(lunch, std::nullopt, QStringLiteral("Main St 1"), 1.0, 2.0, *m_store)
                 .text(),
             QStringLiteral("This event changed in its calendar. Close it and open it again."));
    const Occurrence invite = occurrenceOf(QStringLiteral("Design review"));
    QCOMPARE(CalendarWriter::setLocation(invite, recordOf(QStringLiteral("Design review")),
                                         QStringLiteral("Main St 1"), 1.0, 2.0, *m_store)
                 .text(),
             QStringLiteral("Only your own events with no other guests take Tiveris's address."));
    QCOMPARE(treeDigest(), before);

    auto out = CalendarWriter::setLocation(lunch, recordOf(QStringLiteral("Lunch")),
                                           QStringLiteral("Main St 1"), 52.5, 13.4, *m_store);
    QCOMPARE(out.text(), QStringLiteral("Address added: Lunch"));
    auto record = recordOf(QStringLiteral("Lunch"));
    QCOMPARE(record->location, QStringLiteral("Main St 1"));
    QVERIFY(record->geo);
    // The two numbers come back in the order they were passed.
    QCOMPARE(record->geo->first, 52.5);
    QCOMPARE(record->geo->second, 13.4);

    out =
        CalendarWriter::setLocation(lunch, record, QStringLiteral("Main St 2"), 52.5, std::nullopt, *m_store);
    QVERIFY(out.ok());
    record = recordOf(QStringLiteral("Lunch"));
    QCOMPARE(record->location, QStringLiteral("Main St 2"));
    QCOMPARE(record->geo, std::nullopt);
}

// Removing something that is already gone is a plain answer and not an error. That holds for an
// empty ID as well as for an ID removed a moment ago.
void tst_CalendarWriter::removeAdded()
{
    QCOMPARE(CalendarWriter::removeAdded(QString(), QStringLiteral("Dinner"), *m_store),
             QStringLiteral("Dinner is already gone."));
    ParsedEvent parsed{
        QStringLiteral("Dinner"), berlinAt(2026, 3, 9, 19), berlinAt(2026, 3, 9, 21), false, {}, {}, {}};
    QVERIFY(CalendarWriter::create(parsed, std::nullopt, *m_store).ok());
    const QString id = *CalendarWriter::lastCreated();
    QCOMPARE(CalendarWriter::removeAdded(id, QStringLiteral("Dinner"), *m_store),
             QStringLiteral("Removed: Dinner"));
    QCOMPARE(m_store->event(id), std::nullopt);
    QCOMPARE(CalendarWriter::removeAdded(id, QStringLiteral("Dinner"), *m_store),
             QStringLiteral("Dinner is already gone."));

    const auto before = treeDigest();
    // Team review lies in a read-only calendar. The event is found but can't be deleted, so the
    // sentence gives a reason and the file stays.
    const QString sentence = CalendarWriter::removeAdded(recordOf(QStringLiteral("Team review"))->eventID,
                                                         QStringLiteral("Team review"), *m_store);
    QVERIFY2(sentence.startsWith(QStringLiteral("Team review could not be removed: ")), qPrintable(sentence));
    QCOMPARE(treeDigest(), before);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CalendarWriter)
#include "tst_CalendarWriter.moc"

// Taking and passing optional events on real calendar files: what is deleted, moved, copied or only
// hidden, and that Undo puts the files back byte for byte.

#include "calendar/rules/HiddenEvents.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/OptionalAnswers.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Begins and ends with a slash, so it goes between the root and a bare file name: root, then this,
// then "talk.ics".
constexpr const char *optionalFolder = "/ann.lee@example.com/optional/";

// The user's own optional talk, shown as free.
constexpr const char *optionalTalk = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other Program//EN
BEGIN:VEVENT
UID:talk@example.com
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260318T170000
DTEND;TZID=Europe/Berlin:20260318T180000
SUMMARY:Optional: TEST talk
LOCATION:Hall B
TRANSP:TRANSPARENT
X-KEEP-TALK:yes
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Soon
TRIGGER:-PT30M
END:VALARM
END:VEVENT
END:VCALENDAR
)";

// An optional event in a zone the file names its own way (the sheets' Lima office), on the read-only
// shared calendar.
QByteArray optionalLima()
{
    // Works by plain text replacement on the base fixture, and a replacement that finds nothing
    // changes nothing. The new UID keeps this event apart from the one it is made from, the date
    // moves from 13 to 19 March, and the new title puts the optional mark inside brackets beside
    // words that must survive. aCopyKeepsItsOwnZone relies on both the date and the title.
    return QByteArray(test::SheetWorld::custom)
        .replace("lima@example.com", "lima-screening@example.com")
        .replace("20260313T", "20260319T")
        .replace("SUMMARY:Call with Lima", "SUMMARY:TEST Screening (OPTIONAL, NOT REGISTERED)");
}

// The base constructor runs first, so `root` and the stock calendars exist before these files are
// added. Tests build this before their EventStore, so the store finds the files in place.
struct OptionalWorld : test::SheetWorld
{
    OptionalWorld()
    {
        // `&=` gathers the results without stopping at the first failure. A constructor can't use
        // QVERIFY, so each test checks `ok` right after building its world.
        ok &= test::VdirFixture::write(
            root + QString::fromLatin1(optionalFolder) + QStringLiteral("displayname"), "Optional\n");
        ok &= test::VdirFixture::write(
            root + QString::fromLatin1(optionalFolder) + QStringLiteral("talk.ics"), optionalTalk);
        ok &= test::VdirFixture::write(root + QStringLiteral("/shared/team/lima.ics"), optionalLima());
        // The flag is static and so outlives a world. It must be off for writes to reach the
        // files, and a test that wants a dry run has to turn it on after building the world.
        CalendarWriter::setForceDryRun(false);
    }

    // Start and title come straight from the record, so the occurrence agrees with the event as
    // stored. goneWhenTheEventChanged shifts the start afterwards to break that agreement.
    static Occurrence occurrenceOf(const EventRecord &r)
    {
        Occurrence o;
        // The start in whole seconds follows the event ID, which tells the days of one series
        // apart.
        o.id = r.eventID + QLatin1Char('|') + QString::number(wholeT(r.start));
        o.eventID = r.eventID;
        o.title = r.title;
        o.start = r.start;
        o.end = r.end;
        o.calendarID = r.calendar.id;
        o.calendarTitle = r.calendar.title;
        return o;
    }

    // Builds the path from the ID alone: the part before the first colon ("cal" in
    // "cal:mixer.ics") finds the folder, and a record holding nothing but the ID gives the file
    // name. The file needn't exist, so the path can still be checked after a delete or a move.
    [[nodiscard]] QString pathOf(const EventStore &store, const QString &eventID) const
    {
        EventRecord named;
        named.eventID = eventID;
        return store.folderOf(eventID.left(eventID.indexOf(QLatin1Char(':')))) + QLatin1Char('/') +
               named.fileName();
    }

    // The events on a calendar, by title.
    static QList<EventRecord> on(const EventStore &store, const QString &calendarID)
    {
        // The window is wide enough for the March events used here. Its bounds are midnights in
        // Berlin, whatever zone the machine is in.
        const QTimeZone berlin("Europe/Berlin");
        return store.events(QDate(2026, 2, 20).startOfDay(berlin), QDate(2026, 12, 31).startOfDay(berlin),
                            {calendarID});
    }
};
} // namespace

// Qt Test runs each private slot as a test, except cleanup() and the `_data` slots, which fill the
// rows for the test of the same name.
class tst_OptionalAnswers : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void passOwnEventDeletesAndUndoRestoresTheFile();
    void passOneDayOfOwnSeries();
    void passOthersHidesAndLeavesTheFile_data();
    void passOthersHidesAndLeavesTheFile();
    void addOthersMakesABusyCopyAndHides_data();
    void addOthersMakesABusyCopyAndHides();
    void addOwnMovesInPlace();
    void aCopyKeepsItsOwnZone();
    void addWithNoCalendarOfYours();
    void homeSkipsOptionalAndReadOnly();
    void goneWhenTheEventChanged_data();
    void goneWhenTheEventChanged();
    void dryRunWritesNothing();
};

void tst_OptionalAnswers::cleanup()
{
    // Qt Test calls this after each test and each data row, even when a QVERIFY has returned
    // early. A failed dry run therefore can't leave the flag on for the next test.
    CalendarWriter::setForceDryRun(false);
}

void tst_OptionalAnswers::passOwnEventDeletesAndUndoRestoresTheFile()
{
    OptionalWorld world;
    QVERIFY(world.ok);
    EventStore store;
    const EventRecord talk = OptionalWorld::eventTitled(store, QStringLiteral("Optional: TEST talk"));
    // A title that isn't found comes back as a record for which isNew() is true, so this guards
    // against testing an empty event.
    QVERIFY(!talk.isNew());
    const QString path = world.pathOf(store, talk.eventID);
    // The bytes have to be read before the pass, since the file is gone after it and Undo is
    // judged against them.
    const QByteArray before = world.read(path);
    const OptionalAnswers::Answer answer =
        OptionalAnswers::pass(OptionalWorld::occurrenceOf(talk), talk, &store);
    QVERIFY(answer.ok());
    QCOMPARE(answer.text, QStringLiteral("Not interested: Optional: TEST talk"));
    QVERIFY(!QFile::exists(path));
    // Hiding is for events whose file stays. Here the file itself is deleted, so an entry in the
    // hidden list would be a leftover.
    QVERIFY(!HiddenEvents::all().contains(talk.eventID));
    answer.undo();
    QCOMPARE(world.read(path), before);
}

void tst_OptionalAnswers::passOneDayOfOwnSeries()
{
    OptionalWorld world;
    QVERIFY(world.ok);
    EventStore store;
    // The series has many days under one title, so the start picks out the one to pass.
    const QDateTime day(QDate(2026, 3, 5), QTime(8, 0), QTimeZone("Europe/Berlin"));
    const EventRecord water = OptionalWorld::eventTitled(store, QStringLiteral("Water plants"), day);
    QVERIFY(!water.isNew());
    const QString path = world.pathOf(store, water.eventID);
    const QByteArray before = world.read(path);
    const OptionalAnswers::Answer answer =
        OptionalAnswers::pass(OptionalWorld::occurrenceOf(water), water, &store);
    QVERIFY(answer.ok());
    const QByteArray after = world.read(path);
    // Only this day is taken out, by an exception date in the same file. The custom property shows
    // that the rewrite keeps lines it has no use for.
    QVERIFY(after.contains("EXDATE"));
    QVERIFY(after.contains("X-KEEP-DAILY:yes"));
    answer.undo();
    QCOMPARE(world.read(path), before);
}

void tst_OptionalAnswers::passOthersHidesAndLeavesTheFile_data()
{
    QTest::addColumn<QString>("title");
    // This meeting is the user's own, yet it is hidden and not deleted as the talk is: the
    // difference is that it has guests.
    QTest::addRow("the user's own meeting with guests") << "Dentist";
    QTest::addRow("someone else's invitation") << "Design review";
    QTest::addRow("an event on a read-only calendar") << "Team review";
}

void tst_OptionalAnswers::passOthersHidesAndLeavesTheFile()
{
    QFETCH(QString, title);
    OptionalWorld world;
    QVERIFY(world.ok);
    EventStore store;
    const EventRecord event = OptionalWorld::eventTitled(store, title);
    QVERIFY(!event.isNew());
    // The digest is taken over the whole world and not just the event's file, so a stray write
    // elsewhere would fail the comparison too.
    const auto files = world.digest();
    const OptionalAnswers::Answer answer =
        OptionalAnswers::pass(OptionalWorld::occurrenceOf(event), event, &store);
    QVERIFY(answer.ok());
    QCOMPARE(answer.text, QStringLiteral("Not interested: ") + event.title);
    QCOMPARE(world.digest(), files);
    // The hidden list maps event ID to title. value() gives an empty string for an ID that isn't
    // there, so this checks the entry and its title at once.
    QCOMPARE(HiddenEvents::all().value(event.eventID), event.title);
    answer.undo();
    QVERIFY(!HiddenEvents::all().contains(event.eventID));
}

void tst_OptionalAnswers::addOthersMakesABusyCopyAndHides_data()
{
    QTest::addColumn<QString>("title");
    QTest::addRow("someone else's invitation on a writable calendar") << "Design review";
    QTest::addRow("an event on a read-only calendar") << "Team review";
}

void tst_OptionalAnswers::addOthersMakesABusyCopyAndHides()
{
    QFETCH(QString, title);
    OptionalWorld world;
    QVERIFY(world.ok);
    EventStore store;
    const EventRecord event = OptionalWorld::eventTitled(store, title);
    QVERIFY(!event.isNew());
    // Asked before the add, so that the events on the target calendar can be counted first. The
    // count proves something only if that calendar isn't the event's own, hence the check on the
    // two IDs.
    const std::optional<CalendarRef> home = OptionalAnswers::home(event, store);
    QVERIFY(home);
    QVERIFY(home->id != event.calendar.id);
    const QByteArray original = world.read(world.pathOf(store, event.eventID));
    const int onHome = int(OptionalWorld::on(store, home->id).size());

    const OptionalAnswers::Answer answer =
        OptionalAnswers::add(OptionalWorld::occurrenceOf(event), event, &store);
    QVERIFY(answer.ok());
    QCOMPARE(answer.text, QStringLiteral("On your calendar: ") + title);
    QCOMPARE(world.read(world.pathOf(store, event.eventID)), original);
    QCOMPARE(HiddenEvents::all().value(event.eventID), event.title);
    // A new store took no part in the add, so what it finds must come from the files and not from
    // anything the first store remembers.
    EventStore reread;
    const QList<EventRecord> copies = OptionalWorld::on(reread, home->id);
    QCOMPARE(copies.size(), onHome + 1);
    const auto copy =
        std::find_if(copies.cbegin(), copies.cend(), [&](const EventRecord &r) { return r.title == title; });
    QVERIFY(copy != copies.cend());
    QCOMPARE(copy->start, event.start);
    QCOMPARE(copy->end, event.end);
    QCOMPARE(copy->availability, EventRecord::Availability::busy);
    QVERIFY(!copy->transparent);
    // The copy is a plain event of the user's own, with no guest list carried over from the
    // original.
    QVERIFY(copy->attendees.isEmpty());

    // One Undo has to reverse both halves of the add: the copy goes and the original is shown
    // again.
    answer.undo();
    QVERIFY(!HiddenEvents::all().contains(event.eventID));
    EventStore after;
    QCOMPARE(OptionalWorld::on(after, home->id).size(), onHome);
    QCOMPARE(world.read(world.pathOf(store, event.eventID)), original);
}

void tst_OptionalAnswers::addOwnMovesInPlace()
{
    OptionalWorld world;
    QVERIFY(world.ok);
    EventStore store;
    const EventRecord talk = OptionalWorld::eventTitled(store, QStringLiteral("Optional: TEST talk"));
    const QString path = world.pathOf(store, talk.eventID);
    const QByteArray before = world.read(path);
    const std::optional<CalendarRef> home = OptionalAnswers::home(talk, store);
    QVERIFY(home);
    // The move stays within the talk's own account, though other calendars could take it.
    QCOMPARE(home->sourceTitle, talk.calendar.sourceTitle);

    const OptionalAnswers::Answer answer =
        OptionalAnswers::add(OptionalWorld::occurrenceOf(talk), talk, &store);
    QVERIFY(answer.ok());
    // The "Optional: " prefix is dropped once the event is taken, so from here on it has to be
    // looked up as "TEST talk".
    QCOMPARE(answer.text, QStringLiteral("On your calendar: TEST talk"));
    QVERIFY(!QFile::exists(path));
    EventStore reread;
    const EventRecord moved = OptionalWorld::eventTitled(reread, QStringLiteral("TEST talk"));
    QVERIFY(!moved.isNew());
    QCOMPARE(moved.calendar.id, home->id);
    // The talk's file says TRANSP:TRANSPARENT, so busy here means the move changed it. The alarm
    // and the place must come along unchanged.
    QCOMPARE(moved.availability, EventRecord::Availability::busy);
    QCOMPARE(moved.alarms.size(), 1);
    QCOMPARE(moved.location, QStringLiteral("Hall B"));
    QVERIFY(!HiddenEvents::all().contains(talk.eventID));

    answer.undo();
    QCOMPARE(world.read(path), before);
    EventStore after;
    // This holds only because the lookup matches the full title: "Optional: TEST talk" is back on
    // its calendar and must not count as "TEST talk".
    QVERIFY(OptionalWorld::eventTitled(after, QStringLiteral("TEST talk")).isNew());
}

void tst_OptionalAnswers::aCopyKeepsItsOwnZone()
{
    OptionalWorld world;
    QVERIFY(world.ok);
    EventStore store;
    const EventRecord lima =
        OptionalWorld::eventTitled(store, QStringLiteral("TEST Screening (OPTIONAL, NOT REGISTERED)"));
    QVERIFY(!lima.isNew());
    const OptionalAnswers::Answer answer =
        OptionalAnswers::add(OptionalWorld::occurrenceOf(lima), lima, &store);
    QVERIFY2(answer.ok(), qPrintable(answer.failure ? answer.failure->errorDescription() : QString()));
    // Only the optional mark leaves the brackets: "(OPTIONAL, NOT REGISTERED)" becomes "(NOT
    // REGISTERED)".
    QCOMPARE(answer.text, QStringLiteral("On your calendar: TEST Screening (NOT REGISTERED)"));
    EventStore reread;
    const EventRecord copy =
        OptionalWorld::eventTitled(reread, QStringLiteral("TEST Screening (NOT REGISTERED)"));
    QVERIFY(!copy.isNew());
    // QDateTime compares moments, so equal starts alone would also pass for a copy converted to
    // another zone. The zone ID and the raw text below settle that.
    QCOMPARE(copy.start, lima.start);
    QCOMPARE(copy.timeZoneID, lima.timeZoneID);
    const QByteArray text = world.read(world.pathOf(reread, copy.eventID));
    QVERIFY2(text.contains("DTSTART;TZID=Custom/Lima Office:20260319T090000"), text.constData());
    // The zone's name is the file's own invention, so the copy needs the VTIMEZONE definition with
    // it to be readable by itself.
    QVERIFY(text.contains("BEGIN:VTIMEZONE"));
    QVERIFY(text.contains("TZID:Custom/Lima Office"));
}

void tst_OptionalAnswers::addWithNoCalendarOfYours()
{
    // A bare home is used because the sheets' world has calendars that could take the event. Here
    // one calendar is the optional one, recognised despite its small letters and spaces, and the
    // other is read-only, which leaves none.
    test::TempHome home;
    const QString root = EventStore::mainRoot();
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("/me/optional/displayname"), " optional \n"));
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("/me/optional/talk.ics"), optionalTalk));
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("/shared/team/.read-only"), ""));
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("/shared/team/displayname"), "Team\n"));
    EventStore store;
    const EventRecord talk = test::SheetWorld::eventTitled(store, QStringLiteral("Optional: TEST talk"));
    QVERIFY(!talk.isNew());
    const OptionalAnswers::Answer answer =
        OptionalAnswers::add(OptionalWorld::occurrenceOf(talk), talk, &store);
    // QVERIFY returns when it fails, so `failure` is read below only once the answer is known to
    // have failed.
    QVERIFY(!answer.ok());
    QCOMPARE(answer.failure->kind, CalendarWriter::Failure::Kind::refused);
    QCOMPARE(answer.failure->errorDescription(),
             QStringLiteral("No calendar of yours can take it. Check Calendars in Settings."));
}

void tst_OptionalAnswers::homeSkipsOptionalAndReadOnly()
{
    OptionalWorld world;
    QVERIFY(world.ok);
    EventStore store;
    // One event from each kind of source: the user's optional calendar, a read-only calendar, and
    // a writable one holding someone else's invitation.
    for (const QString &title : {QStringLiteral("Optional: TEST talk"), QStringLiteral("Team review"),
                                 QStringLiteral("Design review")}) {
        const EventRecord event = OptionalWorld::eventTitled(store, title);
        const std::optional<CalendarRef> home = OptionalAnswers::home(event, store);
        QVERIFY(home);
        QVERIFY(!home->readOnly);
        QVERIFY(home->title.trimmed().compare(QLatin1String("Optional"), Qt::CaseInsensitive) != 0);
        QVERIFY(home->id != event.calendar.id);
    }
}

void tst_OptionalAnswers::goneWhenTheEventChanged_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("missing");
    QTest::addRow("add, no event") << true << true;
    QTest::addRow("add, moved since") << true << false;
    QTest::addRow("pass, no event") << false << true;
    QTest::addRow("pass, moved since") << false << false;
}

void tst_OptionalAnswers::goneWhenTheEventChanged()
{
    QFETCH(bool, add);
    QFETCH(bool, missing);
    OptionalWorld world;
    QVERIFY(world.ok);
    EventStore store;
    const EventRecord talk = OptionalWorld::eventTitled(store, QStringLiteral("Optional: TEST talk"));
    Occurrence o = OptionalWorld::occurrenceOf(talk);
    // The occurrence now says 18:00 while the record still says 17:00, as when an event moved
    // while it was open on screen.
    if (!missing) o.start = o.start.addSecs(3600);
    const std::optional<EventRecord> event = missing ? std::nullopt : std::optional<EventRecord>(talk);
    const auto files = world.digest();
    const OptionalAnswers::Answer answer =
        add ? OptionalAnswers::add(o, event, &store) : OptionalAnswers::pass(o, event, &store);
    QVERIFY(!answer.ok());
    QCOMPARE(answer.failure->kind, CalendarWriter::Failure::Kind::gone);
    QCOMPARE(answer.failure->errorDescription(),
             QStringLiteral("This event changed in its calendar. Close it and open it again."));
    QCOMPARE(world.digest(), files);
}

void tst_OptionalAnswers::dryRunWritesNothing()
{
    OptionalWorld world;
    QVERIFY(world.ok);
    // Must come after the world is built, because its constructor turns dry run off.
    CalendarWriter::setForceDryRun(true);
    Occurrence o;
    o.eventID = QStringLiteral("cal:mixer.ics");
    o.title = QStringLiteral("TEST Mixer (OPTIONAL)");
    // The 700 milliseconds check that the held lines carry whole seconds, the same value wholeT
    // gives below.
    o.start = QDateTime(QDate(2026, 3, 20), QTime(18, 0, 0, 700), QTimeZone::utc());
    const auto files = world.digest();
    // With no event and no store, the answer can rest only on the occurrence. Outside a dry run a
    // missing event is refused as gone.
    const OptionalAnswers::Answer added = OptionalAnswers::add(o, std::nullopt, nullptr);
    QCOMPARE(added.text, QStringLiteral("Test run: TEST Mixer would go on your calendar"));
    const OptionalAnswers::Answer passed = OptionalAnswers::pass(o, std::nullopt, nullptr);
    // Passing keeps the title as it stands, while adding shows it without "(OPTIONAL)", as the
    // event would be named once taken.
    QCOMPARE(passed.text, QStringLiteral("Test run: TEST Mixer (OPTIONAL) would come off your calendar"));
    added.undo();
    passed.undo();
    const QString seconds = QString::number(wholeT(o.start));
    // The list may hold entries from before, so only the last four are compared. They are in call
    // order: add, pass, then the two undos, which are held as well and not carried out.
    QCOMPARE(CalendarWriter::held().mid(CalendarWriter::held().size() - 4),
             (QStringList{QStringLiteral("optional-add|cal:mixer.ics|") + seconds,
                          QStringLiteral("optional-pass|cal:mixer.ics|") + seconds,
                          QStringLiteral("undo-optional-add"), QStringLiteral("undo-optional-pass")}));
    QCOMPARE(world.digest(), files);
    QVERIFY(HiddenEvents::all().isEmpty());
}

QTEST_MAIN(tst_OptionalAnswers)
#include "tst_OptionalAnswers.moc"

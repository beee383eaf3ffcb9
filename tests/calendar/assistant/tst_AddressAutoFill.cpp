// The auto-fill pass on a real vdir through the calendar store and the calendar writer, with the
// place search on 127.0.0.1 and an injected clock: what it writes, what it leaves alone, and what
// the written files read back as through libical.

#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "platform/Clock.h"
#include "platform/NetworkPath.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QTest>

#include <ctime>
#include <libical/ical.h>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;

namespace {
// Ends in a newline so it can close an event's lines. Both tests look for its TRIGGER text after a
// write, to show that the alarm survived.
const QByteArray fillOwnAlarm =
    "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Soon\nTRIGGER:-PT15M\nEND:VALARM\n";

// The given lines must end in a newline, because END:VEVENT is appended straight after them and
// would otherwise join the last property.
QByteArray fillCalendar(const QByteArray &eventLines)
{
    return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Other Program//EN\nBEGIN:VEVENT\n" + eventLines +
           "END:VEVENT\nEND:VCALENDAR\n";
}

// Every VEVENT of a file: its LOCATION, GEO, RRULE and VALARM texts.
struct FillRead
{
    QString location;
    QString geo;
    QString rrule;
    QString alarm;
    // True when the event carries a RECURRENCE-ID, which marks one changed occurrence of a series
    // rather than the series itself.
    bool overrideOfSeries = false;
};

// Returns one entry per VEVENT in file order. Text that libical can't parse gives an empty list,
// so the callers' size checks fail before they take an element.
QList<FillRead> fillReadBack(const QString &path)
{
    QList<FillRead> out;
    icalcomponent *root = icalparser_parse_string(VdirFixture::read(path).constData());
    if (!root) return out;
    for (icalcomponent *e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        FillRead read;
        // Gives the value as it stands in the file, escapes included, and an empty string for a
        // missing property. Tests can therefore check absence with isEmpty().
        const auto text = [e](icalproperty_kind kind) {
            icalproperty *p = icalcomponent_get_first_property(e, kind);
            return p ? QString::fromUtf8(icalproperty_get_value_as_string(p)) : QString();
        };
        // The text as iCalendar reads it back, its escapes undone.
        const char *location = icalcomponent_get_location(e);
        read.location = location ? QString::fromUtf8(location) : QString();
        read.geo = text(ICAL_GEO_PROPERTY);
        read.rrule = text(ICAL_RRULE_PROPERTY);
        read.overrideOfSeries = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        if (icalcomponent *alarm = icalcomponent_get_first_component(e, ICAL_VALARM_COMPONENT))
            read.alarm = QString::fromUtf8(icalcomponent_as_ical_string(alarm)).remove(QLatin1Char('\r'));
        out.append(read);
    }
    // Frees the whole tree, events and alarms included. This is possible here because each text
    // was already copied into a QString.
    icalcomponent_free(root);
    return out;
}
} // namespace

// Each test gets a new home, vdir, place server and clock from init(). The suggestion store and
// the writer's launch arguments are shared by the whole process, so cleanup() has to undo what
// init() set on them.
class tst_AddressAutoFill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fillsOwnEventsAndKeepsTheRest();
    void aFilledWeeklyEventKeepsItsRuleAndAlarm();

private:
    // Ends in a slash, so callers append the bare file name.
    QString work() const { return EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/"); }
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeServer> m_places;
    std::unique_ptr<Clock::Override> m_clock;
    std::unique_ptr<CloudFill> m_cloud;
};

void tst_AddressAutoFill::initTestCase()
{
    // The second test builds its search range from QDateTime values in local time, while the
    // events carry TZID=Europe/Berlin. Fixing the process zone makes both mean the same days on
    // any machine.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

// The order matters: the home comes before anything is written under the main root, and the search
// address is set before a test builds the store whose load starts the pass.
void tst_AddressAutoFill::init()
{
    m_home = std::make_unique<TempHome>();
    m_places = std::make_unique<FakeServer>();
    qputenv("TESSEL_PLACES_URL", m_places->baseUrl().toUtf8());
    // Sunday 1 March, 08:00. The events written below start on 3, 4 and 6 March, so all of them
    // still lie ahead of this clock.
    m_clock = std::make_unique<Clock::Override>(
        QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone("Europe/Berlin")));
    m_cloud = std::make_unique<CloudFill>();
    QVERIFY(VdirFixture::install(EventStore::mainRoot()));
    // The doubled backslashes put iCalendar escapes into the file, so this stays one DESCRIPTION
    // line. Read back, it is three lines: the table note, "88 Harbor Blvd" and "Portland, OR
    // 97204".
    const QByteArray where = "DESCRIPTION:Table by the window\\n88 Harbor Blvd\\nPortland\\, OR 97204\n";
    QVERIFY(VdirFixture::write(work() + "coffee.ics",
                               fillCalendar("UID:coffee@example.com\nDTSTAMP:20260101T000000Z\n"
                                            "DTSTART;TZID=Europe/Berlin:20260304T100000\n"
                                            "DTEND;TZID=Europe/Berlin:20260304T110000\n"
                                            "SUMMARY:Coffee with Jo\nLOCATION:Blue Fern\n" +
                                            where + fillOwnAlarm)));
    // Has the same place and notes as coffee.ics, but repeats on 3, 10, 17 and 24 March. The first
    // test expects it to stay untouched although its notes hold a usable address.
    QVERIFY(
        VdirFixture::write(work() + "weekly.ics",
                           fillCalendar("UID:weekly@example.com\nDTSTAMP:20260101T000000Z\n"
                                        "DTSTART;TZID=Europe/Berlin:20260303T080000\n"
                                        "DTEND;TZID=Europe/Berlin:20260303T083000\n"
                                        "RRULE:FREQ=WEEKLY;COUNT=4\nSUMMARY:Breakfast\nLOCATION:Blue Fern\n" +
                                        where + fillOwnAlarm)));
    // Has no DESCRIPTION, so its address can only come from the place search.
    QVERIFY(VdirFixture::write(work() + "dinner.ics",
                               fillCalendar("UID:dinner@example.com\nDTSTAMP:20260101T000000Z\n"
                                            "DTSTART;TZID=Europe/Berlin:20260306T190000\n"
                                            "DTEND;TZID=Europe/Berlin:20260306T210000\n"
                                            "SUMMARY:Dinner\nLOCATION:Harbor Grill\n" +
                                            fillOwnAlarm)));
    // Every search finds the one Harbor Grill: the worldwide search too.
    m_places->on("GET", "/search",
                 FakeReply::json(
                     R"([{"name":"Harbor Grill","lat":"45.5","lon":"-122.6",)"
                     R"("address":{"house_number":"8","road":"Oak Rd","city":"Portland","state":"OR"}}])"));
    CalendarWriter::setLaunchArguments(QStringList{});
    // The shared store outlives a single test, so it is reloaded once the new home is in place.
    AddressSuggestStore::shared().reload();
    // Reports no current position, so the search has no point to measure from and the result
    // doesn't depend on the machine.
    AddressSuggestStore::shared().setHere([] { return std::nullopt; });
}

// Takes things down in the reverse of their creation: the variable naming the server goes before
// the server, and the home goes last. Qt Test also runs this after a failed check in a test.
void tst_AddressAutoFill::cleanup()
{
    CalendarWriter::setLaunchArguments(std::nullopt);
    AddressSuggestStore::shared().setHere({});
    m_cloud.reset();
    m_clock.reset();
    qunsetenv("TESSEL_PLACES_URL");
    m_places.reset();
    m_home.reset();
}

void tst_AddressAutoFill::fillsOwnEventsAndKeepsTheRest()
{
    // The bytes are read before the store exists, because its load starts the pass and a later
    // read could already see a changed file.
    const QByteArray weeklyBefore = VdirFixture::read(work() + "weekly.ics");
    const QByteArray inviteBefore = VdirFixture::read(work() + "invite.ics");
    const QByteArray standupBefore = VdirFixture::read(work() + "standup.ics");
    CalendarStore::Setup setup;
    setup.cloud = m_cloud.get();
    setup.network = new NetworkPath;
    CalendarStore store(setup);
    // Hands the NetworkPath to the store as a child, so Qt deletes it with the store. That can
    // only be done once the store has been constructed, although the setup already carried the
    // pointer.
    setup.network->setParent(&store);
    // The load starts the pass itself.
    const AddressSuggestStore &suggestions = AddressSuggestStore::shared();
    // Runs the event loop until two fills are recorded, for coffee and dinner, and gives up after
    // 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(suggestions.applied().size() == 2, 30000);

    const QList<FillRead> coffee = fillReadBack(work() + "coffee.ics");
    QCOMPARE(coffee.size(), 1);
    // The place name comes first, then the two address lines of the notes joined with a comma. The
    // first line of the notes is left out.
    QCOMPARE(coffee.first().location, QStringLiteral("Blue Fern, 88 Harbor Blvd, Portland, OR 97204"));
    QVERIFY(coffee.first().geo.isEmpty()); // an address from the notes carries no map point
    QVERIFY(coffee.first().alarm.contains("TRIGGER:-PT15M"));

    const QList<FillRead> dinner = fillReadBack(work() + "dinner.ics");
    QCOMPARE(dinner.size(), 1);
    QCOMPARE(dinner.first().location, QStringLiteral("Harbor Grill, 8 Oak Rd, Portland, OR"));
    // A GEO value begins with the latitude, so the prefix is enough and the number of decimals
    // written doesn't matter.
    QVERIFY(dinner.first().geo.startsWith("45.5"));
    QVERIFY(dinner.first().alarm.contains("TRIGGER:-PT15M"));
    // The key is the place in lower case, while the event spells it "Harbor Grill".
    QCOMPARE(suggestions.byPlace().value("harbor grill").source, QStringLiteral("map-unique"));

    // The series, bo@'s invitation and the read-only team calendar stay as they were.
    QCOMPARE(VdirFixture::read(work() + "weekly.ics"), weeklyBefore);
    QCOMPARE(VdirFixture::read(work() + "invite.ics"), inviteBefore);
    QCOMPARE(VdirFixture::read(work() + "standup.ics"), standupBefore);
    // The recorded value is the place as it was before the fill, not the longer location that was
    // written.
    for (auto it = suggestions.applied().cbegin(); it != suggestions.applied().cend(); ++it)
        QVERIFY2(it.value() == "Blue Fern" || it.value() == "Harbor Grill", qPrintable(it.value()));
}

// Calls the writer directly. No CalendarStore is built here, so no automatic pass can touch the
// file first.
void tst_AddressAutoFill::aFilledWeeklyEventKeepsItsRuleAndAlarm()
{
    // "Use this address" on one morning of the weekly series, as the event card writes it.
    EventStore events;
    std::optional<EventRecord> second;
    // The range runs from 9 March to the start of 11 March and so holds one breakfast, that of 10
    // March, the second of four.
    for (const EventRecord &e :
         events.events(QDateTime(QDate(2026, 3, 9), QTime(0, 0)), QDateTime(QDate(2026, 3, 11), QTime(0, 0))))
        if (e.title == QLatin1String("Breakfast")) second = e;
    QVERIFY(second);
    const Occurrence o = CalendarStore::occurrence(*second);
    const CalendarWriter::Outcome outcome = CalendarWriter::setLocation(
        o, second, QStringLiteral("Blue Fern, 88 Harbor Blvd"), 45.5, -122.6, events);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    const QList<FillRead> read = fillReadBack(work() + "weekly.ics");
    // One event for the series and one for the changed morning. Editing the series in place would
    // leave just one.
    QCOMPARE(read.size(), 2);
    // The test doesn't rely on which of the two events the writer puts first.
    const FillRead &series = read.at(0).overrideOfSeries ? read.at(1) : read.at(0);
    const FillRead &moved = read.at(0).overrideOfSeries ? read.at(0) : read.at(1);
    QCOMPARE(series.rrule, QStringLiteral("FREQ=WEEKLY;COUNT=4"));
    // The series keeps the bare place, so the other three mornings are not changed by the edit.
    QCOMPARE(series.location, QStringLiteral("Blue Fern"));
    QVERIFY(series.alarm.contains("TRIGGER:-PT15M"));
    QCOMPARE(moved.location, QStringLiteral("Blue Fern, 88 Harbor Blvd"));
    // An override stands in for its occurrence completely, so it needs its own copy of the alarm
    // or that morning would have no reminder.
    QVERIFY(moved.alarm.contains("TRIGGER:-PT15M"));
}

// Supplies main(). The moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(tst_AddressAutoFill)
#include "tst_AddressAutoFill.moc"

/*
 * Drives the card model's address use and undo on calendar files on disk, judging them both by
 * what the model reports and by what libical reads back. A test builds a SheetWorld, lets a
 * CalendarStore load it, turns a record found by title into an Occurrence and hands that to an
 * EventDetailModel. Files must be written before the store is made, and the model gets its event
 * before an address is used. The cases are a write that succeeds and is undone, a write that is
 * refused, and calls that have nothing to act on.
 */
#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/detail/EventDetailModel.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"

#include <QTest>

#include <libical/ical.h>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// A weekly series at a vague place, with an alarm, organised by the user with the user as its one
// guest: an event the card may write an address into.
constexpr const char *addressWeekly = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other Program//EN
BEGIN:VEVENT
UID:fern@example.com
DTSTAMP:20260101T000000Z
DTSTART;TZID=Europe/Berlin:20260303T080000
DTEND;TZID=Europe/Berlin:20260303T090000
RRULE:FREQ=WEEKLY;COUNT=8
SUMMARY:Breakfast at Blue Fern
LOCATION:Blue Fern
ORGANIZER;CN=Ann Lee:mailto:ann.lee@example.com
ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann.lee@example.com
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Soon
TRIGGER:-PT30M
END:VALARM
END:VEVENT
END:VCALENDAR
)";

// A calendar file of the sheets' world with its event at `place` (the call with Lima, in a zone of the
// file's own that Qt does not know, is at none).
QByteArray addressPlaced(const char *ics, const QByteArray &place)
{
    QByteArray text(ics);
    // The new line goes after the whole SUMMARY line. The first SUMMARY in the text must be the
    // event's and must not be folded, or the insert would cut it off from its continuation line.
    const qsizetype summary = text.indexOf("SUMMARY:");
    text.insert(text.indexOf('\n', summary) + 1, "LOCATION:" + place + '\n');
    return text;
}

// What libical reads back from a file.
struct AddressRead
{
    // The counts are sums over the file's VEVENTs, so a series stored as a master and one
    // exception, both with an alarm, counts two alarms.
    int rrules = 0;
    int alarms = 0;
    int attendees = 0;
    // Zone names used by DTSTART. An event whose start has no TZID, such as one in UTC, adds
    // nothing.
    QStringList tzids;
    // Zone names defined by the file's VTIMEZONE blocks, kept apart from the names in use so that
    // the two lists can be checked against each other.
    QStringList zones;
    QStringList locations;
};

AddressRead addressRead(const QByteArray &text)
{
    AddressRead out;
    icalcomponent *root = icalparser_parse_string(text.constData());
    // Text that does not parse gives zero counts and empty lists, so a later check that a place is
    // present fails instead of crashing.
    if (!root) return out;
    for (icalcomponent *z = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT))
        out.zones.append(QString::fromUtf8(
            icalproperty_get_tzid(icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY))));
    // libical keeps the position of this walk inside root, so the body may look into ev but must
    // not start another walk over root's components.
    for (icalcomponent *ev = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        out.rrules += icalcomponent_count_properties(ev, ICAL_RRULE_PROPERTY);
        out.alarms += icalcomponent_count_components(ev, ICAL_VALARM_COMPONENT);
        out.attendees += icalcomponent_count_properties(ev, ICAL_ATTENDEE_PROPERTY);
        if (icalproperty *start = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY))
            if (icalparameter *tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER))
                out.tzids.append(QString::fromUtf8(icalparameter_get_tzid(tzid)));
        if (icalproperty *place = icalcomponent_get_first_property(ev, ICAL_LOCATION_PROPERTY))
            out.locations.append(QString::fromUtf8(icalproperty_get_location(place)));
    }
    // The strings above were copied into QStrings first, since libical's own pointers die with the
    // tree.
    icalcomponent_free(root);
    return out;
}

// The name and address together make the expected place, "Blue Fern, 12 Garden Road, Springfield".
// The row that starts at "Casa Verde" expects the same text, so the old place must not leak into
// it.
AddressSuggest::Suggestion addressFound()
{
    AddressSuggest::Suggestion s;
    s.name = QStringLiteral("Blue Fern");
    s.address = QStringLiteral("12 Garden Road, Springfield");
    s.confidence = 0.9;
    s.lat = 52.52;
    s.lon = 13.40;
    return s;
}
} // namespace

// The card's address use and its undo, on real calendar files read back through libical.
class tst_AddressUse : public QObject
{
    Q_OBJECT
private slots:
    // A fixed locale keeps texts made with the default locale the same on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The setting is static and would carry over from one test to the next. cleanup() runs even
    // after a failed check and puts nullopt back.
    void init() { CalendarWriter::setLaunchArguments(QStringList{}); }
    void cleanup() { CalendarWriter::setLaunchArguments(std::nullopt); }
    void useAndUndoKeepTheRestOfTheFile_data();
    void useAndUndoKeepTheRestOfTheFile();
    void aRefusedWriteIsShownAndChangesNothing();
    void nothingToUseOrUndo();
};

void tst_AddressUse::useAndUndoKeepTheRestOfTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("place");
    QTest::addRow("a weekly series with an alarm and a guest") << "weekly.ics"
                                                               << "Breakfast at Blue Fern"
                                                               << "Blue Fern";
    QTest::addRow("an event in a zone of the file's own") << "custom.ics"
                                                          << "Call with Lima"
                                                          << "Casa Verde";
}

void tst_AddressUse::useAndUndoKeepTheRestOfTheFile()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, place);
    test::SheetWorld world;
    QVERIFY(world.ok);
    // Both files are written for either row, and before the store is made, so that its first load
    // finds them.
    QVERIFY(test::VdirFixture::write(world.plansFile(QStringLiteral("weekly.ics")), addressWeekly));
    QVERIFY(test::VdirFixture::write(world.plansFile(QStringLiteral("custom.ics")),
                                     addressPlaced(test::SheetWorld::custom, "Casa Verde")));
    CalendarStore store;
    // The store reports when it has loaded, so the test waits; looking up the title earlier could
    // miss the event.
    QVERIFY(QTest::qWaitFor([&] { return store.loaded(); }, tessel::test::mustComeMs));
    const QString path = world.plansFile(file);
    // Taken before any write, as the measure for both the use and the undo.
    const AddressRead before = addressRead(world.read(path));
    const EventRecord record = test::SheetWorld::eventTitled(store.eventStore(), title);
    QVERIFY(!record.eventID.isEmpty());
    const Occurrence occurrence = CalendarStore::occurrence(record);
    QCOMPARE(occurrence.location, std::optional<QString>(place));

    EventDetailModel model(occurrence);
    model.setEvent(store.event(occurrence));
    AddressSuggestStore &addresses = model.addresses();
    // Clears any place remembered for this event, so the entry checked below can only come from
    // the use.
    addresses.clearApplied(occurrence.eventID);
    model.useAddress(addressFound(), &store);
    QVERIFY(!model.addressNotice());
    QCOMPARE(model.place(), std::optional<QString>(QStringLiteral("Blue Fern, 12 Garden Road, Springfield")));
    // applied() maps the event's ID to the place it had before, for example "Casa Verde", which is
    // what the undo must bring back.
    QCOMPARE(addresses.applied().value(occurrence.eventID), place);
    const AddressRead used = addressRead(world.read(path));
    QVERIFY2(used.locations.contains(QStringLiteral("Blue Fern, 12 Garden Road, Springfield")),
             qPrintable(used.locations.join(QLatin1Char('|'))));
    // This count must match exactly: a second rule would mean that the series had been split in
    // two.
    QCOMPARE(used.rrules, before.rrules);
    // More alarms are allowed, because a separate VEVENT for one occurrence would carry its own
    // and take the weekly file from 1 to 2.
    QVERIFY(used.alarms >= before.alarms);
    QVERIFY(used.attendees >= before.attendees);
    for (const QString &tzid : before.tzids)
        QVERIFY2(used.tzids.contains(tzid), qPrintable(tzid));
    // A zone in use must also be defined in the file. The weekly file starts with no VTIMEZONE, so
    // it passes only if the write adds one for Europe/Berlin.
    for (const QString &tzid : used.tzids)
        QVERIFY2(used.zones.contains(tzid), qPrintable(tzid));
    for (const QString &zone : before.zones)
        QVERIFY2(used.zones.contains(zone), qPrintable(zone));

    model.undoAddress(&store);
    QVERIFY(!model.addressNotice());
    QCOMPARE(model.place(), std::optional<QString>(place));
    // The entry goes away with the undo, so the same address cannot be undone twice.
    QVERIFY(!addresses.applied().contains(occurrence.eventID));
    const AddressRead undone = addressRead(world.read(path));
    // No VEVENT may keep the address, neither the series nor an exception left beside it.
    QVERIFY(!undone.locations.contains(QStringLiteral("Blue Fern, 12 Garden Road, Springfield")));
    QVERIFY(undone.locations.contains(place));
    QCOMPARE(undone.rrules, before.rrules);
    QVERIFY(undone.alarms >= before.alarms);
    QVERIFY(undone.attendees >= before.attendees);
    for (const QString &zone : before.zones)
        QVERIFY2(undone.zones.contains(zone), qPrintable(zone));
    for (const QString &tzid : undone.tzids)
        QVERIFY2(undone.zones.contains(tzid), qPrintable(tzid));
    for (const QString &tzid : before.tzids)
        QVERIFY2(undone.tzids.contains(tzid), qPrintable(tzid));
}

void tst_AddressUse::aRefusedWriteIsShownAndChangesNothing()
{
    // The dentist invited someone else: the card may not write into that event.
    test::SheetWorld world;
    QVERIFY(world.ok);
    CalendarStore store;
    QVERIFY(QTest::qWaitFor([&] { return store.loaded(); }, tessel::test::mustComeMs));
    // Taken after the load, so that only changes made by the use can alter it.
    const auto files = world.digest();
    const EventRecord record = test::SheetWorld::eventTitled(store.eventStore(), QStringLiteral("Dentist"));
    const Occurrence occurrence = CalendarStore::occurrence(record);
    EventDetailModel model(occurrence);
    model.setEvent(store.event(occurrence));
    model.useAddress(addressFound(), &store);
    QVERIFY(model.addressNotice());
    QVERIFY(!model.addressNotice()->isEmpty());
    // The card must not go on showing the address when the file did not take it.
    QCOMPARE(model.place(), occurrence.location);
    QVERIFY(!model.addresses().applied().contains(occurrence.eventID));
    QCOMPARE(world.digest(), files);
}

void tst_AddressUse::nothingToUseOrUndo()
{
    test::SheetWorld world;
    CalendarStore store;
    QVERIFY(QTest::qWaitFor([&] { return store.loaded(); }, tessel::test::mustComeMs));
    const auto files = world.digest();
    // No place: nothing is written; nothing applied: the undo does nothing.
    const EventRecord lima =
        test::SheetWorld::eventTitled(store.eventStore(), QStringLiteral("Call with Lima"));
    const Occurrence occurrence = CalendarStore::occurrence(lima);
    // A missing place can show as nullopt or as empty text, and both count as none here.
    QVERIFY(!occurrence.location || occurrence.location->isEmpty());
    EventDetailModel model(occurrence);
    model.setEvent(store.event(occurrence));
    model.useAddress(addressFound(), &store);
    QVERIFY(!model.place() || model.place()->isEmpty());
    // The use above had no place to replace, so there should be no entry for the undo to act on.
    model.undoAddress(&store);
    model.useAddress(std::nullopt, &store);
    // Checked after the three calls: having nothing to do is not a failure to tell the user about.
    QVERIFY(!model.addressNotice());
    QCOMPARE(world.digest(), files);
}

QTEST_MAIN(tst_AddressUse)
#include "tst_AddressUse.moc"

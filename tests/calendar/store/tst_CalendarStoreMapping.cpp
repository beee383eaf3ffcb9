/*
 * Checks how CalendarStore turns an EventRecord into an Occurrence, and how a list of records gets
 * its attendance layers and its owner. Tests build records with the helpers below, change the
 * fields under test and compare the mapped result, with no store object and no calendar files.
 * Single records go through occurrence, lists through layered or layerOwner. Two tests put a
 * lambda in place of the layer reader through MappingSeam, which outlasts a test function and so
 * has to be reset between tests.
 */
#include "calendar/look/CalendarColors.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/MappingSeam.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTimeZone>

using namespace tessel::calendar;
using AttendanceLayers::Answer;

namespace {
// Days are days of March 2026. In UTC a day is always 86400 seconds, which the difference between
// two weekly ids below relies on.
QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
}

// With the defaults this gives calendar "C" titled "C title", event "E" and series "E-uid", from
// 9:00 to 10:00 on 10 March. There are no attendees, colour, place or notes, so whatever a test
// sees of those it has set itself. Records for different ids still share their times, which the
// sibling test needs.
EventRecord record(const QString &title, const QString &calendarID = QStringLiteral("C"),
                   const QString &eventID = QStringLiteral("E"))
{
    EventRecord e;
    e.calendar.id = calendarID;
    e.calendar.title = calendarID + QStringLiteral(" title");
    e.eventID = eventID;
    e.seriesID = eventID + QStringLiteral("-uid");
    e.title = title;
    e.start = utc(10, 9);
    e.end = utc(10, 10);
    return e;
}

// The url keeps its "mailto:" scheme, as the mapping has to strip it. The flag me marks the
// current user, on whom the pending state, the answer and the owner depend.
Participant person(const QString &name, const QString &url, Participant::Status status, bool me = false)
{
    Participant p;
    p.name = name;
    p.url = url;
    p.status = status;
    p.isCurrentUser = me;
    return p;
}
} // namespace

class tst_CalendarStoreMapping : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one.
    // Without it the reader set in siblingsFillAlsoOn would stay installed while holding a
    // reference to a local list that is gone.
    void cleanup() { MappingSeam::set({}); }
    void titleIdAndHaystack();
    void emptyTitle();
    void repeatingIds();
    void people();
    void pendingAndAnswer_data();
    void pendingAndAnswer();
    void colourAndLayersThroughSeam();
    void siblingsFillAlsoOn();
    void ownerNeverOneWordOrAddress();
};

void tst_CalendarStoreMapping::titleIdAndHaystack()
{
    EventRecord e = record(QStringLiteral("  Lunch\n"));
    e.location = QStringLiteral("  ");
    e.notes = QStringLiteral("  Notes stay\n");
    const Occurrence o = CalendarStore::occurrence(e);
    // An event that does not repeat has no "@" part in its id.
    QCOMPARE(o.id, QStringLiteral("evt|C/E"));
    QCOMPARE(o.title, QStringLiteral("Lunch"));
    QVERIFY(o.haystack.startsWith(QStringLiteral("lunch ")));
    QCOMPARE(o.location, std::nullopt);                             // only spaces: absent
    QVERIFY(o.haystack.contains(QStringLiteral("  notes stay\n"))); // notes searched, not trimmed
    QCOMPARE(o.colorHex, CalendarColors::fallback);
    // Mapping one record reads no layer: it stays at going and unsure until layered applies a
    // reading.
    QCOMPARE(o.layer, AttendanceLayer::going);
    QVERIFY(!o.layerSure);
    QCOMPARE(o.timeZoneID, std::nullopt);
}

void tst_CalendarStoreMapping::emptyTitle()
{
    EventRecord e = record(QString());
    e.location = QStringLiteral("Room 1");
    const Occurrence o = CalendarStore::occurrence(e);
    QCOMPARE(o.title, QStringLiteral("New Event"));
    // The placeholder title is shown but not searched. Parts are joined by spaces and an empty
    // part keeps its place, hence the two spaces after "room 1".
    QCOMPARE(o.haystack, QStringLiteral(" room 1  c title ")); // the empty title leads
}

void tst_CalendarStoreMapping::repeatingIds()
{
    EventRecord first = record(QStringLiteral("Weekly"));
    first.hasRecurrence = true;
    first.occurrenceDate = first.start;
    EventRecord second = first;
    second.start = first.start.addDays(7);
    second.end = first.end.addDays(7);
    second.occurrenceDate = second.start;
    const QString a = CalendarStore::occurrence(first).id;
    const QString b = CalendarStore::occurrence(second).id;
    // Up to the last "@" the instances of a series share one id; the seconds after it tell them
    // apart.
    QCOMPARE(a.left(a.lastIndexOf('@')), b.left(b.lastIndexOf('@')));
    QCOMPARE(a.mid(a.lastIndexOf('@') + 1), QString::number(wholeT(first.start)));
    QCOMPARE(b.mid(b.lastIndexOf('@') + 1).toLongLong() - a.mid(a.lastIndexOf('@') + 1).toLongLong(),
             7 * 86400);
    // A moved instance keeps the date its series scheduled it for.
    EventRecord moved = second;
    // Starts at 10:00 on 17 March while occurrenceDate still says 9:00. The id must therefore come
    // from occurrenceDate, or moving an instance would change its identity.
    moved.isDetached = true;
    moved.start = second.start.addSecs(3600);
    QCOMPARE(CalendarStore::occurrence(moved).id, b);
    // Event ids that hold "@" still split on the last one.
    EventRecord at = first;
    at.eventID = QStringLiteral("c1:abc@example.com.ics");
    const QString id = CalendarStore::occurrence(at).id;
    QCOMPARE(id.mid(id.lastIndexOf('@') + 1), QString::number(wholeT(first.start)));
}

void tst_CalendarStoreMapping::people()
{
    EventRecord e = record(QStringLiteral("Meet"));
    e.attendees = {person(QStringLiteral("Ann Lee"), QStringLiteral("mailto:Ann.Lee@Example.COM"),
                          Participant::Status::accepted),
                   person(QString(), QStringLiteral("MAILTO:bo@example.com"), Participant::Status::pending)};
    e.organizer = person(QStringLiteral("Ann Lee"), QStringLiteral("mailto:ann.lee@example.com"),
                         Participant::Status::unknown);
    const Occurrence o = CalendarStore::occurrence(e);
    // Attendees come first, each as name then address, and the organizer last. All is lower case,
    // "mailto:" goes in either case, and Bo's empty name adds no entry. Ann is listed twice
    // because repeats are kept: 2 + 1 + 2 entries.
    QCOMPARE(o.people, (QStringList{"ann lee", "ann.lee@example.com", "bo@example.com", "ann lee",
                                    "ann.lee@example.com"}));
    QVERIFY(o.hasAttendees);
    // The organizer, who is also the first attendee, adds no third guest.
    QCOMPARE(o.guests, 2);
}

void tst_CalendarStoreMapping::pendingAndAnswer_data()
{
    // Both enums travel as int; the test casts the status back and compares the answer as a
    // number.
    QTest::addColumn<int>("myStatus");
    QTest::addColumn<bool>("iOrganize");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("declined");
    QTest::addColumn<bool>("tentative");
    QTest::addRow("pending on someone else's event")
        << int(Participant::Status::pending) << false << true << int(Answer::pending) << false << false;
    QTest::addRow("pending on an own event: not pending, answer none")
        << int(Participant::Status::pending) << true << false << int(Answer::none) << false << false;
    QTest::addRow("declined") << int(Participant::Status::declined) << false << false << int(Answer::declined)
                              << true << false;
    QTest::addRow("tentative") << int(Participant::Status::tentative) << false << false
                               << int(Answer::tentative) << false << true;
    QTest::addRow("delegated reads none")
        << int(Participant::Status::delegated) << false << false << int(Answer::none) << false << false;
}

void tst_CalendarStoreMapping::pendingAndAnswer()
{
    QFETCH(int, myStatus);
    QFETCH(bool, iOrganize);
    QFETCH(bool, pending);
    QFETCH(int, answer);
    QFETCH(bool, declined);
    QFETCH(bool, tentative);
    EventRecord e = record(QStringLiteral("Invite"));
    // The only attendee is the current user, so the row's status alone drives the flags.
    e.attendees = {person(QStringLiteral("Ann Lee"), QStringLiteral("mailto:ann@example.com"),
                          Participant::Status(myStatus), true)};
    e.organizer = iOrganize ? person(QStringLiteral("Ann Lee"), QStringLiteral("mailto:ann@example.com"),
                                     Participant::Status::unknown, true)
                            : person(QStringLiteral("Bo"), QStringLiteral("mailto:bo@example.com"),
                                     Participant::Status::unknown);
    const Occurrence o = CalendarStore::occurrence(e);
    QCOMPARE(o.pending, pending);
    QCOMPARE(o.declined, declined);
    QCOMPARE(o.tentative, tentative);
    // Takes the record together with the occurrence mapped from it, so occurrence has to run
    // first.
    const AttendanceLayers::Input in = CalendarStore::layerInput(e, o);
    QCOMPARE(int(in.answer), answer);
    QCOMPARE(in.organizerIsMe, iOrganize);
    QCOMPARE(in.seriesID, QStringLiteral("E-uid"));
}

void tst_CalendarStoreMapping::colourAndLayersThroughSeam()
{
    // Declared first, so it is destroyed after the other locals and covers the override set below
    // as well as each colour lookup.
    tessel::test::TempHome home; // colour overrides live in the user defaults
    EventRecord own = record(QStringLiteral("Own"));
    own.calendar.color = QColor::fromRgb(0x123456);
    QCOMPARE(CalendarStore::occurrence(own).colorHex, 0x123456u); // the calendar's own colour
    // The override is keyed by calendar id, so it holds for all events of "C" and not just this
    // one.
    CalendarColors::set(own.calendar.id, 0xABCDEFu);
    QCOMPARE(CalendarStore::occurrence(own).colorHex, 0xABCDEFu); // the user's choice wins
    // No calendar id and no colour: neither the override for "C" nor a calendar colour applies.
    EventRecord noCalendar = record(QStringLiteral("Loose"), QString());
    QCOMPARE(CalendarStore::occurrence(noCalendar).colorHex, CalendarColors::fallback);
    MappingSeam seam;
    seam.isMeetingLink = [](const QString &url) { return url.contains(QStringLiteral("meet")); };
    // Returns one reading for each input, in the same order. The title goes out as the reason, so
    // the check on layerWhy shows that a reading lands on the occurrence it was made for.
    seam.readAll = [](const QList<AttendanceLayers::Input> &inputs, const AttendanceLayers::Owner &) {
        QList<AttendanceLayers::Reading> out;
        for (const AttendanceLayers::Input &in : inputs)
            out.append({in.hasMeetingLink ? AttendanceLayer::online : AttendanceLayer::maybe,
                        AttendanceLayers::Mode::unknown, in.title, true});
        return out;
    };
    MappingSeam::set(seam);
    EventRecord call = record(QStringLiteral("Call"), QStringLiteral("C"), QStringLiteral("E2"));
    call.url = QStringLiteral("https://meet.example.com/x");
    const QList<Occurrence> out = CalendarStore::layered({own, call});
    QCOMPARE(out[0].colorHex, 0xABCDEFu);
    QCOMPARE(out[0].layer, AttendanceLayer::maybe);
    QCOMPARE(out[1].layer, AttendanceLayer::online);
    QCOMPARE(out[1].layerWhy, QStringLiteral("Call"));
    QVERIFY(out[1].layerSure);
}

void tst_CalendarStoreMapping::siblingsFillAlsoOn()
{
    QList<AttendanceLayers::Input> seen;
    MappingSeam seam;
    seam.readAll = [&seen](const QList<AttendanceLayers::Input> &inputs, const AttendanceLayers::Owner &) {
        seen = inputs;
        // The readings are defaults, but their number must match the inputs; this test looks only
        // at what the reader was given.
        return QList<AttendanceLayers::Reading>(inputs.size());
    };
    MappingSeam::set(seam);
    // Same title and hours as the others, so only the all-day flag keeps it from being their
    // sibling.
    EventRecord allDay = record(QStringLiteral("Standup"), QStringLiteral("D"), QStringLiteral("4"));
    allDay.isAllDay = true;
    (void)CalendarStore::layered(
        {record(QStringLiteral("Standup"), QStringLiteral("A"), QStringLiteral("1")),
         record(QStringLiteral("standup "), QStringLiteral("B"), QStringLiteral("2")),
         record(QStringLiteral("Stand-up"), QStringLiteral("C"), QStringLiteral("3")), allDay,
         record(QStringLiteral("Standup"), QStringLiteral("A"), QStringLiteral("5"))});
    QCOMPARE(seen.size(), 5);
    // Records 1, 2 and 5 match, as case and outer spaces are ignored. Record 1 thus lists B from
    // record 2 and A from record 5, in input order.
    QCOMPARE(seen[0].alsoOn, (QStringList{"B title", "A title"})); // its own title left out once, by position
    QCOMPARE(seen[1].alsoOn, (QStringList{"A title", "A title"}));
    // The hyphen counts: "Stand-up" is another title than "Standup".
    QVERIFY(seen[2].alsoOn.isEmpty());
    QVERIFY(seen[3].alsoOn.isEmpty());
}

void tst_CalendarStoreMapping::ownerNeverOneWordOrAddress()
{
    // The current user's name is passed over here as a single word and in b as an address, yet
    // both addresses are collected. In c the user is the organizer, which counts as well and
    // brings the first full name.
    EventRecord a = record(QStringLiteral("A"));
    a.attendees = {person(QStringLiteral("Ann"), QStringLiteral("mailto:ann@one.example"),
                          Participant::Status::accepted, true)};
    EventRecord b = record(QStringLiteral("B"));
    b.attendees = {person(QStringLiteral("ann@two.example"), QStringLiteral("mailto:ann@two.example"),
                          Participant::Status::accepted, true)};
    EventRecord c = record(QStringLiteral("C"));
    c.organizer = person(QStringLiteral("Ann Lee"), QStringLiteral("mailto:ann@three.example"),
                         Participant::Status::unknown, true);
    // Never reached: after c the scan has its name and three addresses, so neither "Ann Other" nor
    // the fourth address may show up.
    EventRecord d = record(QStringLiteral("D"));
    d.attendees = {person(QStringLiteral("Ann Other"), QStringLiteral("mailto:ann@four.example"),
                          Participant::Status::accepted, true)};
    const AttendanceLayers::Owner owner = CalendarStore::layerOwner({a, b, c, d});
    QCOMPARE(owner.name, QStringLiteral("Ann Lee"));
    // A full name and three addresses stop the scan.
    QCOMPARE(owner.emails, (QStringList{"ann@one.example", "ann@two.example", "ann@three.example"}));
    QVERIFY(owner.aliases.isEmpty());
    // Without a full name the owner's name stays empty; it does not fall back to "Ann".
    QCOMPARE(CalendarStore::layerOwner({a, b}).name, QString());
}

// QColor needs no GUI application, so a core application is enough. The moc file is included after
// it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_CalendarStoreMapping)
#include "tst_CalendarStoreMapping.moc"

/*
 * Each test builds its own SheetWorld, opens an EventStore on it, and looks records up by title.
 * Most tests then edit the record, save it and check the iCalendar text on disk. A second store
 * often reads the file again, so what was written is judged by its meaning as well as its text.
 * Files a test adds itself are written before its store is made. The refusals instead compare a
 * digest of the world taken before and after the failed saves.
 */
#include "calendar/sheets/SheetWorld.h"
#include "calendar/store/EventStore.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// The month is fixed to March 2026, where Berlin is at UTC+1 until the clocks change on the 29th:
// day 20 at 9:00 is 08:00 UTC.
QDateTime savesBerlin(int d, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), QTimeZone("Europe/Berlin"));
}

// The time is left out where the title alone finds the event. It is given to pick one day of a
// series, as the refusals do.
EventRecord savesRecord(const EventStore &store, const QString &title, const QDateTime &at = {})
{
    return test::SheetWorld::eventTitled(store, title, at);
}
} // namespace

// What the event store's saves write beyond the fields every caller sets: free-busy showing, alarms,
// zones the file names its own way, new events' zone, and the refusals of a calendar change.
class tst_EventStoreSaves : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and calls it once for
    // each row, so every row gets a fresh world and store.
    void availabilityReads_data();
    void availabilityReads();
    void availabilityWrites_data();
    void availabilityWrites();
    void alarmsKeptUnlessChanged();
    void alarmRelatedToTheEnd();
    void customZoneKeepsItsTzidAndVtimezone();
    void newTimedEventInTheSystemZone();
    void refusals();
};

void tst_EventStoreSaves::availabilityReads_data()
{
    QTest::addColumn<QByteArray>("lines");
    // The enum travels as an int, which a data table holds without the enum being known to Qt's
    // meta-type system.
    QTest::addColumn<int>("availability");
    QTest::addColumn<bool>("transparent");
    using A = EventRecord::Availability;
    QTest::addRow("nothing is busy") << QByteArray() << int(A::busy) << false;
    QTest::addRow("TRANSP:TRANSPARENT is free") << QByteArray("TRANSP:TRANSPARENT\n") << int(A::free) << true;
    QTest::addRow("TRANSP:OPAQUE is busy") << QByteArray("TRANSP:OPAQUE\n") << int(A::busy) << false;
    // The two results part here: the status decides the availability, while the transparent flag
    // still follows TRANSP. The event is therefore tentative and transparent at once.
    QTest::addRow("TENTATIVE is tentative")
        << QByteArray("X-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\nTRANSP:TRANSPARENT\n") << int(A::tentative)
        << true;
    QTest::addRow("OOF is out of office")
        << QByteArray("X-MICROSOFT-CDO-BUSYSTATUS:OOF\n") << int(A::unavailable) << false;
    // FREE is not taken as free. With no TRANSP line to fall back on, the iCalendar default of
    // OPAQUE applies and the event is busy.
    QTest::addRow("another status falls back to TRANSP")
        << QByteArray("X-MICROSOFT-CDO-BUSYSTATUS:FREE\n") << int(A::busy) << false;
}

void tst_EventStoreSaves::availabilityReads()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, availability);
    QFETCH(bool, transparent);
    test::SheetWorld world;
    QVERIFY(world.ok);
    // The row's lines go inside the VEVENT just before its end, so each must bring its own newline
    // or END:VEVENT would be joined to it.
    QVERIFY(test::VdirFixture::write(world.plansFile(QStringLiteral("read.ics")),
                                     "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:r\n"
                                     "DTSTART:20260320T100000Z\nDTEND:20260320T110000Z\nSUMMARY:R\n" +
                                         lines + "END:VEVENT\nEND:VCALENDAR\n"));
    EventStore store;
    const EventRecord r = savesRecord(store, QStringLiteral("R"));
    // Pins the record to the one just written; a busy row might otherwise pass on some other
    // event.
    QCOMPARE(r.title, QStringLiteral("R"));
    QCOMPARE(int(r.availability), availability);
    QCOMPARE(r.transparent, transparent);
}

void tst_EventStoreSaves::availabilityWrites_data()
{
    QTest::addColumn<int>("availability");
    QTest::addColumn<QString>("busyStatus"); // empty: none
    QTest::addColumn<QString>("transp");     // empty: none
    using A = EventRecord::Availability;
    QTest::addRow("busy drops the tentative status") << int(A::busy) << ""
                                                     << "";
    QTest::addRow("free drops it and is transparent") << int(A::free) << ""
                                                      << "TRANSPARENT";
    QTest::addRow("tentative kept") << int(A::tentative) << "TENTATIVE"
                                    << "";
    QTest::addRow("out of office written") << int(A::unavailable) << "OOF"
                                           << "";
}

void tst_EventStoreSaves::availabilityWrites()
{
    QFETCH(int, availability);
    QFETCH(QString, busyStatus);
    QFETCH(QString, transp);
    test::SheetWorld world;
    EventStore store;
    EventRecord r = savesRecord(store, QStringLiteral("Maybe drinks"));
    // Every row starts from a tentative event, so the busy and free rows show a status being
    // removed, not merely never written.
    QCOMPARE(r.availability, EventRecord::Availability::tentative);
    // In the tentative row this is the only change, which shows that saving another field keeps
    // the status.
    r.title = QStringLiteral("Drinks");
    r.availability = EventRecord::Availability(availability);
    QVERIFY(store.save(r, EventStore::Span::thisEvent).ok());
    const QByteArray text = world.read(world.plansFile(QStringLiteral("tentative.ics")));
    // One comparison covers both directions: the property must be there when a status is expected
    // and absent when none is.
    QCOMPARE(text.contains("X-MICROSOFT-CDO-BUSYSTATUS"), !busyStatus.isEmpty());
    // The line ending is part of the match, so a longer value that merely begins with the expected
    // one fails.
    if (!busyStatus.isEmpty())
        QVERIFY(text.contains("X-MICROSOFT-CDO-BUSYSTATUS:" + busyStatus.toLatin1() + "\r\n"));
    // Busy, tentative and out of office leave TRANSP out altogether; only free writes it.
    QCOMPARE(text.contains("TRANSP:"), !transp.isEmpty());
    if (!transp.isEmpty()) QVERIFY(text.contains("TRANSP:" + transp.toLatin1()));
    EventStore again;
    QCOMPARE(int(savesRecord(again, QStringLiteral("Drinks")).availability), availability);
}

void tst_EventStoreSaves::alarmsKeptUnlessChanged()
{
    test::SheetWorld world;
    const QString path = world.plansFile(QStringLiteral("alarms.ics"));
    EventStore store;
    EventRecord r = savesRecord(store, QStringLiteral("Dentist"));
    QCOMPARE(r.alarms.size(), 2);
    // Offsets are seconds from the start, negative before it: -900 is 15 minutes ahead and -300 is
    // 5.
    QCOMPARE(r.alarms[0].offsetSeconds, std::optional<qint64>(-900));
    QCOMPARE(r.alarms[1].offsetSeconds, std::optional<qint64>(-300));

    // Another field changes: both alarms stay as written, their own properties too.
    r.title = QStringLiteral("Dentist, again");
    QVERIFY(store.save(r, EventStore::Span::thisEvent).ok());
    QByteArray text = world.read(path);
    QVERIFY(text.contains("X-ALARM-MARK:first"));
    QVERIFY(text.contains("ACTION:AUDIO"));
    QCOMPARE(text.count("BEGIN:VALARM"), 2);
    QVERIFY(text.contains("ATTENDEE;CN=Dr Bo"));
    QVERIFY(text.contains("X-KEEP-ALARMS:yes"));

    // One alarm five minutes before: exactly one DISPLAY alarm at -PT5M.
    r = savesRecord(store, QStringLiteral("Dentist, again"));
    Alarm five;
    five.offsetSeconds = -300;
    five.action = QStringLiteral("DISPLAY");
    // The new alarm has the same offset as the old second one, but the list went from two entries
    // to one, so the file's alarms have to be replaced.
    r.alarms = {five};
    QVERIFY(store.save(r, EventStore::Span::thisEvent).ok());
    text = world.read(path);
    QCOMPARE(text.count("BEGIN:VALARM"), 1);
    QVERIFY(text.contains("TRIGGER:-PT5M"));
    QVERIFY(text.contains("ACTION:DISPLAY"));
    EventStore again;
    const EventRecord back = savesRecord(again, QStringLiteral("Dentist, again"));
    QCOMPARE(back.alarms.size(), 1);
    QCOMPARE(back.alarms[0].offsetSeconds, std::optional<qint64>(-300));

    r = back;
    // An empty list means no alarms, not "leave them as they are". The save goes through the store
    // that read this record.
    r.alarms.clear();
    QVERIFY(again.save(r, EventStore::Span::thisEvent).ok());
    QVERIFY(!world.read(path).contains("VALARM"));
}

void tst_EventStoreSaves::alarmRelatedToTheEnd()
{
    test::SheetWorld world;
    QVERIFY(
        test::VdirFixture::write(world.plansFile(QStringLiteral("end.ics")),
                                 "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:end\n"
                                 "DTSTART:20260320T100000Z\nDTEND:20260320T110000Z\nSUMMARY:E\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:E\nTRIGGER;RELATED=END:-PT10M\n"
                                 "END:VALARM\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:E\n"
                                 "TRIGGER;VALUE=DATE-TIME:20260320T094000Z\nEND:VALARM\n"
                                 "END:VEVENT\nEND:VCALENDAR\n"));
    EventStore store;
    const EventRecord r = savesRecord(store, QStringLiteral("E"));
    QCOMPARE(r.alarms.size(), 2);
    // Ten minutes before the 11:00 end is 10:50, which is 50 minutes or 3000 seconds after the
    // 10:00 start. An alarm tied to the end is thus held as a positive offset from the start.
    QCOMPARE(r.alarms[0].offsetSeconds, std::optional<qint64>(3000));
    // A trigger with a fixed date and time is held in the absolute field instead of as an offset.
    QCOMPARE(r.alarms[1].absolute, QDateTime(QDate(2026, 3, 20), QTime(9, 40), QTimeZone::utc()));
    // Written back changed, both keep what they mean.
    EventRecord changed = r;
    // Adding a third alarm, one minute before the start, makes the list differ so that the save
    // cannot simply keep the old alarms.
    changed.alarms.append(Alarm{-60, {}, QStringLiteral("DISPLAY")});
    QVERIFY(store.save(changed, EventStore::Span::thisEvent).ok());
    EventStore again;
    const EventRecord back = savesRecord(again, QStringLiteral("E"));
    // Compares the alarms as read, in order, so the wording of a trigger may change as long as its
    // moment does not.
    QCOMPARE(back.alarms, changed.alarms);
}

void tst_EventStoreSaves::customZoneKeepsItsTzidAndVtimezone()
{
    test::SheetWorld world;
    const QString path = world.plansFile(QStringLiteral("custom.ics"));
    EventStore store;
    EventRecord r = savesRecord(store, QStringLiteral("Call with Lima"));
    QCOMPARE(r.start, QDateTime(QDate(2026, 3, 13), QTime(14, 0), QTimeZone::utc()));
    // Both ends move by 30 minutes, keeping the event's length.
    r.start = r.start.addSecs(1800);
    r.end = r.end.addSecs(1800);
    QVERIFY(store.save(r, EventStore::Span::thisEvent).ok());
    const QByteArray text = world.read(path);
    // The file's zone is five hours behind UTC here: 14:00 UTC plus 30 minutes is 14:30, written
    // as 09:30 local time. On failure the whole file is printed.
    QVERIFY2(text.contains("DTSTART;TZID=Custom/Lima Office:20260313T093000"), text.constData());
    QVERIFY(text.contains("TZID:Custom/Lima Office"));
    // The zone definition the TZID refers to must survive, without a second one being added beside
    // it.
    QCOMPARE(text.count("BEGIN:VTIMEZONE"), 1);
    EventStore again;
    QCOMPARE(savesRecord(again, QStringLiteral("Call with Lima")).start, r.start);
}

void tst_EventStoreSaves::newTimedEventInTheSystemZone()
{
    test::SheetWorld world;
    EventStore store;
    EventRecord r;
    r.title = QStringLiteral("New");
    r.calendar = test::SheetWorld::calendarTitled(store, QStringLiteral("Plans"));
    r.start = savesBerlin(20, 9);
    r.end = savesBerlin(20, 10);
    const EventStore::Result saved = store.save(r, EventStore::Span::thisEvent);
    QVERIFY(saved.ok());
    // The new event is found by the id in the save's result, not by its title.
    const EventRecord back = *store.event(saved.eventID);
    QCOMPARE(back.timeZoneID, std::optional<QString>(QStringLiteral("Europe/Berlin")));
    QCOMPARE(back.start, r.start);
    const QByteArray text = world.read(world.plans + back.fileName());
    // The start is written as Berlin wall time with its zone, not as 08:00 UTC.
    QVERIFY(text.contains("DTSTART;TZID=Europe/Berlin:20260320T090000"));
    QVERIFY(text.contains("BEGIN:VTIMEZONE"));
}

void tst_EventStoreSaves::refusals()
{
    test::SheetWorld world;
    EventStore store;
    // Taken before the first refused save, so the later comparison covers both refusals.
    const auto before = world.digest();
    EventRecord none;
    none.title = QStringLiteral("Nowhere");
    none.start = savesBerlin(20, 9);
    none.end = savesBerlin(20, 10);
    const EventStore::Result noCalendar = store.save(none, EventStore::Span::thisEvent);
    QCOMPARE(noCalendar.message, QString::fromUtf8(EventStore::noCalendarText));

    // One day of a series cannot move to another calendar; the whole series can.
    EventRecord day = savesRecord(store, QStringLiteral("Water plants"), savesBerlin(5, 8));
    // Makes sure the 5 March instance was found, since the refusal depends on the record being one
    // day of the series.
    QCOMPARE(day.start, savesBerlin(5, 8));
    day.calendar = test::SheetWorld::calendarTitled(store, QStringLiteral("Work"));
    const EventStore::Result oneDay = store.save(day, EventStore::Span::thisEvent);
    QCOMPARE(oneDay.message, QString::fromUtf8(EventStore::seriesMoveText));
    // Has to come before the save below, which succeeds and changes the files.
    QCOMPARE(world.digest(), before);
    // The same record is saved again with only the span changed, so the span alone decides whether
    // the calendar change is refused.
    QVERIFY(store.save(day, EventStore::Span::futureEvents).ok());
}

QTEST_GUILESS_MAIN(tst_EventStoreSaves)
#include "tst_EventStoreSaves.moc"

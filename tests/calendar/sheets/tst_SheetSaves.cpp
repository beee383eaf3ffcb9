/*
 * Saves real edits through two sheets and compares what libical reads from the event's .ics file
 * before and after. The data function crosses the two sheets with four events, and one test body
 * serves all eight rows. In each row the store must finish loading first, then the file is
 * summarised, the sheet changes one thing and saves, and the file is summarised again. The
 * summaries hold totals and names rather than values, so the comparisons catch what was dropped or
 * doubled, not what was reworded.
 */
#include "calendar/sheets/EventInspector.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"

#include <QTest>

#include <libical/ical.h>

using namespace tessel;
using namespace tessel::calendar;

namespace {
QDateTime savesAt(int d, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), QTimeZone("Europe/Berlin"));
}

// What libical reads back from a file: per VEVENT its RRULEs, VALARMs, ATTENDEEs, the names of its X-
// properties and its DTSTART's TZID; and the file's VTIMEZONE ids.
struct SavesRead
{
    // Totals over every VEVENT in the file. A series event with one alarm plus an override
    // carrying a copy of it reads as 2.
    int rrules = 0;
    int alarms = 0;
    int attendees = 0;
    QStringList xNames;
    // One entry for each VEVENT whose DTSTART carries a TZID. UTC and all-day starts have none and
    // add nothing, and repeated ids stay in the list.
    QStringList tzids;
    QStringList zones;
};

SavesRead savesRead(const QByteArray &text)
{
    SavesRead out;
    // Text that does not parse gives a null root, and the result keeps its zeros and empty lists.
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root) return out;
    // libical keeps the position of this walk inside root itself, so the loop body must not start
    // another component walk on root.
    for (icalcomponent *z = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT))
        out.zones.append(QString::fromUtf8(
            icalproperty_get_tzid(icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY))));
    for (icalcomponent *ev = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        out.rrules += icalcomponent_count_properties(ev, ICAL_RRULE_PROPERTY);
        out.alarms += icalcomponent_count_components(ev, ICAL_VALARM_COMPONENT);
        out.attendees += icalcomponent_count_properties(ev, ICAL_ATTENDEE_PROPERTY);
        for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY))
            out.xNames.append(QString::fromUtf8(icalproperty_get_x_name(p)));
        if (icalproperty *start = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY))
            if (icalparameter *tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER))
                out.tzids.append(QString::fromUtf8(icalparameter_get_tzid(tzid)));
    }
    // The caller owns the parsed tree. Every name has been copied into a QString by now, so the
    // result outlives it.
    icalcomponent_free(root);
    return out;
}
} // namespace

// After each sheet's save the event's file, read back through libical, keeps what the sheet did not
// touch: the rule of a series, alarms, guests, X- properties, and a zone of the file's own.
class tst_SheetSaves : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Qt Test runs init and cleanup around each data row, so all eight rows start from a fresh
    // case.
    void init() { test::SheetWorld::startCase(); }
    void cleanup() { test::SheetWorld::endCase(); }
    void keepsWhatItDidNotTouch_data();
    void keepsWhatItDidNotTouch();
};

void tst_SheetSaves::keepsWhatItDidNotTouch_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("title");
    // Tells apart events that share a title: the weekly Standup needs its day, 9 March. Rows with
    // an invalid QDateTime name their event by title.
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("file");
    for (const char *sheet : {"inspector", "reschedule"}) {
        QTest::addRow("%s: one day of a weekly series", sheet)
            << sheet << "Standup" << savesAt(9, 9) << "/ann.lee@example.com/work/standup.ics";
        QTest::addRow("%s: alarms and guests", sheet)
            << sheet << "Dentist" << savesAt(11, 10) << "/ann.lee@example.com/plans/alarms.ics";
        QTest::addRow("%s: a zone of the file's own", sheet)
            << sheet << "Call with Lima" << QDateTime() << "/ann.lee@example.com/plans/custom.ics";
        QTest::addRow("%s: another program's properties", sheet)
            << sheet << "Lunch" << QDateTime() << "/ann.lee@example.com/work/lunch.ics";
    }
}

void tst_SheetSaves::keepsWhatItDidNotTouch()
{
    QFETCH(QString, sheet);
    QFETCH(QString, title);
    QFETCH(QDateTime, at);
    QFETCH(QString, file);
    test::SheetWorld world;
    CalendarStore store;
    QVERIFY(QTest::qWaitFor([&] { return store.loaded(); }, tessel::test::mustComeMs));
    const QString path = world.root + file;
    // Must be read before the sheet saves, because the save rewrites this same path.
    const SavesRead before = savesRead(world.read(path));
    const EventRecord record = test::SheetWorld::eventTitled(store.eventStore(), title, at);
    QVERIFY(!record.eventID.isEmpty());
    if (sheet == QLatin1String("inspector")) {
        EventInspector inspector(store, CalendarStore::occurrence(record));
        inspector.show();
        inspector.notesField()->setText(QStringLiteral("Changed here"));
        QVERIFY(inspector.save());
        QVERIFY(inspector.saved());
    } else {
        int done = 0;
        RescheduleSheet reschedule(store, CalendarStore::occurrence(record), record, std::nullopt, false,
                                   [&](const QString &, RescheduleSheet::Undo) { ++done; });
        reschedule.step(1);
        reschedule.save(Reschedule::Scope::thisEvent);
        // Checked without waiting, so the callback has to run inside save(). A refused save would
        // leave 0 and a doubled callback would give 2.
        QCOMPARE(done, 1);
    }
    const SavesRead after = savesRead(world.read(path));
    // Holds for a series too: an override must not carry the rule, or a count of 1 would become 2.
    QCOMPARE(after.rrules, before.rrules);
    if (record.hasRecurrence) {
        // One day of a series becomes an override, a copy of the series' event with its alarms and guests.
        QVERIFY(after.alarms >= before.alarms);
        QVERIFY(after.attendees >= before.attendees);
    } else {
        QCOMPARE(after.alarms, before.alarms);
        QCOMPARE(after.attendees, before.attendees);
    }
    // Only a lost name fails here; names that the save adds are accepted.
    for (const QString &name : before.xNames)
        QVERIFY2(after.xNames.contains(name), qPrintable(name));
    for (const QString &tzid : before.tzids)
        QVERIFY2(after.tzids.contains(tzid), qPrintable(tzid));
    // Every zone the file names is described in it.
    for (const QString &tzid : after.tzids)
        QVERIFY2(after.zones.contains(tzid), qPrintable(tzid));
    if (title == QLatin1String("Call with Lima")) {
        // Whole lists are compared, so a renamed zone, or a second VTIMEZONE beside the file's
        // own, fails.
        QCOMPARE(after.tzids, (QStringList{QStringLiteral("Custom/Lima Office")}));
        QCOMPARE(after.zones, (QStringList{QStringLiteral("Custom/Lima Office")}));
    }
    if (title == QLatin1String("Dentist")) {
        // Fixed numbers, because equal counts alone would also hold if both readings had found
        // nothing.
        QCOMPARE(after.alarms, 2);
        QCOMPARE(after.attendees, 2);
    }
}

QTEST_MAIN(tst_SheetSaves)
#include "tst_SheetSaves.moc"

/*
 * Drives the event popover against calendar files on disk and checks what reaches the files, the
 * notice, the feedback record and the usage count. InspectWorld joins the files to a CalendarStore
 * and opens an EventInspector whose callbacks count closes and requests for details. A saving test
 * waits for ready(), opens an event by title, edits fields or chooses menu rows, and then leaves
 * through save(), Done, hiding or destruction. It reads the result back through the store or as
 * raw bytes. Notice, feedback, usage and writer are static state that outlives an InspectWorld, so
 * init() and cleanup() start and end a case around each run.
 */
#include "calendar/look/ThemeLabel.h"
#include "calendar/menus/CMItem.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetSwitch.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "kits/diagnostics/Usage.h"
#include "kits/feedback/Feedback.h"

#include <QDateTimeEdit>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Wall clock time in Berlin in March 2026: inspectAt(5, 13) is 13:00 on the 5th at UTC+1. From the
// 29th on, after the change to summer time, the same call gives UTC+2.
QDateTime inspectAt(int d, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), QTimeZone("Europe/Berlin"));
}

// One popover over the vdir and what its host heard.
struct InspectWorld
{
    // Declared before the store, so it is built first and destroyed last: the files' world
    // outlives the store that works on it.
    test::SheetWorld world;
    CalendarStore store;
    int closes = 0;
    int details = 0;
    // Runs inside the details callback, after the count, so a test can look at the store at the
    // very moment the details are asked for. It is empty by default and tested before the call,
    // since calling an empty std::function throws.
    std::function<void()> onDetails;

    // Runs the event loop until the store has loaded, and returns false if that takes longer than
    // mustComeMs. It comes before record() and open(), which look events up in the store.
    bool ready()
    {
        return QTest::qWaitFor([&] { return store.loaded(); }, tessel::test::mustComeMs);
    }
    // Looks the event up anew at each call, so a call after a save shows the saved state. An
    // invalid time asks by title alone; for a repeating event the time picks the day. A title that
    // is not found gives a record with an empty title, which leavingSaves() relies on.
    EventRecord record(const QString &title, const QDateTime &at = {})
    {
        return test::SheetWorld::eventTitled(store.eventStore(), title, at);
    }
    // The callbacks capture this, so the InspectWorld must outlive the inspector; the tests
    // declare it first and locals are destroyed in reverse. The inspector has no parent and
    // belongs to the returned pointer. It is shown at once, because a label's isVisible() is false
    // while its window is hidden.
    std::unique_ptr<EventInspector> open(const QString &title, const QDateTime &at = {}, bool preview = false)
    {
        auto inspector = std::make_unique<EventInspector>(
            store, CalendarStore::occurrence(record(title, at)), preview,
            [this] {
                ++details;
                if (onDetails) onDetails();
            },
            [this] { ++closes; });
        inspector->show();
        return inspector;
    }
    // The path must begin with a slash, as those below do, because it is joined to the root
    // without a separator.
    QByteArray file(const QString &relative) const { return world.read(world.root + relative); }
    // Chooses the row titled `title` of a menu.
    static void choose(TesselMenu *menu, const QString &title)
    {
        // Looks at the first section, which must exist, and compares titles with case. A title
        // without a row runs nothing and reports nothing, so the tests check the face or the file
        // afterwards.
        for (const CMItem &row : menu->sections().first())
            if (row.title == title) row.action();
    }
    // The ticked rows of the first section in menu order. An empty list means that the present
    // value has no row of its own, as with an alert of 20 minutes.
    static QStringList checkedRows(TesselMenu *menu)
    {
        QStringList out;
        for (const CMItem &row : menu->sections().first())
            if (row.checked) out.append(row.title);
        return out;
    }
};

// Paths below the root as account, calendar folder and file. File names need not resemble titles:
// Dentist is in alarms.ics, Maybe drinks in tentative.ics and Run in floating.ics.
const QString inspectLunch = QStringLiteral("/ann.lee@example.com/work/lunch.ics");
const QString inspectDentist = QStringLiteral("/ann.lee@example.com/plans/alarms.ics");
const QString inspectDrinks = QStringLiteral("/ann.lee@example.com/plans/tentative.ics");
const QString inspectStandup = QStringLiteral("/ann.lee@example.com/work/standup.ics");
const QString inspectRun = QStringLiteral("/ann.lee@example.com/work/floating.ics");

// A running count, so the tests compare it with a count taken earlier instead of with zero.
qsizetype inspectEdits()
{
    return Usage::recorded().count(QStringLiteral("event.edit"));
}
} // namespace

// A slot with a _data twin runs once for each row of its table, with init() and cleanup() around
// every row, so no row starts with the feedback of the one before.
class tst_EventInspector : public QObject
{
    Q_OBJECT
private slots:
    // The date edits take their format from the default locale when they are made.
    // typedInTheRepeatedHour() expects 10/25/26 2:30 AM, which this locale gives whatever the
    // machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        test::SheetWorld::startCase();
        // The tests compare the number of records with 0, 1 and 2, so records left by an earlier
        // case would make them fail.
        Feedback::clearRecorded();
    }
    void cleanup() { test::SheetWorld::endCase(); }
    void canEdit_data();
    void canEdit();
    void existingAlert_data();
    void existingAlert();
    void unchangedDoneWritesNothing();
    void titleRules_data();
    void titleRules();
    void placeAndTimes_data();
    void placeAndTimes();
    void typedInTheRepeatedHour_data();
    void typedInTheRepeatedHour();
    void alarms();
    void alarmOffTheMenu();
    void tentativeKeptUnlessChanged();
    void repeatingChangesOnlyThisDay();
    void dryRunNoticesOnce();
    void refusalKeepsThePopoverOpen();
    void previewMode();
    void calendarsAndMoving();
    void detailsWritesFirst();
    void leavingSaves();
};

void tst_EventInspector::canEdit_data()
{
    QTest::addColumn<EventRecord>("event");
    QTest::addColumn<bool>("editable");
    // One record is altered step by step and copied into each row, so a row keeps what the rows
    // above it set. Moving a row changes what it tests.
    EventRecord e;
    QTest::addRow("no calendar") << e << false;
    e.calendar.id = QStringLiteral("c1");
    e.calendar.readOnly = true;
    QTest::addRow("read-only") << e << false;
    e.calendar.readOnly = false;
    QTest::addRow("no organizer") << e << true;
    Participant me;
    me.url = QStringLiteral("mailto:ann@example.com");
    me.isCurrentUser = true;
    e.organizer = me;
    // This guest stays for the next row. With the user as organizer the event can be edited, with
    // someone else it cannot; the last row drops the guest and shows that a foreign organizer
    // alone does not bar editing.
    e.attendees = {Participant{}};
    QTest::addRow("organised by the user") << e << true;
    Participant other;
    other.url = QStringLiteral("mailto:bo@example.com");
    e.organizer = other;
    QTest::addRow("someone else's, with guests") << e << false;
    e.attendees.clear();
    QTest::addRow("someone else's, no guests") << e << true;
}

void tst_EventInspector::canEdit()
{
    QFETCH(EventRecord, event);
    QFETCH(bool, editable);
    QCOMPARE(EventInspector::canEdit(event), editable);
}

void tst_EventInspector::existingAlert_data()
{
    // Minutes count back from the start, so their sign is the opposite of the offset's: -600
    // seconds gives 10, 3000 gives -50. No value means no alarm, which differs from 0, an alarm at
    // the start.
    QTest::addColumn<QList<Alarm>>("alarms");
    QTest::addColumn<std::optional<int>>("minutes");
    QTest::addColumn<QString>("face");
    // Must equal the start that existingAlert() gives its event, because the absolute alarm is
    // measured from it: 1200 seconds before 10:00 is 09:40, hence 20.
    const QDateTime start = inspectAt(10, 10);
    QTest::addRow("none") << QList<Alarm>{} << std::optional<int>() << "None";
    QTest::addRow("10 minutes before")
        << QList<Alarm>{Alarm{-600, {}, "DISPLAY"}} << std::optional<int>(10) << "10 minutes before";
    // 90 seconds are 1.5 minutes, which go up to 2 instead of being cut to 1.
    QTest::addRow("90 seconds rounds to 2")
        << QList<Alarm>{Alarm{-90, {}, "DISPLAY"}} << std::optional<int>(2) << "2 minutes before";
    // -900 seconds gives 15. The second alarm, 5 minutes before, has no say although it is nearer
    // to the start.
    QTest::addRow("the first alarm only")
        << QList<Alarm>{Alarm{-900, {}, "DISPLAY"}, Alarm{-300, {}, "AUDIO"}} << std::optional<int>(15)
        << "15 minutes before";
    QTest::addRow("an absolute alarm 20 minutes before")
        << QList<Alarm>{Alarm{std::nullopt, start.addSecs(-1200), "DISPLAY"}} << std::optional<int>(20)
        << "20 minutes before";
    // The event runs from 10:00 to 11:00, so 3000 seconds after the start is 10:50. That is 10
    // minutes before the end, yet the answer stays relative to the start.
    QTest::addRow("10 minutes before the end of an hour, read from the start")
        << QList<Alarm>{Alarm{3000, {}, "DISPLAY"}} << std::optional<int>(-50) << "-50 minutes before";
    QTest::addRow("at the start") << QList<Alarm>{Alarm{0, {}, "DISPLAY"}} << std::optional<int>(0)
                                  << "At time of event";
    // 86400 seconds are 1440 minutes, for which the face says 1 day instead of counting minutes.
    QTest::addRow("a day") << QList<Alarm>{Alarm{-86400, {}, "DISPLAY"}} << std::optional<int>(1440)
                           << "1 day before";
}

void tst_EventInspector::existingAlert()
{
    QFETCH(QList<Alarm>, alarms);
    QFETCH(std::optional<int>, minutes);
    QFETCH(QString, face);
    EventRecord e;
    e.start = inspectAt(10, 10);
    e.end = inspectAt(10, 11);
    e.alarms = alarms;
    QCOMPARE(EventInspector::existingAlert(e), minutes);
    QCOMPARE(EventInspector::alertText(minutes), face);
}

void tst_EventInspector::unchangedDoneWritesNothing()
{
    InspectWorld w;
    QVERIFY(w.ready());
    // Taken before the popover opens, so a write caused by merely opening it would show as well.
    const auto before = w.world.digest();
    const qsizetype edits = inspectEdits();
    QSignalSpy notices(&Notice::shared(), &Notice::changed);
    auto inspector = w.open(QStringLiteral("Lunch"));
    QVERIFY(inspector->event());
    QCOMPARE(inspector->titleField()->text(), w.record(QStringLiteral("Lunch")).title);
    QCOMPARE(inspector->alertFace(), QStringLiteral("10 minutes before"));
    QCOMPARE(w.checkedRows(inspector->alertMenu()), QStringList{"10 minutes before"});
    QCOMPARE(inspector->showAsFace(), QStringLiteral("Busy"));
    QCOMPARE(inspector->calendarFace(), QStringLiteral("Work"));
    QVERIFY(!inspector->repeatsLabel()->isVisible());
    inspector->doneButton()->click();
    QCOMPARE(w.closes, 1);
    // The close callback here just counts, so the popover is still on screen after Done. Hiding
    // and destroying it can both write, as leavingSaves() shows, and with nothing changed neither
    // may.
    inspector->hide();
    inspector.reset();
    QCOMPARE(w.world.digest(), before);
    QCOMPARE(inspectEdits(), edits);
    QCOMPARE(notices.count(), 0);
    QCOMPARE(Feedback::recorded().size(), 0);
}

void tst_EventInspector::titleRules_data()
{
    // The title is trimmed before it is compared and saved, and one that trims to nothing counts
    // as not changed. So three spaces leave Dentist alone, and padding around Dentist is no edit.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("alsoPlace");
    QTest::addColumn<QString>("savedTitle"); // empty: nothing written
    QTest::addRow("cleared to spaces alone: unchanged") << "   " << false << "";
    QTest::addRow("spaces and line breaks at the ends: unchanged") << " \n Dentist \n" << false << "";
    // The place typed as well forces a write, which tells a title that was kept from a save that
    // did nothing.
    QTest::addRow("cleared with another change: the title stays") << "  " << true << "Dentist";
    QTest::addRow("padded with another change: trimmed") << "  Dentist, again \n" << true << "Dentist, again";
}

void tst_EventInspector::titleRules()
{
    QFETCH(QString, typed);
    QFETCH(bool, alsoPlace);
    QFETCH(QString, savedTitle);
    InspectWorld w;
    QVERIFY(w.ready());
    const QByteArray before = w.file(inspectDentist);
    auto inspector = w.open(QStringLiteral("Dentist"));
    inspector->titleField()->setText(typed);
    if (alsoPlace) inspector->placeField()->setText(QStringLiteral("Main St 6"));
    // save() is true both when it wrote and when there was nothing to write; saved() tells the two
    // apart.
    QVERIFY(inspector->save());
    if (savedTitle.isEmpty()) {
        QCOMPARE(w.file(inspectDentist), before);
        QVERIFY(!inspector->saved());
    } else {
        QVERIFY(inspector->saved());
        const EventRecord after = w.record(savedTitle);
        QCOMPARE(after.location, QStringLiteral("Main St 6"));
        // The rewritten file must keep lines the test did not touch: an X- property and a guest
        // with a CN parameter.
        QVERIFY(w.file(inspectDentist).contains("X-KEEP-ALARMS:yes"));
        QVERIFY(w.file(inspectDentist).contains("ATTENDEE;CN=Dr Bo"));
    }
}

void tst_EventInspector::placeAndTimes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QDateTime>("start"); // invalid: unchanged
    QTest::addColumn<QString>("location");
    QTest::addColumn<QDateTime>("end");
    // Unlike the title, the place is not trimmed: three spaces are a value and are written as they
    // are, while an empty text removes the LOCATION line.
    QTest::addRow("a place of spaces is kept") << "Lunch"
                                               << "   " << QDateTime() << "   " << inspectAt(5, 13);
    QTest::addRow("an emptied place goes") << "Lunch"
                                           << "" << QDateTime() << "" << inspectAt(5, 13);
    // The test sets the end two hours before the start, here 13:00 against 15:00. The saved end is
    // 15:01, so the event still has a length.
    QTest::addRow("a start past a timed end: a minute")
        << "Lunch"
        << "Canteen" << inspectAt(5, 15) << "Canteen" << inspectAt(5, 15, 1);
    // The end set here is 22:00 on the 13th, before the start on the 14th. An all-day event then
    // ends in the last second of its start's day.
    QTest::addRow("a start past an all-day end: the start's day")
        << "Summit"
        << "" << inspectAt(14, 0) << "" << QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59));
}

void tst_EventInspector::placeAndTimes()
{
    QFETCH(QString, title);
    QFETCH(QString, place);
    QFETCH(QDateTime, start);
    QFETCH(QString, location);
    QFETCH(QDateTime, end);
    InspectWorld w;
    QVERIFY(w.ready());
    auto inspector = w.open(title);
    inspector->placeField()->setText(place);
    if (start.isValid()) {
        // A minimum on the end edit would keep out the end set below, which lies before the start.
        // It is lowered again after the start is set, in case that moved it.
        inspector->endEdit()->setMinimumDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        inspector->startEdit()->setDateTime(start);
        inspector->endEdit()->setMinimumDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        inspector->endEdit()->setDateTime(start.addSecs(-7200));
    }
    QVERIFY(inspector->save());
    QVERIFY(inspector->saved());
    // An event that was moved is looked up by its new start, the others by title alone.
    const EventRecord after = w.record(title, start.isValid() ? start : QDateTime());
    QCOMPARE(after.end, end);
    // The file holds the place as typed (a reader may drop a value of spaces).
    const QByteArray text =
        w.world.read(w.store.eventStore().folderOf(after.calendar.id) + "/" + after.fileName());
    // The newline in front pins the match to the beginning of a line. The CR LF behind it proves
    // that a place of three spaces was written with exactly three.
    if (location.isEmpty())
        QVERIFY(!text.contains("\nLOCATION"));
    else
        QVERIFY2(text.contains("\nLOCATION:" + location.toUtf8() + "\r\n"), text.constData());
}

void tst_EventInspector::typedInTheRepeatedHour_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start"); // the lines written
    QTest::addColumn<QByteArray>("end");
    // An event in a zone keeps its TZID beside the wall clock. The floating one below has the bare
    // wall clock, with neither a TZID nor a Z.
    QTest::addRow("in a zone") << "Lunch" << inspectLunch
                               << QByteArray("DTSTART;TZID=Europe/Berlin:20261025T023000")
                               << QByteArray("DTEND;TZID=Europe/Berlin:20261025T033000");
    QTest::addRow("floating") << "Run" << inspectRun << QByteArray("DTSTART:20261025T023000")
                              << QByteArray("DTEND:20261025T033000");
}

// Berlin (the test's zone) shows 02:00-03:00 twice on 25 October 2026: a time typed there is its first
// pass, as the same wall clock in a file reads.
void tst_EventInspector::typedInTheRepeatedHour()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    InspectWorld w;
    QVERIFY(w.ready());
    auto inspector = w.open(title);
    // Part by part, as a click into a part selects it for the digits typed next.
    const auto type = [](QDateTimeEdit *edit, const QString &hour, const QString &shown) {
        using S = QDateTimeEdit::Section;
        const std::pair<S, QString> parts[] = {{S::MonthSection, "10"},  {S::DaySection, "25"},
                                               {S::YearSection, "26"},   {S::HourSection, hour},
                                               {S::MinuteSection, "30"}, {S::AmPmSection, "AM"}};
        edit->setFocus();
        for (const auto &[section, digits] : parts) {
            edit->setSelectedSection(section);
            QTest::keyClicks(edit, digits);
        }
        // The shown text is compared before the save, so a failure in typing is not mistaken for
        // one in writing.
        return edit->text() == shown;
    };
    QVERIFY(type(inspector->startEdit(), "2", "10/25/26 2:30 AM"));
    QVERIFY(type(inspector->endEdit(), "3", "10/25/26 3:30 AM"));
    QVERIFY(inspector->save());
    const QByteArray text = w.file(file);
    QVERIFY2(text.contains("\n" + start + "\r\n"), text.constData());
    QVERIFY2(text.contains("\n" + end + "\r\n"), text.constData());
    // On the first pass Berlin is still at UTC+2, so 02:30 is 00:30 UTC. The second pass, at
    // UTC+1, would be 01:30 UTC.
    const QDateTime firstPass(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc());
    const EventRecord after = w.record(title, firstPass);
    QCOMPARE(after.start, firstPass);
    // The end, 03:30, falls after the clocks went back and is 02:30 UTC. The event therefore lasts
    // two hours, though its wall clocks are one hour apart.
    QCOMPARE(after.end, firstPass.addSecs(7200));
}

void tst_EventInspector::alarms()
{
    InspectWorld w;
    QVERIFY(w.ready());
    {
        // Each popover lives in a block of its own, so it is destroyed, with whatever that may
        // write, before the file or the store is read.
        auto inspector = w.open(QStringLiteral("Dentist"));
        QCOMPARE(inspector->alertFace(), QStringLiteral("15 minutes before"));
        inspector->titleField()->setText(QStringLiteral("Dentist at 10"));
        inspector->doneButton()->click();
        QCOMPARE(w.closes, 1);
    }
    QByteArray text = w.file(inspectDentist);
    // The face shows one time, but the file has two alarms. A change of title must leave both, and
    // the mark on the first, as they were.
    QCOMPARE(text.count("BEGIN:VALARM"), 2);
    QVERIFY(text.contains("X-ALARM-MARK:first"));
    {
        auto inspector = w.open(QStringLiteral("Dentist at 10"));
        InspectWorld::choose(inspector->alertMenu(), QStringLiteral("5 minutes before"));
        QCOMPARE(inspector->alertFace(), QStringLiteral("5 minutes before"));
        QVERIFY(inspector->save());
    }
    const EventRecord five = w.record(QStringLiteral("Dentist at 10"));
    // Choosing a row replaces the whole list: two alarms become one, 300 seconds before the start.
    QCOMPARE(five.alarms.size(), 1);
    QCOMPARE(five.alarms[0].offsetSeconds, std::optional<qint64>(-300));
    {
        auto inspector = w.open(QStringLiteral("Dentist at 10"));
        InspectWorld::choose(inspector->alertMenu(), QStringLiteral("None"));
        QVERIFY(inspector->save());
    }
    QVERIFY(w.record(QStringLiteral("Dentist at 10")).alarms.isEmpty());
    QVERIFY(!w.file(inspectDentist).contains("VALARM"));
}

void tst_EventInspector::alarmOffTheMenu()
{
    InspectWorld w;
    // Written before the wait for the store, since the event is looked up by title right after it.
    QVERIFY(
        test::VdirFixture::write(w.world.plansFile(QStringLiteral("twenty.ics")),
                                 "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:twenty\n"
                                 "DTSTART:20260320T100000Z\nDTEND:20260320T110000Z\nSUMMARY:Twenty\n"
                                 "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:T\nTRIGGER:-PT20M\nEND:VALARM\n"
                                 "END:VEVENT\nEND:VCALENDAR\n"));
    QVERIFY(w.ready());
    auto inspector = w.open(QStringLiteral("Twenty"));
    QCOMPARE(inspector->alertFace(), QStringLiteral("20 minutes before"));
    // The face can name 20 minutes, but the menu has no row for it, so nothing is ticked and no
    // nearby row stands in.
    QCOMPARE(InspectWorld::checkedRows(inspector->alertMenu()), QStringList{});
}

void tst_EventInspector::tentativeKeptUnlessChanged()
{
    InspectWorld w;
    QVERIFY(w.ready());
    const QByteArray before = w.file(inspectDrinks);
    {
        auto inspector = w.open(QStringLiteral("Maybe drinks"));
        // The menu has no tentative state to show here, so the event appears as Busy. That face is
        // not a choice by the user and must not be written back, which the next two saves check.
        QCOMPARE(inspector->showAsFace(), QStringLiteral("Busy"));
        QCOMPARE(InspectWorld::checkedRows(inspector->showAsMenu()), QStringList{"Busy"});
        QVERIFY(inspector->save());
    }
    QCOMPARE(w.file(inspectDrinks), before);
    {
        auto inspector = w.open(QStringLiteral("Maybe drinks"));
        inspector->notesField()->setText(QStringLiteral("Bring cash"));
        QVERIFY(inspector->save());
    }
    // The notes were written, but the availability was not touched, so no busy-status line may
    // appear beside them.
    QVERIFY(!w.file(inspectDrinks).contains("X-MICROSOFT-CDO-BUSYSTATUS"));
    QCOMPARE(w.record(QStringLiteral("Maybe drinks")).availability, EventRecord::Availability::busy);
    {
        auto inspector = w.open(QStringLiteral("Maybe drinks"));
        InspectWorld::choose(inspector->showAsMenu(), QStringLiteral("Free"));
        QCOMPARE(inspector->showAsFace(), QStringLiteral("Free"));
        QVERIFY(inspector->save());
    }
    // Choosing Free is a real change, and it is written as TRANSP:TRANSPARENT, iCalendar's mark
    // for an event that does not take up time.
    QVERIFY(w.file(inspectDrinks).contains("TRANSP:TRANSPARENT"));
}

void tst_EventInspector::repeatingChangesOnlyThisDay()
{
    InspectWorld w;
    QVERIFY(w.ready());
    // The time picks one day of the series, 9 March at 09:00. Without it the title alone would not
    // say which day is meant.
    auto inspector = w.open(QStringLiteral("Standup"), inspectAt(9, 9));
    QVERIFY(inspector->repeatsLabel()->isVisible());
    QCOMPARE(inspector->repeatsLabel()->text(), QStringLiteral("Changes here apply to this day only"));
    inspector->titleField()->setText(QStringLiteral("Standup, longer"));
    inspector->endEdit()->setDateTime(inspectAt(9, 9, 45));
    QVERIFY(inspector->save());
    QCOMPARE(w.record(QStringLiteral("Standup, longer")).start, inspectAt(9, 9));
    QCOMPARE(w.record(QStringLiteral("Standup, longer")).end, inspectAt(9, 9, 45));
    // Another day of the series, a week earlier, keeps its title and its 15 minutes.
    QCOMPARE(w.record(QStringLiteral("Standup"), inspectAt(2, 9)).end, inspectAt(2, 9, 15));
    const QByteArray text = w.file(inspectStandup);
    // The rule stays as it was, and the changed day is held by an override whose RECURRENCE-ID
    // names the start it had in the series. The X-KEEP-OVERRIDE line must come through the rewrite
    // too.
    QVERIFY(text.contains("RRULE:FREQ=WEEKLY;COUNT=6"));
    QVERIFY(text.contains("RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000"));
    QVERIFY(text.contains("X-KEEP-OVERRIDE:yes"));
}

void tst_EventInspector::dryRunNoticesOnce()
{
    InspectWorld w;
    QVERIFY(w.ready());
    // With this argument the writer holds edits back. Done still closes the popover, but the files
    // and the edit count stay as they are, and a notice says so.
    CalendarWriter::setLaunchArguments(
        QStringList{QStringLiteral("tessel-calendar"), QStringLiteral("-calendarDryRun")});
    const auto before = w.world.digest();
    const qsizetype edits = inspectEdits();
    QSignalSpy notices(&Notice::shared(), &Notice::changed);
    auto inspector = w.open(QStringLiteral("Lunch"));
    inspector->titleField()->setText(QStringLiteral("Long lunch"));
    inspector->doneButton()->click();
    QCOMPARE(w.closes, 1);
    // The notice names the event by its stored title, not by the one just typed.
    QCOMPARE(Notice::shared().text(),
             std::optional<QString>(QStringLiteral("Test run: Lunch was not changed.")));
    // Whatever the count is after Done, leaving must not add to it, although the typed title still
    // differs from the stored one.
    const int shown = int(notices.count());
    inspector->hide();
    inspector.reset();
    QCOMPARE(notices.count(), shown);
    QCOMPARE(w.world.digest(), before);
    QCOMPARE(inspectEdits(), edits);
    QVERIFY(!CalendarWriter::held().join(QLatin1Char(' ')).contains(QStringLiteral("edit")));
}

void tst_EventInspector::refusalKeepsThePopoverOpen()
{
    InspectWorld w;
    QVERIFY(w.ready());
    const auto before = w.world.digest();
    const qsizetype edits = inspectEdits();
    auto inspector = w.open(QStringLiteral("Water plants"), inspectAt(5, 8));
    const QString work = test::SheetWorld::calendarTitled(w.store.eventStore(), QStringLiteral("Work")).id;
    // Sets the calendar directly instead of through the menu. The face follows at once, before
    // anything is written.
    inspector->setCalendarID(work);
    QCOMPARE(inspector->calendarFace(), QStringLiteral("Work"));
    inspector->doneButton()->click();
    // Done asks to close once the save has gone through. A refused save keeps the popover open,
    // with the reason in problem().
    QCOMPARE(w.closes, 0);
    // The reason is a fixed opening followed by the store's own sentence, taken from its constant
    // so that a new wording there does not break this test.
    const QString sentence = QStringLiteral("The calendar did not take that change: ") +
                             QString::fromUtf8(EventStore::seriesMoveText);
    QCOMPARE(inspector->problem(), std::optional<QString>(sentence));
    QVERIFY(!inspector->saved());
    QCOMPARE(inspectEdits(), edits);
    QCOMPARE(Feedback::recorded().size(), 1);
    QCOMPARE(Feedback::recorded().first().hook, QStringLiteral("failed"));
    QCOMPARE(Feedback::recorded().first().feature, QStringLiteral("save"));
    // Leaving tries again; the second refusal goes to the notice.
    inspector->hide();
    QCOMPARE(Notice::shared().text(), std::optional<QString>(sentence));
    // The second try is a refusal of its own and adds its own feedback record, and after both the
    // files are still unchanged.
    QCOMPARE(Feedback::recorded().size(), 2);
    QCOMPARE(w.world.digest(), before);
}

void tst_EventInspector::previewMode()
{
    InspectWorld w;
    QVERIFY(w.ready());
    const auto before = w.world.digest();
    auto inspector = w.open(QStringLiteral("Dentist"), {}, true);
    // A preview has no stored event behind it. Its alert is 10 minutes, where alarms() reads 15
    // from the real Dentist, while the title and place come from the occurrence it was given.
    QVERIFY(!inspector->event());
    QCOMPARE(inspector->alertFace(), QStringLiteral("10 minutes before"));
    QCOMPARE(inspector->showAsFace(), QStringLiteral("Busy"));
    QCOMPARE(inspector->titleField()->text(), QStringLiteral("Dentist"));
    QCOMPARE(inspector->placeField()->text(), QStringLiteral("Main St 4"));
    QVERIFY(!inspector->repeatsLabel()->isVisible());
    inspector->titleField()->setText(QStringLiteral("Changed"));
    // Done still closes the popover, but neither it nor the hiding may write the changed title.
    inspector->doneButton()->click();
    QCOMPARE(w.closes, 1);
    inspector->hide();
    QCOMPARE(w.world.digest(), before);
}

void tst_EventInspector::calendarsAndMoving()
{
    InspectWorld w;
    QVERIFY(w.ready());
    auto inspector = w.open(QStringLiteral("Lunch"));
    QStringList titles;
    for (const CMItem &row : inspector->calendarMenu()->sections().first())
        titles.append(row.title);
    // Capital letters sort before small ones, so Errands and errands are two calendars far apart
    // in the list, and choose() has to match case.
    QCOMPARE(titles, (QStringList{"Errands", "Plans", "Work", "errands", "home"}));
    QCOMPARE(InspectWorld::checkedRows(inspector->calendarMenu()), QStringList{"Work"});
    QCOMPARE(inspector->calendarMenu()->accessibleName(), QStringLiteral("Calendar, Work"));
    InspectWorld::choose(inspector->calendarMenu(), QStringLiteral("Plans"));
    QVERIFY(inspector->save());
    // A move takes the file out of the old folder. The record is then looked up again, so the new
    // file's name comes from the store and is not assumed.
    QVERIFY(!QFileInfo::exists(w.world.root + inspectLunch));
    const EventRecord moved = w.record(QStringLiteral("Lunch"));
    QCOMPARE(moved.calendar.title, QStringLiteral("Plans"));
    // A property of another program must travel with the event into the new calendar.
    QVERIFY(w.world.read(w.world.plans + moved.fileName()).contains("X-OTHER-PROGRAM-COLOR:purple"));
}

void tst_EventInspector::detailsWritesFirst()
{
    InspectWorld w;
    QVERIFY(w.ready());
    QString seen;
    // Reads the store from within the callback. If the popover saved after asking for the details,
    // the note would not be there yet and seen would differ.
    w.onDetails = [&] { seen = w.record(QStringLiteral("Lunch")).notes; };
    auto inspector = w.open(QStringLiteral("Lunch"));
    inspector->notesField()->setText(QStringLiteral("Table for two"));
    inspector->detailsButton()->click();
    QCOMPARE(w.details, 1);
    QCOMPARE(seen, QStringLiteral("Table for two"));
    // Asking for the details is not a close: the popover leaves that to whoever handles the
    // request.
    QCOMPARE(w.closes, 0);
}

void tst_EventInspector::leavingSaves()
{
    InspectWorld w;
    QVERIFY(w.ready());
    const qsizetype edits = inspectEdits();
    // Hosted in a popup: hiding the popup writes.
    QWidget popup(nullptr, Qt::Popup);
    // The popup is the parent and deletes the inspector. The world is declared before both and so
    // outlives them, as the inspector refers to its store.
    auto *inspector = new EventInspector(
        w.store, CalendarStore::occurrence(w.record(QStringLiteral("Lunch"))), false, {},
        [&] { popup.hide(); }, &popup);
    popup.show();
    // The fields must have been filled from the event by the show before the test changes the
    // title.
    QVERIFY(inspector->seeded());
    inspector->titleField()->setText(QStringLiteral("Lunch outside"));
    popup.hide();
    QCOMPARE(w.record(QStringLiteral("Lunch outside")).start, inspectAt(5, 12));
    QCOMPARE(inspectEdits(), edits + 1);
    // A second leaving writes nothing more.
    popup.show();
    inspector->titleField()->setText(QStringLiteral("Lunch inside"));
    popup.hide();
    // The lookup finds no such title and gives an empty record, so an inspector that has saved on
    // leaving does not save again when shown a second time.
    QCOMPARE(w.record(QStringLiteral("Lunch inside")).title, QString());

    // Replaced while on screen: what changed is still written.
    auto replaced = w.open(QStringLiteral("Dentist"));
    replaced->notesField()->setText(QStringLiteral("Ask about the bill"));
    // Destroys the popover without a hide() from the test. The note must be in the store by the
    // time this returns.
    replaced.reset();
    QCOMPARE(w.record(QStringLiteral("Dentist")).notes, QStringLiteral("Ask about the bill"));
}

// Makes the QApplication that widgets need. The moc file is included below because the class with
// Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_EventInspector)
#include "tst_EventInspector.moc"

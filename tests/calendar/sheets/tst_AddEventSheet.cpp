/*
 * Checks the sheet that adds or duplicates a calendar event, from the values it opens with to the
 * iCalendar text it leaves on disk. Most tests build a SheetWorld, then an EventStore, then a
 * sheet through addSheet, which shows the sheet and records its two callbacks in an AddCalls. A
 * test then types or sets fields, calls save or presses a key, and compares the callback order,
 * the feedback hooks and the saved file. The process time zone, the default locale and the
 * recorded feedback are shared state, so they are set or cleared before the tests rely on them.
 */
#include "calendar/menus/CMItem.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetField.h"
#include "calendar/sheets/SheetSwitch.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/store/EventStore.h"
#include "kits/feedback/Feedback.h"
#include "platform/Clock.h"

#include <QDateTimeEdit>
#include <QFileInfo>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Builds a moment in 2026 in the zone that init() also gives the process. The two must agree,
// because saves() passes such moments through toLocalTime() and expects the same clock time in the
// file.
QDateTime addAt(int month, int d, int h, int m = 0, int s = 0)
{
    return QDateTime(QDate(2026, month, d), QTime(h, m, s), QTimeZone("Europe/Berlin"));
}

// What the caller of one sheet heard.
struct AddCalls
{
    // The counters tell how often each callback ran. The list below also tells in which order, so
    // a "done" that came before its "saved" would show.
    int saved = 0;
    int done = 0;
    QStringList order;
};

// Both callbacks hold a reference to `calls`, and the sheet is handed `store` itself. The tests
// therefore declare store and calls before the sheet, so that the sheet is destroyed first.
std::unique_ptr<AddEventSheet> addSheet(EventStore &store, const QDate &day, AddCalls &calls,
                                        const std::optional<CalendarRef> &calendar = std::nullopt,
                                        const std::optional<EventRecord> &templ = std::nullopt,
                                        const std::optional<ParsedEvent> &prefill = std::nullopt)
{
    auto sheet = std::make_unique<AddEventSheet>(
        store, day, calendar, templ, prefill,
        [&calls] {
            ++calls.saved;
            calls.order.append(QStringLiteral("saved"));
        },
        [&calls] {
            ++calls.done;
            calls.order.append(QStringLiteral("done"));
        });
    // Shown here so that each test starts from an opened sheet; seedsOnceAndKeepsEdits depends on
    // this being the first showing.
    sheet->show();
    return sheet;
}

// Flattens the recorded feedback to strings such as "tried save", in the order recorded, so one
// list comparison checks kind, count and order. It relies on init() having cleared what earlier
// tests and data rows recorded.
QStringList addHooks()
{
    QStringList out;
    for (const Feedback::Call &call : Feedback::recorded())
        out.append(call.hook + QLatin1Char(' ') + call.feature);
    return out;
}
} // namespace

class tst_AddEventSheet : public QObject
{
    Q_OBJECT
private slots:
    // The locale is fixed so that formatted dates and times do not vary with the machine that runs
    // the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        // Qt Test runs init() before each test function and each data row. tzset() must follow the
        // change to TZ, since it is what makes the C library read the variable again.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        Feedback::clearRecorded();
    }
    void nextSlot_data();
    void nextSlot();
    void seedsANewEvent_data();
    void seedsANewEvent();
    void duplicatesAReadOnlyEvent();
    void prefillAllDay();
    void prefillAndTemplate();
    void saves_data();
    void saves();
    void calendarsInPlainOrder();
    void refusedThenSaved();
    void addedEventTakesUndo_data();
    void addedEventTakesUndo();
    void keys();
    void seedsOnceAndKeepsEdits();
};

// Each row gives the current moment, the day asked for and the expected start. On the current day
// the start is the next half hour; on another day, earlier or later, it is 9:00.
void tst_AddEventSheet::nextSlot_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDateTime>("slot");
    const QDate today(2026, 3, 10);
    // Seconds are dropped from the result: 14:07:45 becomes 14:30:00, not 14:30:45.
    QTest::addRow("14:07:45 gives 14:30") << addAt(3, 10, 14, 7, 45) << today << addAt(3, 10, 14, 30);
    // A moment exactly on a half hour moves on to the next one, so the slot is strictly later than
    // now.
    QTest::addRow("14:30:00 gives 15:00") << addAt(3, 10, 14, 30) << today << addAt(3, 10, 15, 0);
    // One minute short of a minute past the hour still rounds up to the half hour, not down to
    // 10:00.
    QTest::addRow("10:00:59 gives 10:30") << addAt(3, 10, 10, 0, 59) << today << addAt(3, 10, 10, 30);
    QTest::addRow("10:29 gives 10:30") << addAt(3, 10, 10, 29) << today << addAt(3, 10, 10, 30);
    QTest::addRow("10:59 gives 11:00") << addAt(3, 10, 10, 59) << today << addAt(3, 10, 11, 0);
    // The slot may leave the day asked for: 23:45 on the 10th gives 0:00 on the 11th.
    QTest::addRow("23:45 gives midnight") << addAt(3, 10, 23, 45) << today << addAt(3, 11, 0, 0);
    QTest::addRow("a later day starts at 9")
        << addAt(3, 10, 14, 7) << QDate(2026, 3, 20) << addAt(3, 20, 9, 0);
    QTest::addRow("an earlier day starts at 9")
        << addAt(3, 10, 14, 7) << QDate(2026, 2, 2) << addAt(2, 2, 9, 0);
}

void tst_AddEventSheet::nextSlot()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, day);
    QFETCH(QDateTime, slot);
    QCOMPARE(AddEventSheet::nextSlot(day, now), slot);
}

void tst_AddEventSheet::seedsANewEvent_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDateTime>("start");
    QTest::addRow("today at 14:07:45") << QDate(2026, 3, 10) << addAt(3, 10, 14, 30);
    QTest::addRow("another day") << QDate(2026, 3, 12) << addAt(3, 12, 9, 0);
}

void tst_AddEventSheet::seedsANewEvent()
{
    QFETCH(QDate, day);
    QFETCH(QDateTime, start);
    test::SheetWorld world;
    EventStore store;
    // The clock is held at 14:07:45 before the sheet is built, so the sheet's own reading of now
    // gives 14:30 for the 10th. For the 12th the time of day plays no part and the start is 9:00.
    Clock::Override clock(addAt(3, 10, 14, 7, 45));
    AddCalls calls;
    const auto sheet = addSheet(store, day, calls);
    QCOMPARE(sheet->heading(), QStringLiteral("New event"));
    QCOMPARE(sheet->start(), start);
    // A new event lasts one hour, so 14:30 gives an end of 15:30.
    QCOMPARE(sheet->end(), start.addSecs(3600));
    QVERIFY(sheet->titleText().isEmpty());
    // Add stays disabled while the title is empty; saves() checks that typing one enables it.
    QVERIFY(!sheet->addButton()->isEnabled());
    // The first writable calendar in the store's order is the default.
    QCOMPARE(sheet->calendarID(), store.defaultCalendarForNewEvents()->id);
    // The picker must show minutes, or a start such as 14:30 could not be read or edited in full.
    QVERIFY(sheet->startEdit()->displayFormat().contains(QStringLiteral("mm")));
}

void tst_AddEventSheet::duplicatesAReadOnlyEvent()
{
    test::SheetWorld world;
    EventStore store;
    EventRecord review = test::SheetWorld::eventTitled(store, QStringLiteral("Team review"));
    // The copy has to go to another calendar than its source, so the test first makes sure that
    // the source really is read-only.
    QVERIFY(review.calendar.readOnly);
    // Place and notes are set on the record in memory alone, which shows that the sheet takes them
    // from the template it is handed.
    review.location = QStringLiteral("Room 4");
    review.notes = QStringLiteral("Bring slides");
    const CalendarRef plans = test::SheetWorld::calendarTitled(store, QStringLiteral("Plans"));
    const CalendarRef team = review.calendar;
    // Three ways to choose the calendar of a copy. A writable calendar from the caller wins; a
    // read-only one gives way to the store's default; with none from the caller, the event's own
    // calendar would be next, but it is read-only, so the default is used again.
    for (const auto &[caller, wanted] : QList<std::pair<std::optional<CalendarRef>, QString>>{
             {plans, plans.id},
             {team, store.defaultCalendarForNewEvents()->id},
             {std::nullopt, store.defaultCalendarForNewEvents()->id}}) {
        AddCalls calls;
        // The day passed is 1 March, yet start and end are expected to be those of the copied
        // event: the template outranks the day.
        const auto sheet = addSheet(store, QDate(2026, 3, 1), calls, caller, review);
        QCOMPARE(sheet->heading(), QStringLiteral("Duplicate event"));
        QCOMPARE(sheet->titleText(), QStringLiteral("Team review"));
        QCOMPARE(sheet->place(), QStringLiteral("Room 4"));
        QCOMPARE(sheet->notes(), QStringLiteral("Bring slides"));
        QCOMPARE(sheet->start(), review.start);
        QCOMPARE(sheet->end(), review.end);
        QCOMPARE(sheet->calendarID(), wanted);
    }
}

void tst_AddEventSheet::prefillAllDay()
{
    test::SheetWorld world;
    EventStore store;
    // The parsed end is exclusive: midnight on 6 May closes an event that fills 5 May alone.
    ParsedEvent parsed{QStringLiteral("Holiday"), addAt(5, 5, 0), addAt(5, 6, 0), true, {}, false, false};
    AddCalls calls;
    const auto sheet = addSheet(store, QDate(2026, 3, 1), calls, std::nullopt, std::nullopt, parsed);
    QVERIFY(sheet->allDay());
    QCOMPARE(sheet->start(), addAt(5, 5, 0));
    // The sheet holds the last second of the last day instead of the next midnight, so its end
    // picker reads 5 May and not 6 May.
    QCOMPARE(sheet->end(), addAt(5, 5, 23, 59, 59));
    // An all-day event shows a date without a time, in the short format of the locale.
    QCOMPARE(sheet->startEdit()->displayFormat(), QLocale().dateFormat(QLocale::ShortFormat));
    sheet->save();
    QCOMPARE(calls.done, 1);
    const EventRecord saved = test::SheetWorld::eventTitled(store, QStringLiteral("Holiday"));
    QVERIFY(saved.isAllDay);
    const QByteArray text = world.read(store.folderOf(saved.calendar.id) + "/" + saved.fileName());
    QVERIFY(text.contains("DTSTART;VALUE=DATE:20260505"));
    // On disk the end is exclusive again: 23:59:59 on 5 May is written as 6 May. Without the step
    // forward the event would have the same start and end date.
    QVERIFY(text.contains("DTEND;VALUE=DATE:20260506"));
}

// With both a template and a prefill, the prefill decides title, place, times and all-day, while
// notes and calendar come from the template.
void tst_AddEventSheet::prefillAndTemplate()
{
    test::SheetWorld world;
    EventStore store;
    EventRecord dentist = test::SheetWorld::eventTitled(store, QStringLiteral("Dentist"));
    ParsedEvent parsed{QStringLiteral("Lunch with Bo"),
                       addAt(3, 20, 12),
                       addAt(3, 20, 13),
                       false,
                       QStringLiteral("Canteen"),
                       false,
                       false};
    // The prefill is given notes so that the check below can tell the two sources apart; the
    // template's notes must win.
    parsed.notes = QStringLiteral("not used");
    AddCalls calls;
    const auto sheet = addSheet(store, QDate(2026, 3, 1), calls, std::nullopt, dentist, parsed);
    QCOMPARE(sheet->titleText(), QStringLiteral("Lunch with Bo"));
    QCOMPARE(sheet->place(), QStringLiteral("Canteen"));
    QVERIFY(!sheet->allDay());
    QCOMPARE(sheet->start(), addAt(3, 20, 12));
    QCOMPARE(sheet->end(), addAt(3, 20, 13));
    QCOMPARE(sheet->notes(), dentist.notes);
    QCOMPARE(sheet->calendarID(), dentist.calendar.id);
}

// `start` and `end` are what goes into the pickers, while `endLine` is what the file must hold, so
// a corrected end shows as a difference between the two.
void tst_AddEventSheet::saves_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QByteArray>("location"); // the LOCATION line, empty for none
    QTest::addColumn<QByteArray>("endLine");
    // The place is not trimmed, unlike the title: three spaces come back as three spaces before
    // the line break.
    QTest::addRow("a place of three spaces is kept")
        << "   " << false << addAt(3, 20, 9) << addAt(3, 20, 10) << QByteArray("LOCATION:   \r\n")
        << QByteArray("DTEND;TZID=Europe/Berlin:20260320T100000");
    QTest::addRow("no place, no LOCATION")
        << "" << false << addAt(3, 20, 9) << addAt(3, 20, 10) << QByteArray()
        << QByteArray("DTEND;TZID=Europe/Berlin:20260320T100000");
    // An end of 8:00 for a start of 9:00 is replaced by the start plus one minute, hence 090100 in
    // the file.
    QTest::addRow("a timed end before its start lasts a minute")
        << "" << false << addAt(3, 20, 9) << addAt(3, 20, 8) << QByteArray()
        << QByteArray("DTEND;TZID=Europe/Berlin:20260320T090100");
    // An end on the 18th for a start on the 20th becomes the 20th. The written end is exclusive,
    // so the line says the 21st.
    QTest::addRow("an all-day end before its start is its start")
        << "" << true << addAt(3, 20, 0) << addAt(3, 18, 0) << QByteArray()
        << QByteArray("DTEND;VALUE=DATE:20260321");
}

void tst_AddEventSheet::saves()
{
    QFETCH(QString, place);
    QFETCH(bool, allDay);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, endLine);
    test::SheetWorld world;
    EventStore store;
    AddCalls calls;
    const auto sheet = addSheet(store, QDate(2026, 3, 20), calls);
    // The title is typed with blanks before it and a tab after it; the saved event must be found
    // under plain "Planning".
    QTest::keyClicks(sheet->titleField(), QStringLiteral("  Planning\t"));
    QVERIFY(sheet->addButton()->isEnabled());
    sheet->placeField()->setText(place);
    sheet->allDayBox()->setChecked(allDay);
    // The pickers work in local time. With the process zone set to Berlin, 9:00 in the data row
    // stays 9:00 in the picker.
    sheet->startEdit()->setDateTime(start.toLocalTime());
    // The end picker refuses dates before the start; the save still guards against it.
    sheet->endEdit()->setMinimumDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    sheet->endEdit()->setDateTime(end.toLocalTime());
    sheet->save();
    // The caller hears of the save before it is told that the sheet is done, and hears each once.
    QCOMPARE(calls.order, (QStringList{"saved", "done"}));
    QCOMPARE(addHooks(), (QStringList{"tried save", "succeeded save"}));
    const EventRecord saved = test::SheetWorld::eventTitled(store, QStringLiteral("Planning"));
    QCOMPARE(saved.title, QStringLiteral("Planning"));
    const QByteArray text = world.read(store.folderOf(saved.calendar.id) + "/" + saved.fileName());
    // The line break in the search text ties the match to the start of a line, so the word
    // elsewhere in the file does not count.
    if (location.isEmpty())
        QVERIFY(!text.contains("\nLOCATION"));
    else
        QVERIFY(text.contains(location));
    // Found so that a failing comparison can print 48 bytes from the actual DTEND line.
    const qsizetype at = text.indexOf("\nDTEND");
    QVERIFY2(text.contains(endLine), text.mid(at, 48).constData());
    if (!allDay) QVERIFY(text.contains("BEGIN:VTIMEZONE")); // a new timed event is in the system zone
}

void tst_AddEventSheet::calendarsInPlainOrder()
{
    test::SheetWorld world;
    EventStore store;
    AddCalls calls;
    const auto sheet = addSheet(store, QDate(2026, 3, 20), calls);
    QStringList titles;
    for (const CMItem &row : sheet->calendarMenu()->sections().first())
        titles.append(row.title);
    // Plain order compares character codes, which puts capitals before small letters: "Work"
    // precedes "errands". A sort that ignored case would bring "Errands" and "errands" together.
    QCOMPARE(titles, (QStringList{"Errands", "Plans", "Work", "errands", "home"}));
    const QString errands = sheet->calendarMenu()->sections().first().first().id;
    // Runs the row's action directly, as choosing it would. The sections are asked for again
    // afterwards, because the tick has to reflect the new choice.
    sheet->calendarMenu()->sections().first().first().action();
    QCOMPARE(sheet->calendarID(), errands);
    QCOMPARE(sheet->calendarFace(), QStringLiteral("Errands"));
    QVERIFY(sheet->calendarMenu()->sections().first().first().checked);
    QCOMPARE(sheet->calendarMenu()->accessibleName(), QStringLiteral("Calendar, Errands"));
}

// The home holds a single calendar, and it is read-only, so there is nothing to preselect and the
// menu has no rows.
void tst_AddEventSheet::refusedThenSaved()
{
    test::TempHome home;
    const QString root = EventStore::mainRoot();
    QVERIFY(test::VdirFixture::write(root + "/shared/team/displayname", "Team"));
    QVERIFY(test::VdirFixture::write(root + "/shared/team/.read-only", ""));
    EventStore store;
    AddCalls calls;
    const auto sheet = addSheet(store, QDate(2026, 3, 20), calls);
    QCOMPARE(sheet->calendarFace(), QStringLiteral("Choose a calendar"));
    QVERIFY(sheet->calendarMenu()->sections().first().isEmpty());
    sheet->titleField()->setText(QStringLiteral("Orphan"));
    // The refused save must tell the user why, leave the caller unaware and write nothing.
    sheet->save();
    QCOMPARE(sheet->problem(),
             std::optional<QString>(QStringLiteral("That calendar did not accept the event: ") +
                                    QString::fromUtf8(EventStore::noCalendarText)));
    QCOMPARE(calls.order, QStringList{});
    QCOMPARE(addHooks(), (QStringList{"tried save", "failed save"}));
    // The typed title survives the refusal, so the second save further down can use the same sheet
    // without typing again.
    QCOMPARE(sheet->titleText(), QStringLiteral("Orphan"));
    QVERIFY(!QFileInfo::exists(root + "/shared/team/Orphan.ics"));
    QCOMPARE(store.events(addAt(3, 1, 0), addAt(4, 1, 0)).size(), 0);

    // A calendar appears; the next Add goes through, and the caller hears it once.
    QVERIFY(test::VdirFixture::write(root + "/me/mine/displayname", "Mine"));
    store.rescanRoots();
    // The rescan may finish later, so the test polls until the new calendar has an id before
    // choosing it.
    QTRY_VERIFY(test::SheetWorld::calendarTitled(store, QStringLiteral("Mine")).id.size() > 0);
    sheet->setCalendarID(test::SheetWorld::calendarTitled(store, QStringLiteral("Mine")).id);
    sheet->save();
    // One pair in the list, although save() ran twice: the refused attempt added nothing to it.
    QCOMPARE(calls.order, (QStringList{"saved", "done"}));
    QCOMPARE(test::SheetWorld::eventTitled(store, QStringLiteral("Orphan")).calendar.title,
             QStringLiteral("Mine"));
}

void tst_AddEventSheet::addedEventTakesUndo_data()
{
    QTest::addColumn<bool>("duplicate");
    QTest::addRow("a new event") << false;
    QTest::addRow("a duplicate") << true;
}

// As a typed add does, the sheet's "Added: …" offers Undo, and Undo takes the new event off the disk
// again after the sheet has gone; a duplicate's Undo takes the copy, never the event it copied.
void tst_AddEventSheet::addedEventTakesUndo()
{
    QFETCH(bool, duplicate);
    test::SheetWorld world;
    QVERIFY(world.ok);
    ShellDelay::Timeline time;
    EventStore store;
    std::optional<EventRecord> copied;
    if (duplicate) {
        copied = test::SheetWorld::eventTitled(store, QStringLiteral("Dentist"));
        // The last check compares event ids, which would prove nothing if the id were empty.
        QVERIFY(!copied->eventID.isEmpty());
    }
    const QString title = duplicate ? QStringLiteral("Dentist") : QStringLiteral("Planning");
    // A picture of the files on disk, compared as a whole later: one entry more after the save,
    // equal again after Undo.
    const QMap<QString, QByteArray> before = world.digest();
    {
        // The inner block destroys the sheet and the call record before Undo runs, so Undo cannot
        // depend on either.
        AddCalls calls;
        const auto sheet = addSheet(store, QDate(2026, 3, 20), calls, std::nullopt, copied);
        if (!duplicate) QTest::keyClicks(sheet->titleField(), title);
        sheet->save();
        QCOMPARE(calls.order, (QStringList{"saved", "done"}));
    }
    const QMap<QString, QByteArray> added = world.digest();
    QCOMPARE(added.size(), before.size() + 1);
    // The notice may go on after a comma, so the comparison takes just the part before the first
    // one.
    QCOMPARE(Notice::shared().text().value_or(QString()).section(QLatin1Char(','), 0, 0),
             QStringLiteral("Added: ") + title);
    QVERIFY(Notice::shared().hasUndo());

    Notice::shared().runUndo();
    // Equality of the whole map catches more than a leftover file: a changed original would also
    // differ.
    QCOMPARE(world.digest(), before);
    QCOMPARE(Notice::shared().text(), std::optional<QString>(QStringLiteral("Removed: ") + title));
    // Undo can be taken once; the "Removed" notice offers none of its own.
    QVERIFY(!Notice::shared().hasUndo());
    // Original and copy share a title, so the id is what shows that the remaining event is the
    // original.
    if (duplicate) QCOMPARE(test::SheetWorld::eventTitled(store, title).eventID, copied->eventID);
}

void tst_AddEventSheet::keys()
{
    test::SheetWorld world;
    EventStore store;
    AddCalls calls;
    const auto sheet = addSheet(store, QDate(2026, 3, 20), calls);
    sheet->titleField()->setFocus();
    QTest::keyClick(sheet->titleField(), Qt::Key_Return); // no title: Add is disabled
    QCOMPARE(calls.done, 0);
    QTest::keyClicks(sheet->titleField(), QStringLiteral("Call Bo"));
    QTest::keyClick(sheet->titleField(), Qt::Key_Escape);
    // Escape reports done without saved. The callbacks here just record, so the sheet stays open
    // and the Return below can still save from it.
    QCOMPARE(calls.order, QStringList{"done"});
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    QCOMPARE(calls.order, (QStringList{"done", "saved", "done"}));
    // Return in the notes breaks the line.
    QTest::keyClicks(sheet->notesField(), QStringLiteral("a"));
    QTest::keyClick(sheet->notesField(), Qt::Key_Return);
    QCOMPARE(sheet->notes(), QStringLiteral("a\n"));
    // Still the three calls from before, so Return in the notes did not save as it does in the
    // title.
    QCOMPARE(calls.order.size(), 3);
}

void tst_AddEventSheet::seedsOnceAndKeepsEdits()
{
    test::SheetWorld world;
    EventStore store;
    AddCalls calls;
    const auto sheet = addSheet(store, QDate(2026, 3, 20), calls);
    sheet->titleField()->setText(QStringLiteral("Kept"));
    // Showing the sheet again must not seed it a second time, which would replace the typed title
    // with an empty one.
    sheet->hide();
    sheet->show();
    QCOMPARE(sheet->titleText(), QStringLiteral("Kept"));
}

QTEST_MAIN(tst_AddEventSheet)
#include "tst_AddEventSheet.moc"

/*
 * Checks moving a calendar event to another time, first on the bare ReschedulePlan and then on the
 * whole sheet. The plan tests feed it steps, day picks, pages and marks and compare the start, end
 * and month it holds. The sheet tests build a MoveWorld, wait until its store has loaded, open a
 * RescheduleSheet on one record and act on it as a person would. What came of it is read from the
 * callback's fields, from the store's records, from the text of the .ics file, or from a digest of
 * the files that must stay the same when nothing may be written.
 */
#include "calendar/grids/MonthGrid.h"
#include "calendar/look/Format.h"
#include "calendar/menus/CMItem.h"
#include "calendar/menus/CMList.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/DayPreview.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "kits/diagnostics/Usage.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// A Berlin wall-clock time in 2026. The month comes last, so calls in March leave it out:
// moveAt(1, 0, 5, 0, 4) is 1 April, 00:05.
QDateTime moveAt(int d, int h, int m = 0, int s = 0, int month = 3)
{
    return QDateTime(QDate(2026, month, d), QTime(h, m, s), QTimeZone("Europe/Berlin"));
}

// The id and title are fixed because the plan tests compare times and days, never these two.
Occurrence moveEvent(const QDateTime &start, const QDateTime &end, bool allDay = false)
{
    Occurrence o;
    o.id = QStringLiteral("evt|c/x");
    o.title = QStringLiteral("Plan");
    o.start = start;
    o.end = end;
    o.isAllDay = allDay;
    return o;
}

QStringList moveButtons(QMessageBox *box)
{
    QStringList out;
    for (QAbstractButton *b : box->buttons())
        out.append(b->text());
    // Sorted, so expected lists can be written alphabetically whatever order the box hands out its
    // buttons.
    out.sort();
    return out;
}

// Returns null when no button has exactly this text. Callers use the result without a check, so
// compare the button list first, as the tests here do.
QAbstractButton *moveButton(QMessageBox *box, const char *title)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == QLatin1String(title)) return b;
    return nullptr;
}

// The world of one sheet: the vdir, a loaded store, what the opener heard.
struct MoveWorld
{
    // Members are built in this order and destroyed in reverse: the world is there before the
    // store and outlives it.
    test::SheetWorld world;
    CalendarStore store;
    QString sentence;
    RescheduleSheet::Undo undo;
    // Calls of the callback so far. It stays 0 when a move was refused, cancelled or not tried,
    // and a dry run counts as well.
    int done = 0;

    // Runs the event loop until the store has loaded, or gives up after mustComeMs and returns
    // false. Call it before record(), which looks in the loaded events.
    bool ready()
    {
        return QTest::qWaitFor([&] { return store.loaded(); }, tessel::test::mustComeMs);
    }
    // Looks the event up anew on each call, so a call after a save returns the new times. For a
    // repeating event, the start time given picks the occurrence.
    EventRecord record(const QString &title, const QDateTime &at = {})
    {
        return test::SheetWorld::eventTitled(store.eventStore(), title, at);
    }
    // The caller owns the sheet and puts it in a unique_ptr. The callback captures this MoveWorld,
    // so the world must be declared before the sheet and thereby outlive it. A text in blocked
    // opens the sheet already refused.
    RescheduleSheet *open(const EventRecord &e, const std::optional<QString> &blocked = std::nullopt)
    {
        auto *sheet = new RescheduleSheet(store, CalendarStore::occurrence(e), e, blocked, e.hasRecurrence,
                                          [this](const QString &text, RescheduleSheet::Undo u) {
                                              sentence = text;
                                              // Kept after the callback returns, so a test can run
                                              // the undo later, as weeklyAsksAndWritesAnOverride
                                              // does.
                                              undo = std::move(u);
                                              ++done;
                                          });
        sheet->resize(640, 760);
        return sheet;
    }
};
} // namespace

class tst_RescheduleSheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Expected texts such as "2:30 AM" are American English, so the default locale must not
        // come from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // repeatedAndSkippedHours casts the sheet's grid to MonthGrid and fails when the sheet
        // holds another kind of widget.
        MonthGrid::install();
    }
    void init()
    {
        test::SheetWorld::startCase();
        // Tests that read a saved .ics need real writes. dryRunWritesNothing asks for a dry run
        // itself, through the launch arguments.
        CalendarWriter::setForceDryRun(false);
    }
    void cleanup() { test::SheetWorld::endCase(); }
    void stepsKeepTheLength();
    void monthFollowsStepsNotPicks();
    void pickKeepsHourAndMinute();
    void allDayKeepsItsDays();
    void weekdayRule_data();
    void weekdayRule();
    void zoneCity_data();
    void zoneCity();
    void movingBackDisablesAgain();
    void oneOffSavesWithoutAQuestion();
    void weeklyAsksAndWritesAnOverride();
    void scopeQuestion_data();
    void scopeQuestion();
    void refusalFromTheOpenerLocksThePicker();
    void writerRefusalStaysInTheSheet();
    void dryRunWritesNothing();
    void previewLoadsTheTargetDay();
    void footnoteNamesTheZoneCity();
    void closeWritesNothing();
    void repeatedAndSkippedHours_data();
    void repeatedAndSkippedHours();
};

// A step is a quarter of an hour. Two steps take 09:00 to 09:30, and the end is the new start plus
// the old length: 09:30 and 50 minutes give 10:20.
void tst_RescheduleSheet::stepsKeepTheLength()
{
    ReschedulePlan plan(moveEvent(moveAt(10, 9), moveAt(10, 9, 50)), {});
    plan.step(1);
    plan.step(1);
    QCOMPARE(plan.plan().first, moveAt(10, 9, 30));
    QCOMPARE(plan.plan().second, moveAt(10, 10, 20));
    QVERIFY(plan.moved());
}

void tst_RescheduleSheet::monthFollowsStepsNotPicks()
{
    // 23:50 on 31 March plus 15 minutes is 00:05 on 1 April. The step crosses into April, so the
    // month shown goes with it.
    ReschedulePlan plan(moveEvent(moveAt(31, 23, 50), moveAt(31, 23, 59)), {});
    plan.step(1);
    QCOMPARE(plan.start(), moveAt(1, 0, 5, 0, 4));
    QCOMPARE(plan.month().date().month(), 4);
    plan.pick(QDate(2026, 3, 30)); // a day of the neighbouring month shown in the grid
    QCOMPARE(plan.start(), moveAt(30, 0, 5));
    QCOMPARE(plan.month().date().month(), 4);
    // Pages count from the month shown, not from the month of the start: April less one is March,
    // although the start already lies on 30 March.
    plan.page(-1);
    QCOMPARE(plan.month().date().month(), 3);
    // A mark of the day leaves the month alone.
    plan.page(2);
    // Two pages on from March is May. The mark puts the start back on 30 March and May stays on
    // show.
    plan.mark(moveAt(30, 14));
    QCOMPARE(plan.month().date().month(), 5);
}

void tst_RescheduleSheet::pickKeepsHourAndMinute()
{
    ReschedulePlan plan(moveEvent(moveAt(10, 9, 0, 30), moveAt(10, 10, 0, 30)), {});
    plan.step(1); // 09:15:30, seconds kept by steps
    QCOMPARE(plan.start(), moveAt(10, 9, 15, 30));
    // A start off the half-hour marks checks no mark.
    const QList<QDateTime> marks = plan.marks();
    // One mark for each half hour: 24 hours give 48.
    QCOMPARE(marks.size(), 48);
    QVERIFY(!marks.contains(plan.start()));
    plan.pick(QDate(2026, 3, 12));
    // A pick takes over the hour and minute and drops the seconds: 09:15:30 on the 10th becomes
    // 09:15:00 on the 12th. The end follows from the length of one hour.
    QCOMPARE(plan.start(), moveAt(12, 9, 15));
    QCOMPARE(plan.plan().second, moveAt(12, 10, 15));
}

void tst_RescheduleSheet::allDayKeepsItsDays()
{
    // Monday 9 to Wednesday 11 March: the store's end is a second before the exclusive end.
    ReschedulePlan plan(moveEvent(moveAt(9, 0), moveAt(11, 23, 59, 59), true), {});
    plan.step(1); // a time of day in the start has no effect
    plan.pick(QDate(2026, 3, 20));
    // The event covers three days, the 9th to the 11th. Picked for the 20th it covers 20, 21 and
    // 22 March, and the plan's end is exclusive: midnight at the start of the 23rd.
    QCOMPARE(plan.plan().first, moveAt(20, 0));
    QCOMPARE(plan.plan().second, moveAt(23, 0));
    // The key is made of the first and the last day covered, so it has the 22nd where the plan's
    // end has the 23rd. Mixing up the two kinds of end would shift the key by a day.
    QCOMPARE(plan.dayKey(),
             QString::number(wholeT(moveAt(20, 0))) + "|" + QString::number(wholeT(moveAt(22, 0))));
}

void tst_RescheduleSheet::weekdayRule_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("changed");
    // The event starts on Monday 9 March, which makes the 10th a Tuesday, the 16th the next Monday
    // and the 11th a Wednesday.
    QTest::addRow("weekly, Monday to Tuesday") << "FREQ=WEEKLY;COUNT=6" << 10 << true;
    QTest::addRow("weekly, same Monday a week on") << "FREQ=WEEKLY" << 16 << false;
    // The 10th is another weekday than the 9th, yet the answer is false: a daily event falls on
    // all weekdays anyway.
    QTest::addRow("daily never changes the weekday") << "FREQ=DAILY;COUNT=30" << 10 << false;
    QTest::addRow("no rule compares the weekdays") << "" << 11 << true;
}

void tst_RescheduleSheet::weekdayRule()
{
    QFETCH(QString, rule);
    QFETCH(int, day);
    QFETCH(bool, changed);
    ReschedulePlan plan(moveEvent(moveAt(9, 9), moveAt(9, 10)), rule); // a Monday
    plan.pick(QDate(2026, 3, day));
    QCOMPARE(plan.weekdayChanged(), changed);
}

// The city is the last part between slashes that is not empty, with underscores turned into
// spaces. A name without such a part comes back whole, so "//" stays "//" and never leaves the
// footnote without a place.
void tst_RescheduleSheet::zoneCity_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("city");
    QTest::addRow("New York") << "America/New_York"
                              << "New York";
    QTest::addRow("three parts") << "America/Argentina/Buenos_Aires"
                                 << "Buenos Aires";
    QTest::addRow("empty parts dropped") << "Europe//Berlin/"
                                         << "Berlin";
    QTest::addRow("no parts: whole") << "UTC"
                                     << "UTC";
    QTest::addRow("only slashes") << "//"
                                  << "//";
}

void tst_RescheduleSheet::zoneCity()
{
    QFETCH(QString, zone);
    QFETCH(QString, city);
    QCOMPARE(ReschedulePlan::zoneCity(zone), city);
}

void tst_RescheduleSheet::movingBackDisablesAgain()
{
    MoveWorld w;
    QVERIFY(w.ready());
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Lunch"))));
    // The button follows the plan: off while the new time equals the old one, on after a step, and
    // off again once a step back has undone the move.
    QVERIFY(!sheet->rescheduleButton()->isEnabled());
    sheet->step(1);
    QVERIFY(sheet->rescheduleButton()->isEnabled());
    // Judges by the first planned row of the preview and answers false when there is none.
    auto tagged = [&] {
        for (const DayPreview::Row &r : sheet->preview()->shownRows())
            if (r.kind == DayPreview::Row::Kind::planned)
                return r.caption.endsWith(QStringLiteral(" · new time"));
        return false;
    };
    QVERIFY(tagged());
    // The menu checks the mark equal to the start, and none off the marks.
    auto checkedRows = [&] {
        int n = 0;
        for (const CMItem &row : sheet->timeMenu()->sections().first())
            n += row.checked ? 1 : 0;
        return n;
    };
    // Lunch starts at 12:00, so one step leads to 12:15, between two half-hour marks, and no row
    // is checked. Back at 12:00 exactly one is.
    QCOMPARE(checkedRows(), 0);
    sheet->step(-1);
    QVERIFY(!sheet->rescheduleButton()->isEnabled());
    QVERIFY(!tagged());
    QCOMPARE(checkedRows(), 1);
}

void tst_RescheduleSheet::oneOffSavesWithoutAQuestion()
{
    MoveWorld w;
    QVERIFY(w.ready());
    // The usage record may already hold entries of earlier tests, so the count is compared with
    // its value before the move rather than with a fixed number.
    const qsizetype counted = Usage::recorded().count(QStringLiteral("event.reschedule"));
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Lunch"))));
    sheet->show();
    sheet->step(1);
    sheet->step(1);
    // Return on the sheet saves like the button. A one-off event has no series to ask about, so
    // the callback has already run when the key click returns.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    QVERIFY(!sheet->scopeDialog());
    QCOMPARE(w.done, 1);
    QCOMPARE(w.sentence, QStringLiteral("Moved: Lunch to ") + Format::fullDate(QDate(2026, 3, 5)) +
                             QStringLiteral(", ") + Format::clock(moveAt(5, 12, 30)));
    const EventRecord moved = w.record(QStringLiteral("Lunch"));
    // Two steps from 12:00 give 12:30, and the hour's length moves the end to 13:30.
    QCOMPARE(moved.start, moveAt(5, 12, 30));
    QCOMPARE(moved.end, moveAt(5, 13, 30));
    QCOMPARE(Usage::recorded().count(QStringLiteral("event.reschedule")), counted + 1);
    // What the store keeps of the file: X- properties, the alarm.
    const QByteArray text =
        w.world.read(w.world.root + QStringLiteral("/ann.lee@example.com/work/lunch.ics"));
    QVERIFY(text.contains("X-OTHER-PROGRAM-COLOR:purple"));
    QVERIFY(text.contains("TRIGGER:-PT10M"));
}

void tst_RescheduleSheet::weeklyAsksAndWritesAnOverride()
{
    MoveWorld w;
    QVERIFY(w.ready());
    const EventRecord standup = w.record(QStringLiteral("Standup"), moveAt(9, 9));
    QVERIFY(standup.hasRecurrence);
    std::unique_ptr<RescheduleSheet> sheet(w.open(standup));
    sheet->show();
    // From Monday to Tuesday. The weekly series cannot follow to another weekday here, so the
    // question leaves out "All Future Events" and explains why.
    sheet->pickDay(QDate(2026, 3, 10));
    sheet->reschedule();
    QMessageBox *box = sheet->scopeDialog();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("This event repeats"));
    QCOMPARE(box->text(), QStringLiteral("<b>This event repeats</b>"));
    QCOMPARE(box->informativeText(),
             QStringLiteral(
                 "Moving to another weekday changes this one only. To move the whole series, change its "
                 "repeat in your calendar app."));
    QCOMPARE(moveButtons(box), (QStringList{"Cancel", "This Event Only"}));
    QCOMPARE(box->buttonRole(moveButton(box, "Cancel")), QMessageBox::RejectRole);
    moveButton(box, "This Event Only")->click();
    // The answer is handled through the event loop, so the test waits for the callback before it
    // reads the file.
    QTRY_COMPARE(w.done, 1);

    const QString path = w.world.root + QStringLiteral("/ann.lee@example.com/work/standup.ics");
    QByteArray text = w.world.read(path);
    // The override keeps the slot it replaces in RECURRENCE-ID, 9 March 09:00, and has its new
    // time in DTSTART, 10 March 09:00. The series itself keeps its rule and its count of six.
    QVERIFY(text.contains("RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000"));
    QVERIFY(text.contains("DTSTART;TZID=Europe/Berlin:20260310T090000"));
    QVERIFY(text.contains("RRULE:FREQ=WEEKLY;COUNT=6"));
    QVERIFY(text.contains("X-KEEP-SERIES:yes"));
    QCOMPARE(w.record(QStringLiteral("Standup"), moveAt(2, 9)).start, moveAt(2, 9)); // the rest stays

    // Undo moves it back and says so.
    QVERIFY(w.undo);
    // The undo works while the sheet still exists and has taken effect when it returns: the notice
    // and the record are compared without waiting.
    w.undo();
    QCOMPARE(Notice::shared().text(), std::optional<QString>(QStringLiteral("Moved back: Standup")));
    QCOMPARE(w.record(QStringLiteral("Standup"), moveAt(9, 9)).start, moveAt(9, 9));
}

void tst_RescheduleSheet::scopeQuestion_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("pickDay");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("message");
    // A pickDay of 0 leaves the day alone. Both rows expect the full set of buttons and no
    // explanation; the move that narrows the choice is tested in weeklyAsksAndWritesAnOverride.
    QTest::addRow("weekly, same weekday")
        << "Standup" << 0 << QStringList{"All Future Events", "Cancel", "This Event Only"} << false;
    QTest::addRow("daily, another weekday")
        << "Water plants" << 12 << QStringList{"All Future Events", "Cancel", "This Event Only"} << false;
}

void tst_RescheduleSheet::scopeQuestion()
{
    QFETCH(QString, title);
    QFETCH(int, pickDay);
    QFETCH(QStringList, buttons);
    QFETCH(bool, message);
    MoveWorld w;
    QVERIFY(w.ready());
    // The occurrence is looked up by title and start: Standup begins at 9:00, the other event at
    // 8:00.
    const EventRecord e = w.record(title, moveAt(9, title == QLatin1String("Standup") ? 9 : 8));
    QVERIFY(e.hasRecurrence);
    const auto before = w.world.digest();
    std::unique_ptr<RescheduleSheet> sheet(w.open(e));
    sheet->show();
    if (pickDay) sheet->pickDay(QDate(2026, 3, pickDay));
    // Without a picked day this step is the whole change. Without it the Standup row would try to
    // save an event that has not moved.
    sheet->step(1);
    sheet->reschedule();
    QMessageBox *box = sheet->scopeDialog();
    QVERIFY(box);
    QCOMPARE(moveButtons(box), buttons);
    QCOMPARE(box->informativeText().isEmpty(), !message);
    moveButton(box, "Cancel")->click();
    // Lets queued events run, so a callback or a write that came late after "Cancel" would still
    // be seen by the two checks below.
    QTest::qWait(0);
    QCOMPARE(w.done, 0);
    QCOMPARE(w.world.digest(), before);
}

// The opener knows beforehand that the event cannot be moved and passes the reason in. The sheet
// then disables the picker, ignores steps and shows the reason from the start, without a try at
// saving.
void tst_RescheduleSheet::refusalFromTheOpenerLocksThePicker()
{
    MoveWorld w;
    QVERIFY(w.ready());
    const QString refusal = QString::fromUtf8(Reschedule::readOnlyText);
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Team review")), refusal));
    sheet->show();
    QVERIFY(!sheet->pickerCard()->isEnabled());
    sheet->step(1);
    QVERIFY(!sheet->plan().moved());
    QVERIFY(!sheet->rescheduleButton()->isEnabled());
    bool shown = false;
    for (const QLabel *label : sheet->findChildren<QLabel *>())
        shown |= label->text() == refusal;
    QVERIFY(shown);
    // The preview still shows the day.
    QTRY_VERIFY(sheet->others().has_value());
}

// Here the opener passes no reason, so the picker works and the refusal comes from the save
// itself. The sheet keeps the text in failure(), does not ask to be closed, and neither calls back
// nor counts a use.
void tst_RescheduleSheet::writerRefusalStaysInTheSheet()
{
    MoveWorld w;
    QVERIFY(w.ready());
    const qsizetype counted = Usage::recorded().count(QStringLiteral("event.reschedule"));
    const auto before = w.world.digest();
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Team review"))));
    QSignalSpy closing(sheet.get(), &RescheduleSheet::dismissRequested);
    sheet->show();
    sheet->step(1);
    sheet->reschedule();
    QCOMPARE(w.done, 0);
    QCOMPARE(sheet->failure(), std::optional<QString>(QString::fromUtf8(Reschedule::readOnlyText)));
    QCOMPARE(closing.count(), 0);
    QCOMPARE(Usage::recorded().count(QStringLiteral("event.reschedule")), counted);
    QCOMPARE(w.world.digest(), before);
    // A change of plan keeps the text until the next try, which says it again.
    sheet->step(1);
    QVERIFY(sheet->failure());
    sheet->reschedule();
    QCOMPARE(sheet->failure(), std::optional<QString>(QString::fromUtf8(Reschedule::readOnlyText)));
    QCOMPARE(w.world.digest(), before);
}

void tst_RescheduleSheet::dryRunWritesNothing()
{
    MoveWorld w;
    QVERIFY(w.ready());
    // Has to come before reschedule(), which is where the difference between a real and a dry run
    // shows.
    CalendarWriter::setLaunchArguments(
        QStringList{QStringLiteral("tessel-calendar"), QStringLiteral("-calendarDryRun")});
    const qsizetype counted = Usage::recorded().count(QStringLiteral("event.reschedule"));
    const auto before = w.world.digest();
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Lunch"))));
    sheet->step(1);
    sheet->reschedule();
    // A dry run still calls back, with a sentence that says the event would move. The files and
    // the usage count stay as they were.
    QCOMPARE(w.done, 1);
    QVERIFY(w.sentence.startsWith(QStringLiteral("Test run: Lunch would move to ")));
    QCOMPARE(Usage::recorded().count(QStringLiteral("event.reschedule")), counted);
    QCOMPARE(w.world.digest(), before);
}

void tst_RescheduleSheet::previewLoadsTheTargetDay()
{
    MoveWorld w;
    QVERIFY(w.ready());
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Lunch"))));
    // The other events of the day arrive later than the sheet. Until then others() has no value,
    // which is not the same as an empty day.
    QTRY_VERIFY(sheet->others().has_value());
    // The moved event must be missing from its own day's list, or it would be reported as
    // overlapping itself. The title is compared with and without leading spaces.
    for (const Occurrence &o : *sheet->others())
        QVERIFY(o.title != QLatin1String("  Lunch") && o.title != QLatin1String("Lunch"));
    // Moved onto the Dentist's day and hour: the verdict names it.
    sheet->pickDay(QDate(2026, 3, 11));
    sheet->chooseMark(moveAt(11, 10));
    // Another day means another load, so the verdict is waited for.
    QTRY_COMPARE(sheet->preview()->shownVerdict().text, QStringLiteral("Overlaps Dentist."));
}

void tst_RescheduleSheet::footnoteNamesTheZoneCity()
{
    MoveWorld w;
    QVERIFY(w.ready());
    // Set before the sheet is made; tzset makes the C library read TZ again. Lunch is written in
    // Berlin time, while the footnote names the city of the computer's zone.
    qputenv("TZ", "America/New_York");
    tzset();
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Lunch"))));
    QCOMPARE(sheet->footnote(),
             QStringLiteral("Work · times in New York · checked against the calendars you show"));
}

void tst_RescheduleSheet::closeWritesNothing()
{
    MoveWorld w;
    QVERIFY(w.ready());
    const auto before = w.world.digest();
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Lunch"))));
    QSignalSpy closing(sheet.get(), &RescheduleSheet::dismissRequested);
    sheet->show();
    sheet->step(1);
    // Escape and the close button only ask to be dismissed. Nobody answers the signal here, so the
    // sheet stays and the second request can be counted. The step taken before is dropped without
    // a write.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    QCOMPARE(closing.count(), 1);
    sheet->closeButton()->click();
    QCOMPARE(closing.count(), 2);
    QCOMPARE(w.done, 0);
    QCOMPARE(w.world.digest(), before);
}

void tst_RescheduleSheet::repeatedAndSkippedHours_data()
{
    QTest::addColumn<bool>("markLast"); // the day first, then the list's 2:30; or the other way round
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("marks");          // the rows the day's list offers
    QTest::addColumn<QByteArray>("written"); // the start line of the saved file
    QTest::addColumn<QDateTime>("start");
    // The first pass still has the summer offset of two hours: 02:30 in Berlin is 00:30 UTC. The
    // second pass, an hour later, would be 01:30 UTC.
    const QDateTime firstPass(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc());
    const QByteArray twoThirty("DTSTART;TZID=Europe/Berlin:20261025T023000");
    // The day lasts 25 hours, which is 50 half hours, but 02:00 and 02:30 are listed once, so 48
    // rows remain.
    QTest::addRow("2:30 from the list of the day the clocks go back")
        << true << QDate(2026, 10, 25) << 48 << twoThirty << firstPass;
    QTest::addRow("2:30 carried to the day the clocks go back")
        << false << QDate(2026, 10, 25) << 48 << twoThirty << firstPass;
    // 02:30 is skipped on 28 March 2027: read with the offset before the change, as a file reads it.
    QTest::addRow("2:30 carried to the day the clocks skip it")
        << false << QDate(2027, 3, 28) << 46 << QByteArray("DTSTART;TZID=Europe/Berlin:20270328T033000")
        << QDateTime(QDate(2027, 3, 28), QTime(1, 30), QTimeZone::utc());
}

// Berlin (the test's zone) shows 02:00-03:00 twice on 25 October 2026 and skips it on 28 March 2027.
// A time picked there is the first pass, as the same wall clock in a file reads; the list offers each
// wall clock once.
void tst_RescheduleSheet::repeatedAndSkippedHours()
{
    QFETCH(bool, markLast);
    QFETCH(QDate, day);
    QFETCH(int, marks);
    QFETCH(QByteArray, written);
    QFETCH(QDateTime, start);
    MoveWorld w;
    QVERIFY(w.ready());
    std::unique_ptr<RescheduleSheet> sheet(w.open(w.record(QStringLiteral("Lunch"))));
    sheet->show();
    // Reads the menu's rows afresh on each call, because which row is checked changes with the
    // plan.
    const auto rowsTitled = [&](const QString &title) {
        QList<CMItem> out;
        for (const CMItem &row : sheet->timeMenu()->sections().first())
            if (row.title == title) out.append(row);
        return out;
    };
    // The person opens the time menu and picks the row titled 2:30 AM.
    const auto chooseTwoThirty = [&] {
        const QList<CMItem> rows = rowsTitled(QStringLiteral("2:30 AM"));
        // Exactly one row: two would mean that the repeated hour is listed twice.
        if (rows.size() != 1) return false;
        sheet->timeMenu()->setOpen(true);
        if (!sheet->timeMenu()->list()) return false;
        sheet->timeMenu()->list()->pick(rows.first());
        // The row's action runs once the menu has closed.
        return QTest::qWaitFor(
            [&] {
                const QList<CMItem> now = rowsTitled(QStringLiteral("2:30 AM"));
                return now.size() == 1 && now.first().checked;
            },
            tessel::test::mustComeMs);
    };
    // The person pages the grid to the day's month and picks the day on it.
    const auto pickDay = [&] {
        auto *grid = qobject_cast<MonthGrid *>(sheet->monthGrid());
        if (!grid) return false;
        const QDate shown = sheet->plan().month().date();
        // Months from the one shown to the wanted one. March 2026 to October 2026 is 0 * 12 + 10 -
        // 3 = 7, and to March 2027 it is 12 + 3 - 3 = 12.
        grid->stepMonth((day.year() - shown.year()) * 12 + day.month() - shown.month());
        // Asked for again after paging, so a grid the sheet may have replaced is not used through
        // the old pointer.
        grid = qobject_cast<MonthGrid *>(sheet->monthGrid());
        // An empty rectangle means that the grid does not show the day, and a pick would prove
        // nothing.
        if (!grid || grid->cellRect(day).isEmpty()) return false;
        grid->pick(day);
        // True once the plan's start lies on the day in the computer's zone, so a pick that was
        // ignored fails here and not in a later comparison.
        return sheet->plan().start().toTimeZone(QTimeZone::systemTimeZone()).date() == day;
    };
    // Both orders must end at the same moment. Day first, 2:30 is chosen from that day's own list;
    // time first, 2:30 is carried to a day on which it is repeated or missing.
    if (markLast) {
        QVERIFY(pickDay());
        QVERIFY(chooseTwoThirty());
    } else {
        QVERIFY(chooseTwoThirty());
        QVERIFY(pickDay());
    }
    QCOMPARE(sheet->plan().start(), start);
    QCOMPARE(sheet->timeMenu()->sections().first().size(), marks);
    // On the day that skips the hour, 2:30 is not offered at all, although the plan was carried
    // there from 2:30.
    QCOMPARE(rowsTitled(QStringLiteral("2:30 AM")).size(), marks == 48 ? 1 : 0);
    sheet->reschedule();
    QCOMPARE(w.done, 1);
    const QByteArray text =
        w.world.read(w.world.root + QStringLiteral("/ann.lee@example.com/work/lunch.ics"));
    // The line breaks on both sides make this a match of a whole line, so a longer line containing
    // the same text does not count.
    QVERIFY2(text.contains("\n" + written + "\r\n"), text.constData());
    QList<EventRecord> moved;
    // The range reaches from a day before to two days after midnight UTC of the day, wide enough
    // for a copy left at a wrong hour nearby. Exactly one Lunch may be found in it.
    for (const EventRecord &r : w.store.eventStore().events(day.startOfDay(QTimeZone::utc()).addDays(-1),
                                                            day.startOfDay(QTimeZone::utc()).addDays(2)))
        if (r.title.trimmed() == QLatin1String("Lunch")) moved.append(r);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().start, start);
    // The length is an hour of elapsed time, also when the clocks change close by.
    QCOMPARE(moved.first().end, start.addSecs(3600));
}

QTEST_MAIN(tst_RescheduleSheet)
#include "tst_RescheduleSheet.moc"

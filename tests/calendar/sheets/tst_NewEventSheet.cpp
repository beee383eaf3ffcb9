/*
 * Drives the new-event sheet as a user would, with keys, pastes, clicks, drafts and templates, and
 * reads the outcome from the sheet, the .ics files, EntryStore, the usage counts and the shared
 * Notice. Each test that shows a sheet builds a NewWorld first, then gets the sheet from open(),
 * so the sheet is destroyed before the store and the counter it refers to. The dry-run switches of
 * CalendarWriter, the usage counts and Notice are shared by the whole process: the world resets
 * the switches, and counts are compared as differences. Tests that need a dry run switch it on
 * before open().
 */
#include "calendar/alerts/HandledSync.h"
#include "calendar/entry/EntryStore.h"
#include "calendar/menus/CMItem.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/DayPreview.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/MenuFace.h"
#include "calendar/sheets/NewEventLists.h"
#include "calendar/sheets/NewEventSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetField.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/WindowTestWorld.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeReply;

namespace {
const QString sheetParsePath = QStringLiteral("/api/calendar/parse");
// The title differs from any the tests type, so it tells a service reading from a local one. The
// start of 12:00Z is 13:00 in Berlin on 6 March, the day open() puts in view.
const char *const sheetAnswer =
    R"({"ok":true,"engine":"llm","event":{"title":"Lunch with Bo","start":"2026-03-06T12:00:00Z",)"
    R"("end":"2026-03-06T13:00:00Z","allDay":false,"where":"Cafe Luz","dateAssumed":false}})";

// The web service and a session (the window world), the sheets' calendars beside it, the clock at
// Wednesday 4 March 2026 10:00 in Berlin and a store that has read the calendars.
struct NewWorld
{
    test::WindowWorld web;
    test::SheetWorld sheets;
    std::unique_ptr<CalendarStore> store;
    // Goes up by one each time a sheet reports that it is finished, so tests read it as a running
    // total over the sheets of one world.
    int done = 0;

    // Without a session the tests stay with local reading; pass true, the default, for those that
    // fake an answer from the service. The session ends an hour after the pinned clock, so the
    // clock has to be set before it is seeded.
    explicit NewWorld(bool session = true)
    {
        web.now = QDateTime(QDate(2026, 3, 4), QTime(10, 0), QTimeZone("Europe/Berlin"));
        if (session)
            web.seedSession(QStringLiteral("sess-n"), HandledSync::expiryText(web.nowSeconds() + 3600));
        // A test run can be asked for by this flag or by a launch argument, so both are put into a
        // known state; the arguments are cut down to the program name.
        CalendarWriter::setForceDryRun(false);
        CalendarWriter::setLaunchArguments(QStringList{QStringLiteral("tessel-calendar")});
        // Made last, once the clock, the calendars and the writer's switches stand. readAccess()
        // then fills the calendar list that titled() and open() rely on.
        store = std::make_unique<CalendarStore>();
        store->readAccess();
    }
    ~NewWorld()
    {
        // Undoes what a test may have switched, even when a failed check returned early from it,
        // so that a dry run does not leak into the next test. The nullopt takes the pinned
        // arguments away again.
        CalendarWriter::setForceDryRun(false);
        CalendarWriter::setLaunchArguments(std::nullopt);
    }

    // Opens the sheet on Friday 6 March, two days after the pinned now, so that a sentence without
    // a day can be told from one that means today. Without a calendar the store's preferred one is
    // used. The callback holds this world's address, so the world must outlive the sheet.
    std::unique_ptr<NewEventSheet> open(const std::optional<CalendarRef> &calendar = std::nullopt,
                                        const QString &initial = {})
    {
        auto sheet = std::make_unique<NewEventSheet>(
            *store, QDateTime(QDate(2026, 3, 6), QTime(0, 0), QTimeZone("Europe/Berlin")),
            calendar ? calendar : store->preferredNewEventCalendar(), [this] { ++done; }, initial);
        sheet->resize(600, 700);
        sheet->show();
        return sheet;
    }

    // Subtracting an earlier set from a later one gives the files added in between. Only paths are
    // held, so a file rewritten in place does not show up as a difference.
    [[nodiscard]] QSet<QString> files() const
    {
        QSet<QString> out;
        QDirIterator it(sheets.root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.insert(it.next());
        return out;
    }

    // The match heeds case, which lets calendarNames() tell "errands" from "Errands". An unknown
    // title gives a default CalendarRef, so callers check a field of the result before they use
    // it.
    [[nodiscard]] CalendarRef titled(const QString &title) const
    {
        for (const CalendarRef &c : store->calendars())
            if (c.title == title) return c;
        return {};
    }
};

// The total since the epoch, or 0 for a feature never counted. Earlier tests may have added to it,
// so take it before and after a step and compare the two.
int sheetUsage(const QString &feature)
{
    for (const auto &[raw, count] : Usage::counts(QDateTime::fromSecsSinceEpoch(0)))
        if (raw == feature) return count;
    return 0;
}

// Sends one key event per character, so the sheet sees each half-typed sentence on the way, as it
// would from a keyboard; setText() hands over the whole text at once.
void typeText(NewEventSheet &sheet, const QString &text)
{
    sheet.field()->setFocus();
    QTest::keyClicks(sheet.field(), text);
}

// Null when no dialog is open or no button has exactly this title. The tests click the result
// unchecked, so call it only while the dialog is up.
QPushButton *dialogButton(NewEventSheet &sheet, const QString &title)
{
    if (!sheet.discardDialog()) return nullptr;
    for (QAbstractButton *b : sheet.discardDialog()->buttons())
        if (b->text() == title) return qobject_cast<QPushButton *>(b);
    return nullptr;
}

// Drafts are stored with the newest first, so "Draft 1" stands for the newest and the highest
// number for the oldest.
QStringList numberedDrafts(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out.append(QStringLiteral("Draft %1").arg(i));
    return out;
}
} // namespace

// The new-event sheet on a real vdir and a fake web service: reading locally and by the service,
// adding with Undo, refusals, the line-feed rule, Cancel and drafts, templates and Show More.
class tst_NewEventSheet : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a _data slot first and then runs the slot of the same name once per row, so
    // each row of engineLine() gets a fresh world.
    void engineLine_data();
    void engineLine();
    void serverReadingReplacesTheLocalOne();
    void staleAndFailedAnswersLeaveTheLocalReading();
    void clearingTheTextRemovesTheReading();
    void addWritesTheFileAndUndoRemovesIt();
    void dryRunAddWritesNothing();
    void readOnlyCalendarIsRefused();
    void lineFeedAddsTheEarlierReading();
    void withoutReadingALineFeedOnlyCleans();
    void cancelAndTheDiscardDialog();
    void draftsKeepTheNewestTen();
    void restoredDraftIsReplacedOrDropped();
    void draftsGoUnderTheirQaKeyInADryRun();
    void deletingDrafts();
    void templatesPinUntilEdited();
    void templateLine_data();
    void templateLine();
    void showMoreAndItsEndings();
    void showMoreInADryRunHoldsTheSentence();
    void calendarNames_data();
    void calendarNames();
    void dayPreviewShowsTheDaysEvents();
};

void tst_NewEventSheet::engineLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("dry");
    QTest::addColumn<QString>("line");
    // Friday is also the day in view, yet the line does not say so: the remark depends on whether
    // the sentence names a day, not on which day results.
    QTest::addRow("day and time stated") << "Lunch friday at 13:30" << false << "Read on this computer";
    QTest::addRow("day in view") << "Lunch at 13:30" << false << "Read on this computer · on the day in view";
    QTest::addRow("time and day assumed")
        << "Lunch at 12:30" << false << "Read on this computer · time assumed · on the day in view";
    // The same sentence as in the "day in view" row, so the two lines differ only by the test-run
    // mark.
    QTest::addRow("test run") << "Lunch at 13:30" << true
                              << "Read on this computer (test run) · on the day in view";
    QTest::addRow("all day") << "Holiday friday" << false
                             << "Read on this computer · no time given, so all day";
}

void tst_NewEventSheet::engineLine()
{
    QFETCH(QString, typed);
    QFETCH(bool, dry);
    QFETCH(QString, line);
    NewWorld world;
    QVERIFY(world.sheets.ok);
    // Has to come after the world, whose constructor clears the flag, and before the sheet is
    // opened and typed into.
    CalendarWriter::setForceDryRun(dry);
    world.web.web.on("POST", sheetParsePath, FakeReply::json(sheetAnswer));
    auto sheet = world.open();
    typeText(*sheet, typed);
    QVERIFY(sheet->parsed());
    QCOMPARE(sheet->engineLine(), line);
    // The engine line must also close the read-back, so a line added after it there would fail
    // here.
    QCOMPARE(sheet->readBackLines().last(), line);
    // A test run never asks the web service.
    QCOMPARE(sheet->pause()->isActive(), !dry);
}

void tst_NewEventSheet::serverReadingReplacesTheLocalOne()
{
    NewWorld world;
    QVERIFY(world.sheets.ok);
    FakeReply slow = FakeReply::json(sheetAnswer);
    // The delay keeps the request open long enough for the check of reading() below to catch it;
    // with an instant answer that state could pass unseen.
    slow.delayMs = 400;
    world.web.web.on("POST", sheetParsePath, slow);
    auto sheet = world.open();
    typeText(*sheet, QStringLiteral("lunch w bo fri noon"));
    // The local reading is there as soon as the last key is in, before the service has been heard;
    // the later answer then replaces it.
    QCOMPARE(sheet->parsed()->engine, ParsedEvent::Engine::rules);
    QTRY_VERIFY(sheet->reading());
    QVERIFY(sheet->engineLine().startsWith(QStringLiteral("Reading…")));
    QTRY_VERIFY(!sheet->reading());
    QCOMPARE(sheet->parsed()->title, QStringLiteral("Lunch with Bo"));
    QCOMPARE(sheet->engineLine(), QStringLiteral("Read by AI"));
    QVERIFY(sheet->readBackLines().contains(QStringLiteral("Cafe Luz")));
    const auto sent = world.web.web.requestsTo(sheetParsePath);
    // Nineteen keystrokes lead to a single request, which carries the whole sentence: the sheet
    // waits for a pause in the typing before it asks.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(sent.first().body).object().value("text").toString(),
             QStringLiteral("lunch w bo fri noon"));
}

void tst_NewEventSheet::staleAndFailedAnswersLeaveTheLocalReading()
{
    NewWorld world;
    QVERIFY(world.sheets.ok);
    FakeReply late = FakeReply::json(sheetAnswer);
    late.delayMs = 800;
    // Answers go out in the order of the requests: the first gets the good but late one, the
    // second a status 500. Neither may touch the local reading, one because it is out of date and
    // the other because it failed.
    world.web.web.onSequence("POST", sheetParsePath, {late, FakeReply::json(sheetAnswer, 500)});
    auto sheet = world.open();
    typeText(*sheet, QStringLiteral("Tea at 4"));
    // The first request must be out before more is typed; otherwise the pause would start again
    // and only one request would be sent.
    QVERIFY(world.web.web.waitForRequests(1));
    // A further keystroke while the first answer is on its way: that answer is dropped.
    QTest::keyClicks(sheet->field(), QStringLiteral("pm"));
    QVERIFY(world.web.web.waitForRequests(2));
    QTRY_VERIFY(!sheet->reading());
    // 900 ms is longer than the 800 ms delay of the first answer, which was asked for earlier
    // still. Had it been taken, the title below would be "Lunch with Bo" instead of "Tea".
    QTest::qWait(900); // the first, late answer arrives and is dropped
    QVERIFY(!sheet->reading());
    QCOMPARE(sheet->parsed()->engine, ParsedEvent::Engine::rules);
    QCOMPARE(sheet->parsed()->title, QStringLiteral("Tea"));
    QCOMPARE(sheet->text(), QStringLiteral("Tea at 4pm"));
}

void tst_NewEventSheet::clearingTheTextRemovesTheReading()
{
    NewWorld world(false);
    auto sheet = world.open();
    typeText(*sheet, QStringLiteral("Lunch at 12:30"));
    QVERIFY(sheet->dayPreview());
    QVERIFY(sheet->addButton()->isEnabled());
    // Emptying the text has to take back whatever hangs on the reading: the lines, the day preview
    // and the Add button.
    sheet->setText(QString());
    QVERIFY(!sheet->parsed());
    QVERIFY(sheet->readBackLines().isEmpty());
    QVERIFY(!sheet->dayPreview());
    QVERIFY(!sheet->addButton()->isEnabled());
}

void tst_NewEventSheet::addWritesTheFileAndUndoRemovesIt()
{
    NewWorld world(false);
    QVERIFY(world.sheets.ok);
    auto sheet = world.open();
    typeText(*sheet, QStringLiteral("Lunch with Mirel at 12:30"));
    // Taken after the typing and just before the click, so the difference shows what Add alone
    // wrote.
    const QSet<QString> before = world.files();
    const int typed = sheetUsage(QStringLiteral("entry.typed"));
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    const QSet<QString> added = world.files() - before;
    QCOMPARE(added.size(), 1);
    const QByteArray ics = world.sheets.read(*added.begin());
    QVERIFY(ics.contains("SUMMARY:Lunch with Mirel"));
    // The sentence names no day, so 12:30 lands on the day in view: 6 March at 12:30 gives
    // 20260306T123000.
    QVERIFY(ics.contains("20260306T123000"));
    QCOMPARE(world.done, 1);
    QVERIFY(Notice::shared().text()->startsWith(QStringLiteral("Added: Lunch with Mirel")));
    QVERIFY(Notice::shared().hasUndo());
    QCOMPARE(sheetUsage(QStringLiteral("entry.typed")), typed + 1);
    Notice::shared().runUndo();
    // Compares the whole set, so Undo must remove the new file and leave the others where they
    // were.
    QCOMPARE(world.files(), before);
    QCOMPARE(*Notice::shared().text(), QStringLiteral("Removed: Lunch with Mirel"));
}

void tst_NewEventSheet::dryRunAddWritesNothing()
{
    NewWorld world(false);
    QVERIFY(world.sheets.ok);
    CalendarWriter::setForceDryRun(true);
    auto sheet = world.open();
    typeText(*sheet, QStringLiteral("Lunch at 12:30"));
    // The digest has to stay the same through Add and through Undo. The notice speaks of what
    // would happen, and the usage count does not move, since nothing was added.
    const auto before = world.sheets.digest();
    const int typed = sheetUsage(QStringLiteral("entry.typed"));
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    QCOMPARE(world.sheets.digest(), before);
    QVERIFY(Notice::shared().text()->startsWith(QStringLiteral("Test run: Lunch would be added")));
    QCOMPARE(sheetUsage(QStringLiteral("entry.typed")), typed);
    // Undo is still offered after a test run and answers with a test-run notice of its own.
    Notice::shared().runUndo();
    QVERIFY(Notice::shared().text()->startsWith(QStringLiteral("Test run: ")));
    QCOMPARE(world.sheets.digest(), before);
}

void tst_NewEventSheet::readOnlyCalendarIsRefused()
{
    NewWorld world(false);
    QVERIFY(world.sheets.ok);
    const CalendarRef team = world.titled(QStringLiteral("Team"));
    QVERIFY(team.readOnly);
    // Passed in by hand, which goes past the store's preferred calendar.
    auto sheet = world.open(team);
    typeText(*sheet, QStringLiteral("Review at 3pm"));
    const auto before = world.sheets.digest();
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    QCOMPARE(sheet->failure(), QStringLiteral("Choose a calendar you can add to."));
    // A refusal keeps the sentence and does not report the sheet as finished, so the user can pick
    // another calendar and add again.
    QCOMPARE(sheet->text(), QStringLiteral("Review at 3pm"));
    QCOMPARE(world.done, 0);
    QCOMPARE(world.sheets.digest(), before);
}

void tst_NewEventSheet::lineFeedAddsTheEarlierReading()
{
    NewWorld world(false);
    QVERIFY(world.sheets.ok);
    auto sheet = world.open();
    typeText(*sheet, QStringLiteral("Lunch at 12:30"));
    const QSet<QString> before = world.files();
    // Two pasted lines: joined with a space, and the reading before the paste is added.
    sheet->field()->insertPlainText(QStringLiteral("\nwith Bo"));
    QCOMPARE(sheet->text(), QStringLiteral("Lunch at 12:30 with Bo"));
    QVERIFY(!sheet->field()->hasFocus());
    const QSet<QString> added = world.files() - before;
    QCOMPARE(added.size(), 1);
    // The line ending belongs to the check: it shows that the title stops at "Lunch".
    // "SUMMARY:Lunch with Bo" would pass a search without it, though the text pasted after the
    // reading must not get into the event.
    QVERIFY(world.sheets.read(*added.begin()).contains("SUMMARY:Lunch\r\n"));
    QCOMPARE(world.done, 1);

    // Return in the field does the same.
    auto second = world.open();
    typeText(*second, QStringLiteral("Tea at 4pm"));
    QTest::keyClick(second->field(), Qt::Key_Return);
    QCOMPARE(world.done, 2);
    QCOMPARE(second->text(), QStringLiteral("Tea at 4pm"));
}

void tst_NewEventSheet::withoutReadingALineFeedOnlyCleans()
{
    NewWorld world(false);
    auto sheet = world.open();
    const QSet<QString> before = world.files();
    sheet->field()->setFocus();
    // White space alone gives no reading, so the line feed has nothing to add: the text is cleaned
    // to empty, no file appears and the sheet stays open.
    sheet->field()->insertPlainText(QStringLiteral(" \n"));
    QCOMPARE(sheet->text(), QString());
    QVERIFY(!sheet->addButton()->isEnabled());
    QCOMPARE(world.files(), before);
    QCOMPARE(world.done, 0);
}

void tst_NewEventSheet::cancelAndTheDiscardDialog()
{
    NewWorld world(false);
    auto sheet = world.open();
    // Text of spaces only counts as nothing typed, so Cancel finishes at once without asking.
    sheet->setText(QStringLiteral("   "));
    sheet->cancel();
    QVERIFY(!sheet->discardDialog());
    QCOMPARE(world.done, 1);

    // The callback here only counts and does not close anything, so the same sheet can be used on.
    // The total runs 1 after the blank cancel, still 1 after Keep Editing, 2 after Discard Event
    // and 3 after Save Draft.
    sheet->setText(QStringLiteral("Lunch at 12:30"));
    sheet->cancel();
    QVERIFY(sheet->discardDialog());
    QCOMPARE(sheet->discardDialog()->text(), QStringLiteral("Keep what you typed?"));
    QStringList titles;
    for (QAbstractButton *b : sheet->discardDialog()->buttons())
        titles.append(b->text());
    QCOMPARE(titles.size(), 3);
    dialogButton(*sheet, QStringLiteral("Keep Editing"))->click();
    QCOMPARE(world.done, 1);
    QCOMPARE(sheet->text(), QStringLiteral("Lunch at 12:30"));
    // The dialog goes away a little after the click. Waiting for it makes sure that the next
    // cancel() opens a new one and dialogButton() does not find the old.
    QTRY_VERIFY(!sheet->discardDialog());

    sheet->cancel();
    dialogButton(*sheet, QStringLiteral("Discard Event"))->click();
    QCOMPARE(world.done, 2);
    QVERIFY(EntryStore::drafts().isEmpty());
    QTRY_VERIFY(!sheet->discardDialog());

    const int drafts = sheetUsage(QStringLiteral("entry.draft"));
    sheet->cancel();
    dialogButton(*sheet, QStringLiteral("Save Draft"))->click();
    QCOMPARE(world.done, 3);
    QCOMPARE(EntryStore::drafts(), QStringList{QStringLiteral("Lunch at 12:30")});
    QCOMPARE(sheetUsage(QStringLiteral("entry.draft")), drafts + 1);
}

void tst_NewEventSheet::draftsKeepTheNewestTen()
{
    NewWorld world(false);
    EntryStore::setDrafts(numberedDrafts(10));
    auto sheet = world.open();
    QVERIFY(sheet->lists()->draftsShown());
    QCOMPARE(sheet->lists()->draftButtons().size(), 10);
    sheet->setText(QStringLiteral("  Eleventh  "));
    sheet->saveDraft();
    // Ten drafts and a new one make eleven, so the oldest, "Draft 10", drops off the end.
    // "Eleventh" goes to the front without the spaces around it.
    QStringList expected = numberedDrafts(9);
    expected.prepend(QStringLiteral("Eleventh"));
    QCOMPARE(EntryStore::drafts(), expected);
}

void tst_NewEventSheet::restoredDraftIsReplacedOrDropped()
{
    NewWorld world(false);
    QVERIFY(world.sheets.ok);
    EntryStore::setDrafts({QStringLiteral("Tea at 4pm"), QStringLiteral("Lunch at 12:30")});
    {
        auto sheet = world.open();
        // Index 1 is the older of the two, "Lunch at 12:30". Saving it after an edit replaces it
        // and moves it to the front, so two drafts remain and not three.
        QTest::mouseClick(sheet->lists()->draftButtons().at(1), Qt::LeftButton);
        QCOMPARE(sheet->text(), QStringLiteral("Lunch at 12:30"));
        QVERIFY(sheet->parsed());
        QTest::keyClicks(sheet->field(), QStringLiteral(" with Bo"));
        sheet->saveDraft();
        QCOMPARE(EntryStore::drafts(),
                 (QStringList{QStringLiteral("Lunch at 12:30 with Bo"), QStringLiteral("Tea at 4pm")}));
    }
    {
        // Restored, then discarded: the draft stays.
        auto sheet = world.open();
        // The save above changed the order, so index 1 is now "Tea at 4pm", here and in the next
        // block.
        QTest::mouseClick(sheet->lists()->draftButtons().at(1), Qt::LeftButton);
        sheet->cancel();
        dialogButton(*sheet, QStringLiteral("Discard Event"))->click();
        QCOMPARE(EntryStore::drafts().size(), 2);
    }
    {
        // Restored, then added: the draft goes.
        auto sheet = world.open();
        QTest::mouseClick(sheet->lists()->draftButtons().at(1), Qt::LeftButton);
        QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
        QCOMPARE(EntryStore::drafts(), QStringList{QStringLiteral("Lunch at 12:30 with Bo")});
        // The sheet keeps a list of its own, which has to follow the stored one when an add
        // removes a draft.
        QCOMPARE(sheet->drafts(), EntryStore::drafts());
    }
}

void tst_NewEventSheet::draftsGoUnderTheirQaKeyInADryRun()
{
    NewWorld world(false);
    // Asks for the dry run by launch argument and not by the flag, so this covers the other way
    // in. Drafts of a test run must stay out of the user's own list, hence the check that the
    // normal key was never written.
    CalendarWriter::setLaunchArguments(
        QStringList{QStringLiteral("tessel-calendar"), QStringLiteral("-calendarDryRun")});
    const int drafts = sheetUsage(QStringLiteral("entry.draft"));
    auto sheet = world.open();
    sheet->setText(QStringLiteral("Lunch at 12:30"));
    sheet->saveDraft();
    QVERIFY(Defaults::standard().value(QString::fromLatin1(EntryStore::draftsQAKey)).isValid());
    QVERIFY(!Defaults::standard().value(QString::fromLatin1(EntryStore::draftsNormalKey)).isValid());
    QCOMPARE(sheetUsage(QStringLiteral("entry.draft")), drafts);
}

void tst_NewEventSheet::deletingDrafts()
{
    NewWorld world(false);
    EntryStore::setDrafts({QStringLiteral("Same"), QStringLiteral("Other"), QStringLiteral("Same")});
    auto sheet = world.open();
    // Deleting goes by text, not by position: the click on the first "Same" removes the third
    // entry as well, and only "Other" is left.
    QTest::mouseClick(sheet->lists()->draftDeleteButtons().at(0), Qt::LeftButton);
    QCOMPARE(EntryStore::drafts(), QStringList{QStringLiteral("Other")});
    QCOMPARE(sheet->lists()->draftButtons().size(), 1);
    sheet->deleteDraft(QStringLiteral("Other"));
    // With the last draft gone the whole section hides, not just its button.
    QVERIFY(!sheet->lists()->draftsShown());
    QVERIFY(EntryStore::drafts().isEmpty());
}

void tst_NewEventSheet::templatesPinUntilEdited()
{
    NewWorld world(false);
    // Designated initializers must follow the order in which EventTemplate declares its fields, so
    // keep that order when adding one.
    const EventTemplate gym{.title = QStringLiteral("Gym"),
                            .minutes = 45,
                            .place = QStringLiteral("Club"),
                            .hour = 18,
                            .minute = 30};
    const EventTemplate padded{.title = QStringLiteral(" Swim "), .place = {}, .allDay = true};
    EntryStore::setTemplates({gym, padded});
    auto sheet = world.open();
    QVERIFY(sheet->lists()->templatesShown());
    QTest::mouseClick(sheet->lists()->templateButtons().at(0), Qt::LeftButton);
    QCOMPARE(sheet->text(), QStringLiteral("Gym"));
    QCOMPARE(sheet->parsed()->engine, ParsedEvent::Engine::template_);
    // The template brings the time and the sheet the day: 18:30 on 6 March, the day in view.
    QCOMPARE(sheet->parsed()->start, QDateTime(QDate(2026, 3, 6), QTime(18, 30), QTimeZone("Europe/Berlin")));
    QCOMPARE(sheet->engineLine(), QStringLiteral("From a template"));
    // An edit ends the pin for good. "Gyms" is read by the rules, and after the Backspace the text
    // is "Gym" again but the template's reading does not come back.
    QTest::keyClicks(sheet->field(), QStringLiteral("s"));
    QCOMPARE(sheet->parsed()->engine, ParsedEvent::Engine::rules);
    QTest::keyClick(sheet->field(), Qt::Key_Backspace);
    QCOMPARE(sheet->parsed()->engine, ParsedEvent::Engine::rules);
    // A title with white space at its ends does not stay pinned.
    sheet->applyTemplate(1);
    QCOMPARE(sheet->parsed()->engine, ParsedEvent::Engine::rules);
    // Deleting shifts the indexes, so the padded template had to be applied as number 1 before
    // this. It is also stored with its spaces, as the comparison shows.
    sheet->deleteTemplate(0);
    QCOMPARE(EntryStore::templates(), QList<EventTemplate>{padded});
}

void tst_NewEventSheet::templateLine_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("line");
    QTest::addRow("all day with a place") << true << "Club"
                                          << "All day · Club";
    // 18:30 plus 45 minutes gives 19:15. The all-day row has the same hour and length, but its
    // line leaves them out.
    QTest::addRow("timed without a place") << false << ""
                                           << "18:30 to 19:15";
}

void tst_NewEventSheet::templateLine()
{
    QFETCH(bool, allDay);
    QFETCH(QString, place);
    QFETCH(QString, line);
    // No world is built here, so the zone and the locale are pinned by hand. The QDateTime below
    // names no zone and thus means local time; tzset() makes the C library take up the new TZ.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Germany));
    const EventTemplate t{.title = QStringLiteral("Gym"),
                          .minutes = 45,
                          .place = place,
                          .hour = 18,
                          .minute = 30,
                          .allDay = allDay};
    QCOMPARE(NewEventLists::templateLine(t, QDateTime(QDate(2026, 3, 6), QTime(0, 0))), line);
}

void tst_NewEventSheet::showMoreAndItsEndings()
{
    NewWorld world(false);
    QVERIFY(world.sheets.ok);
    auto sheet = world.open();
    typeText(*sheet, QStringLiteral("Lunch at 12:30"));
    QTest::mouseClick(sheet->moreButton(), Qt::LeftButton);
    QVERIFY(sheet->moreSheet());
    QCOMPARE(sheet->moreSheet()->titleText(), QStringLiteral("Lunch"));
    // Cancelling the larger sheet only leads back to this one, with the sentence kept and nothing
    // reported. Saving it, further down, writes one file and finishes both.
    sheet->moreSheet()->cancel();
    QVERIFY(!sheet->moreSheet());
    QCOMPARE(world.done, 0);
    QCOMPARE(sheet->text(), QStringLiteral("Lunch at 12:30"));

    const QSet<QString> before = world.files();
    QTest::mouseClick(sheet->moreButton(), Qt::LeftButton);
    QVERIFY(sheet->moreSheet());
    sheet->moreSheet()->save();
    QCOMPARE((world.files() - before).size(), 1);
    QCOMPARE(world.done, 1);
}

void tst_NewEventSheet::showMoreInADryRunHoldsTheSentence()
{
    NewWorld world(false);
    CalendarWriter::setForceDryRun(true);
    auto sheet = world.open();
    QTest::mouseClick(sheet->moreButton(), Qt::LeftButton);
    QVERIFY(!sheet->moreSheet());
    // In a dry run Show More opens no editor and holds a sentence about it instead, even with
    // nothing typed.
    QVERIFY(sheet->held());
    QVERIFY(sheet->held()->startsWith(QStringLiteral("Test run: the event editor would open on ")));
}

void tst_NewEventSheet::calendarNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // Titles that differ only in case count as shared, so both get the account added to tell them
    // apart; "Plans" occurs once and stays bare.
    QTest::addRow("shared title, lower") << "errands"
                                         << "errands · ann.lee@example.com";
    QTest::addRow("shared title, upper") << "Errands"
                                         << "Errands · ann.lee@example.com";
    QTest::addRow("own title") << "Plans"
                               << "Plans";
}

void tst_NewEventSheet::calendarNames()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    NewWorld world(false);
    QVERIFY(world.sheets.ok);
    auto sheet = world.open();
    const CalendarRef cal = world.titled(title);
    QVERIFY(!cal.id.isEmpty());
    QCOMPARE(sheet->calendarName(cal), name);
    // The face and the menu are read after this, because both have to show the new target, the
    // menu by its check mark.
    sheet->setTarget(cal);
    QCOMPARE(sheet->calendarFace()->text(), name);
    bool listed = false;
    // The calendars are in the first section. Should there be none, value(0) gives an empty list,
    // listed stays false and the check below fails without a crash.
    for (const CMItem &item : sheet->calendarMenu()->sections().value(0))
        if (item.id == cal.id) listed = item.title == name && item.checked;
    QVERIFY(listed);
}

void tst_NewEventSheet::dayPreviewShowsTheDaysEvents()
{
    NewWorld world(false);
    QVERIFY(world.sheets.ok);
    auto sheet = world.open();
    // Thursday is 5 March, the day before the one in view, so the preview has to follow the day in
    // the sentence. Its events arrive later, hence the wait.
    sheet->setText(QStringLiteral("Call Bo thursday at 12:30"));
    QTRY_VERIFY(sheet->others().has_value());
    // others() answers a copy: keep it for the loop, or the loop walks a destroyed list.
    const auto others = sheet->others();
    bool lunch = false;
    for (const Occurrence &o : *others)
        lunch |= o.title == QLatin1String("Lunch");
    QVERIFY(lunch);
    QVERIFY(sheet->dayPreview());
    // The day already holds a "Lunch", and a call at 12:30 runs into it, so the verdict is an
    // overlap.
    QCOMPARE(sheet->dayPreview()->shownVerdict().tone, DayPreview::Verdict::Tone::overlap);
}

// Supplies main() with the QApplication that the widgets need. The class with Q_OBJECT is declared
// in this source file, so the .moc include has to stay below it.
QTEST_MAIN(tst_NewEventSheet)
#include "tst_NewEventSheet.moc"

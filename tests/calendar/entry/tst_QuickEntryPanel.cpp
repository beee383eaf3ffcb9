/*
 * Drives the typed new-event panel with key and mouse events, then checks the reading it shows,
 * the files that changed and the notices that came out. openPanel logs the panel's two callbacks
 * in a PanelCalls and hands its notices to the world, so one press of Return can be judged on
 * screen, on disk and by call order. Where an add is expected, the test takes world.files() before
 * Return and subtracts it afterwards, which leaves just the new file. Templates are stored before
 * the panel opens. The last test leaves the panel aside and measures template rows alone.
 */
#include "EntryWorld.h"
#include "calendar/entry/EntryStore.h"
#include "calendar/entry/EntryTemplateRow.h"
#include "calendar/entry/FantasticalImportMatch.h"
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/look/CalendarColors.h"
#include "calendar/look/Theme.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::EntryWorld;

namespace {
// Names of the panel's callbacks in the order they fired. The callbacks hold it by reference, so a
// test declares it before the panel and it is destroyed after the panel.
struct PanelCalls
{
    QStringList order;
};

// Builds a panel for the given day, by default the world's day 6 at 00:00. That day is what a
// typed line without a date falls on, so "at 12:30" is expected as at(6, 12, 30).
std::unique_ptr<QuickEntryPanel> openPanel(EntryWorld &world, PanelCalls &calls,
                                           const QDateTime &day = EntryWorld::at(6, 0))
{
    auto panel = std::make_unique<QuickEntryPanel>(
        *world.store, day, [&calls] { calls.order.append(QStringLiteral("close")); },
        [&calls] { calls.order.append(QStringLiteral("added")); });
    // Connects the panel to world.shown and world.undo, where the tests read the notice text and
    // find the Undo to call.
    panel->setNotice(world.notice());
    panel->resize(300, 400);
    // The panel has to be on screen: quickFailureShown asks isVisible(), which is false for the
    // children of a window that was not shown.
    panel->show();
    return panel;
}

void typeInto(QuickEntryPanel &panel, const QString &text)
{
    // Empties the field first, so a second call replaces the sentence. Without it,
    // goneCalendarIsRefusedAndKeepsTheText would type its second line onto the end of the first.
    panel.field()->clear();
    QTest::keyClicks(panel.field(), text);
}

// Whether the panel shows `sentence` on screen.
bool quickFailureShown(const QuickEntryPanel &panel, const QString &sentence)
{
    // Searches nested children too, and wants the exact text on a visible label. A label that was
    // hidden but still holds the old sentence does not count.
    const QList<QLabel *> labels = panel.findChildren<QLabel *>();
    return std::any_of(labels.cbegin(), labels.cend(), [&sentence](const QLabel *label) {
        return label->isVisible() && label->text() == sentence;
    });
}

// A 45-minute template at 18:30, so picked on day 6 it starts at at(6, 18, 30). The calendar title
// is left to the caller because the tests vary its case and blanks to exercise the name match.
EventTemplate gymTemplate(const QString &calendarTitle)
{
    return EventTemplate{.title = QStringLiteral("Gym"),
                         .minutes = 45,
                         .place = QStringLiteral("Club"),
                         .hour = 18,
                         .minute = 30,
                         .calendarTitle = calendarTitle};
}
} // namespace

// The sidebar's typed new-event panel on a real vdir: reading as you type, templates, adding with
// Undo, refusals and the dry run.
class tst_QuickEntryPanel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with namesMatch by the _data suffix and runs namesMatch once for each row
    // added here.
    void namesMatch_data();
    void namesMatch();
    void blankTextShowsNothingAndReturnDoesNothing();
    void typedEventIsReadBackAndAddedWithUndo();
    void templateGoesToItsCalendarUntilEdited();
    void hiddenTemplateCalendarColoursTheRowOnly();
    void noCalendarShowsTheRefusalAndKeepsTheText();
    void goneCalendarIsRefusedAndKeepsTheText();
    void dryRunAddsNothing();
    void deletingATemplateStoresTheRest();
    void escapeClosesAndIsConsumed();
    void templateRowArrangements();
};

void tst_QuickEntryPanel::namesMatch_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::addRow("case") << "Work"
                          << "WORK" << true;
    QTest::addRow("curly apostrophe") << QString::fromUtf8("Ann\u2019s") << "ann's" << true;
    QTest::addRow("ends") << "  Family\n"
                          << "family" << true;
    // Blanks are dropped at the ends but not evened out inside: two spaces against one make two
    // different names.
    QTest::addRow("inner spaces count") << "My  Work"
                                        << "my work" << false;
    QTest::addRow("other name") << "Work"
                                << "Home" << false;
}

void tst_QuickEntryPanel::namesMatch()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(FantasticalImportMatch::same(a, b), same);
    // Asked the other way round as well, since a fold applied to one argument alone would pass
    // some rows in one direction.
    QCOMPARE(FantasticalImportMatch::same(b, a), same);
}

void tst_QuickEntryPanel::blankTextShowsNothingAndReturnDoesNothing()
{
    EntryWorld world;
    QVERIFY(world.ok);
    // A stored template makes the list show over the empty field, so its disappearance below can
    // be put down to the three typed blanks.
    EntryStore::setTemplates({gymTemplate(QStringLiteral("Work"))});
    PanelCalls calls;
    auto panel = openPanel(world, calls);
    QVERIFY(panel->templatesShown());
    typeInto(*panel, QStringLiteral("   "));
    QVERIFY(panel->readBackLines().isEmpty());
    QVERIFY(!panel->templatesShown());
    const QSet<QString> before = world.files();
    QTest::keyClick(panel->field(), Qt::Key_Return);
    QCOMPARE(world.files(), before);
    QVERIFY(world.shown.isEmpty());
    QVERIFY(calls.order.isEmpty());
}

// Follows one event from typing to Return to Undo. The preferred calendar is fetched first,
// because the last read-back line and the dot must both come from it.
void tst_QuickEntryPanel::typedEventIsReadBackAndAddedWithUndo()
{
    EntryWorld world;
    QVERIFY(world.ok);
    PanelCalls calls;
    auto panel = openPanel(world, calls);
    const std::optional<CalendarRef> preferred = world.store->preferredNewEventCalendar();
    QVERIFY(preferred);
    typeInto(*panel, QStringLiteral("Lunch with Mirel at 12:30"));
    // No day typed: the reading lands on the panel's day.
    QVERIFY(panel->parsed());
    QCOMPARE(panel->parsed()->start, EntryWorld::at(6, 12, 30));
    const QStringList lines = panel->readBackLines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("Lunch with Mirel"));
    QVERIFY2(lines.at(1).contains(QStringLiteral("12:30")), qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), preferred->title + QStringLiteral(" · Return to add · Esc to close"));
    QCOMPARE(panel->readBackDot(), QColor::fromRgb(CalendarColors::hex(&*preferred)));

    const QSet<QString> before = world.files();
    // Compared as a difference, so the test does not depend on where the counter stood.
    const int typed = EntryWorld::usage(QStringLiteral("entry.typed"));
    QTest::keyClick(panel->field(), Qt::Key_Return);
    const QSet<QString> added = world.files() - before;
    QCOMPARE(added.size(), 1);
    QVERIFY(test::VdirFixture::read(*added.begin()).contains("SUMMARY:Lunch with Mirel"));
    QCOMPARE(world.shown.size(), 1);
    QVERIFY2(world.shown.at(0).startsWith(QStringLiteral("Added: Lunch with Mirel")),
             qPrintable(world.shown.at(0)));
    // The order matters here: the owner hears of the new event before it is told to close the
    // panel. The panel object itself is still alive, so the next lines can check that it dropped
    // its text and reading.
    QCOMPARE(calls.order, (QStringList{QStringLiteral("added"), QStringLiteral("close")}));
    QVERIFY(panel->field()->text().isEmpty());
    QVERIFY(!panel->parsed());
    QCOMPARE(EntryWorld::usage(QStringLiteral("entry.typed")), typed + 1);

    QVERIFY(world.undo);
    world.undo();
    // Compares the sets of paths: the added file is gone again and no other file came or went.
    QCOMPARE(world.files(), before);
    QCOMPARE(world.shown.last(), QStringLiteral("Removed: Lunch with Mirel"));
}

void tst_QuickEntryPanel::templateGoesToItsCalendarUntilEdited()
{
    EntryWorld world;
    QVERIFY(world.ok);
    const std::optional<CalendarRef> home = world.calendarTitled(QStringLiteral("home"));
    QVERIFY(home);
    // The calendar is titled "home". The blanks and capitals here must still find it, by the same
    // kind of match that namesMatch checks.
    EntryStore::setTemplates({gymTemplate(QStringLiteral(" HOME "))});
    PanelCalls calls;
    auto panel = openPanel(world, calls);
    QCOMPARE(panel->templateRows().size(), 1);
    // The click fills in the title and also pins the template. That is why the reading has 18:30
    // and "Club", neither of which is in the text "Gym".
    QTest::mouseClick(panel->templateRows().at(0), Qt::LeftButton);
    QCOMPARE(panel->field()->text(), QStringLiteral("Gym"));
    QVERIFY(panel->parsed());
    QCOMPARE(panel->parsed()->engine, ParsedEvent::Engine::template_);
    QCOMPARE(panel->parsed()->start, EntryWorld::at(6, 18, 30));
    QCOMPARE(panel->target()->id, home->id);
    QVERIFY(panel->readBackLines().contains(QStringLiteral("Club")));

    // One letter more forgets the template: a typed reading, the preferred calendar.
    QTest::keyClicks(panel->field(), QStringLiteral("s"));
    QCOMPARE(panel->parsed()->engine, ParsedEvent::Engine::rules);
    QCOMPARE(panel->parsed()->title, QStringLiteral("Gyms"));
    QCOMPARE(panel->target(), world.store->preferredNewEventCalendar());
    // Back to the title: the pin is gone, so it stays a typed reading.
    QTest::keyClick(panel->field(), Qt::Key_Backspace);
    QCOMPARE(panel->parsed()->engine, ParsedEvent::Engine::rules);

    // Picked again, Return writes into the template's calendar folder.
    panel->field()->clear();
    // The row is asked for again instead of being kept from the first click, and the pick must pin
    // the template anew after the edits above dropped it.
    QTest::mouseClick(panel->templateRows().at(0), Qt::LeftButton);
    const QSet<QString> before = world.files();
    QTest::keyClick(panel->field(), Qt::Key_Return);
    const QSet<QString> added = world.files() - before;
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.begin()->contains(QStringLiteral("/home/")), qPrintable(*added.begin()));
    QVERIFY(test::VdirFixture::read(*added.begin()).contains("LOCATION:Club"));
}

// Hiding a calendar stops the template from adding to it, but the row keeps that calendar's
// colour. The new event goes to the preferred calendar, and the test first makes sure that this is
// a different one.
void tst_QuickEntryPanel::hiddenTemplateCalendarColoursTheRowOnly()
{
    EntryWorld world;
    QVERIFY(world.ok);
    const std::optional<CalendarRef> work = world.calendarTitled(QStringLiteral("Work"));
    QVERIFY(work);
    world.store->setHidden({work->id});
    EntryStore::setTemplates({gymTemplate(QStringLiteral("work"))});
    PanelCalls calls;
    auto panel = openPanel(world, calls);
    QCOMPARE(panel->templateRows().at(0)->dotColor(), QColor::fromRgb(CalendarColors::hex(&*work)));
    QTest::mouseClick(panel->templateRows().at(0), Qt::LeftButton);
    QVERIFY(panel->target());
    QVERIFY(panel->target()->id != work->id);
    QCOMPARE(panel->target(), world.store->preferredNewEventCalendar());
}

// With no calendar in the world the line is still read, but target() is empty and the last
// read-back line says why. Return then sets a failure, and the empty call log shows that the panel
// was not asked to close.
void tst_QuickEntryPanel::noCalendarShowsTheRefusalAndKeepsTheText()
{
    EntryWorld world(false);
    PanelCalls calls;
    auto panel = openPanel(world, calls);
    typeInto(*panel, QStringLiteral("Dentist friday at 9"));
    QVERIFY(!panel->target());
    QVERIFY(panel->readBackLines().last().startsWith(QStringLiteral("No calendar to add to")));
    // There is no calendar to take a colour from, so the dot falls back to the theme's accent,
    // resolved for this panel's palette.
    QCOMPARE(panel->readBackDot(), Theme::accent().resolve(panel->palette()));
    QTest::keyClick(panel->field(), Qt::Key_Return);
    QCOMPARE(panel->failure(), QStringLiteral("Choose a calendar you can add to."));
    QCOMPARE(panel->field()->text(), QStringLiteral("Dentist friday at 9"));
    QVERIFY(panel->parsed());
    QVERIFY(world.shown.isEmpty());
    QVERIFY(calls.order.isEmpty());
}

// The read-back names a calendar; its folder is deleted before Return and the store hears of it. The
// add is refused with the store's sentence, nothing is written in any other calendar, and what the
// person typed stays to be added again.
void tst_QuickEntryPanel::goneCalendarIsRefusedAndKeepsTheText()
{
    EntryWorld world;
    QVERIFY(world.ok);
    PanelCalls calls;
    auto panel = openPanel(world, calls);
    const std::optional<CalendarRef> shown = world.store->preferredNewEventCalendar();
    QVERIFY(shown);
    typeInto(*panel, QStringLiteral("Dentist friday at 9"));
    QCOMPARE(panel->readBackLines().last(), shown->title + QString::fromUtf8(QuickEntryPanel::keysTail));

    // The spy is set up before the folder goes, so the signal cannot slip by unseen. wait() runs
    // the event loop until the store reports the change or the time is up.
    QSignalSpy calendars(world.store.get(), &CalendarStore::calendarsChanged);
    QVERIFY(QDir(world.store->eventStore().folderOf(shown->id)).removeRecursively());
    QVERIFY(calendars.wait(tessel::test::mustComeMs));
    // Another calendar is now preferred, so quietly adding there would be possible. The file
    // comparison below would show it as a new path.
    const std::optional<CalendarRef> other = world.store->preferredNewEventCalendar();
    QVERIFY(other && other->id != shown->id);
    // Taken after the deletion, so the removed folder's files are not in it. The refused add must
    // leave it unchanged, which lets the second Return be measured against the same set.
    const QSet<QString> before = world.files();

    // Return comes without an edit in between, so the reading is still the one that named the
    // deleted calendar.
    QTest::keyClick(panel->field(), Qt::Key_Return);
    QCOMPARE(panel->failure(), std::optional<QString>(QStringLiteral("The event's calendar is gone.")));
    QCOMPARE(world.files(), before);
    QCOMPARE(panel->field()->text(), QStringLiteral("Dentist friday at 9"));
    QVERIFY(panel->parsed());
    QVERIFY(world.shown.isEmpty());
    QVERIFY(calls.order.isEmpty());

    QVERIFY(quickFailureShown(*panel, QStringLiteral("The event's calendar is gone.")));

    // Typed again, the reading names the calendar that is there now: the refusal, about the calendar
    // that went, goes with it; and Return adds it there.
    typeInto(*panel, QStringLiteral("Dentist friday at 10"));
    QCOMPARE(panel->readBackLines().last(), other->title + QString::fromUtf8(QuickEntryPanel::keysTail));
    QVERIFY(!panel->failure());
    QVERIFY(!quickFailureShown(*panel, QStringLiteral("The event's calendar is gone.")));
    QTest::keyClick(panel->field(), Qt::Key_Return);
    QVERIFY(!panel->failure());
    const QSet<QString> added = world.files() - before;
    QCOMPARE(added.size(), 1);
    // The slash keeps a sibling folder whose name merely begins with the same letters from
    // matching.
    QVERIFY(added.begin()->startsWith(world.store->eventStore().folderOf(other->id) + QLatin1Char('/')));
}

// In a dry run the notice and its Undo still appear, both worded as a test run, while files, the
// usage counter and the store's load count stay as they were.
void tst_QuickEntryPanel::dryRunAddsNothing()
{
    EntryWorld world;
    QVERIFY(world.ok);
    CalendarWriter::setForceDryRun(true);
    PanelCalls calls;
    auto panel = openPanel(world, calls);
    const QSet<QString> before = world.files();
    const int typed = EntryWorld::usage(QStringLiteral("entry.typed"));
    // An unchanged count shows that the dry run did not make the store load again either.
    const qint64 loads = world.store->loadCount();
    typeInto(*panel, QStringLiteral("Call Bo tomorrow at 3pm"));
    QTest::keyClick(panel->field(), Qt::Key_Return);
    QCOMPARE(world.files(), before);
    QCOMPARE(world.shown.size(), 1);
    QVERIFY2(world.shown.at(0).startsWith(QStringLiteral("Test run: Call Bo would be added")),
             qPrintable(world.shown.at(0)));
    QCOMPARE(EntryWorld::usage(QStringLiteral("entry.typed")), typed);
    QCOMPARE(world.store->loadCount(), loads);
    QVERIFY(world.undo);
    world.undo();
    QVERIFY2(world.shown.last().startsWith(QStringLiteral("Test run: ")), qPrintable(world.shown.last()));
}

void tst_QuickEntryPanel::deletingATemplateStoresTheRest()
{
    EntryWorld world;
    QVERIFY(world.ok);
    const EventTemplate gym = gymTemplate(QStringLiteral("Work"));
    const EventTemplate swim{.title = QStringLiteral("Swim"), .place = {}, .allDay = true};
    EntryStore::setTemplates({gym, swim});
    PanelCalls calls;
    auto panel = openPanel(world, calls);
    QCOMPARE(panel->templateRows().size(), 2);
    QCOMPARE(panel->templateRows().at(1)->time(), QStringLiteral("All day"));
    // The id comes from the local copy, so it has to survive the trip through the store for the
    // delete to find the right template.
    panel->deleteTemplate(gym.id);
    QCOMPARE(panel->templateRows().size(), 1);
    // Reads the stored list as well, because a row missing from the panel would not prove that the
    // template was deleted for good.
    QCOMPARE(EntryStore::templates(), QList<EventTemplate>{swim});
}

void tst_QuickEntryPanel::escapeClosesAndIsConsumed()
{
    EntryWorld world;
    PanelCalls calls;
    QWidget host;
    bool reachedHost = false;
    // The panel is a child of host, which deletes it. Being a child is also the point: Qt passes a
    // key press that a widget ignores on to its parent, so an Escape the panel did not accept
    // would reach host.
    auto *panel = new QuickEntryPanel(
        *world.store, EntryWorld::at(6, 0), [&calls] { calls.order.append(QStringLiteral("close")); }, {},
        &host);
    // Notes key presses delivered to host before host handles them. It returns false, so it
    // watches without stopping anything.
    struct Catch : QObject
    {
        bool *hit;
        explicit Catch(bool *h) : hit(h) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress) *hit = true;
            return false;
        }
    } catcher(&reachedHost);
    host.installEventFilter(&catcher);
    host.show();
    QTest::keyClick(panel->field(), Qt::Key_Escape);
    QCOMPARE(calls.order, QStringList{QStringLiteral("close")});
    QVERIFY(!reachedHost);
}

void tst_QuickEntryPanel::templateRowArrangements()
{
    EntryTemplateRow row(QStringLiteral("Weekly planning with the whole design team"),
                         QStringLiteral("Room 4"), QStringLiteral("09:00 to 10:00"),
                         [] { return Theme::accent(); });
    // Narrowing the row walks through the three arrangements in order, each for some widths.
    QList<EntryTemplateRow::Arrangement> seen;
    // Keeps an arrangement only when it differs from the one before. Going back to an earlier
    // arrangement at some width would add a fourth entry and fail the comparison.
    for (int width = 1200; width >= 120; width -= 5) {
        const EntryTemplateRow::Arrangement how = row.arrangement(width);
        if (seen.isEmpty() || seen.last() != how) seen.append(how);
    }
    QCOMPARE(seen, (QList<EntryTemplateRow::Arrangement>{EntryTemplateRow::Arrangement::full,
                                                         EntryTemplateRow::Arrangement::noPlace,
                                                         EntryTemplateRow::Arrangement::wrapped}));
    // With a short title and no place there is nothing to leave out, so 200 pixels are enough for
    // the full arrangement.
    EntryTemplateRow bare(QStringLiteral("Gym"), QString(), QStringLiteral("All day"),
                          [] { return Theme::accent(); });
    QCOMPARE(bare.arrangement(200), EntryTemplateRow::Arrangement::full);
    QVERIFY(row.heightForWidth(200) >= EntryTemplateRow::minHeight);
}

// Starts a QApplication, which widgets need. The moc file is included below because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(tst_QuickEntryPanel)
#include "tst_QuickEntryPanel.moc"

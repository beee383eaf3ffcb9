/*
 * Tests the week grid through input that reaches it from the X server, so focus and popups act as
 * they do on a desktop. A test makes a GridStoreWorld, then a GridWindow on its store; the event
 * tests find an EventBlock by day and title and send xdotool input at its global position. Input
 * arrives while Qt's event loop runs, so results are polled with long timeouts, and fixed pauses
 * keep separate clicks from pairing into a double click. The world must be declared first, so that
 * the window dies before the store.
 */
#include "GridScene.h"
#include "calendar/detail/EventCardContent.h"
#include "calendar/detail/EventContextMenu.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/EventPopover.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/menus/CMList.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/ShareSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/shell/SheetHost.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

namespace {
// Real pointer input through the X server, as a person's mouse gives it.
void xdo(const QStringList &arguments)
{
    // Blocks until xdotool has exited, so commands keep their order; a program that can't start
    // fails here too. The exit code is not looked at, and QVERIFY2 leaves only this helper, so the
    // test goes on.
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(p.waitForFinished(60000), "xdotool did not finish");
}

void xdoAt(const QPoint &global)
{
    xdo({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// Runs the event loop while it waits, so timers, repaints and queued input go on.
void guiSettle(int ms = 150)
{
    QTest::qWait(ms);
}

// A left click through the X server at the middle of `widget` (or at `at` inside it).
void xdoClick(const QWidget *widget, std::optional<QPoint> at = std::nullopt)
{
    xdoAt(widget->mapToGlobal(at.value_or(widget->rect().center())));
    xdo({QStringLiteral("click"), QStringLiteral("1")});
}

// A window holding the week grid as the home view would: it keeps the focus and echoes pages.
struct GridWindow
{
    // Declared before the window, so that it and the list below outlive the grid, whose callback
    // writes to both.
    QDate focus{2026, 3, 11};
    QList<QDate> focused;
    QWidget window;
    LandscapeGrid *grid = nullptr;
    SheetHost *sheets = nullptr; // the window's sheets, as in the calendar window

    // The callbacks capture this, so the object must stay in place. The ones for opening, today
    // and adding do nothing, as these tests look at the grid's own popover.
    explicit GridWindow(CalendarStore &store)
    {
        grid = new LandscapeGrid(
            store, focus, [](const Occurrence &) {}, [] {}, [](const QDateTime &) {},
            [this](const QDate &d) {
                focused.append(d);
                focus = d;
                grid->setFocusDate(d);
            },
            7, 2, false, true, {}, 0, &window);
        grid->setPalette(GridStoreWorld::palette(false));
        window.setWindowTitle(QStringLiteral("Week grid"));
        // The margins keep the blocks on the screen, where the pointer can reach them: 1920 by
        // 1080 gives 1280 by 800, while 1024 by 768 gives 984 by 708.
        const QSize available = QGuiApplication::primaryScreen()->availableSize();
        window.resize(std::min(1280, available.width() - 40), std::min(800, available.height() - 60));
        // No layout holds the grid, so its size is set once here and does not follow the window.
        grid->resize(window.size());
        sheets = new SheetHost(&window);
    }
    // Shows the window and waits until it is on the screen and settled.
    [[nodiscard]] bool open()
    {
        // Blocks only have a usable global position once the window is on the screen; a false
        // result lets the caller's QVERIFY end the test.
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 60000)) return false;
        guiSettle();
        return true;
    }
    // Finds the first block with this title, or gives null, which tests also use to see that an
    // event is gone. The day must be one the grid has a column for.
    EventBlock *block(const QDate &day, const QString &title) const
    {
        grid->prepareNow();
        for (EventBlock *b : grid->column(day)->blocks())
            if (b->occurrence().title == title) return b;
        return nullptr;
    }
};
} // namespace

// The week grid on a real display: the event card's popover closed by a click outside, a second
// block taking the popover over, and paging by a mouse drag; with TESSEL_GRID_DEMO set, a window
// left open for a person (or xdotool) to drive.
class gui_LandscapeGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void popoverClosesOnAClickOutside();
    void doubleClickOpensTheEditor_data();
    void doubleClickOpensTheEditor();
    void popoverSheetsOpenOnTheWindow_data();
    void popoverSheetsOpenOnTheWindow();
    void mouseDragPages();
    void zoneMenuOnScreen();
    void demo();

private:
    // A stand-in for the desktop's mail composer on PATH: it notes its arguments in `sent`.
    QTemporaryDir m_composer;
    QString sent() const { return m_composer.filePath(QStringLiteral("sent.txt")); }
};

void gui_LandscapeGrid::initTestCase()
{
    // Comes before any event time is made: at() builds local times and the files hold no zone, so
    // both follow TZ. tzset makes the C library take the new value.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_composer.isValid());
    QFile composer(m_composer.filePath(QString::fromLatin1(ShareSheet::composer)));
    QVERIFY(composer.open(QIODevice::WriteOnly));
    // The script puts each argument on a line of its own, so two arguments give two lines, and
    // replaces the file on each run.
    composer.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + sent().toUtf8() + "\"\n");
    // Closing writes the script out, and Linux refuses to run a program file that is still open
    // for writing.
    composer.close();
    QVERIFY(
        composer.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // In front of the old PATH, so this composer is found before an installed one, while xdotool
    // and import are still found behind it.
    qputenv("PATH", m_composer.path().toUtf8() + ':' + qgetenv("PATH"));
}

void gui_LandscapeGrid::popoverClosesOnAClickOutside()
{
    GridStoreWorld world(sceneNow());
    addScene(world);
    test::ShotFolder shots(QStringLiteral("gui_LandscapeGrid"));
    GridWindow w(world.store());
    QVERIFY(w.open());
    EventBlock *planning = w.block(QDate(2026, 3, 10), QStringLiteral("Quarter planning"));
    EventBlock *lunch = w.block(QDate(2026, 3, 9), QStringLiteral("Lunch with Ana"));
    QVERIFY(planning && lunch);
    xdoAt(planning->mapToGlobal(QPoint(10, 10)));
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return w.grid->popover()->isShown(); }, 60000));
    QCOMPARE(w.grid->popped()->title, QStringLiteral("Quarter planning"));
    guiSettle(300);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(QStringLiteral("popover.png"))});
    // The card stands beside its block.
    const QRect card = w.grid->popover()->popup()->frameGeometry();
    // Being beside means reaching the block's edge at most, one shared pixel allowed: for a block
    // from x 300 with width 100, the card starts at 399 or later, or ends at 300 or earlier.
    QVERIFY(card.left() >= planning->mapToGlobal(QPoint(planning->width() - 1, 0)).x() ||
            card.right() <= planning->mapToGlobal(QPoint(0, 0)).x());

    // Another block: the card moves to it.
    xdoAt(lunch->mapToGlobal(QPoint(10, 10)));
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    // The popover may still be shown for the first block, so the title has to be waited for as
    // well.
    QVERIFY(QTest::qWaitFor(
        [&] { return w.grid->popped() && w.grid->popped()->title == QLatin1String("Lunch with Ana"); },
        60000));
    QVERIFY(QTest::qWaitFor([&] { return w.grid->popover()->isShown(); }, 60000));

    // A click on empty space outside closes it.
    guiSettle(QApplication::doubleClickInterval() + 50);
    // Friday has only Gym and the end of Late deploy, which leaves the later hours of its column
    // free.
    const QPoint empty = w.grid->column(QDate(2026, 3, 13))->mapToGlobal(QPoint(40, 300));
    xdoAt(empty);
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return !w.grid->popover()->isShown(); }, 60000));
    QVERIFY(!w.grid->popped());

    // Escape closes it too.
    xdoAt(planning->mapToGlobal(QPoint(10, 10)));
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return w.grid->popover()->isShown(); }, 60000));
    // Sent without a target, so it goes to whichever window has the keyboard focus.
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(QTest::qWaitFor([&] { return !w.grid->popover()->isShown(); }, 60000));
    QVERIFY(!w.grid->popped());
}

void gui_LandscapeGrid::doubleClickOpensTheEditor_data()
{
    // The gap between the two clicks, as a share of the platform's double-click interval; the block;
    // whether its event may be changed here (someone else's invitation may not).
    QTest::addColumn<double>("gap");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("editable");
    const QDate tuesday(2026, 3, 10);
    // This share and the next two are below one, so all three are double clicks: an interval of
    // 400 ms gives gaps of 40, 180 and 320 ms.
    QTest::addRow("quick") << 0.1 << tuesday << "Quarter planning" << true;
    QTest::addRow("middling") << 0.45 << tuesday << "Quarter planning" << true;
    QTest::addRow("slow") << 0.8 << tuesday << "Quarter planning" << true;
    // Its TENTATIVE answer makes add() name another organizer, so the card is expected here and
    // not the editor.
    QTest::addRow("invitation") << 0.45 << QDate(2026, 3, 11) << "Budget sync" << false;
}

void gui_LandscapeGrid::doubleClickOpensTheEditor()
{
    QFETCH(double, gap);
    QFETCH(QDate, day);
    QFETCH(QString, title);
    QFETCH(bool, editable);
    GridStoreWorld world(sceneNow());
    addScene(world);
    test::ShotFolder shots(QStringLiteral("gui_LandscapeGrid"));
    GridWindow w(world.store());
    QVERIFY(w.open());
    EventBlock *block = w.block(day, title);
    QVERIFY(block);
    xdoAt(block->mapToGlobal(QPoint(12, 30)));
    const int delay = int(QApplication::doubleClickInterval() * gap);
    // One xdotool run makes both clicks; starting a second process would add its own time to the
    // gap.
    xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
         QString::number(delay), QStringLiteral("1")});
    // The popover shows the editor for an event that may be changed, else the card, and keeps it.
    const auto shows = [&] {
        QWidget *content = w.grid->popover()->content();
        return w.grid->popover()->isShown() && w.grid->popover()->editing() == editable &&
               (editable ? qobject_cast<EventInspector *>(content) != nullptr
                         : qobject_cast<EventDetailView *>(content) != nullptr);
    };
    QVERIFY(QTest::qWaitFor(shows, 60000));
    // The second check after the interval shows that nothing started by the first click replaces
    // the content later.
    guiSettle(QApplication::doubleClickInterval() + 100);
    QVERIFY(shows());
    QCOMPARE(w.grid->popped()->title, title);
    if (!editable) return;
    auto *inspector = qobject_cast<EventInspector *>(w.grid->popover()->content());
    QVERIFY(inspector);
    QCOMPARE(inspector->titleField()->text(), QStringLiteral("Quarter planning"));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(QStringLiteral("editor.png"))});

    // A click into the title, a new title typed and Return: the event is saved with that title.
    xdoAt(inspector->titleField()->mapToGlobal(QPoint(30, inspector->titleField()->height() / 2)));
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    // Keys go to the focused field, so typing has to wait for it.
    QTRY_VERIFY(inspector->titleField()->hasFocus());
    // Selects the old title, so that the typing replaces it instead of adding to it.
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    xdo({QStringLiteral("type"), QStringLiteral("Quarter goals")});
    QTRY_COMPARE(inspector->titleField()->text(), QStringLiteral("Quarter goals"));
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(QTest::qWaitFor([&] { return !w.grid->popover()->isShown(); }, 60000));
    // The popover closing says nothing yet about the grid, so the renamed block is waited for
    // separately; block() gives null until then.
    QVERIFY(
        QTest::qWaitFor([&] { return w.block(QDate(2026, 3, 10), QStringLiteral("Quarter goals")); }, 60000));
    // add() named the file after the uid, which a new title leaves alone, so the save is looked
    // for in the same file.
    QFile file(tessel::calendar::EventStore::mainRoot() +
               QStringLiteral("/grid@example.com/work/planning.ics"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("SUMMARY:Quarter goals"));
}

void gui_LandscapeGrid::popoverSheetsOpenOnTheWindow_data()
{
    // Where the card stands (the grid's popover, or the full card that Get Info shows on the
    // window's sheets) and what opens the sheet from it: a row of its "More" menu, or a round button.
    QTest::addColumn<bool>("getInfo");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("button");
    // Exactly one of row and button is filled in each test row, and the test picks its way to the
    // sheet by which one is empty.
    const QString none;
    QTest::addRow("reschedule from the menu") << false << QStringLiteral("Reschedule") << none;
    QTest::addRow("reschedule from its button") << false << none << QStringLiteral("Reschedule");
    QTest::addRow("share from the menu") << false << QStringLiteral("Share") << none;
    QTest::addRow("share from its button") << false << none << QStringLiteral("Share");
    QTest::addRow("duplicate") << false << QStringLiteral("Duplicate") << none;
    QTest::addRow("hide") << false << EventContextMenu::hideTitle() << none;
    QTest::addRow("reschedule from get info") << true << QStringLiteral("Reschedule") << none;
    QTest::addRow("share from get info") << true << QStringLiteral("Share") << none;
}

void gui_LandscapeGrid::popoverSheetsOpenOnTheWindow()
{
    QFETCH(bool, getInfo);
    QFETCH(QString, row);
    QFETCH(QString, button);
    GridStoreWorld world(sceneNow());
    addScene(world);
    test::ShotFolder shots(QStringLiteral("gui_LandscapeGrid"));
    GridWindow w(world.store());
    QVERIFY(w.open());
    EventBlock *planning = w.block(QDate(2026, 3, 10), QStringLiteral("Quarter planning"));
    QVERIFY(planning);
    // Copied now, as the block may be gone by the time the hidden event is shown again.
    const QString eventID = planning->occurrence().eventID;
    EventDetailView *card = nullptr;
    if (getInfo) {
        // The card is put on the sheets directly, so the menu that offers Get Info takes no part;
        // the sheet count then starts at one.
        card = new EventDetailView(EventDetailView::Setup{&world.store()}, planning->occurrence());
        w.sheets->present(card);
    } else {
        xdoClick(planning, QPoint(12, 30));
        QVERIFY(QTest::qWaitFor([&] { return w.grid->popover()->isShown(); }, 60000));
        card = qobject_cast<EventDetailView *>(w.grid->popover()->content());
    }
    QVERIFY(card);
    // Get Info's card stays under its sheet.
    const int under = getInfo ? 1 : 0;
    guiSettle(QApplication::doubleClickInterval() + 100);
    if (!button.isEmpty()) {
        QAbstractButton *found = nullptr;
        for (QAbstractButton *b : card->content()->actions())
            if (b->accessibleName() == button) found = b;
        QVERIFY(found);
        xdoClick(found);
    } else {
        TesselMenu *more = card->moreMenu();
        QVERIFY(more);
        xdoClick(more);
        QVERIFY(QTest::qWaitFor([&] { return more->isOpen() && more->list(); }, 60000));
        guiSettle(300);
        // The row is found by its title in the list's own coordinates, which xdoClick maps to the
        // screen.
        xdoClick(more->list(), more->list()->rowRect(row).center());
    }

    const QString hideRow = EventContextMenu::hideTitle();
    if (row == hideRow) {
        // The question stands over the window, the popover gives way to it, and its answer hides.
        const auto question = [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); };
        QVERIFY(QTest::qWaitFor([&] { return question() && question()->isVisible(); }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return !w.grid->popover()->isShown(); }, 60000));
        guiSettle(QApplication::doubleClickInterval() + 300);
        QMessageBox *box = question();
        QVERIFY(box && box->isVisible());
        // Owned by the window, so the closing popover can't take the box with it.
        QCOMPARE(box->parentWidget(), &w.window);
        QAbstractButton *hide = nullptr;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String("Hide Event")) hide = b;
        QVERIFY(hide);
        xdoClick(hide);
        QVERIFY(QTest::qWaitFor([&] { return HiddenEvents::all().contains(eventID); }, 60000));
        QVERIFY(QTest::qWaitFor(
            [&] { return !w.block(QDate(2026, 3, 10), QStringLiteral("Quarter planning")); }, 60000));
        // Hidden events are kept behind static functions, not in this world, and later rows look
        // for the same event.
        HiddenEvents::show(eventID);
        return;
    }

    // The sheet opens on the window's sheets, the popover gives way to it, and the sheet stays.
    QVERIFY(QTest::qWaitFor([&] { return w.sheets->count() == under + 1; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return !w.grid->popover()->isShown(); }, 60000));
    guiSettle(QApplication::doubleClickInterval() + 300);
    // Counted again after the pause, to catch a sheet that closes along with the popover.
    QCOMPARE(w.sheets->count(), under + 1);
    QWidget *sheet = w.sheets->top();
    QVERIFY(sheet && sheet->isVisible());
    // Each row gets its own picture: the row "share from get info" becomes
    // share-from-get-info.png.
    QProcess::execute(
        QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"),
         shots.file(QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
                    QStringLiteral(".png"))});
    // The sheet's type chooses the checks, and each branch then confirms that its row asked for
    // that sheet.
    if (auto *reschedule = qobject_cast<RescheduleSheet *>(sheet)) {
        QVERIFY(row == QLatin1String("Reschedule") || button == QLatin1String("Reschedule"));
        // "Close without moving" closes it and moves nothing.
        QCOMPARE(reschedule->closeButton()->accessibleName(), QStringLiteral("Close without moving"));
        xdoClick(reschedule->closeButton());
        QVERIFY(QTest::qWaitFor([&] { return w.sheets->count() == under; }, 60000));
        QVERIFY(w.block(QDate(2026, 3, 10), QStringLiteral("Quarter planning")));
    } else if (auto *share = qobject_cast<ShareSheet *>(sheet)) {
        QVERIFY(row == QLatin1String("Share") || button == QLatin1String("Share"));
        // Send hands the text to the mail composer and leaves the sheet open.
        QFile::remove(sent());
        QVERIFY(share->sendTile()->isEnabled());
        xdoClick(share->sendTile());
        // A file left by an earlier row was removed above, so its presence means the composer has
        // run for this click.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(sent()); }, 60000));
        guiSettle(ShareSheet::closeDelayMs + 300);
        QCOMPARE(w.sheets->count(), under + 1);
        QCOMPARE(w.sheets->top(), share);
        // Copy text shows "Copied" while the sheet stays, then the sheet closes by itself.
        QPointer<ShareSheet> guard(share);
        xdoClick(share->copyTextTile());
        // The guard turns null if the sheet is deleted during the wait, so the poll does not read
        // a dead pointer.
        QVERIFY(QTest::qWaitFor([&] { return guard && guard->copied() == ShareSheet::Copied::text; }, 60000));
        QCOMPARE(share->copyTextTile()->text(), QStringLiteral("Copied"));
        QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("Quarter planning\n")));
        QCOMPARE(w.sheets->count(), under + 1);
        QVERIFY(QTest::qWaitFor([&] { return w.sheets->count() == under; }, 60000));
    } else if (auto *duplicate = qobject_cast<AddEventSheet *>(sheet)) {
        QCOMPARE(row, QStringLiteral("Duplicate"));
        QCOMPARE(duplicate->titleText(), QStringLiteral("Quarter planning"));
        xdoClick(duplicate->cancelButton());
        QVERIFY(QTest::qWaitFor([&] { return w.sheets->count() == under; }, 60000));
    } else {
        QFAIL("an unexpected sheet opened");
    }
}

void gui_LandscapeGrid::mouseDragPages()
{
    GridStoreWorld world(sceneNow());
    addScene(world);
    test::ShotFolder shots(QStringLiteral("gui_LandscapeGrid"));
    GridWindow w(world.store());
    QVERIFY(w.open());
    const double page = w.grid->page().pageWidth;
    // Press on a block and drag left more than half a page: the next week comes, and no card opens.
    EventBlock *brunch = w.block(QDate(2026, 3, 14), QStringLiteral("Brunch"));
    QVERIFY(brunch);
    const QPoint from = brunch->mapToGlobal(QPoint(20, 20));
    xdoAt(from);
    xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    // Twelve small moves make a drag that reaches 0.6 of the page: with a width of 1200 each step
    // is 60 and the last ends at 720. Saturday is the sixth column of seven, which leaves room for
    // that to the left.
    for (int i = 1; i <= 12; ++i) {
        xdoAt(from - QPoint(int(page * 0.6 * i / 12), 0));
        QTest::qWait(15);
    }
    QVERIFY(QTest::qWaitFor([&] { return w.grid->paging().slideBox().x() < -page * 0.4; }, 60000));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(QStringLiteral("mid-drag.png"))});
    QTest::qWait(200);
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    // An exact list, so a page reported twice or a second page fails; the focus becomes the new
    // week's Monday.
    QVERIFY(QTest::qWaitFor([&] { return w.focused == QList<QDate>{QDate(2026, 3, 16)}; }, 60000));
    // The report can come while the page still slides, so rest is waited for before the page is
    // read.
    QVERIFY(QTest::qWaitFor(
        [&] { return w.grid->paging().slideBox().x() == 0 && !w.grid->paging().animating(); }, 60000));
    QCOMPARE(w.grid->page().firstDay, QDate(2026, 3, 16));
    QVERIFY(!w.grid->popped());

    // A drag that starts up or down never pages.
    const QPoint middle = w.grid->column(QDate(2026, 3, 18))->mapToGlobal(QPoint(30, 200));
    xdoAt(middle);
    xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    // The first move is 30 down and only 2 across, so the drag starts downward; the next goes as
    // far left as the drag that paged.
    xdoAt(middle + QPoint(2, 30));
    QTest::qWait(30);
    xdoAt(middle + QPoint(-int(page * 0.6), 40));
    QTest::qWait(30);
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    guiSettle(400);
    QCOMPARE(w.focused.size(), 1);
    QCOMPARE(w.grid->page().firstDay, QDate(2026, 3, 16));
}

void gui_LandscapeGrid::zoneMenuOnScreen()
{
    GridStoreWorld world(sceneNow());
    test::ShotFolder shots(QStringLiteral("gui_LandscapeGrid"));
    // Set before the window is made, so that the second zone is already stored when the grid is
    // built.
    Defaults::standard().setValue(QString::fromLatin1(GridPrefs::secondZoneKey),
                                  QStringLiteral("Asia/Tokyo"));
    Defaults::standard().setValue(QString::fromLatin1(GridPrefs::secondZonePreviousKey), QString());
    GridWindow w(world.store());
    QVERIFY(w.open());
    TesselMenu *zone = w.grid->zoneButton();
    QVERIFY(zone);
    xdoAt(zone->mapToGlobal(zone->rect().center()));
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return zone->isOpen(); }, 60000));
    guiSettle(300);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(QStringLiteral("zone-menu.png"))});
    // The whole menu stands on the screen, the undo row first.
    const QRect menu = zone->popover()->frameGeometry();
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(menu));
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(QTest::qWaitFor([&] { return !zone->isOpen(); }, 60000));
}

void gui_LandscapeGrid::demo()
{
    // An unset and an empty variable both skip.
    if (qEnvironmentVariableIsEmpty("TESSEL_GRID_DEMO")) QSKIP("TESSEL_GRID_DEMO is not set");
    GridStoreWorld world(sceneNow());
    addScene(world);
    GridWindow w(world.store());
    // The wait below ends when the window is closed, or after a day: 86,400,000 ms, which fits an
    // int.
    w.window.show();
    (void)QTest::qWaitFor([&] { return !w.window.isVisible(); }, 24 * 3600 * 1000);
}

QTEST_MAIN(gui_LandscapeGrid)
#include "gui_LandscapeGrid.moc"

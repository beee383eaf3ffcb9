/*
 * Drives the calendar's top bar with key presses, clicks and resizes, then checks what it shows
 * and what it reports. Each test builds a HomeWorld, writes the events it needs and only then
 * calls makeStore(), because the bar is built over the finished store. BarWindow shows the bar in
 * a window and turns its callbacks and its viewChanged signal into short strings in one list, so a
 * test can compare what happened and in which order. Width is the main input: the bar changes its
 * layout in steps as its room shrinks, and the widths used here are chosen to land on a known
 * step.
 */
#include "calendar/home/HomeWorld.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/CMList.h"
#include "calendar/menus/ShortcutRegistry.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/BarResultRow.h"
#include "calendar/shell/BarSearchField.h"
#include "calendar/shell/BarSearchResults.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/NavCapsule.h"
#include "calendar/shell/TourAnchor.h"
#include "calendar/shell/ViewPicker.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WideBarShot.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeEvent;
using test::HomeWorld;

namespace {
// A window holding a top bar over the world's store, as wide as asked.
struct BarWindow
{
    // The defaults give a plain bar: no insets, the week view, no invitations and an assistant
    // button. The tests count on the window being exposed by the time this returns, since
    // isVisible() is false for any child of a window that is not shown.
    BarWindow(HomeWorld &world, int width, double leading = 0, double trailing = 0, bool ask = true,
              const QString &view = QStringLiteral("week"), int badge = 0)
    {
        WideBar::Actions actions;
        actions.onToday = [this] { heard.append("today"); };
        actions.onSearch = [this] { heard.append("search"); };
        actions.onPick = [this](const Occurrence &o) { heard.append("pick " + o.title); };
        actions.onSearchAll = [this](const QString &q) { heard.append("all " + q); };
        // Leaving onAsk unset is how a test gets a bar without the assistant button; anchors()
        // relies on that.
        if (ask) actions.onAsk = [this] { heard.append("ask"); };
        bar = new WideBar(*world.store, view, badge, actions, leading, trailing, nullptr, &window);
        // The signal writes into the same list as the callbacks, so a view change followed by a
        // press on Today reads "view month", "today". The bar is the sender, so the connection
        // ends when the bar is destroyed.
        QObject::connect(bar, &WideBar::viewChanged, [this](const QString &v) { heard.append("view " + v); });
        window.resize(width, 600);
        // No layout manages the bar, so its geometry is set by hand. That also lets a test resize
        // the bar alone later on while the window keeps its size. It comes before show(), so the
        // first thing on screen already has the asked width.
        bar->setGeometry(0, 0, width, WideBar::barHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    }
    // Keys are sent to the window rather than to the bar or one of its controls, so a test passes
    // only if the bar's shortcuts answer from there.
    void press(const QKeySequence &keys) { QTest::keySequence(&window, keys); }
    // Parent of the bar, which is deleted along with it; nothing else may delete the bar.
    QWidget window;
    WideBar *bar = nullptr;
    QStringList heard;
};

QList<HomeEvent> twelvePlans()
{
    // Plan 0 falls on 12 March 2026 and Plan 11 on 23 March, one a day from 9 to 10 in Berlin. The
    // distinct days give the matches a definite order, which lets a test expect Plan 0 first, and
    // twelve is three more than the nine rows the results panel shows.
    QList<HomeEvent> list;
    for (int i = 0; i < 12; ++i)
        list.append({QStringLiteral("plan%1").arg(i), QStringLiteral("Plan %1").arg(i),
                     berlin(2026, 3, 12 + i, 9), berlin(2026, 3, 12 + i, 10)});
    return list;
}
} // namespace

class tst_WideBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    // Runs after every test function and every data row. The shot query is static, so one left set
    // would reach the bars that later tests build.
    void cleanup() { WideBarShot::query.reset(); }
    void compaction_data();
    void compaction();
    void fieldGivesWayFromItsLeadingEdge_data();
    void fieldGivesWayFromItsLeadingEdge();
    void unmeasuredBarIsFull();
    void unitAndUnknownViews_data();
    void unitAndUnknownViews();
    void badge_data();
    void badge();
    void ctrl3SetsMonthInEveryStep_data();
    void ctrl3SetsMonthInEveryStep();
    void ctrlFFocusesOrSearches();
    void anchors();
    void pillMenu();
    void twelveMatchesShowNine();
    void noMatchesSaysSo();
    void spacesOnlyShowNothing();
    void escapeAndClear();
    void scopeMenuChangesPlaceholderAndSaves();
    void narrowingKeepsTheQuery();
    void seeAllHandsTheQueryOver();
    void shotQueryShowsWithoutFocus();
};

void tst_WideBar::compaction_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("leading");
    QTest::addColumn<bool>("tight");
    QTest::addColumn<bool>("button");
    QTest::addColumn<bool>("narrow");
    QTest::addRow("room 1040 keeps the picker centred") << 1040 << 0.0 << false << false << false;
    QTest::addRow("room 1039.9 moves it into the row") << 1040 << 0.1 << true << false << false;
    QTest::addRow("insets count: 1100 with 80 leading") << 1100 << 80.0 << true << false << false;
    QTest::addRow("room 860 keeps the field") << 860 << 0.0 << true << false << false;
    QTest::addRow("room 859 gives the button") << 859 << 0.0 << true << true << false;
    QTest::addRow("room 600 keeps the segments") << 600 << 0.0 << true << true << false;
    QTest::addRow("room 599 gives the pill") << 599 << 0.0 << true << true << true;
}

// Checks the three step flags first and then the widgets that must follow from them. Field and
// search button exclude each other, as do the segmented picker and the pill, so one visible widget
// of each pair is expected at any width.
void tst_WideBar::compaction()
{
    QFETCH(int, width);
    QFETCH(double, leading);
    QFETCH(bool, tight);
    QFETCH(bool, button);
    QFETCH(bool, narrow);
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, width, leading);
    WideBar *bar = shot.bar;
    QCOMPARE(bar->barW(), double(width));
    QCOMPARE(bar->tight(), tight);
    QCOMPARE(bar->searchAsButton(), button);
    QCOMPARE(bar->narrow(), narrow);
    QCOMPARE(bar->searchField()->isVisible(), !button);
    QCOMPARE(bar->searchButton()->isVisible(), button);
    QCOMPARE(bar->pill()->isVisible(), narrow);
    QCOMPARE(bar->segmented()->isVisible(), !narrow);
    // The assistant drops its name with the field.
    QCOMPARE(bar->tiverisButton()->face().text.isEmpty(), button);
    // Whatever the step, the picker never runs under the field or the button.
    if (!narrow) {
        // The cast gives both branches of the conditional the common type QWidget *, which the
        // compiler cannot find by itself for two different widget classes.
        QWidget *search = button ? static_cast<QWidget *>(bar->searchButton()) : bar->searchField();
        QVERIFY(bar->segmented()->geometry().right() < search->x());
    }
    // The expected centre is the middle of the room between the paddings. For a width of 1040 with
    // no inset, left + right is padding + 1040 - padding, so the centre is 520 whatever the
    // padding is. One pixel of slack covers the integer halving.
    const QRect picker = bar->segmented()->geometry();
    const int left = WideBar::padding + int(leading);
    const int right = width - WideBar::padding;
    const bool centred = qAbs(picker.center().x() - (left + right) / 2) <= 1;
    // QRect::right() is the last pixel inside the rectangle, x + width - 1, so 1 is added to get
    // the edge from which the spacing is counted.
    const bool inRow = picker.x() == bar->nav()->geometry().right() + 1 + WideBar::spacing;
    if (!tight) {
        // Centred, unless its text is too wide to stay clear of the field there.
        QVERIFY(centred || inRow);
    } else if (!narrow) {
        // In the row, right after the navigation capsule.
        QCOMPARE(bar->segmented()->x(), bar->nav()->geometry().right() + 1 + WideBar::spacing);
    }
}

void tst_WideBar::fieldGivesWayFromItsLeadingEdge_data()
{
    // Waiting invitations bring up the badge button, which takes room from the same row, so the
    // field has to give way further than without it.
    QTest::addColumn<int>("badge");
    QTest::addRow("no invitations") << 0;
    QTest::addRow("three invitations waiting") << 3;
}

// At every width where the segmented picker shares the row with the search field, the field gives way
// from its leading edge: with text in it, the field and its clear button lie between the picker and
// the assistant button, the clear button at the field's trailing end.
void tst_WideBar::fieldGivesWayFromItsLeadingEdge()
{
    QFETCH(int, badge);
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, int(WideBar::tightRoom), 0, 0, true, QStringLiteral("week"), badge);
    WideBar *bar = shot.bar;
    BarSearchField *field = bar->searchField();
    field->edit()->setText(QStringLiteral("lunch"));
    // Walks every whole width from the narrowest that keeps the field up to one pixel short of the
    // centred layout. A failure therefore names the exact width at which controls start to
    // overlap, which a few sample widths could miss.
    for (int width = int(WideBar::buttonRoom); width < int(WideBar::tightRoom); ++width) {
        // Only the bar is resized; the window keeps the width it was built with. The checks follow
        // at once without running the event loop, so the bar must have placed its controls by the
        // time resize() returns.
        bar->resize(width, WideBar::barHeight);
        const QString at = QStringLiteral("at a width of %1").arg(width);
        QVERIFY2(bar->tight() && !bar->searchAsButton(), qPrintable(at));
        QVERIFY2(field->isVisible() && field->clearButton()->isVisible(), qPrintable(at));
        // The clear button sits inside the field, so its position is mapped into the bar's
        // coordinates before it is compared with the geometry of the field and the assistant
        // button.
        const QRect clear(field->clearButton()->mapTo(bar, QPoint(0, 0)), field->clearButton()->size());
        const QRect tiveris = bar->tiverisButton()->geometry();
        QVERIFY2(!clear.intersects(tiveris), qPrintable(at));
        QVERIFY2(field->geometry().right() < tiveris.left(), qPrintable(at));
        QVERIFY2(field->geometry().contains(clear), qPrintable(at));
        QVERIFY2(bar->segmented()->geometry().right() < field->x(), qPrintable(at));
        QVERIFY2(field->width() >= WideBar::minFieldWidth, qPrintable(at));
    }
}

// A bar that has not been given a size yet must start in its full layout. Its insets of 400 and
// 400 would leave a room of -800, far below every step, so a width of 0 has to count as not
// measured instead of as very narrow.
void tst_WideBar::unmeasuredBarIsFull()
{
    HomeWorld world;
    world.makeStore();
    WideBar bar(*world.store, QStringLiteral("week"), 0, {}, 400, 400);
    QCOMPARE(bar.barW(), 0.0);
    QVERIFY(!bar.tight());
    QVERIFY(!bar.searchAsButton());
    QVERIFY(!bar.narrow());
}

// The selected column is the index in the order day, week, month, quarter, year, which the
// segments and the pill's menu rows share. For a view the bar does not know, the wording falls
// back to week while -1 stands for no selection at all.
void tst_WideBar::unitAndUnknownViews_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<int>("selected");
    QTest::addRow("day") << "day"
                         << "day"
                         << "Day" << 0;
    QTest::addRow("week") << "week"
                          << "week"
                          << "Week" << 1;
    QTest::addRow("quarter") << "quarter"
                             << "quarter"
                             << "Quarter" << 3;
    QTest::addRow("unknown reads as week, selects nothing") << "agenda"
                                                            << "week"
                                                            << "Week" << -1;
}

// At a width of 500 the pill is the picker on show, yet the hidden segments are read too: both
// pickers must agree on the selection whichever of them is visible.
void tst_WideBar::unitAndUnknownViews()
{
    QFETCH(QString, view);
    QFETCH(QString, unit);
    QFETCH(QString, pill);
    QFETCH(int, selected);
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, 500, 0, 0, true, view);
    QCOMPARE(shot.bar->unit(), unit);
    QCOMPARE(shot.bar->nav()->previousButton()->accessibleName(), "Previous " + unit);
    QCOMPARE(shot.bar->nav()->nextButton()->toolTip(), "Next " + unit);
    QCOMPARE(shot.bar->pillFace()->face().text, pill);
    QCOMPARE(shot.bar->pill()->accessibleName(), "View, " + pill);
    const QList<ChromeButton *> segments = shot.bar->segmented()->segments();
    // With selected at -1 the comparison is false for every index, so the same loop also proves
    // that an unknown view leaves each segment unselected.
    for (int i = 0; i < segments.size(); ++i)
        QCOMPARE(AccessibleRole::selected(segments[i]), i == selected);
    // Stays -1 when no row is checked, which is the value expected for an unknown view. If several
    // rows were checked, the last one would count.
    int checked = -1;
    const CMItem::Section rows = shot.bar->pill()->sections().first();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].checked) checked = i;
    QCOMPARE(checked, selected);
}

// The rows stand on the edges of each rule: the button shows from 1 up, so 0 and -2 hide it, the
// singular is used for 1 alone, and the face gets its side padding of 3 with the second digit, so
// 9 has none and 10 has it.
void tst_WideBar::badge_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<qreal>("padding");
    QTest::addRow("none") << 0 << false << "" << 0.0;
    QTest::addRow("negative") << -2 << false << "" << 0.0;
    QTest::addRow("one") << 1 << true << "1 invitation waiting" << 0.0;
    QTest::addRow("two") << 2 << true << "2 invitations waiting" << 0.0;
    QTest::addRow("nine") << 9 << true << "9 invitations waiting" << 0.0;
    QTest::addRow("ten") << 10 << true << "10 invitations waiting" << 3.0;
}

void tst_WideBar::badge()
{
    QFETCH(int, count);
    QFETCH(bool, shown);
    QFETCH(QString, tooltip);
    QFETCH(qreal, padding);
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, 1200, 0, 0, true, QStringLiteral("week"), count);
    QCOMPARE(shot.bar->badgeButton()->isVisible(), shown);
    // A hidden badge has no wording or size to promise, so the rows for 0 and -2 end here.
    if (!shown) return;
    QCOMPARE(shot.bar->badgeButton()->toolTip(), tooltip);
    QCOMPARE(shot.bar->badgeButton()->accessibleName(),
             QStringLiteral("Notifications, %1 waiting").arg(count));
    QCOMPARE(shot.bar->badgeButton()->face().padding, padding);
    // The button must offer a target of at least 24 by 24, even when its number is a single digit
    // without padding.
    QVERIFY(shot.bar->badgeButton()->width() >= 24 && shot.bar->badgeButton()->height() >= 24);
    shot.bar->badgeButton()->click();
}

// One width for each layout: 1200 is above 1040, 1000 lies between 860 and 1040, 800 between 600
// and 860, and 560 is below 600.
void tst_WideBar::ctrl3SetsMonthInEveryStep_data()
{
    QTest::addColumn<int>("width");
    QTest::addRow("full") << 1200;
    QTest::addRow("tight") << 1000;
    QTest::addRow("button") << 800;
    QTest::addRow("narrow") << 560;
}

// The shortcuts must not depend on which picker or search control is visible, so the same presses
// are made in each layout. Comparing the whole list after Ctrl+3 also shows that the change was
// reported exactly once.
void tst_WideBar::ctrl3SetsMonthInEveryStep()
{
    QFETCH(int, width);
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, width);
    shot.press(QKeySequence(QStringLiteral("Ctrl+3")));
    QCOMPARE(shot.bar->view(), QStringLiteral("month"));
    QCOMPARE(shot.heard, QStringList{"view month"});
    shot.press(QKeySequence(QStringLiteral("Ctrl+T")));
    QCOMPARE(shot.heard.last(), QStringLiteral("today"));
    ShortcutRegistry &registry = ShortcutRegistry::of(shot.bar);
    // All seven keys must be held by the bar itself. A key held by a segment or the search field
    // would be tied to a control that some layouts hide.
    for (const char *key : {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+T", "Ctrl+F"})
        QCOMPARE(registry.holder(QKeySequence(QString::fromLatin1(key))), static_cast<QWidget *>(shot.bar));
}

// Ctrl+F has two outcomes. Where the field is visible it takes the focus and onSearch stays
// silent; at 800, where only the button is left, the same key calls onSearch.
void tst_WideBar::ctrlFFocusesOrSearches()
{
    HomeWorld world;
    world.makeStore();
    BarWindow wide(world, 1200);
    // A widget gets keyboard focus only in the active window, and the window system may grant that
    // late, which is why the focus is polled instead of checked once.
    wide.window.activateWindow();
    wide.press(QKeySequence(QStringLiteral("Ctrl+F")));
    QTRY_VERIFY(wide.bar->searchFocused());
    QVERIFY(wide.heard.isEmpty());
    BarWindow small(world, 800);
    small.press(QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(small.heard, QStringList{"search"});
}

void tst_WideBar::anchors()
{
    HomeWorld world;
    world.makeStore();
    {
        // The inner block destroys this window before the next one is built. TourAnchor::find()
        // takes a name and no window, so a bar still alive here could answer for "tiveris" below,
        // where nothing may be found.
        BarWindow shot(world, 1200);
        QCOMPARE(TourAnchor::find("nav"), static_cast<QWidget *>(shot.bar->nav()));
        QCOMPARE(TourAnchor::find("today"), static_cast<QWidget *>(shot.bar->nav()->todayButton()));
        QCOMPARE(TourAnchor::find("views"), static_cast<QWidget *>(shot.bar->segmented()));
        QCOMPARE(TourAnchor::find("search"), static_cast<QWidget *>(shot.bar->searchField()));
        QCOMPARE(TourAnchor::find("tiveris"), static_cast<QWidget *>(shot.bar->tiverisButton()));
        // Narrowing the bar to 800 swaps the field for the button, and the "search" anchor has to
        // move with it so that it points at a control the user can see.
        shot.bar->resize(800, WideBar::barHeight);
        QCOMPARE(TourAnchor::find("search"), static_cast<QWidget *>(shot.bar->searchButton()));
        QCOMPARE(shot.bar->nav()->todayButton()->toolTip(), QStringLiteral("Go to Today (Ctrl+T)"));
        QCOMPARE(shot.bar->searchButton()->toolTip(), QStringLiteral("Search (Ctrl+F)"));
        QCOMPARE(shot.bar->tiverisButton()->toolTip(),
                 QStringLiteral("Talk to Tiveris: say or type what you need"));
        QCOMPARE(shot.bar->segmented()->segments().first()->toolTip(), QStringLiteral("Day (Ctrl+1)"));
    }
    BarWindow quiet(world, 1200, 0, 0, false);
    QVERIFY(!quiet.bar->tiverisButton());
    QVERIFY(!TourAnchor::find("tiveris"));
    // The row ends with the search control.
    QCOMPARE(quiet.bar->searchField()->geometry().right() + 1, 1200 - WideBar::padding);
}

void tst_WideBar::pillMenu()
{
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, 560);
    QCOMPARE(shot.bar->pill()->qaID(), std::optional<QString>(QStringLiteral("widebarview")));
    QCOMPARE(shot.bar->pill()->panelWidth(), 190);
    // This is a copy of the rows as they were when the menu was read. After the action runs,
    // sections() is called again, because the check mark on Year appears in a fresh reading.
    const CMItem::Section rows = shot.bar->pill()->sections().first();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[4].title, QStringLiteral("Year"));
    rows[4].action();
    QCOMPARE(shot.bar->view(), QStringLiteral("year"));
    QCOMPARE(shot.bar->pillFace()->face().text, QStringLiteral("Year"));
    QVERIFY(shot.bar->pill()->sections().first()[4].checked);
}

// Follows one search from typing to picking. The panel stops at nine of the twelve matches and
// offers the rest through its last button, and Return without any arrow key picks the first row. A
// pick then leaves the bar as it was before: empty query, no focus, no panel.
void tst_WideBar::twelveMatchesShowNine()
{
    HomeWorld world;
    for (const HomeEvent &e : twelvePlans())
        world.write(e);
    world.makeStore();
    BarWindow shot(world, 1200);
    shot.bar->searchField()->edit()->setFocus();
    QTRY_VERIFY(shot.bar->searchFocused());
    QTest::keyClicks(shot.bar->searchField()->edit(), "plan");
    QVERIFY(shot.bar->resultsShown());
    BarSearchResults *results = shot.bar->results();
    QCOMPARE(results->rows().size(), 9);
    QVERIFY(results->seeAllButton()->isVisible());
    QCOMPARE(results->rows().first()->occurrence().title, QStringLiteral("Plan 0"));
    // The panel hangs 8 points under the field, trailing edges lined up.
    const QRect field(shot.bar->searchField()->mapTo(&shot.window, QPoint(0, 0)),
                      shot.bar->searchField()->size());
    // card() is relative to the panel, so the panel's position is added to compare it with the
    // field, which is mapped to the window above.
    const QRect card = results->card().translated(results->pos());
    QCOMPARE(card.right(), field.right());
    QCOMPARE(card.top(), field.bottom() + 1 + 8);
    QCOMPARE(card.width(), 340);
    // Typed letter by letter into a shown panel, the rows still stand one under the other at their
    // full height, all inside the card.
    int below = 0;
    // The variable below holds the first free pixel under the previous row. A row that starts
    // above it would overlap, and one squeezed by the layout would fail the comparison with its
    // size hint.
    for (BarResultRow *row : results->rows()) {
        QVERIFY(row->isVisibleTo(results));
        QCOMPARE(row->height(), row->sizeHint().height());
        QVERIFY(row->y() >= below);
        below = row->geometry().bottom() + 1;
    }
    QVERIFY(results->seeAllButton()->geometry().bottom() < results->card().height());
    QTest::keyClick(shot.bar->searchField()->edit(), Qt::Key_Return);
    QCOMPARE(shot.heard, QStringList{"pick Plan 0"});
    QCOMPARE(shot.bar->query(), QString());
    QVERIFY(!shot.bar->searchFocused());
    QVERIFY(!shot.bar->resultsShown());
}

// The message quotes the query exactly as typed, including the spaces at both ends. The second
// round of typing goes on after the trailing space, so the text becomes " Zebra and a longer
// title".
void tst_WideBar::noMatchesSaysSo()
{
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, 1200);
    shot.bar->searchField()->edit()->setFocus();
    QTRY_VERIFY(shot.bar->searchFocused());
    QTest::keyClicks(shot.bar->searchField()->edit(), " Zebra ");
    QCOMPARE(shot.bar->results()->emptyText(),
             QString::fromUtf8("Nothing matches “ Zebra ” in the weeks around today."));
    QVERIFY(!shot.bar->results()->seeAllButton()->isVisible());
    // A query that takes the words onto a second line: the card is tall enough for every line.
    QTest::keyClicks(shot.bar->searchField()->edit(), "and a longer title");
    const BarSearchResults *results = shot.bar->results();
    QCOMPARE(results->emptyText(),
             QString::fromUtf8("Nothing matches “ Zebra and a longer title” in the weeks around today."));
    const QList<ChromeText *> texts = results->findChildren<ChromeText *>();
    // The panel has several possible texts, so the label is found by its content and not by its
    // place among the children.
    const auto said = std::find_if(texts.cbegin(), texts.cend(),
                                   [&](const ChromeText *t) { return t->text() == results->emptyText(); });
    QVERIFY(said != texts.cend());
    // Makes sure the message really needs more than its minimum height at this width. If it fitted
    // on one line, the height comparison that follows would prove nothing about wrapped text.
    QVERIFY((*said)->heightForWidth((*said)->width()) > (*said)->minimumSizeHint().height());
    QCOMPARE((*said)->height(), (*said)->heightForWidth((*said)->width()));
    QVERIFY((*said)->geometry().bottom() < results->card().height());
}

// The twelve plans are there so that an empty panel cannot be explained by an empty calendar. A
// query of spaces counts as none: no panel opens, and Return neither picks an event nor hands the
// query over.
void tst_WideBar::spacesOnlyShowNothing()
{
    HomeWorld world;
    for (const HomeEvent &e : twelvePlans())
        world.write(e);
    world.makeStore();
    BarWindow shot(world, 1200);
    shot.bar->searchField()->edit()->setFocus();
    QTRY_VERIFY(shot.bar->searchFocused());
    QTest::keyClicks(shot.bar->searchField()->edit(), "   ");
    QVERIFY(!shot.bar->resultsShown());
    QTest::keyClick(shot.bar->searchField()->edit(), Qt::Key_Return);
    QVERIFY(shot.heard.isEmpty());
}

// The two ways to empty the field differ in the focus: the clear button keeps it so the user can
// type again, while Escape gives it up.
void tst_WideBar::escapeAndClear()
{
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, 1200);
    QLineEdit *edit = shot.bar->searchField()->edit();
    edit->setFocus();
    QTRY_VERIFY(shot.bar->searchFocused());
    QTest::keyClicks(edit, "abc");
    shot.bar->searchField()->clearButton()->click();
    QCOMPARE(edit->text(), QString());
    QVERIFY(shot.bar->searchFocused());
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(edit->text(), QString());
    QVERIFY(!shot.bar->searchFocused());
}

void tst_WideBar::scopeMenuChangesPlaceholderAndSaves()
{
    HomeWorld world;
    world.makeStore();
    BarWindow shot(world, 1200);
    BarSearchField *field = shot.bar->searchField();
    QCOMPARE(field->edit()->placeholderText(), QStringLiteral("Search"));
    QCOMPARE(field->scopeMenu()->qaID(), std::optional<QString>(QStringLiteral("search-scope")));
    const CMItem::Section rows = field->scopeMenu()->sections().first();
    QStringList ids;
    for (const CMItem &row : rows)
        ids.append(row.id);
    QCOMPARE(ids, (QStringList{"scope-title", "scope-place", "scope-people", "scope-all"}));
    // The usage record may already hold entries, so its length is noted first and only what was
    // added after it is compared.
    const QStringList before = Usage::recorded();
    // Row 1 is "scope-place". Its action has to update everything that shows the scope, store the
    // choice, count one use and send the focus back to the field, which is polled because it may
    // arrive after the action returns.
    rows[1].action();
    QCOMPARE(field->edit()->placeholderText(), QStringLiteral("Search place"));
    QCOMPARE(field->scopeMenu()->toolTip(), QStringLiteral("Search in: Place"));
    QCOMPARE(field->scopeMenu()->accessibleName(), QStringLiteral("Search in Place"));
    QCOMPARE(field->scopeFace()->face().ink, Theme::accent());
    QCOMPARE(SearchScope::saved(), SearchScope::place);
    QCOMPARE(Usage::recorded().mid(before.size()), QStringList{"search.scope"});
    QTRY_VERIFY(shot.bar->searchFocused());
}

// Shrinking the bar to 800 hides the field and its panel but must not throw the text away, so
// widening it to 1200 brings the same query back.
void tst_WideBar::narrowingKeepsTheQuery()
{
    HomeWorld world;
    for (const HomeEvent &e : twelvePlans())
        world.write(e);
    world.makeStore();
    BarWindow shot(world, 1200);
    shot.bar->searchField()->edit()->setFocus();
    QTRY_VERIFY(shot.bar->searchFocused());
    QTest::keyClicks(shot.bar->searchField()->edit(), "plan");
    QVERIFY(shot.bar->resultsShown());
    shot.bar->resize(800, WideBar::barHeight);
    QVERIFY(!shot.bar->searchField()->isVisible());
    QVERIFY(!shot.bar->resultsShown());
    shot.bar->resize(1200, WideBar::barHeight);
    QCOMPARE(shot.bar->query(), QStringLiteral("plan"));
}

void tst_WideBar::seeAllHandsTheQueryOver()
{
    HomeWorld world;
    for (const HomeEvent &e : twelvePlans())
        world.write(e);
    world.makeStore();
    BarWindow shot(world, 1200);
    shot.bar->searchField()->edit()->setFocus();
    QTRY_VERIFY(shot.bar->searchFocused());
    // The trailing space is deliberate: the query goes to onSearchAll as typed, so "all " and
    // "plan " give "all plan ".
    QTest::keyClicks(shot.bar->searchField()->edit(), "plan ");
    shot.bar->results()->seeAllButton()->click();
    QCOMPARE(shot.heard, QStringList{"all plan "});
    QCOMPARE(shot.bar->query(), QString());
    QVERIFY(!shot.bar->searchFocused());
    // A click on a row picks that row.
    shot.bar->searchField()->edit()->setFocus();
    QTRY_VERIFY(shot.bar->searchFocused());
    // Among Plan 0 to Plan 11 only one title contains "plan 3", so the first row is sure to be
    // Plan 3. The list still holds the entry from the see-all click, hence the check on its last
    // entry.
    QTest::keyClicks(shot.bar->searchField()->edit(), "plan 3");
    BarResultRow *row = shot.bar->results()->rows().first();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QCOMPARE(shot.heard.last(), QStringLiteral("pick Plan 3"));
}

void tst_WideBar::shotQueryShowsWithoutFocus()
{
    HomeWorld world;
    world.write({"t", "test drive", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    world.makeStore();
    // Set before the window is built, so the bar already has its query when it is first shown. The
    // panel then opens without the focus that the typed searches above wait for.
    WideBarShot::query = QStringLiteral("test");
    BarWindow shot(world, 1200);
    QCOMPARE(shot.bar->query(), QStringLiteral("test"));
    QVERIFY(!shot.bar->searchFocused());
    QVERIFY(shot.bar->resultsShown());
    QCOMPARE(shot.bar->results()->rows().size(), 1);
}

QTEST_MAIN(tst_WideBar)
#include "tst_WideBar.moc"

/*
 * Exercises the landscape grid as a whole: its pages, header, all-day strip, event card, menus,
 * now line and right-hand hours. Tests build a GridOwner over the store in m_world, act on its
 * grid, and read both the grid's state and what its callbacks left in the owner, such as opened,
 * added or focused. The present comes from the world's clock, so labels and zone names are checked
 * at fixed moments. Events and preferences meant for the first layout are put in place before the
 * owner is built. Slides are read once right after they begin and again when
 * Spring::stepUntilIdle() has run them out.
 */
#include "GridOwner.h"
#include "GridScene.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/grids/AllDayBar.h"
#include "calendar/grids/AllDayStrip.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/DayHeaderCell.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/EventPopover.h"
#include "calendar/grids/FloatingButton.h"
#include "calendar/grids/GridAccessible.h"
#include "calendar/grids/GridNowLine.h"
#include "calendar/grids/HeaderWeather.h"
#include "calendar/grids/HourLines.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/ZoneLabel.h"
#include "calendar/look/EventSkin.h"
#include "calendar/look/Format.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/shell/TourAnchor.h"
#include "calendar/understanding/TravelBadge.h"
#include "calendar/weather/WeatherStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

namespace {
// Counts one widget's paint events and gathers the regions they paint.
class PaintWatch : public QObject
{
public:
    // Watches through an event filter, so the widget's own painting is unchanged and no subclass
    // is needed.
    explicit PaintWatch(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override
    {
        // The QPointer turns null when the widget dies first, which makes either order of
        // destruction possible.
        if (m_widget) m_widget->removeEventFilter(this);
    }
    int paints = 0;
    // The union of the painted regions since the last clear(), in the watched widget's own
    // coordinates.
    QRegion region;
    void clear()
    {
        paints = 0;
        region = QRegion();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent *>(event)->region();
        }
        // Returning false passes the event on; returning true would swallow the paint and leave
        // the widget blank.
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};
} // namespace

class tst_LandscapeGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void daysByWidth_data();
    void daysByWidth();
    void weekAndDayPages();
    void firstScroll_data();
    void firstScroll();
    void todayPingScrollsToThePresent();
    void allDayLabelFollowsTheStrip();
    void compactAndWideChrome();
    void floatingButtons();
    void neighbourPagesAreOutOfReach();
    void clicksOpenTheCardOrTheOwner();
    void doubleClickOnReadOnlyOpensTheCard();
    void rightClickMenus();
    void newEventAtTheClickedSlot_data();
    void newEventAtTheClickedSlot();
    void copyDayAsText_data();
    void copyDayAsText();
    void nowLineFadesWithTheSlide();
    void ownerFocusSlides_data();
    void ownerFocusSlides();
    void committedPageIsEchoedWithoutSlide();
    void zoneMenuMovesTheRightHours();
    void zoneButtonNamesTheShownDays_data();
    void zoneButtonNamesTheShownDays();
    void rightHoursFollowTheShownDays_data();
    void rightHoursFollowTheShownDays();
    void weatherInTheHeader();
    void hourLabelGivesWayToTheNowLine();
    void aMinuteRepaintsOnlyTheNowLine();
    void overflowMenuOpensTheEvent();

private:
    std::unique_ptr<GridStoreWorld> m_world;
};

void tst_LandscapeGrid::initTestCase()
{
    // The zone must be Berlin before any local time is formed: the expected hours, the clock
    // changes and the right-edge zone name all build on it.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QFont font = QApplication::font();
    // Pins the font at 10 points, whatever size the desktop sets, before a grid is laid out.
    font.setPointSizeF(10);
    QApplication::setFont(font);
}

void tst_LandscapeGrid::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
}

void tst_LandscapeGrid::cleanup()
{
    // These three are shared by the whole process and outlive a test. A forecast left behind, for
    // instance, would put weather into the headers of the tests that follow.
    MotionPreference::setOverrideForTests(std::nullopt);
    TravelMode::shared().setKindsForTests({});
    WeatherStore::shared().setForecast(std::nullopt);
    m_world.reset();
}

void tst_LandscapeGrid::daysByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("days");
    // 525 and 526 stand on either side of a step, so a change of a single pixel in the rule for
    // column widths shows up here.
    QTest::addRow("525: 3") << 525 << 3;
    QTest::addRow("526: 4") << 526 << 4;
    QTest::addRow("880: 7") << 880 << 7;
}

void tst_LandscapeGrid::daysByWidth()
{
    QFETCH(int, width);
    QFETCH(int, days);
    GridOwner owner(m_world->store(), std::nullopt, false, true, {width, 500});
    QCOMPARE(owner.grid->page().dayCount, days);
    // The strip holds the page before, the page in view and the page after, so 4 days in view mean
    // 12 columns.
    QCOMPARE(owner.grid->page().stripDays.size(), 3 * days);
    // Not a week: the page starts on the focus day.
    QCOMPARE(owner.grid->page().firstDay, days == 7 ? QDate(2026, 3, 9) : QDate(2026, 3, 11));
    for (const QDate &day : owner.grid->page().stripDays)
        QVERIFY(owner.grid->column(day));
}

void tst_LandscapeGrid::weekAndDayPages()
{
    addScene(*m_world);
    GridOwner week(m_world->store(), 7, true, false);
    QCOMPARE(week.grid->page().firstDay, QDate(2026, 3, 9));
    QCOMPARE(week.grid->page().pageDays.last(), QDate(2026, 3, 15));
    // The focused day is today: only today's mark.
    QVERIFY(week.grid->headerCell(QDate(2026, 3, 11))->look().today);
    QVERIFY(!week.grid->headerCell(QDate(2026, 3, 11))->look().focused);
    // The anchor is looked up while this week grid is the only one in the test; the day grid is
    // built afterwards.
    QCOMPARE(TourAnchor::find(QStringLiteral("days")), week.grid->headerRow());
    GridOwner day(m_world->store(), 1, true, false, {700, 800});
    QCOMPARE(day.grid->page().pageDays, QList<QDate>{QDate(2026, 3, 11)});
    // The overnight deploy stands in Thursday's and Friday's columns.
    QVERIFY(week.block(QDate(2026, 3, 12), QStringLiteral("Late deploy")));
    QVERIFY(week.block(QDate(2026, 3, 13), QStringLiteral("Late deploy")));
    // Friday's piece still gives the start of the whole event, 10 PM on Thursday, and not midnight
    // where the piece begins.
    QCOMPARE(week.block(QDate(2026, 3, 13), QStringLiteral("Late deploy"))->timeText(),
             QStringLiteral("10 PM"));
    QVERIFY(Usage::recorded().contains(QStringLiteral("view.landscape")));
}

void tst_LandscapeGrid::firstScroll_data()
{
    QTest::addColumn<bool>("fitHours");
    QTest::addColumn<int>("dayStarts");
    QTest::addColumn<int>("row");
    QTest::addRow("wide, 8") << true << 8 << 8;
    QTest::addRow("wide, 25 goes to 23") << true << 25 << 23;
    QTest::addRow("wide, -3 goes to 0") << true << -3 << 0;
    // The compact grid goes by the clock and ignores the preference: a day starting at 8 still
    // gives row 9.
    QTest::addRow("compact: the hour before now") << false << 8 << 9;
}

void tst_LandscapeGrid::firstScroll()
{
    QFETCH(bool, fitHours);
    QFETCH(int, dayStarts);
    QFETCH(int, row);
    // Stored before the grid exists because the first scroll reads it once. The end of this test
    // shows that a later value is not picked up.
    Defaults::standard().setValue(QString::fromLatin1(GridPrefs::dayStartsKey), dayStarts);
    GridOwner owner(m_world->store(), 7, fitHours, false);
    // Retried because the first scroll may need the event loop to run before it happens.
    QTRY_COMPARE(owner.grid->scrolledTo(), row);
    const QScrollBar *bar = owner.grid->hourArea()->verticalScrollBar();
    // A late row such as 23 cannot reach the top of the view, since the bar ends where the last
    // hour meets the bottom edge; hence the smaller of the two values.
    QCOMPARE(bar->value(), std::min(int(std::lround(row * owner.grid->hourH())), bar->maximum()));
    // A later change of the preference does not scroll again.
    Defaults::standard().setValue(QString::fromLatin1(GridPrefs::dayStartsKey), 3);
    QCoreApplication::processEvents();
    QCOMPARE(owner.grid->scrolledTo(), row);
}

void tst_LandscapeGrid::todayPingScrollsToThePresent()
{
    Spring::Stepped stepped;
    // Forty minutes past midnight leaves no earlier row to show above the present, so the target
    // has to stop at 0 and not turn negative.
    m_world->setNow(at(2026, 3, 11, 0, 40));
    GridOwner owner(m_world->store(), 7, true, false);
    // Puts the grid on a page of its own, away from the owner's focus, so that there is something
    // for the ping to clear.
    owner.grid->paging().setStart(QDate(2026, 3, 23));
    QCOMPARE(owner.grid->page().firstDay, QDate(2026, 3, 23));
    // The ping is a counter and a changed value is the request. It drops the grid's own start,
    // which brings back the focus week of 9 March, and picks the row to scroll to.
    owner.grid->setTodayPing(1);
    QVERIFY(!owner.grid->start());
    QCOMPARE(owner.grid->page().firstDay, QDate(2026, 3, 9));
    QCOMPARE(owner.grid->scrolledTo(), 0);
    Spring::stepUntilIdle();
    QCOMPARE(owner.grid->hourArea()->verticalScrollBar()->value(), 0);
    // The same counter again asks for nothing.
    m_world->setNow(at(2026, 3, 11, 15, 10));
    owner.grid->setTodayPing(1);
    QCOMPARE(owner.grid->scrolledTo(), 0);
    owner.grid->setTodayPing(2);
    // At 15:10 the row is 12, which keeps three hours above the present one in view.
    QCOMPARE(owner.grid->scrolledTo(), 12);
}

void tst_LandscapeGrid::allDayLabelFollowsTheStrip()
{
    m_world->add({"lunch", "Lunch", at(2026, 3, 11, 12), at(2026, 3, 11, 13)});
    GridOwner owner(m_world->store(), 7, true, false);
    // A timed event alone needs no strip, so the label is absent and the height is zero.
    QVERIFY(!owner.grid->allDayLabelShown());
    QCOMPARE(owner.grid->allDayHeight(), 0);
    // One all-day item on the next page, not yet in view, shows the label and the rule.
    m_world->add(
        {"next", "Next week", QDate(2026, 3, 17).startOfDay(), QDate(2026, 3, 18).startOfDay(), true});
    m_world->reload();
    QVERIFY(owner.grid->allDayLabelShown());
    QCOMPARE(owner.grid->allDayHeight(), 32);
    const QList<AllDayBar *> bars = owner.grid->allDayStrip()->bars();
    QCOMPARE(bars.size(), 1);
    // Drawn, but out of reach of assistive technology while its page is not in view.
    QVERIFY(GridAccessible::hidden(bars.first()));
}

void tst_LandscapeGrid::compactAndWideChrome()
{
    // 844 pixels lie between the widths for 4 and 7 days, so with no fixed count this grid shows
    // less than a week. It has the month in the corner and gives up no room on the right.
    GridOwner compact(m_world->store(), std::nullopt, false, true, {844, 390});
    QVERIFY(compact.grid->monthLabel()->isVisible());
    QCOMPARE(compact.grid->monthLabel()->text(), QStringLiteral("MAR"));
    QVERIFY(!compact.grid->zoneButton());
    QCOMPARE(compact.grid->trailing(), 0.0);
    GridOwner wide(m_world->store(), 7, true, false);
    QVERIFY(!wide.grid->monthLabel()->isVisible());
    QVERIFY(wide.grid->zoneButton());
    QCOMPARE(wide.grid->zoneButton()->accessibleName(), QStringLiteral("Time zone on the right edge, ") +
                                                            QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    QCOMPARE(TourAnchor::find(QStringLiteral("zone")), wide.grid->zoneButton());
    QCOMPARE(wide.grid->trailing(), 54.0);
    // The month text follows the default locale at the moment of the call. init() sets the locale
    // back to US English before the next test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(LandscapeGrid::monthText({QDate(2026, 3, 30)}), QStringLiteral("MÄR"));
    QCOMPARE(LandscapeGrid::monthText({}), QString());
}

void tst_LandscapeGrid::floatingButtons()
{
    GridOwner bare(m_world->store(), 7, true, false);
    QVERIFY(!bare.grid->floatingLayer());
    GridOwner owner(m_world->store(), std::nullopt, false, true, {844, 390});
    QVERIFY(owner.grid->todayButton() && owner.grid->addButton());
    QCOMPARE(owner.grid->todayButton()->size(), QSize(44, 44));
    QCOMPARE(owner.grid->todayButton()->accessibleName(), QStringLiteral("Go to today"));
    QCOMPARE(owner.grid->addButton()->accessibleName(), QStringLiteral("Add an event"));
    const QRect layer = owner.grid->floatingLayer()->geometry();
    // QRect::right() is the last pixel inside, one less than left plus width. A margin of 16
    // therefore puts it at 844 - 16 - 1 = 827, and the bottom, with a margin of 10, at 379.
    QCOMPARE(layer.right(), 844 - 16 - 1);
    QCOMPARE(layer.bottom(), 390 - 10 - 1);
    // The today button shows today's day whatever page is in view, and clears the grid's own page first.
    owner.grid->paging().setStart(QDate(2026, 4, 20));
    QCOMPARE(FloatingButton::todayText(), QStringLiteral("11"));
    // The clicks land two pixels inside opposite corners, here and on the add button, so the full
    // 44 by 44 square has to respond.
    QTest::mouseClick(owner.grid->todayButton(), Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(owner.todays, 1);
    QVERIFY(!owner.startWhenToday);
    QTest::mouseClick(owner.grid->addButton(), Qt::LeftButton, {}, QPoint(42, 42));
    // The add button has no slot to go by and offers midnight on the first day in view, in the
    // grid's zone.
    QCOMPARE(owner.added, QList<QDateTime>{owner.grid->page().firstDay.startOfDay(owner.grid->zone())});
}

void tst_LandscapeGrid::neighbourPagesAreOutOfReach()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    // Sunday 8 March is the last day of the page before and Monday the 9th the first one in view,
    // so the two columns are neighbours on either side of the page edge.
    DayColumn *previous = owner.grid->column(QDate(2026, 3, 8));
    DayColumn *shown = owner.grid->column(QDate(2026, 3, 9));
    QVERIFY(previous && shown);
    QVERIFY(GridAccessible::hidden(previous));
    QVERIFY(!GridAccessible::hidden(shown));
    // Asked of Qt's accessibility interface as well, because that state is what a screen reader
    // gets, whatever the grid's own helper says.
    QVERIFY(QAccessible::queryAccessibleInterface(previous)->state().invisible);
    QVERIFY(!QAccessible::queryAccessibleInterface(shown)->state().invisible);
    // The rule reaches below the columns: a block on next week's Monday is hidden too, and so is
    // that day's header.
    EventBlock *standup = owner.block(QDate(2026, 3, 16), QStringLiteral("Standup"));
    QVERIFY(standup);
    QVERIFY(QAccessible::queryAccessibleInterface(standup)->state().invisible);
    QVERIFY(GridAccessible::hidden(owner.grid->headerCell(QDate(2026, 3, 16))));
    QCOMPARE(owner.grid->headerCell(QDate(2026, 3, 9))->accessibleName(),
             QStringLiteral("Monday, March 9, 2026"));
}

void tst_LandscapeGrid::clicksOpenTheCardOrTheOwner()
{
    addScene(*m_world);
    GridOwner wide(m_world->store(), 7, true, false);
    EventBlock *a = wide.block(QDate(2026, 3, 10), QStringLiteral("Quarter planning"));
    EventBlock *b = wide.block(QDate(2026, 3, 10), QStringLiteral("Focus time"));
    QVERIFY(a && b);
    // In the wide grid a click opens the card inside the grid and leaves the owner's list empty;
    // in the compact grid further down, the same click goes to the owner and opens no card.
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(wide.grid->popover()->isShown());
    QVERIFY(qobject_cast<EventDetailView *>(wide.grid->popover()->content()));
    QCOMPARE(wide.grid->popped()->title, QStringLiteral("Quarter planning"));
    // Waits out the double-click interval, so that the next press cannot be taken as the second
    // half of a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    // Clicking another block moves the card to it.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(wide.grid->popped()->title, QStringLiteral("Focus time"));
    // The content is fetched again because moving the card to another block may have replaced the
    // view.
    auto *card = qobject_cast<EventDetailView *>(wide.grid->popover()->content());
    QVERIFY(card);
    QCOMPARE(card->occurrence().title, QStringLiteral("Focus time"));
    QVERIFY(card->compact());
    QVERIFY(wide.opened.isEmpty());
    // Escape dismisses it.
    QTest::keyClick(wide.grid->popover()->popup(), Qt::Key_Escape);
    QVERIFY(!wide.grid->popped());
    QVERIFY(!wide.grid->popover()->isShown());

    GridOwner compact(m_world->store(), std::nullopt, false, true, {844, 390});
    EventBlock *retro = compact.block(QDate(2026, 3, 11), QStringLiteral("Retro"));
    QVERIFY(retro);
    QTest::mouseClick(retro, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(compact.opened, QList<QString>{QStringLiteral("Retro")});
    QVERIFY(!compact.grid->popped());
    // Without wide mode a double click does nothing beyond the click it contains.
    QTest::mouseDClick(retro, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!compact.grid->popped());
}

void tst_LandscapeGrid::doubleClickOnReadOnlyOpensTheCard()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    // Someone else organizes the budget sync: the person may answer it but not change it.
    EventBlock *sync = owner.block(QDate(2026, 3, 11), QStringLiteral("Budget sync"));
    QVERIFY(sync);
    const std::optional<EventRecord> syncEvent = m_world->store().event(sync->occurrence());
    // Checks the premise first: if the event were editable, the double click below would rightly
    // open the editor and the test would say nothing about read-only events.
    QVERIFY(syncEvent && !EventInspector::canEdit(*syncEvent));
    // A real double click begins with a plain one, so the card is already open when the second
    // press arrives and must stay as it is.
    QTest::mouseClick(sync, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseDClick(sync, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(owner.grid->popped());
    QVERIFY(!owner.grid->editing());
    QVERIFY(qobject_cast<EventDetailView *>(owner.grid->popover()->content()));
    // The editor's way, for an event the person's own calendar holds, and its Details back to the card.
    EventBlock *retro = owner.block(QDate(2026, 3, 11), QStringLiteral("Retro"));
    QVERIFY(retro);
    const std::optional<EventRecord> retroEvent = m_world->store().event(retro->occurrence());
    QVERIFY(retroEvent && EventInspector::canEdit(*retroEvent));
    // Calls the handler directly, without mouse events, so the step from card to editor does not
    // depend on click timing.
    owner.grid->doubleClickBlock(retro->occurrence(), true);
    QVERIFY(owner.grid->editing());
    QCOMPARE(QString::fromLatin1(owner.grid->popover()->content()->metaObject()->className()),
             QStringLiteral("tessel::calendar::EventInspector"));
    // Goes back from the editor to the card in the same popover; closePopover() then ends both.
    owner.grid->showCard();
    QVERIFY(!owner.grid->editing());
    QVERIFY(qobject_cast<EventDetailView *>(owner.grid->popover()->content()));
    owner.grid->closePopover();
    QVERIFY(!owner.grid->popover()->isShown());
}

void tst_LandscapeGrid::rightClickMenus()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    DayColumn *monday = owner.grid->column(QDate(2026, 3, 9));
    // The caller owns the menu and deletes it. It is not shown here: triggering an action is
    // enough to run its handler.
    QMenu *menu = monday->makeMenu();
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("New Event"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Copy Day as Text"));
    QVERIFY(!menu->actions().at(0)->icon().isNull());
    menu->actions().at(0)->trigger();
    // Without a pointer position the new event falls back to the start of the day;
    // newEventAtTheClickedSlot() covers the case with one.
    QCOMPARE(owner.added, QList<QDateTime>{QDate(2026, 3, 9).startOfDay(owner.grid->zone())});
    delete menu;
    // A block's menu: Get Info closes any card and hands the event to the owner.
    EventBlock *lunch = owner.block(QDate(2026, 3, 9), QStringLiteral("Lunch with Ana"));
    // Opens the card first, so that the check below can see Get Info close it.
    owner.grid->clickBlock(lunch->occurrence());
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), lunch->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(lunch, &event);
    // The search stays with the grid's direct children, where the block's menu is parented, and so
    // passes over menus that belong to widgets further down.
    auto *eventMenu = owner.grid->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(eventMenu);
    eventMenu->actions().first()->trigger();
    QVERIFY(!owner.grid->popped());
    QCOMPARE(owner.opened, QList<QString>{QStringLiteral("Lunch with Ana")});
    eventMenu->close();
}

void tst_LandscapeGrid::newEventAtTheClickedSlot_data()
{
    QTest::addColumn<double>("hour");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDateTime>("start");
    const QTimeZone berlin("Europe/Berlin");
    const QDate tuesday(2026, 3, 17);
    QTest::addRow("early in an hour") << 14.1 << tuesday << QDateTime(tuesday, QTime(14, 0), berlin);
    // The slot is rounded down to the half hour: 14.9 is 14:54 and gives 14:30, just as 14.1 is
    // 14:06 and gives 14:00.
    QTest::addRow("late in an hour") << 14.9 << tuesday << QDateTime(tuesday, QTime(14, 30), berlin);
    QTest::addRow("the first half hour") << 0.2 << tuesday << QDateTime(tuesday, QTime(0, 0), berlin);
    QTest::addRow("the last half hour") << 23.8 << tuesday << QDateTime(tuesday, QTime(23, 30), berlin);
    // Berlin shows 02:00-03:00 twice on 25 October 2026: its row is the first pass, as a file reads it.
    QTest::addRow("the hour shown twice")
        << 2.6 << QDate(2026, 10, 25) << QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc());
    // It skips 02:00-03:00 on 28 March 2027: the offset before the change, the moment after the gap.
    QTest::addRow("the hour skipped")
        << 2.6 << QDate(2027, 3, 28) << QDateTime(QDate(2027, 3, 28), QTime(1, 30), QTimeZone::utc());
}

void tst_LandscapeGrid::newEventAtTheClickedSlot()
{
    QFETCH(double, hour);
    QFETCH(QDate, day);
    QFETCH(QDateTime, start);
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    // Columns exist for the days in the strip, so the page has to move to the day before its
    // column can be asked for.
    owner.grid->setFocusDate(day);
    // The menu of empty space hands the owner the start of the half hour under the pointer.
    DayColumn *column = owner.grid->column(day);
    QVERIFY(column && column->height() > 0);
    // Turns the hour into a height in the column, a day being the full height: 14.9 lies at
    // 14.9/24 of the way down.
    QMenu *menu = column->makeMenu(int(hour * column->height() / 24));
    menu->actions().at(0)->trigger();
    delete menu;
    QCOMPARE(owner.added, QList<QDateTime>{start});
}

void tst_LandscapeGrid::copyDayAsText_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::addRow("an all-day-only day lists its all-day line")
        << QDate(2026, 3, 15) << QStringLiteral("Sunday, March 15, 2026\nAll day  Trip to the coast");
    QTest::addRow("an empty day") << QDate(2026, 3, 17)
                                  << QStringLiteral("Tuesday, March 17, 2026\nNothing scheduled");
    // The overnight event is listed under the day it starts, and its end names the weekday because
    // it falls on another date.
    QTest::addRow("all-day first, then the timed")
        << QDate(2026, 3, 12)
        << QStringLiteral("Thursday, March 12, 2026\nAll day  Holiday\n10 PM to Fri 2 AM  Late deploy");
}

void tst_LandscapeGrid::copyDayAsText()
{
    QFETCH(QDate, day);
    QFETCH(QString, text);
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    QMenu *menu = owner.grid->column(day)->makeMenu();
    // Action 1 is Copy Day as Text, an order that rightClickMenus() checks. It replaces the
    // clipboard's contents, so each row reads its own result.
    menu->actions().at(1)->trigger();
    delete menu;
    QCOMPARE(QApplication::clipboard()->text(), text);
}

// How many of a picture's pixels lie within `tolerance` of a colour on every channel.
void tst_LandscapeGrid::nowLineFadesWithTheSlide()
{
    GridOwner owner(m_world->store(), 7, true, false);
    const double page = owner.grid->page().pageWidth;
    QVERIFY(owner.grid->nowLine()->geometry().shown);
    QCOMPARE(owner.grid->nowLine()->opacity(), 1.0);
    // The opacity falls twice as fast as the page moves, in either direction: a quarter page
    // leaves 0.5 and half a page leaves 0. The line is gone before the neighbouring page fills
    // most of the view.
    owner.grid->paging().slideBox().setX(-page / 4);
    QCOMPARE(owner.grid->nowLine()->opacity(), 0.5);
    owner.grid->paging().slideBox().setX(page / 2);
    QCOMPARE(owner.grid->nowLine()->opacity(), 0.0);
    // Back to rest before the page changes, so that what follows depends on the dates alone and
    // not on the offset.
    owner.grid->paging().slideBox().setX(0);
    // A page without today has none.
    owner.grid->paging().setStart(QDate(2026, 3, 16));
    QVERIFY(!owner.grid->nowLine()->geometry().shown);
}

void tst_LandscapeGrid::ownerFocusSlides_data()
{
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<double>("share"); // the offset right after, in pages
    // The new page takes its place at once and is then shifted by one page width, so the view
    // still shows the old week; the spring brings the offset back to 0. Going back in time shifts
    // it the other way.
    QTest::addRow("a week on") << QDate(2026, 3, 18) << false << 1.0;
    QTest::addRow("a week back") << QDate(2026, 3, 4) << false << -1.0;
    // The target is beyond the neighbouring page, so the grid jumps there with no offset instead
    // of sliding.
    QTest::addRow("two weeks") << QDate(2026, 3, 25) << false << 0.0;
    QTest::addRow("a week on, reduce motion") << QDate(2026, 3, 18) << true << 0.0;
}

void tst_LandscapeGrid::ownerFocusSlides()
{
    QFETCH(QDate, to);
    QFETCH(bool, reduce);
    QFETCH(double, share);
    Spring::Stepped stepped;
    MotionPreference::setOverrideForTests(reduce);
    GridOwner owner(m_world->store(), 7, true, false);
    const double page = owner.grid->page().pageWidth;
    owner.grid->setFocusDate(to);
    // The page changes in the call itself, before any spring has moved; 18 March gives the week
    // starting on the 16th.
    QCOMPARE(owner.grid->page().firstDay, PageGeometry::pageStart(to, 7, 2));
    QCOMPARE(owner.grid->paging().slideBox().x(), share * page);
    Spring::stepUntilIdle();
    QCOMPARE(owner.grid->paging().slideBox().x(), 0.0);
    // The owner asked for this page, so it must not be told of it; the callback is for pages the
    // grid turns by itself.
    QVERIFY(owner.focused.isEmpty());
}

void tst_LandscapeGrid::committedPageIsEchoedWithoutSlide()
{
    Spring::Stepped stepped;
    GridOwner owner(m_world->store(), 7, true, false);
    const int passes = owner.grid->layoutPasses();
    // Goes through the calls of a gesture in order: it begins, moves 500 pixels to the left, and
    // ends there. The commit to the next week follows while the spring settles.
    owner.grid->paging().began();
    owner.grid->paging().changed(-500);
    owner.grid->paging().ended(-500, 0, false);
    Spring::stepUntilIdle();
    // The owner heard of the page once and echoed it as its focus: no second slide.
    QCOMPARE(owner.focused, QList<QDate>{QDate(2026, 3, 16)});
    QCOMPARE(owner.grid->page().firstDay, QDate(2026, 3, 16));
    QVERIFY(!owner.grid->paging().animating());
    QCOMPARE(owner.grid->paging().slideBox().x(), 0.0);
    // The grid keeps no start of its own after the echo; the owner's focus alone now decides the
    // page, so later focus changes take effect.
    QVERIFY(!owner.grid->start());
    QVERIFY(owner.grid->layoutPasses() > passes);
    // The columns of the old page were kept, only moved.
    QVERIFY(owner.grid->column(QDate(2026, 3, 15)));
}

void tst_LandscapeGrid::zoneMenuMovesTheRightHours()
{
    GridOwner owner(m_world->store(), 7, true, false);
    TesselMenu *menu = owner.grid->zoneButton();
    QVERIFY(menu);
    const double fullWidth = owner.grid->page().columnWidth;
    // A copy of the section, which keeps the found row valid even if its action makes the grid
    // rebuild the menu.
    CMItem::Section cities = menu->sections().last();
    const auto tokyo = std::find_if(cities.cbegin(), cities.cend(), [](const CMItem &row) {
        return row.id == QLatin1String("zone-Asia/Tokyo");
    });
    QVERIFY(tokyo != cities.cend());
    tokyo->action();
    // Lets the changed setting reach the grid before its button and hours are read.
    QCoreApplication::processEvents();
    QVERIFY(owner.grid->zoneButton());
    QCOMPARE(owner.grid->zoneButton()->accessibleName(),
             QStringLiteral("Time zone on the right edge, Asia/Tokyo"));
    // 9:00 in Berlin on 11 March is 8:00 UTC, and Tokyo is nine hours ahead of that: 17:00.
    QCOMPARE(owner.grid->hourLines()->rightText(9), QStringLiteral("5 PM"));
    // No hours on the right: the column and its button go, the days widen.
    const CMItem::Section mine = owner.grid->zoneButton()->sections().at(1);
    mine.at(1).action();
    QCoreApplication::processEvents();
    QVERIFY(!owner.grid->zoneButton());
    QCOMPARE(owner.grid->trailing(), 0.0);
    QVERIFY(owner.grid->page().columnWidth > fullWidth);
    // Without a second zone the right text is empty, and the 54 pixels of its column go to the
    // days.
    QCOMPARE(owner.grid->hourLines()->rightText(9), QString());
}

void tst_LandscapeGrid::zoneButtonNamesTheShownDays_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("chosen"); // empty: this computer's zone, Berlin's
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("abbreviation");
    QTest::addColumn<QString>("gmt");
    // Berlin's clocks go forward on Sunday 29 March 2026 and back on Sunday 25 October.
    QTest::addRow("this week in winter") << sceneNow() << "" << 7 << QDate(2026, 3, 11) << "CET"
                                         << "GMT+1";
    QTest::addRow("a summer week seen in winter") << sceneNow() << "" << 7 << QDate(2026, 7, 15) << "CEST"
                                                  << "GMT+2";
    QTest::addRow("a winter week seen in summer")
        << at(2026, 7, 15, 9) << "" << 7 << QDate(2026, 12, 2) << "CET"
        << "GMT+1";
    // The present is not in this week, so the middle of the shown days decides: Thursday 26 March,
    // three days before the change, hence CET.
    QTest::addRow("the week the clocks go forward on its Sunday: as most of its hours")
        << sceneNow() << "" << 7 << QDate(2026, 3, 25) << "CET"
        << "GMT+1";
    // The middle of this single day is about noon, hours after the change, hence CEST although the
    // day began in CET.
    QTest::addRow("the day the clocks go forward: as most of its hours")
        << sceneNow() << "" << 1 << QDate(2026, 3, 29) << "CEST"
        << "GMT+2";
    // Now the present lies within the shown week and outweighs its middle, so the button already
    // says CEST.
    QTest::addRow("that week on its Sunday morning, after the change: as now")
        << at(2026, 3, 29, 10) << "" << 7 << QDate(2026, 3, 25) << "CEST"
        << "GMT+2";
    // New York's clocks went forward on Sunday 8 March, before this Wednesday.
    QTest::addRow("New York chosen, a week before its change seen after it")
        << sceneNow() << "America/New_York" << 7 << QDate(2026, 2, 18) << "EST"
        << "GMT-5";
    QTest::addRow("Tokyo chosen, a summer week: no change there")
        << sceneNow() << "Asia/Tokyo" << 7 << QDate(2026, 7, 15) << "JST"
        << "GMT+9";
}

void tst_LandscapeGrid::zoneButtonNamesTheShownDays()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, chosen);
    QFETCH(int, days);
    QFETCH(QDate, shown);
    QFETCH(QString, abbreviation);
    QFETCH(QString, gmt);
    m_world->setNow(now);
    const QString zoneKey = QString::fromLatin1(GridPrefs::secondZoneKey);
    // A failed check returns from the function early, so the key is removed by a guard and not by
    // a last line. It is declared after zoneKey, which it uses, and thus runs while that string
    // still exists.
    const auto forget = qScopeGuard([&zoneKey] { Defaults::standard().remove(zoneKey); });
    if (!chosen.isEmpty()) Defaults::standard().setValue(zoneKey, chosen);
    GridOwner owner(m_world->store(), days, true, false);
    owner.grid->setFocusDate(shown);
    // Guards the premise: on a page without the day, the names below would belong to other dates.
    QVERIFY(owner.grid->page().pageDays.contains(shown));
    QVERIFY(owner.grid->zoneButton());
    // The pointer is kept for the second half: paging changes the label's texts but must not
    // replace the label itself.
    const auto *label = owner.grid->zoneButton()->findChild<ZoneLabel *>();
    QVERIFY(label);
    QCOMPARE(label->abbreviationText(), abbreviation);
    QCOMPARE(label->gmtText(), gmt);
    // Back on the present week, it names the zone as it stands now.
    owner.grid->setFocusDate(now.date());
    // The expected text comes from GridZone at the present moment, so the comparison holds for
    // each row's zone and season.
    QCOMPARE(label->abbreviationText(), GridZone::abbreviation(*owner.grid->secondZone(), now));
    QCOMPARE(label->gmtText(), GridZone::gmt(*owner.grid->secondZone(), now));
}

void tst_LandscapeGrid::rightHoursFollowTheShownDays_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("abbreviation");
    QTest::addColumn<QString>("gmt");
    QTest::addColumn<QString>("one");  // New York's time at 1:00 here
    QTest::addColumn<QString>("nine"); // and at 9:00
    // This computer in Berlin, New York on the right. New York's clocks go forward on Sunday 14 March
    // 2027, Berlin's on Sunday 28 March: between them the two are five hours apart, else six.
    const QDateTime summer = at(2026, 7, 15, 9);
    // New York is already four hours behind UTC while Berlin is still one ahead, so 1:00 here is
    // 20:00 there on the day before and 9:00 is 4:00.
    QTest::addRow("seen in summer: the week of 15-21 March 2027, five hours apart")
        << summer << 7 << QDate(2027, 3, 17) << "EDT"
        << "GMT-4"
        << "8 PM"
        << "4 AM";
    QTest::addRow("seen in summer: an ordinary winter week") << summer << 7 << QDate(2027, 1, 13) << "EST"
                                                             << "GMT-5"
                                                             << "7 PM"
                                                             << "3 AM";
    QTest::addRow("seen five hours apart: an ordinary summer week")
        << sceneNow() << 7 << QDate(2026, 7, 15) << "EDT"
        << "GMT-4"
        << "7 PM"
        << "3 AM";
    QTest::addRow("seen five hours apart: this week") << sceneNow() << 7 << QDate(2026, 3, 11) << "EDT"
                                                      << "GMT-4"
                                                      << "8 PM"
                                                      << "4 AM";
    // Where the offset changes among the shown days, the hours are those of the day the button names
    // the zone at: the present when it is shown, else the middle of the shown days.
    QTest::addRow("seen in summer: the week of 22-28 March 2027, changing on its Sunday")
        << summer << 7 << QDate(2027, 3, 24) << "EDT"
        << "GMT-4"
        << "8 PM"
        << "4 AM";
    // The hours are worked out one by one for that Sunday. 1:00 is before Berlin's change and
    // gives 8 PM, five hours apart; 9:00 is after it and gives 3 AM, six apart.
    QTest::addRow("that week on its Sunday morning, after the change here")
        << at(2027, 3, 28, 10) << 7 << QDate(2027, 3, 24) << "EDT"
        << "GMT-4"
        << "8 PM"
        << "3 AM";
    QTest::addRow("seen in summer: the day Berlin's clocks go forward")
        << summer << 1 << QDate(2027, 3, 28) << "EDT"
        << "GMT-4"
        << "8 PM"
        << "3 AM";
}

void tst_LandscapeGrid::rightHoursFollowTheShownDays()
{
    QFETCH(QDateTime, now);
    QFETCH(int, days);
    QFETCH(QDate, shown);
    QFETCH(QString, abbreviation);
    QFETCH(QString, gmt);
    QFETCH(QString, one);
    QFETCH(QString, nine);
    m_world->setNow(now);
    const QString zoneKey = QString::fromLatin1(GridPrefs::secondZoneKey);
    const auto forget = qScopeGuard([&zoneKey] { Defaults::standard().remove(zoneKey); });
    Defaults::standard().setValue(zoneKey, QStringLiteral("America/New_York"));
    GridOwner owner(m_world->store(), days, true, false, {1280, 800});
    owner.grid->setFocusDate(shown);
    QVERIFY(owner.grid->page().pageDays.contains(shown));
    const auto *label = owner.grid->zoneButton()->findChild<ZoneLabel *>();
    QVERIFY(label);
    QCOMPARE(label->abbreviationText(), abbreviation);
    QCOMPARE(label->gmtText(), gmt);
    HourLines *hours = owner.grid->hourLines();
    QCOMPARE(hours->rightText(1), one);
    QCOMPARE(hours->rightText(9), nine);
    // The top row has no text on the right, whatever the zone.
    QCOMPARE(hours->rightText(0), QString());
    // Paged back to the present week, the hours read as the zone stands now.
    owner.grid->setFocusDate(now.date());
    const QTimeZone newYork("America/New_York");
    // Built as local time, which is Berlin's here, and then written on New York's clock by
    // Format::clock().
    const QDateTime nineHere(now.date(), QTime(9, 0));
    QCOMPARE(hours->rightText(9), Format::clock(nineHere, newYork));
    QCOMPARE(label->gmtText(), GridZone::gmt(newYork, now));
}

void tst_LandscapeGrid::weatherInTheHeader()
{
    WeatherForecast forecast;
    forecast.fetched = dateT(sceneNow());
    // Runs from yesterday, 10 March, to 16 March. Yesterday is included on purpose for the check
    // below: a past day shows no weather even when the forecast covers it.
    for (int i = -1; i < 6; ++i)
        forecast.days.append(WeatherDay{dateT(QDate(2026, 3, 11).addDays(i).startOfDay()), 20, 10,
                                        QStringLiteral("sun.max.fill"), 0.35, std::nullopt, std::nullopt});
    WeatherStore::shared().setForecast(forecast);
    GridOwner owner(m_world->store(), 7, true, false);
    HeaderWeather *today = owner.grid->headerCell(QDate(2026, 3, 11))->weather();
    QVERIFY(today);
    QVERIFY(!owner.grid->headerCell(QDate(2026, 3, 10))->weather());
    // The forecast is in Celsius and the US locale reads Fahrenheit: 20 × 9/5 + 32 = 68, and 10
    // becomes 50.
    QCOMPARE(today->accessibleName(), QStringLiteral("Weather, clear, high 68°, low 50°"));
    QCOMPARE(today->toolTip(),
             QStringLiteral("Clear, high 68°, low 50°, 35% chance of rain. Click for the forecast."));
    QTest::mouseClick(today, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(owner.weather, QList<QDate>{QDate(2026, 3, 11)});
    // A forecast six hours old is not shown.
    forecast.fetched = dateT(sceneNow()) - 21600;
    WeatherStore::shared().setForecast(forecast);
    // Lays out at once, so the header reflects the old forecast without waiting for the event
    // loop. The earlier pointer to the weather is not used again; the header cell is asked anew.
    owner.grid->layoutNow();
    QVERIFY(!owner.grid->headerCell(QDate(2026, 3, 11))->weather());
}

void tst_LandscapeGrid::hourLabelGivesWayToTheNowLine()
{
    m_world->setNow(at(2026, 3, 11, 9, 50));
    GridOwner owner(m_world->store(), 7, true, false);
    // Ten minutes before the hour the now line stands too close to the 10 AM label on the left,
    // which is left out. At 9:45 there is room for both. The right-hand label stays in either
    // case.
    QCOMPARE(owner.grid->hourLines()->leftText(10), QString());
    QCOMPARE(owner.grid->hourLines()->leftText(9), QStringLiteral("9 AM"));
    QCOMPARE(owner.grid->hourLines()->rightText(10), QStringLiteral("10 AM"));
    m_world->setNow(at(2026, 3, 11, 9, 45));
    QCOMPARE(owner.grid->hourLines()->leftText(10), QStringLiteral("10 AM"));
    // Back to the time that hides the label, so its return below can come only from the changed
    // now-line setting.
    m_world->setNow(at(2026, 3, 11, 9, 50));
    Defaults::standard().setValue(QString::fromLatin1(TesselTheme::nowLineKey), QStringLiteral("today"));
    QCoreApplication::processEvents();
    QCOMPARE(owner.grid->hourLines()->leftText(10), QStringLiteral("10 AM"));
}

void tst_LandscapeGrid::aMinuteRepaintsOnlyTheNowLine()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    // Paint events reach a window once it is exposed; counting before that could end in a timeout.
    QVERIFY(QTest::qWaitForWindowExposed(owner.grid.get(), tessel::test::mustComeMs));
    GridNowLine *line = owner.grid->nowLine();
    QVERIFY(line->geometry().shown);
    QWidget *hours = line->parentWidget();
    PaintWatch linePaints(line);
    PaintWatch hourPaints(hours);
    // Forces a first paint and waits for it, so a leftover of the initial drawing is less likely
    // to be counted after clear().
    line->update();
    QTRY_VERIFY_WITH_TIMEOUT(linePaints.paints > 0, 20000);
    const QRectF before = line->geometry().bar;

    // A minute on, the line moves down; the hour lines (and every block over them) are painted again
    // only in the two thin strips of the old and the new line.
    hourPaints.clear();
    linePaints.clear();
    m_world->setNow(sceneNow().addSecs(60));
    // Calls the minute's tick by hand instead of waiting for it; the world's clock has been moved
    // on just before, so the line finds a new time.
    line->minuteBeat();
    QCOMPARE(line->minutes(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(linePaints.paints > 0 && hourPaints.paints > 0, 20000);
    const QRectF after = line->geometry().bar;
    QVERIFY(after.top() > before.top());
    // The bars are in the line widget's coordinates and the painted region in its parent's, so the
    // line's position is added. Rounding outward keeps partly covered rows in the strip.
    const QRect strips = before.united(after).toAlignedRect().translated(line->pos());
    const QRect painted = hourPaints.region.boundingRect();
    // One minute is 1/1440 of the day's height. An eighth leaves ample room for the line's
    // thickness and label, yet a repaint of the full height fails.
    QVERIFY2(painted.height() < hours->height() / 8,
             qPrintable(QStringLiteral("painted %1 of %2 rows").arg(painted.height()).arg(hours->height())));
    QVERIFY(painted.top() <= strips.top() && painted.bottom() >= strips.bottom());
}

void tst_LandscapeGrid::overflowMenuOpensTheEvent()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    // The strip counts days over its three pages, and rangeFrom is where the page in view begins:
    // a Monday here, so 5 further is Saturday.
    const int saturday = owner.grid->page().rangeFrom + 5;
    TesselMenu *more = owner.grid->allDayStrip()->overflow(saturday);
    QVERIFY(more);
    QCOMPARE(more->accessibleName(), QStringLiteral("1 more all-day events"));
    QCOMPARE(more->sections().size(), 1);
    QCOMPARE(more->sections().first().size(), 1);
    // Copied out of the menu, so the row stays valid while its action runs.
    const CMItem row = more->sections().first().first();
    QCOMPARE(row.symbol, QStringLiteral("circle.fill"));
    QCOMPARE(more->panelWidth(), 260);
    row.action();
    QCOMPARE(owner.opened.size(), 1);
    // A bar's click opens its event the same way.
    for (AllDayBar *bar : owner.grid->allDayStrip()->bars())
        if (bar->occurrence().title == QLatin1String("Conference"))
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(owner.opened.last(), QStringLiteral("Conference"));
}

QTEST_MAIN(tst_LandscapeGrid)
#include "tst_LandscapeGrid.moc"

/*
 * Checks which layout the home view picks for a window size and platform, and what that layout
 * then holds and does. The tests that open a view make a HomeWorld first, which supplies the
 * store, and then the view over that store; locals die in reverse order, so the view goes before
 * the world. Input enters through the view's state, resizes and mouse clicks. Results are read
 * back from child widgets, from the state and from the world's list of counted actions.
 */
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/YearMonth.h"
#include "calendar/grids/YearView.h"
#include "calendar/home/AgendaList.h"
#include "calendar/home/DayCell.h"
#include "calendar/home/DayStrip.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/SignInCard.h"
#include "calendar/home/TodayButton.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/invites/UndoToast.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/RailButton.h"
#include "calendar/shell/ShellDelay.h"
#include "platform/Defaults.h"
#include "platform/Spring.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
using Kind = HomeLayout::Kind;

// Holds a platform override, with 0 as its second value, for as long as it lives. The destructor
// clears it even when a failed check returns early from the test. Make it before the view, so that
// the view is built under it and destroyed before it ends.
struct ViewPlatformScope
{
    explicit ViewPlatformScope(HomeLayout::Platform answers)
    {
        HomeState::overridePlatformForTests(HomeState::PlatformOverride{answers, 0});
    }
    ~ViewPlatformScope() { HomeState::overridePlatformForTests(std::nullopt); }
};
} // namespace

class tst_HomeView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    // QTest runs this after every test function and every data row, so a mode stored by one run,
    // such as the year mode set in portraitByMode, cannot decide what the next view starts with.
    void cleanup() { Defaults::standard().remove(QString::fromLatin1(HomeState::modeKey)); }
    void layoutsBySize_data();
    void layoutsBySize();
    void sidewaysPhoneShowsTheGridAlone();
    void portraitByMode();
    void toastsSitAboveTheBars();
    void railTodayButton();
};

void tst_HomeView::layoutsBySize_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("placeholder");
    // The first two rows sit on both sides of the desktop's edge: 900 is the first wide width and
    // 899 still gives portrait. The same range on a tablet gives medium, as the 700 row shows.
    QTest::addRow("desktop 900") << true << QSize(900, 700) << Kind::wide << "";
    QTest::addRow("desktop 899") << true << QSize(899, 700) << Kind::portrait << "";
    QTest::addRow("tablet 700") << false << QSize(700, 900) << Kind::medium << "";
    QTest::addRow("phone 390") << false << QSize(390, 844) << Kind::portrait << "";
}

void tst_HomeView::layoutsBySize()
{
    QFETCH(bool, desktop);
    QFETCH(QSize, size);
    QFETCH(Kind, kind);
    QFETCH(QString, placeholder);
    HomeWorld world;
    ViewPlatformScope scope(HomeLayout::Platform{desktop, !desktop, std::nullopt});
    HomeView view(world.makeStore());
    view.resize(size);
    view.show();
    // Visibility and geometry are compared from here on, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QCOMPARE(view.shownLayout(), kind);
    QCOMPARE(view.placeholder(), placeholder);
    QCOMPARE(view.agenda() != nullptr, kind == Kind::portrait);
    QCOMPARE(view.signInCard() != nullptr, kind == Kind::portrait);
    // The desktop's wide layout shows the week grid beside the sidebar; the portrait one the bar over
    // its foot.
    QCOMPARE(view.wideLayout() != nullptr, kind == Kind::wide && desktop);
    if (view.wideLayout()) {
        QVERIFY(view.wideLayout()->main()->grid());
        QVERIFY(view.wideLayout()->sidebar());
    }
    QCOMPARE(view.bottomBar() != nullptr, kind == Kind::portrait);
    // QRect::bottom() is the last row inside the rectangle, so an agenda that reaches the foot of
    // an 844 high view ends at 843.
    if (kind == Kind::portrait) QCOMPARE(view.agenda()->geometry().bottom(), size.height() - 1);
    // Moving across the threshold moves the layout; the state stays.
    view.state().setFocus(berlin(2026, 3, 20));
    // The new width must lie in another band than the row's own: a portrait row grows to 1000,
    // while the wide and medium rows shrink to 600.
    view.resize(kind == Kind::portrait ? QSize(1000, 700) : QSize(600, 700));
    QVERIFY(view.shownLayout() != kind);
    QCOMPARE(view.state().focus(), berlin(2026, 3, 20));
}

void tst_HomeView::sidewaysPhoneShowsTheGridAlone()
{
    HomeWorld world;
    ViewPlatformScope scope(HomeLayout::Platform{false, true, std::nullopt});
    HomeView view(world.makeStore());
    view.resize(844, 390);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QCOMPARE(view.shownLayout(), Kind::sidewaysPhone);
    // The QPointer turns null when its widget is deleted, which is how the last check tells a new
    // grid from the old one kept in place.
    QPointer<LandscapeGrid> grid = qobject_cast<LandscapeGrid *>(view.layoutWidget());
    QVERIFY(grid);
    QCOMPARE(grid->geometry(), QRect(0, 0, 844, 390));
    // The rail draws nothing: no rail button and no today disc exist anywhere in the view.
    QVERIFY(view.findChildren<RailButton *>().isEmpty());
    QVERIFY(!view.findChild<QAbstractButton *>(QStringLiteral("TodayButton")));
    // Go to today makes the grid again with the new ping.
    view.state().goToday(true);
    QVERIFY(qobject_cast<LandscapeGrid *>(view.layoutWidget()));
    // The test runs no event loop after goToday, so the old grid has to be gone by the time that
    // call returns.
    QVERIFY(!grid);
}

void tst_HomeView::portraitByMode()
{
    HomeWorld world;
    world.write({"a", "A", berlin(2026, 3, 12, 9), berlin(2026, 3, 12, 10)});
    HomeView view(world.makeStore());
    view.resize(420, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    QVERIFY(view.agenda());
    QVERIFY(!view.strip());
    view.state().setMode(QStringLiteral("duzeradez"));
    QVERIFY(view.strip());
    QVERIFY(view.agenda());
    QVERIFY(view.strip()->geometry().bottom() < view.agenda()->geometry().top());
    QTRY_VERIFY(!view.strip()->cells().isEmpty());
    // The strip starts on 11 March 2026, the same day whose number the rail's button shows in
    // railTodayButton.
    QCOMPARE(view.strip()->position(), QStringLiteral("20260311"));
    // A tap on a strip day picks it.
    QTest::mouseClick(view.strip()->cells().last(), Qt::LeftButton);
    QCOMPARE(world.counted().last(), QStringLiteral("grid.day"));
    view.state().setMode(QStringLiteral("year"));
    QVERIFY(!view.agenda());
    QCOMPARE(view.placeholder(), QString());
    QVERIFY(view.signInCard());
    // The year mode shows twelve months from this one, narrow; a day picked there shows the agenda.
    QVERIFY(view.yearView() && view.yearView()->isVisible());
    QCOMPARE(view.yearView()->months().first(), QDate(2026, 3, 1));
    QVERIFY(view.yearView()->geometry().top() >= view.signInCard()->geometry().bottom());
    // The blocks may be filled after the view appears, so wait for the one that gets the click.
    // The list starts at March, which puts April at index 1.
    QTRY_VERIFY(view.yearView()->blocks().size() == 12 && view.yearView()->blocks().at(1)->built());
    YearMonth *april = view.yearView()->blocks().at(1);
    view.yearView()->ensureWidgetVisible(april);
    // Scrolling may take a while to settle. The click is sent only once the centre of 8 April is
    // inside the visible part of the block.
    QTRY_VERIFY(april->visibleRegion().boundingRect().contains(april->dayRect(QDate(2026, 4, 8)).center()));
    QTest::mouseClick(april, Qt::LeftButton, {}, april->dayRect(QDate(2026, 4, 8)).center());
    QTRY_COMPARE(view.state().mode(), QStringLiteral("agenda"));
    QTRY_VERIFY(view.agenda());
    QTRY_COMPARE(view.state().focus().date(), QDate(2026, 4, 8));
}

void tst_HomeView::toastsSitAboveTheBars()
{
    HomeWorld world;
    ShellDelay::Timeline time;
    HomeView view(world.makeStore());
    view.resize(420, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    Notice::shared().show(QStringLiteral("Added Lunch"), {});
    QCoreApplication::processEvents();
    NoticeToast *toast = view.noticeToast();
    QVERIFY(toast->isVisible());
    // With the now line in view: 66 points up, over the toast's own 12.
    QTRY_VERIFY(view.state().nowVisible());
    // The +1 turns the inclusive bottom into an edge: 800 - 66 - 12 puts the toast's lower edge at
    // 722.
    QCOMPARE(toast->geometry().bottom() + 1, 800 - 66 - NoticeToast::bottomMargin);
    view.state().setNowVisible(false);
    // Without the now line the inset is 120, so the edge moves up to 668. No frames are stepped
    // here, so this move has to take effect at once.
    QCOMPARE(toast->geometry().bottom() + 1, 800 - 120 - NoticeToast::bottomMargin);
    QVERIFY(view.undoToast()->isHidden());
    // The invitations' toast sits at the inset, the notice's above it.
    Spring::Stepped frames;
    // With the stepped spring in place, the toasts move only as the test steps the frames, which
    // makes their end positions exact.
    InviteStore::shared().setFailure(QStringLiteral("Your reply to Lunch is not confirmed yet."));
    QCoreApplication::processEvents();
    // They move there with the spring.
    QVERIFY(Spring::stepUntilIdle() > 0);
    UndoToast *undo = view.undoToast();
    QVERIFY(undo->isVisible());
    QCOMPARE(undo->geometry().bottom() + 1, 800 - 120);
    // The notice now measures its margin from the top of the lower toast instead of from the
    // inset, so the two cannot overlap whatever height the lower one has.
    QCOMPARE(toast->geometry().bottom() + 1, undo->geometry().top() - NoticeToast::bottomMargin);
    InviteStore::shared().setFailure(std::nullopt);
    QCoreApplication::processEvents();
    Spring::stepUntilIdle();
    // Checked after the spring has come to rest, since the toast may stay visible while it moves
    // out. The notice then falls back to 668.
    QVERIFY(undo->isHidden());
    QCOMPARE(toast->geometry().bottom() + 1, 800 - 120 - NoticeToast::bottomMargin);
    time.advance(8000);
}

void tst_HomeView::railTodayButton()
{
    HomeWorld world;
    int taps = 0;
    TodayButton today;
    QObject::connect(&today, &QAbstractButton::clicked, [&] { ++taps; });
    today.show();
    QCOMPARE(today.size(), QSize(48, 48));
    QCOMPARE(today.accessibleName(), QStringLiteral("Go to today"));
    QCOMPARE(today.number(), QStringLiteral("11"));
    // The disc takes the tap; the frame's corners do not.
    QTest::mouseClick(&today, Qt::LeftButton, {}, QPoint(24, 5));
    // This point is about 28 from the centre at (24, 24), farther than the 24 that a circle inside
    // the 48 frame can reach. The click before it was 19 from the centre, so the count ends at 1.
    QTest::mouseClick(&today, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(taps, 1);
    const QImage picture = today.grab().toImage();
    QCOMPARE(picture.pixelColor(24, 8), Theme::now().resolve(today.palette()));
}

// The test class is declared in this source file, so the moc output has to be included below for
// its slots and meta-object to be built.
QTEST_MAIN(tst_HomeView)
#include "tst_HomeView.moc"

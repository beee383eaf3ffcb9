/*
 * Saves pictures of the calendar window on a fixture calendar, in a light and a dark look: the
 * narrow layout, the wide layout in five scopes, and the menus, the naming alert and a sheet.
 * LayoutWindow writes the look to Defaults and shows the window, the tests bring it into a state,
 * and layoutPicture grabs it together with its open popovers. The checks cover that the parts
 * appear and that the files are saved; no pixels are compared. Defaults is shared by the whole
 * process, so what one round sets can reach the next.
 */
#include "calendar/home/BottomBar.h"
#include "calendar/home/HomeButton.h"
#include "calendar/home/HomeSheets.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/SetPicker.h"
#include "calendar/home/ViewMenu.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "platform/Defaults.h"
#include "platform/NetworkPath.h"
#include "platform/Spring.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
struct LayoutLook
{
    // The name goes into the file names; the theme and the appearance are the values written to
    // Defaults.
    const char *name;
    const char *theme;
    const char *appearance;
};
const QList<LayoutLook> layoutLooks{{"classic-light", "classic", "light"},
                                    {"midnight-dark", "midnight", "dark"}};

// The calendar window on the fixture calendar at a size in a look.
struct LayoutWindow
{
    LayoutWindow(const LayoutLook &look, QSize size)
    {
        // The window member is already built when this body runs but not yet shown, so the look is
        // in Defaults before the first show. The replaced launch arguments stay until the
        // destructor.
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
        Defaults::standard().setValue(QStringLiteral("appearance"), QString::fromLatin1(look.appearance));
        window.resize(size);
        window.show();
    }
    ~LayoutWindow() { HomeView::setLaunchArgumentsForTests(std::nullopt); }
    // Null while the root's content is not a HomeView, so the tests wait for it with QTRY_VERIFY
    // before they use it.
    HomeView *home() const { return qobject_cast<HomeView *>(window.root()->content()); }
    TesselCalendarWindow window;
};

// The picture of the window with the popups of its menus drawn where they stand.
QImage layoutPicture(QWidget &window)
{
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    for (CMPopover *popover : window.findChildren<CMPopover *>())
        if (popover->isVisible())
            painter.drawImage(popover->mapTo(&window, QPoint(0, 0)), popover->grab().toImage());
    // A popover that is a window of its own is not in the grab, and its pos() counts from the
    // screen. Taking off the window's pos() gives its place in the picture: at (300, 500) with the
    // window at (100, 100) it is drawn at (200, 400).
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *popover = qobject_cast<CMPopover *>(top); popover && popover->isVisible())
            painter.drawImage(popover->pos() - window.pos(), popover->grab().toImage());
    return picture;
}
} // namespace

class tst_HomeLayoutShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        HomeWorld::setUpProcess();
        // Done once before the tests, since home() expects the root's content to be a HomeView.
        HomeView::install();
    }
    // Runs after each test function, not after each look, so the loops themselves have to put back
    // what the next round should not inherit.
    void cleanup()
    {
        for (const char *key : {HomeState::modeKey, HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    void portrait();
    void wide();
    void menusAndAlert();

private:
    test::ShotFolder m_shots{QStringLiteral("tst_HomeLayoutShots")};
};

void tst_HomeLayoutShots::portrait()
{
    for (const LayoutLook &look : layoutLooks) {
        HomeWorld world;
        FixtureCalendar::overrideOn(true);
        Spring::Stepped frames;
        // Declared after the world, so the window is destroyed before the world it runs on.
        LayoutWindow shot(look, QSize(420, 860));
        QTRY_VERIFY(shot.home() && shot.home()->bottomBar());
        HomeView *home = shot.home();
        CalendarStore &store = home->store();
        QTRY_VERIFY(store.loaded());
        // Stands in for the system's report that the network is gone. The store has to own a
        // NetworkPath child for this.
        emit store.findChild<NetworkPath *>()->satisfiedChanged(false);
        // The bottom bar shows its now capsule while the now row is out of view. The springs are
        // stepped to their end first, so the picture does not catch it halfway.
        home->state().setNowVisible(false);
        Spring::stepUntilIdle();
        QVERIFY(home->bottomBar()->nowCapsule()->isVisible());
        QVERIFY(
            layoutPicture(shot.window).save(m_shots.file(QStringLiteral("portrait-%1.png").arg(look.name))));
        home->state().setMode(QStringLiteral("duzeradez"));
        QVERIFY(layoutPicture(shot.window)
                    .save(m_shots.file(QStringLiteral("portrait-strip-%1.png").arg(look.name))));
        // Back to the agenda, because cleanup() does not run before the next look.
        home->state().setMode(QStringLiteral("agenda"));
    }
}

void tst_HomeLayoutShots::wide()
{
    for (const LayoutLook &look : layoutLooks) {
        for (const char *scope : {"week", "day", "month", "quarter", "year"}) {
            HomeWorld world;
            FixtureCalendar::overrideOn(true);
            // Written before the window is made, so that it opens in this scope, as the check
            // below confirms.
            Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey),
                                          QString::fromLatin1(scope));
            LayoutWindow shot(look, QSize(1400, 900));
            QTRY_VERIFY(shot.home() && shot.home()->wideLayout());
            QCOMPARE(shot.home()->wideLayout()->main()->scope(), QString::fromLatin1(scope));
            QTRY_VERIFY(shot.home()->store().loaded());
            // The sidebar's list measures its rows once it stands at its width.
            QTest::qWait(400);
            QVERIFY(layoutPicture(shot.window)
                        .save(m_shots.file(
                            QStringLiteral("wide-%1-%2.png").arg(QLatin1String(scope), look.name))));
            // Only the week is also taken without the sidebar. With the five scopes and the
            // smaller window below, that makes seven pictures a look.
            if (QLatin1String(scope) != QLatin1String("week")) continue;
            // The same week without the sidebar.
            shot.home()->state().setSidebarShown(false);
            QTest::qWait(100);
            QVERIFY(layoutPicture(shot.window)
                        .save(m_shots.file(QStringLiteral("wide-week-nosidebar-%1.png").arg(look.name))));
        }
        HomeWorld world;
        FixtureCalendar::overrideOn(true);
        LayoutWindow shot(look, QSize(900, 700));
        // A width of 900 still has to give the wide layout; with the narrow one this wait would
        // fail.
        QTRY_VERIFY(shot.home() && shot.home()->shownLayout() == HomeLayout::Kind::wide);
        QTest::qWait(100);
        QVERIFY(
            layoutPicture(shot.window).save(m_shots.file(QStringLiteral("wide-900-%1.png").arg(look.name))));
    }
}

void tst_HomeLayoutShots::menusAndAlert()
{
    for (const LayoutLook &look : layoutLooks) {
        HomeWorld world;
        FixtureCalendar::overrideOn(true);
        // One short and one long name, so the menu's picture shows both lengths.
        CalendarSets::setSaved({{"A", "Work", {}}, {"B", "Family and friends", {}}});
        LayoutWindow shot(look, QSize(420, 860));
        QTRY_VERIFY(shot.home() && shot.home()->bottomBar());
        HomeView *home = shot.home();
        // Hands the saved sets to the state directly, so the picker has both before it opens.
        home->state().setSets(CalendarSets::saved());
        BottomBar *bar = home->bottomBar();
        bar->setPicker()->setOpen(true);
        QTRY_VERIFY(bar->setPicker()->popover());
        QTest::qWait(50);
        QVERIFY(
            layoutPicture(shot.window).save(m_shots.file(QStringLiteral("menu-sets-%1.png").arg(look.name))));
        // Closed before the next menu opens: layoutPicture draws each visible popover, so both
        // could end up in one picture.
        bar->setPicker()->setOpen(false);
        bar->viewMenu()->setOpen(true);
        QTRY_VERIFY(bar->viewMenu()->popover());
        QTest::qWait(50);
        QVERIFY(
            layoutPicture(shot.window).save(m_shots.file(QStringLiteral("menu-view-%1.png").arg(look.name))));
        bar->viewMenu()->setOpen(false);
        home->state().setNaming(true);
        QWidget *alert = home->sheets().shown(HomeSheets::Slot::naming);
        QVERIFY(alert);
        // The alert is grabbed as a widget of its own, without the window behind it.
        QVERIFY(alert->grab().save(m_shots.file(QStringLiteral("alert-%1.png").arg(look.name))));
        home->state().setNaming(false);
        home->state().setSheet(HomeState::Sheet::calendars);
        QVERIFY(home->sheets().shown(HomeSheets::Slot::sheet));
        QTest::qWait(50);
        QVERIFY(layoutPicture(shot.window)
                    .save(m_shots.file(QStringLiteral("sheet-calendars-%1.png").arg(look.name))));
        home->state().setSheet(std::nullopt);
        // cleanup() does not touch the saved sets, so they are emptied here before the next look.
        CalendarSets::setSaved({});
    }
}

QTEST_MAIN(tst_HomeLayoutShots)
#include "tst_HomeLayoutShots.moc"

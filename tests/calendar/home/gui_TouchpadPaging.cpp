#include "calendar/grids/LandscapeGrid.h"
#include "calendar/grids/YearView.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/WideLayout.h"
#include "calendar/home/WideMain.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/paging/SlidePager.h"
#include "calendar/paging/TrackpadSlide.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"
#include "support/ShotFolder.h"

#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
// The calendar window's home view in a shown window of the X session.
struct HomeWindow
{
    HomeWindow(CalendarStore &store, QSize size)
    {
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new HomeView(store, &window);
        column->addWidget(home);
        window.resize(size);
        window.show();
    }
    ~HomeWindow()
    {
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        for (const char *key : {HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
    }
    QWidget window;
    HomeView *home;
};

// Two fingers over `over`: wheel events as Qt's X11 backend delivers a touchpad's scrolling, without
// phases, one every 10 ms, each with its pixel deltas (a mouse wheel's notch has none).
void stream(QWidget *over, QPoint pixels, QPoint angle, int events, ulong &t)
{
    QWidget *top = over->window();
    const QPoint at = over->mapTo(top, over->rect().center());
    for (int i = 0; i < events; ++i) {
        QWheelEvent e(at, top->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        e.setTimestamp(t += 10);
        QCoreApplication::sendEvent(top->windowHandle(), &e);
    }
    // A person lifts the fingers; the next stream is a gesture of its own.
    t += 1000;
}

// The window as it stands now, painted first: a picture taken between two events shows the pages
// where the fingers left them.
void shoot(QWidget *window, const test::ShotFolder &shots, const QString &name)
{
    QCoreApplication::sendPostedEvents();
    window->repaint();
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(name + QStringLiteral(".png"))});
}
} // namespace

// Two-finger paging in the calendar window as a person does it on an X11 touchpad: the week grid,
// the month board and the year view each page once per sideways (or, on the board, upward) stream,
// after it goes quiet; a mouse wheel's notches never page.
class gui_TouchpadPaging : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void init() { MotionPreference::setOverrideForTests(false); }
    void cleanup() { MotionPreference::setOverrideForTests(std::nullopt); }
    void eachViewPagesWithAPhaselessStream();
};

void gui_TouchpadPaging::eachViewPagesWithAPhaselessStream()
{
    HomeWorld world;
    world.write({QStringLiteral("review"), QStringLiteral("Design review"), test::berlin(2026, 3, 18, 10),
                 test::berlin(2026, 3, 18, 11)});
    Defaults::standard().setValue(QString::fromLatin1(HomeState::wideViewKey), QStringLiteral("week"));
    const QSize size = QGuiApplication::primaryScreen()->availableGeometry().size();
    HomeWindow w(world.makeStore(), size);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window, 60000));
    HomeState &state = w.home->state();
    QTRY_VERIFY(w.home->wideLayout());
    WideMain *main = w.home->wideLayout()->main();
    const test::ShotFolder shots(QStringLiteral("gui_TouchpadPaging"));
    ulong t = 100000;

    // The week grid: the pages follow the fingers, then settle on the next week.
    QTRY_VERIFY(main->grid());
    LandscapeGrid *grid = main->grid();
    const QDate week = grid->page().firstDay;
    stream(grid, {-30, 1}, {-240, 8}, 8, t);
    QVERIFY(grid->paging().slideBox().x() < -200);
    shoot(&w.window, shots, QStringLiteral("week-mid-slide"));
    QTRY_VERIFY(state.focus().date() >= week.addDays(7));
    QTRY_VERIFY(!grid->paging().animating());
    QCOMPARE(grid->page().firstDay, week.addDays(7));
    shoot(&w.window, shots, QStringLiteral("week-next"));
    // Notches tilted sideways leave the week where it is.
    stream(grid, {}, {-120, 0}, 8, t);
    QCOMPARE(grid->page().firstDay, week.addDays(7));
    QCOMPARE(grid->paging().slideBox().x(), 0.0);

    // The month board: a stream upwards shows the next month.
    state.setWideView(QStringLiteral("month"));
    QTRY_VERIFY(main->pager());
    const int month = state.focus().date().month();
    stream(main->pager(), {0, -40}, {0, -320}, 8, t);
    QTRY_VERIFY(state.focus().date().month() == month % 12 + 1);
    QTRY_VERIFY(main->pager()->slide() == 0.0 && main->pager()->pendingPage() == 0);
    shoot(&w.window, shots, QStringLiteral("month-next"));

    // The year view: one sideways swipe, one year.
    state.setWideView(QStringLiteral("year"));
    QTRY_VERIFY(main->yearView());
    const int year = state.focus().date().year();
    stream(main->yearView(), {-30, 0}, {-240, 0}, 6, t);
    QTRY_COMPARE(state.focus().date().year(), year + 1);
    shoot(&w.window, shots, QStringLiteral("year-next"));
    stream(main->yearView(), {}, {-120, 0}, 6, t);
    QCOMPARE(state.focus().date().year(), year + 1);
}

QTEST_MAIN(gui_TouchpadPaging)
#include "gui_TouchpadPaging.moc"

/*
 * Sends streams of wheel events to a week grid and checks which page it ends on. Each data row
 * fixes the deltas, the number and spacing of the events, and the dates the grid should report.
 * The grid reports a committed page through its callback, which hands the date back as the new
 * focus, as an owner would. A sideways stream has no closing event, so the test waits for silence
 * to release the slide and then steps the springs to rest.
 */
#include "GridScene.h"
#include "calendar/grids/GridPaging.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/paging/TrackpadSlide.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

// Two-finger scrolling over the week grid as Qt's X11 backend delivers it: wheel events without
// phases, pixel deltas from a touchpad and only angles from a mouse wheel.
class tst_GridTouchpad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void phaselessStreamPages_data();
    void phaselessStreamPages();

private:
    std::unique_ptr<GridStoreWorld> m_world;
};

void tst_GridTouchpad::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_GridTouchpad::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
    // Reduced motion is forced off whatever the desktop says, since a slide is what these rows
    // measure; cleanup() withdraws the override.
    MotionPreference::setOverrideForTests(false);
}

void tst_GridTouchpad::cleanup()
{
    MotionPreference::setOverrideForTests(std::nullopt);
    m_world.reset();
}

void tst_GridTouchpad::phaselessStreamPages_data()
{
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("everyMs");
    QTest::addColumn<QList<QDate>>("focused");
    QTest::addRow("a long stream to the left: the next week")
        << QPoint(-40, 2) << QPoint(-320, 16) << 15 << 10 << QList<QDate>{QDate(2026, 3, 16)};
    QTest::addRow("a long stream to the right: the week before")
        << QPoint(40, 0) << QPoint(320, 0) << 15 << 10 << QList<QDate>{QDate(2026, 3, 2)};
    // Ten events of -6 make 60 pixels at 0.3 pixels a millisecond, against 600 pixels at 4 in the
    // first row: too little of either to turn the page.
    QTest::addRow("a short slow stream springs back")
        << QPoint(-6, 0) << QPoint(-48, 0) << 10 << 20 << QList<QDate>{};
    QTest::addRow("a stream up and down scrolls the hours, never pages")
        << QPoint(1, -40) << QPoint(8, -320) << 15 << 10 << QList<QDate>{};
    QTest::addRow("a tilted wheel's notches never page")
        << QPoint() << QPoint(-120, 0) << 15 << 10 << QList<QDate>{};
}

void tst_GridTouchpad::phaselessStreamPages()
{
    QFETCH(QPoint, pixels);
    QFETCH(QPoint, angle);
    QFETCH(int, events);
    QFETCH(int, everyMs);
    QFETCH(QList<QDate>, focused);
    Spring::Stepped stepped;
    QDate focus(2026, 3, 11);
    QList<QDate> heard;
    // Declared before it is made because the focus callback captures it by reference and calls it
    // during a commit.
    std::unique_ptr<LandscapeGrid> grid;
    grid = std::make_unique<LandscapeGrid>(
        m_world->store(), focus, [](const Occurrence &) {}, [] {}, [](const QDateTime &) {},
        [&](const QDate &d) {
            heard.append(d);
            grid->setFocusDate(d);
        },
        7, 2, false, true);
    grid->resize(1280, 800);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get(), tessel::test::mustComeMs));
    const double page = grid->page().pageWidth;
    QVERIFY(page > 0);

    const QPoint over(640, 500);
    ulong t = 20000;
    double total = 0;
    for (int i = 0; i < events; ++i) {
        QWheelEvent event(over, grid->mapToGlobal(over), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The loop does not wait between events, so their spacing exists only in these timestamps.
        event.setTimestamp(t += ulong(everyMs));
        QCoreApplication::sendEvent(grid->windowHandle(), &event);
        total += pixels.x();
    }
    // A tilted wheel has null pixel deltas, and 0 > 0 is false, so its row takes the branch that
    // expects no slide at all.
    const bool sideways = std::abs(pixels.x()) > std::abs(pixels.y());
    if (sideways) {
        // The pages follow the fingers while they move.
        QCOMPARE(grid->paging().slideBox().x(), std::clamp(total, -page, page));
        // The stream goes quiet and the slide settles.
        QTRY_VERIFY_WITH_TIMEOUT(grid->trackpad()->tracker().state != TrackpadSlide::Tracker::State::ours,
                                 20000);
        // Stepping has to follow the tracker's release: until then the stream still holds the
        // slide and there is nothing to settle.
        Spring::stepUntilIdle();
    } else {
        QCOMPARE(grid->trackpad()->tracker().state, pixels.isNull() ? TrackpadSlide::Tracker::State::idle
                                                                    : TrackpadSlide::Tracker::State::theirs);
        QCOMPARE(grid->paging().slideBox().x(), 0.0);
    }
    // The whole list is compared, so a page reported twice fails just as a missing one does.
    QCOMPARE(heard, focused);
    QCOMPARE(grid->page().firstDay, focused.isEmpty() ? QDate(2026, 3, 9) : focused.first());
    QCOMPARE(grid->paging().slideBox().x(), 0.0);
    QVERIFY(!grid->paging().animating());
}

QTEST_MAIN(tst_GridTouchpad)
#include "tst_GridTouchpad.moc"

// The week grid's slides: the neighbouring pages laid out before a slide begins, the blocks kept
// across a reload, and the pictures a slide copies instead of painting its pages' blocks.
#include "GridOwner.h"
#include "GridScene.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/DaySlide.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/understanding/TravelBadge.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/MotionPreference.h"
#include "platform/Spring.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

class tst_GridSlide : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void neighbourPagesAreReadyBeforeASlide();
    void samePublishedEventsKeepTheirBlocks();
    void slideFramesPaintNoBlock();
    void hiddenGridKeepsNoPictures();
    void slidePicturesMatchTheLivePages_data();
    void slidePicturesMatchTheLivePages();
    void slidePicturesMoveWithTheirPages();

private:
    std::unique_ptr<GridStoreWorld> m_world;
};

void tst_GridSlide::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    QApplication::setFont(font);
}

void tst_GridSlide::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
}

void tst_GridSlide::cleanup()
{
    MotionPreference::setOverrideForTests(std::nullopt);
    TravelMode::shared().setKindsForTests({});
    WeatherStore::shared().setForecast(std::nullopt);
    m_world.reset();
}

void tst_GridSlide::neighbourPagesAreReadyBeforeASlide()
{
    addScene(*m_world);
    LandscapeGrid grid(m_world->store(), QDate(2026, 3, 11), {}, {}, {}, {}, 7, 2, false, true);
    grid.resize(1280, 800);
    grid.layoutNow();
    // The page in view is laid out at once; the pages beside it wait for an idle moment.
    QVERIFY(!grid.column(QDate(2026, 3, 9))->pending());
    QVERIFY(grid.column(QDate(2026, 3, 16))->pending());
    QVERIFY(grid.column(QDate(2026, 3, 16))->blocks().isEmpty());
    QVERIFY(!grid.prepared());
    // A slide may not wait: it lays them out as it begins.
    grid.paging().began();
    QVERIFY(grid.prepared());
    QVERIFY(!grid.column(QDate(2026, 3, 16))->pending());
    QCOMPARE(grid.column(QDate(2026, 3, 16))->blocks().size(), 1);
    QVERIFY(grid.column(QDate(2026, 3, 16))->blocks().first()->renders() == 1);
    grid.paging().ended(0, 0, true);
    // Left alone, the grid makes them ready itself.
    grid.setFocusDate(QDate(2026, 3, 25));
    QVERIFY(!grid.prepared());
    QTRY_VERIFY(grid.prepared());
    QVERIFY(!grid.column(QDate(2026, 3, 30))->pending());
}

void tst_GridSlide::samePublishedEventsKeepTheirBlocks()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    EventBlock *lunch = owner.block(QDate(2026, 3, 9), QStringLiteral("Lunch with Ana"));
    EventBlock *retro = owner.block(QDate(2026, 3, 11), QStringLiteral("Retro"));
    QVERIFY(lunch && retro);
    const QPointer<EventBlock> kept(lunch);
    const QPointer<EventBlock> changed(retro);
    // One event moves: only its day's column is laid out again.
    m_world->add({"retro", "Retro", at(2026, 3, 11, 8), at(2026, 3, 11, 9)});
    m_world->reload();
    QVERIFY(kept);
    QVERIFY(!changed);
    QCOMPARE(owner.block(QDate(2026, 3, 11), QStringLiteral("Retro"))->timeText(), QStringLiteral("8 AM"));
}

void tst_GridSlide::slideFramesPaintNoBlock()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    LandscapeGrid &grid = *owner.grid;
    grid.prepareNow();
    grid.repaint();
    const double page = grid.page().pageWidth;
    PaintCount count;
    count.watch(grid);
    DaySlide *layer = grid.columnLayer();
    EventBlock *standup = owner.block(QDate(2026, 3, 9), QStringLiteral("Standup"));
    const QPoint place = standup->mapTo(&grid, QPoint(0, 0));
    // The first frame of a slide draws the page in view and the page coming in, once each.
    grid.paging().slideBox().setX(-page / 8);
    grid.repaint();
    QVERIFY(layer->showingPictures());
    QVERIFY(count.paints > 0);
    QCOMPARE(layer->pictureRenders(), 2);
    // Every later frame copies the two pictures and paints no block.
    count.paints = 0;
    for (int i = 2; i < 8; ++i) {
        grid.paging().slideBox().setX(-page * i / 8);
        grid.repaint();
    }
    QCOMPARE(count.paints, 0);
    QCOMPARE(layer->pictureRenders(), 2);
    // At rest the live blocks are back, where they were.
    grid.paging().slideBox().setX(0);
    grid.repaint();
    QVERIFY(!layer->showingPictures());
    QVERIFY(count.paints > 0);
    QCOMPARE(standup->mapTo(&grid, QPoint(0, 0)), place);
    QVERIFY(grid.childAt(standup->mapTo(&grid, standup->rect().center())) == standup);
}

void tst_GridSlide::slidePicturesMatchTheLivePages_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("share"); // the offset, in pages
    QTest::addColumn<bool>("change");  // an event of a page in view changes mid-slide
    QTest::addRow("light, a third towards the next page") << false << -1.0 / 3 << false;
    QTest::addRow("dark, half towards the previous page") << true << 0.5 << false;
    QTest::addRow("light, an event changes mid-slide") << false << -0.5 << true;
    QTest::addRow("dark, an event changes mid-slide") << true << 0.25 << true;
}

// What a slide shows is what the live cells show at the same offset, also after the events of a
// page in view changed while it slid.
void tst_GridSlide::slidePicturesMatchTheLivePages()
{
    QFETCH(bool, dark);
    QFETCH(double, share);
    QFETCH(bool, change);
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    LandscapeGrid &grid = *owner.grid;
    grid.setPalette(GridStoreWorld::palette(dark));
    grid.prepareNow();
    const double page = grid.page().pageWidth;
    DaySlide *layer = grid.columnLayer();
    grid.paging().slideBox().setX(share * page);
    grid.repaint();
    QVERIFY(layer->showingPictures());
    if (change) {
        // On Monday the 9th when sliding back, on Monday the 16th when sliding on.
        const QDate day = share < 0 ? QDate(2026, 3, 16) : QDate(2026, 3, 9);
        m_world->add({"moved", "Moved in", at(day.year(), day.month(), day.day(), 10),
                      at(day.year(), day.month(), day.day(), 11)});
        m_world->reload();
        QVERIFY(owner.block(day, QStringLiteral("Moved in")));
        QVERIFY(layer->showingPictures());
    }
    const QImage pictured = grid.grab().toImage();
    layer->setPictured(false);
    QVERIFY(!layer->showingPictures());
    const QImage live = grid.grab().toImage();
    layer->setPictured(true);
    QCOMPARE(pictured, live);
}

// Paging on by one page more: the page that came in last time goes out this time as the picture it
// was, and only the page coming in is drawn.
void tst_GridSlide::slidePicturesMoveWithTheirPages()
{
    Spring::Stepped stepped;
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    LandscapeGrid &grid = *owner.grid;
    const double page = grid.page().pageWidth;
    DaySlide *layer = grid.columnLayer();
    // To the week of the 16th (the all-day row goes, and the hour area grows), then the 23rd: the
    // second slide is drawn at its middle, so both its pages have pictures.
    for (const QDate &to : {QDate(2026, 3, 18), QDate(2026, 3, 25)}) {
        grid.prepareNow();
        grid.repaint();
        owner.grid->setFocusDate(to);
        grid.repaint();
        grid.paging().slideBox().setX(page / 2);
        grid.repaint();
        Spring::stepUntilIdle();
    }
    grid.prepareNow();
    grid.repaint();
    QVERIFY(!layer->showingPictures());
    const int renders = layer->pictureRenders();

    owner.grid->setFocusDate(QDate(2026, 4, 1));
    QCOMPARE(grid.page().firstDay, QDate(2026, 3, 30));
    QCOMPARE(grid.paging().slideBox().x(), page);
    grid.repaint();
    QVERIFY(layer->showingPictures());
    QCOMPARE(layer->pictureRenders(), renders);
    grid.paging().slideBox().setX(page / 3);
    grid.repaint();
    QCOMPARE(layer->pictureRenders(), renders + 1);
    const QImage pictured = grid.grab().toImage();
    layer->setPictured(false);
    const QImage live = grid.grab().toImage();
    layer->setPictured(true);
    QCOMPARE(pictured, live);
}

QTEST_MAIN(tst_GridSlide)
// Another view shown in the grid's place: its blocks let go of their pictures, and draw them again
// when the grid is shown.
void tst_GridSlide::hiddenGridKeepsNoPictures()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    LandscapeGrid &grid = *owner.grid;
    grid.prepareNow();
    const QPointer<EventBlock> standup = owner.block(QDate(2026, 3, 9), QStringLiteral("Standup"));
    QVERIFY(standup);
    (void)standup->grab();
    const int drawn = standup->renders();
    QVERIFY(drawn >= 1);
    // Painted again while shown: the picture is copied, not drawn.
    (void)standup->grab();
    QCOMPARE(standup->renders(), drawn);
    grid.hide();
    QCoreApplication::processEvents();
    grid.show();
    QCoreApplication::processEvents();
    QVERIFY(standup);
    (void)standup->grab();
    QCOMPARE(standup->renders(), drawn + 1);
}

#include "tst_GridSlide.moc"

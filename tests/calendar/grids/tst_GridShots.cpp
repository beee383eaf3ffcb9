/*
 * Renders the landscape calendar grid off a fixed scene, saves each result as a PNG and checks a
 * few facts about it. One data-driven test goes through combinations of size, theme, locale,
 * second time zone and slide offset; another opens the zone menu, the all-day overflow and the
 * event popover in turn. Both fill a fresh world first, then build a grid on its store, show it,
 * let events run and grab the widget. The images aren't compared with stored ones: the checks look
 * for expected colours, a strip height, and the popover's place.
 */
#include "GridScene.h"
#include "calendar/grids/AllDayStrip.h"
#include "calendar/grids/DayColumn.h"
#include "calendar/grids/EventBlock.h"
#include "calendar/grids/EventPopover.h"
#include "calendar/grids/LandscapeGrid.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/paging/SlideBox.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

namespace {
// One matching pixel is enough. Each channel is compared on its own, so with the default tolerance
// a red of 100 accepts 94 to 106. An empty overlap with the image runs no loop and gives false.
bool shotHas(const QImage &image, const QColor &colour, const QRect &within, int tolerance = 6)
{
    // Callers may pass a rectangle that reaches past the image, as the now line check does below
    // the header; clipping keeps pixelColor() within valid coordinates.
    const QRect r = within.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}
} // namespace

class tst_GridShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pictures_data();
    void pictures();
    void menusAndPopover();

private:
    // Held by the fixture so that it outlives the grids, which are locals of the test functions
    // and are built on its store.
    std::unique_ptr<GridStoreWorld> m_world;
};

void tst_GridShots::initTestCase()
{
    // tzset() makes the C library reread TZ, so both come before any test turns dates into local
    // times.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // A fixed point size keeps text measurements from following the desktop's default font size.
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    QApplication::setFont(font);
}

void tst_GridShots::cleanup()
{
    // Runs after every data row, also a failed one. Dropping the world here means the next
    // make_unique() doesn't construct a second world while the old one is still alive.
    m_world.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_GridShots::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("days");  // 0: by width
    QTest::addColumn<bool>("wide"); // fitHours
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("nowLine");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<double>("slide"); // share of a page
    QTest::addRow("week-1280x800-classic-light")
        << "week-1280x800-classic-light" << QSize(1280, 800) << 7 << true << "classic" << false << "en_US"
        << "week"
        << "" << 0.0;
    QTest::addRow("week-1280x800-classic-dark")
        << "week-1280x800-classic-dark" << QSize(1280, 800) << 7 << true << "classic" << true << "en_US"
        << "week"
        << "" << 0.0;
    QTest::addRow("week-1280x800-contrast")
        << "week-1280x800-contrast" << QSize(1280, 800) << 7 << true << "contrast" << false << "en_US"
        << "today"
        << "" << 0.0;
    QTest::addRow("week-900x700-tokyo")
        << "week-900x700-tokyo" << QSize(900, 700) << 7 << true << "classic" << false << "de_DE"
        << "week"
        << "Asia/Tokyo" << 0.0;
    QTest::addRow("day-700x800") << "day-700x800" << QSize(700, 800) << 1 << true << "classic" << false
                                 << "en_US"
                                 << "today"
                                 << "" << 0.0;
    // With 0 days the grid gets no day count and picks one itself; the compact rows also turn
    // fitHours off.
    QTest::addRow("compact-844x390-light")
        << "compact-844x390-light" << QSize(844, 390) << 0 << false << "classic" << false << "en_US"
        << "week"
        << "" << 0.0;
    QTest::addRow("compact-844x390-dark-de")
        << "compact-844x390-dark-de" << QSize(844, 390) << 0 << false << "classic" << true << "de_DE"
        << "week"
        << "" << 0.0;
    // A negative share shifts the pages left: at a page width of 1000 the offset is -300, so part
    // of the next page shows.
    QTest::addRow("week-mid-slide") << "week-mid-slide" << QSize(1280, 800) << 7 << true << "classic" << false
                                    << "en_US"
                                    << "week"
                                    << "" << -0.3;
}

void tst_GridShots::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(int, days);
    QFETCH(bool, wide);
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    QFETCH(QString, locale);
    QFETCH(QString, nowLine);
    QFETCH(QString, zone);
    QFETCH(double, slide);
    // Set before the world and grid exist, because a default-constructed QLocale takes the default
    // of that moment.
    QLocale::setDefault(QLocale(locale));
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
    test::ShotFolder shots(QStringLiteral("grids"));
    Defaults &d = Defaults::standard();
    d.setValue(QString::fromLatin1(TesselTheme::key), theme);
    d.setValue(QString::fromLatin1(TesselTheme::nowLineKey), nowLine);
    d.setValue(QStringLiteral("agenda.showDeclined"), true);
    d.setValue(QString::fromLatin1(GridPrefs::secondZoneKey), zone);
    // A named local, so it lasts to the end of the function and spans both the grab and the colour
    // lookups.
    Appearance::Scope appearance(dark);
    WeatherForecast forecast;
    forecast.fetched = dateT(sceneNow());
    // Seven days from 11 to 17 March, each different. For i = 3 that is 14 March with 17.0, 7.0,
    // the cloud symbol and 0.3.
    for (int i = 0; i < 7; ++i)
        forecast.days.append(WeatherDay{dateT(QDate(2026, 3, 11).addDays(i).startOfDay()), 14.0 + i, 4.0 + i,
                                        i % 2 ? QStringLiteral("cloud.fill") : QStringLiteral("sun.max.fill"),
                                        0.1 * i, std::nullopt, std::nullopt});
    WeatherStore::shared().setForecast(forecast);
    addScene(*m_world);
    CalendarStore &store = m_world->store();
    store.syncPrefs();
    // Guards against a picture of a nearly empty grid passing unnoticed.
    QVERIFY(store.occurrences().size() > 10);

    LandscapeGrid grid(store, QDate(2026, 3, 11), {}, {}, {}, {},
                       days ? std::optional<int>(days) : std::nullopt, 2, !wide, wide, [](const QDate &) {});
    grid.setPalette(GridStoreWorld::palette(dark));
    grid.resize(size);
    grid.show();
    // Runs the event loop so that showing and any posted layout work are handled before the page
    // width is read and the picture taken.
    QTest::qWait(20);
    if (slide != 0) grid.paging().slideBox().setX(slide * grid.page().pageWidth);
    const QImage image = grid.grab().toImage();
    // Saved ahead of the colour checks, so a row that fails them still leaves its picture to look
    // at.
    QVERIFY(image.save(shots.file(name + QStringLiteral(".png"))));
    // The weather store is shared between tests, so the forecast is taken out again, but only once
    // the picture exists.
    WeatherStore::shared().setForecast(std::nullopt);

    TesselTheme::activate(theme);
    // Today's mark is drawn in today's blue, in the header.
    const QRect header(0, 0, size.width(), grid.headerRow()->height());
    QVERIFY(shotHas(image, Theme::today().resolve(dark), header));
    // The now line shows while today is on the page and the pages rest.
    if (slide == 0 && grid.page().pageDays.contains(QDate(2026, 3, 11)))
        QVERIFY(shotHas(image, Theme::now().resolve(dark),
                        QRect(0, header.bottom(), size.width(), size.height())));
    // Holds for five of the eight rows, the mid-slide one included; the single day and the two
    // compact rows skip it.
    if (wide && days == 7) {
        // The conference bar and Saturday's "+1 more".
        QVERIFY(grid.allDayHeight() == 100);
    }
}

void tst_GridShots::menusAndPopover()
{
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
    test::ShotFolder shots(QStringLiteral("grids"));
    // Written before the grid is built, as the test needs its zone button to exist.
    Defaults::standard().setValue(QString::fromLatin1(GridPrefs::secondZoneKey),
                                  QStringLiteral("Asia/Tokyo"));
    Defaults::standard().setValue(QString::fromLatin1(GridPrefs::secondZonePreviousKey), QString());
    addScene(*m_world);
    CalendarStore &store = m_world->store();
    LandscapeGrid grid(store, QDate(2026, 3, 11), {}, {}, {}, {}, 7, 2, false, true);
    grid.setPalette(GridStoreWorld::palette(false));
    grid.resize(1280, 800);
    grid.show();
    QTest::qWait(20);

    // QVERIFY returns from the test on failure, so these pointer checks also protect the calls
    // that follow them.
    QVERIFY(grid.zoneButton());
    grid.zoneButton()->setOpen(true);
    QVERIFY(grid.zoneButton()->popover());
    const QImage zone = grid.zoneButton()->popover()->grab().toImage();
    QVERIFY(zone.save(shots.file(QStringLiteral("zone-menu.png"))));
    grid.zoneButton()->setOpen(false);

    // The page starts on Monday 9 March, so five further is Saturday the 14th.
    const int saturday = grid.page().rangeFrom + 5;
    QVERIFY(grid.allDayStrip()->overflow(saturday));
    grid.allDayStrip()->overflow(saturday)->setOpen(true);
    const QImage more = grid.allDayStrip()->overflow(saturday)->popover()->grab().toImage();
    QVERIFY(more.save(shots.file(QStringLiteral("all-day-more.png"))));
    grid.allDayStrip()->overflow(saturday)->setOpen(false);

    // Stays null if no block has the title, which the check after the loop catches; with several
    // matches the last one wins.
    EventBlock *planning = nullptr;
    for (EventBlock *b : grid.column(QDate(2026, 3, 10))->blocks())
        if (b->occurrence().title == QLatin1String("Quarter planning")) planning = b;
    QVERIFY(planning);
    // Calls the grid's click handling directly, without a simulated mouse event.
    grid.clickBlock(planning->occurrence());
    QVERIFY(grid.popover()->isShown());
    const QImage card = grid.popover()->popup()->grab().toImage();
    QVERIFY(card.save(shots.file(QStringLiteral("popover-card.png"))));
    // The card stands beside the block, right of it.
    QVERIFY(grid.popover()->popup()->geometry().left() >=
            planning->mapToGlobal(QPoint(planning->width(), 0)).x());
    // Closed while the grid and the block it was opened from still exist.
    grid.closePopover();
}

QTEST_MAIN(tst_GridShots)
#include "tst_GridShots.moc"

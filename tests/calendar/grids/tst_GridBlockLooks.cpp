/*
 * Builds real grids over a scene of events and checks the blocks both by their state and by their
 * painted pixels. Each test starts from the fresh store world made in init, fills it with
 * addScene, then builds a GridOwner and looks blocks up by day and title. Hover is driven by
 * hand-sent events, and preferences are written to Defaults and then synced into the store.
 * Process-wide overrides set along the way are undone in cleanup.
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

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

// How the week grid's event blocks look: their inks, the hover's shadow, declined and travel marks.
class tst_GridBlockLooks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hoverRaisesWithShadow();
    void blockTextsTakeTheirInks();
    void blockLooks();
    void declinedOnlyWhenShown();
    void travelBadge();

private:
    // Holds the store that the grids in a test read from. It is replaced before each test and
    // dropped after it; each GridOwner is a local of the test function, so it is gone before the
    // store is.
    std::unique_ptr<GridStoreWorld> m_world;
};

void tst_GridBlockLooks::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    // The C library keeps its own idea of the zone, so tzset must follow the change to TZ for
    // local times to move to Berlin.
    tzset();
    QFont font = QApplication::font();
    // Text size decides how lines fit in a block, so it is pinned here rather than left to the
    // desktop's setting.
    font.setPointSizeF(10);
    QApplication::setFont(font);
}

void tst_GridBlockLooks::init()
{
    // The expected texts, such as "10 to 11:30 AM", are in US English form and would not match
    // under a 24-hour locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_world = std::make_unique<GridStoreWorld>(sceneNow());
}

// Qt Test calls this after a failed test too, so an early return from QVERIFY does not leave
// overrides behind for the next one.
void tst_GridBlockLooks::cleanup()
{
    MotionPreference::setOverrideForTests(std::nullopt);
    TravelMode::shared().setKindsForTests({});
    m_world.reset();
}

namespace {
// Counts the pixels near a colour, judging red, green and blue separately and ignoring alpha. The
// bounds are inclusive: with tolerance 8, a channel wanted at 100 accepts 92 to 108.
int inkPixels(const QImage &image, const QColor &colour, int tolerance = 8)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}
} // namespace

void tst_GridBlockLooks::blockTextsTakeTheirInks()
{
    // The title in the block's ink, the time and the place in its second ink: each line's colour
    // reaches the picture, however the line is laid out.
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    EventBlock *review = owner.block(QDate(2026, 3, 9), QStringLiteral("Design review"));
    QVERIFY(review);
    // The place line must be laid out, or the second ink would have only the time to show up in.
    QVERIFY(review->layout().showPlace);
    const quint32 hex = review->occurrence().colorHex;
    const QString style = owner.grid->prefs().eventStyle;
    const QColor ink = EventSkin::ink(hex, style).resolve(review->palette());
    const QColor ink2 = EventSkin::ink2(hex, style).resolve(review->palette());
    const QColor fill = EventSkin::fill(hex, style, false).resolve(review->palette());
    // The counts below mean nothing if two of these colours coincide: a second ink equal to the
    // fill would be found all over the background.
    QVERIFY(ink != ink2 && ink != fill && ink2 != fill);
    const QImage picture = review->grab().toImage();
    // Glyph stems at full cover show the pen's own colour; nothing is drawn darker than the ink.
    QVERIFY(inkPixels(picture, ink) >= 3);
    QVERIFY(inkPixels(picture, ink2) >= 10);
    // Starts at the lightest grey and keeps the minimum, so one pixel that is too dark is enough
    // to fail the check.
    int darkest = 255;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            darkest = std::min(darkest, qGray(picture.pixel(x, y)));
    // Allows 8 grey levels of slack: an ink of grey 60 lets the darkest pixel go down to 52, but
    // not to 51.
    QVERIFY(darkest >= qGray(ink.rgb()) - 8);
}

void tst_GridBlockLooks::hoverRaisesWithShadow()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    DayColumn *tuesday = owner.grid->column(QDate(2026, 3, 10));
    EventBlock *planning = owner.block(QDate(2026, 3, 10), QStringLiteral("Quarter planning"));
    // The event is made by hand with matching local and global positions, so the test does not
    // depend on where the real pointer is. sendEvent delivers it before returning, which is why
    // the state can be read on the next line.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), planning->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(planning, &enter);
    QCOMPARE(owner.grid->hovered(), std::optional<QString>(planning->occurrence().id));
    QVERIFY(tuesday->shadowShown());
    // The hovered block lies over the later lanes now.
    QCOMPARE(tuesday->children().last(), planning);
    // Leaving must clear both the grid's hovered id and the column's shadow.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(planning, &leave);
    QVERIFY(!owner.grid->hovered());
    QVERIFY(!tuesday->shadowShown());
    // A single-lane block: nothing visible changes.
    EventBlock *lunch = owner.block(QDate(2026, 3, 9), QStringLiteral("Lunch with Ana"));
    QCoreApplication::sendEvent(lunch, &enter);
    QVERIFY(!owner.grid->column(QDate(2026, 3, 9))->shadowShown());
}

void tst_GridBlockLooks::blockLooks()
{
    addScene(*m_world);
    Defaults::standard().setValue(QStringLiteral("agenda.showDeclined"), true);
    // The preference is synced before the grid is built, so the declined block is there at the
    // first lookup.
    m_world->store().syncPrefs();
    GridOwner owner(m_world->store(), 7, true, false);
    EventBlock *tentative = owner.block(QDate(2026, 3, 11), QStringLiteral("Budget sync"));
    EventBlock *optional = owner.block(QDate(2026, 3, 11), QStringLiteral("Optional: Book club"));
    EventBlock *gym = owner.block(QDate(2026, 3, 13), QStringLiteral("Gym"));
    EventBlock *declined = owner.block(QDate(2026, 3, 11), QStringLiteral("Launch party"));
    EventBlock *cancelled = owner.block(QDate(2026, 3, 11), QStringLiteral("Vendor call"));
    // A lookup can come back null, so all five are checked before any is dereferenced; QVERIFY
    // leaves the function on failure.
    QVERIFY(tentative && optional && gym && declined && cancelled);
    QVERIFY(tentative->occurrence().tentative && tentative->tentativeLook() && !tentative->optional());
    // An optional event also takes the tentative look, while the plain tentative one above must
    // not count as optional.
    QVERIFY(optional->optional() && optional->tentativeLook());
    QVERIFY(gym->optional());
    QVERIFY(declined->struckThrough() && cancelled->struckThrough());
    QVERIFY(!tentative->struckThrough());
    EventBlock *review = owner.block(QDate(2026, 3, 9), QStringLiteral("Design review"));
    // The block's own text joins room and city on one line and leaves out the country, which the
    // tooltip keeps.
    QCOMPARE(review->placeText(), QStringLiteral("Room 4, Springfield"));
    QCOMPARE(review->toolTip(), QStringLiteral("Design review\n10 to 11:30 AM\nRoom 4\nSpringfield, USA"));
    QCOMPARE(review->accessibleName(), QStringLiteral("Design review, 10 to 11:30 AM, Work"));
    // Drawn once, and not again when the pages slide.
    QVERIFY(review->grab().width() > 0);
    // The count is read after the first grab has forced a paint. The second grab, after the slide,
    // must leave it unchanged, so that paint has to reuse what was already rendered.
    const int renders = review->renders();
    owner.grid->paging().slideBox().setX(-300);
    QCoreApplication::processEvents();
    review->grab();
    QCOMPARE(review->renders(), renders);
}

void tst_GridBlockLooks::declinedOnlyWhenShown()
{
    addScene(*m_world);
    GridOwner owner(m_world->store(), 7, true, false);
    QVERIFY(!owner.block(QDate(2026, 3, 11), QStringLiteral("Launch party")));
    Defaults::standard().setValue(QStringLiteral("agenda.showDeclined"), true);
    m_world->store().syncPrefs();
    // Polls while events are processed, since the existing grid may take up the change later. The
    // block is looked up afresh on each try.
    QTRY_VERIFY(owner.block(QDate(2026, 3, 11), QStringLiteral("Launch party")));
}

void tst_GridBlockLooks::travelBadge()
{
    addScene(*m_world);
    // This grid serves only to learn the occurrence ids, which key the travel kinds. The kinds are
    // set before the grids under test are built.
    const GridOwner probe(m_world->store(), 7, true, false);
    const QString lunch = probe.block(QDate(2026, 3, 9), QStringLiteral("Lunch with Ana"))->occurrence().id;
    const QString review = probe.block(QDate(2026, 3, 9), QStringLiteral("Design review"))->occurrence().id;
    // Two kinds are given so that both outcomes are seen: walk yields a badge, place yields none.
    TravelMode::shared().setKindsForTests(
        {{lunch, TravelMode::Kind::walk}, {review, TravelMode::Kind::place}});
    GridOwner wide(m_world->store(), 7, true, false);
    EventBlock *walk = wide.block(QDate(2026, 3, 9), QStringLiteral("Lunch with Ana"));
    QVERIFY(walk->badge());
    QCOMPARE(walk->badge()->kind(), TravelMode::Kind::walk);
    QCOMPARE(walk->layout().badgePadding, 12.0);
    QCOMPARE(TourAnchor::find(QStringLiteral("badge")), walk->badge());
    QVERIFY(!wide.block(QDate(2026, 3, 9), QStringLiteral("Design review"))->badge());
    // Not in compact mode, and not on blocks narrower than 70 points.
    GridOwner compact(m_world->store(), std::nullopt, false, true, {844, 390});
    QVERIFY(!compact.block(QDate(2026, 3, 9), QStringLiteral("Lunch with Ana"))->badge());
    // Differs from the wide grid only in the size passed, so the missing badge comes down to
    // width.
    GridOwner narrow(m_world->store(), 7, true, false, {500, 800});
    QVERIFY(!narrow.block(QDate(2026, 3, 9), QStringLiteral("Lunch with Ana"))->badge());
}

// The class with Q_OBJECT lives in this .cpp, so the generated .moc has to be included after it.
QTEST_MAIN(tst_GridBlockLooks)
#include "tst_GridBlockLooks.moc"

#include "calendar/detail/EventCardContent.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/detail/EventPlaceMap.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/store/FixtureCalendar.h"
#include "platform/Appearance.h"
#include "support/FakeServer.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeReply;
using tessel::test::FakeServer;

// Records the addresses the map opens.
class MapUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// The place map under an event's place: when it searches, what it shows, and that a card searches once.
class tst_EventPlaceMap : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void searchesOnlyRealAddresses_data();
    void searchesOnlyRealAddresses();
    void oneSearchPerCard();
    void aFailedSearchShowsNothingAndStays_data();
    void aFailedSearchShowsNothingAndStays();
    void paintsTheProvidersTilesAndOpensMaps();
    void theCompactCardGrowsForTheMap();
    void cardShots_data();
    void cardShots();

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<InviteStore> m_invites;
    MapUrlRecorder m_urls;
};

namespace {
const QString mapStreet = QStringLiteral("350 Fifth Avenue, New York, NY 10118");

QByteArray mapFound(double lat = 40.7484, double lon = -73.9857)
{
    return QStringLiteral(R"([{"lat":"%1","lon":"%2","name":"Empire State Building",)"
                          R"("address":{"house_number":"350","road":"Fifth Avenue","city":"New York"}}])")
        .arg(lat, 0, 'f', 4)
        .arg(lon, 0, 'f', 4)
        .toUtf8();
}

QByteArray mapTilePng(const QColor &colour)
{
    QImage tile(EventPlaceMap::tilePixels, EventPlaceMap::tilePixels, QImage::Format_RGB32);
    tile.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return bytes;
}

Occurrence mapOccurrence(const QString &place)
{
    Occurrence o;
    o.id = QStringLiteral("evt|visit");
    o.eventID = QStringLiteral("work:visit.ics");
    o.title = QStringLiteral("Site visit");
    o.start = QDateTime(QDate(2026, 3, 12), QTime(10, 0), QTimeZone("Europe/Berlin"));
    o.end = o.start.addSecs(3600);
    o.calendarTitle = QStringLiteral("Work");
    o.colorHex = 0x3B82F6;
    o.location = place;
    return o;
}

int mapSearches(const FakeServer &server)
{
    return int(server.requestsTo(QStringLiteral("/search")).size());
}
} // namespace

void tst_EventPlaceMap::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
}

void tst_EventPlaceMap::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void tst_EventPlaceMap::init()
{
    m_home = std::make_unique<test::TempHome>();
    TesselTheme::activate(QStringLiteral("classic"));
    Appearance::shared().setOverride(false);
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listening());
    qputenv("TESSEL_PLACES_URL", m_server->baseUrl().toUtf8());
    m_invites = std::make_unique<InviteStore>(QStringList{QString::fromLatin1(InviteStore::fixturesSwitch)});
    m_urls.opened.clear();
}

void tst_EventPlaceMap::cleanup()
{
    m_invites.reset();
    FixtureCalendar::overrideOn(std::nullopt);
    qunsetenv("TESSEL_PLACES_URL");
    m_server.reset();
    Appearance::shared().setOverride(std::nullopt);
    m_home.reset();
}

void tst_EventPlaceMap::searchesOnlyRealAddresses_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("fixture");
    QTest::addColumn<bool>("searched");
    QTest::addRow("a street address") << mapStreet << false << true;
    QTest::addRow("the fixture calendar") << mapStreet << true << false;
    QTest::addRow("a web address") << QStringLiteral("https://example.com/visit") << false << false;
    QTest::addRow("a web address in capitals") << QStringLiteral("HTTP://EXAMPLE.COM") << false << false;
    QTest::addRow("a vague place name") << QStringLiteral("Blue Fern") << false << false;
}

void tst_EventPlaceMap::searchesOnlyRealAddresses()
{
    QFETCH(QString, place);
    QFETCH(bool, fixture);
    QFETCH(bool, searched);
    FixtureCalendar::overrideOn(fixture);
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(mapFound()));
    EventDetailView view({nullptr, m_invites.get()}, mapOccurrence(place), nullptr, false);
    view.resize(600, 800);
    view.show();
    QVERIFY(view.placeMap());
    if (searched) {
        QVERIFY(m_server->waitForRequests(1));
        const QUrlQuery query = m_server->requestsTo(QStringLiteral("/search")).constFirst().query;
        QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), place);
        QTRY_VERIFY(view.placeMap()->isVisible());
        QCOMPARE(view.placeMap()->height(), EventPlaceMap::mapHeight);
        QCOMPARE(view.placeMap()->spot(),
                 std::optional<EventPlaceMap::Spot>(EventPlaceMap::Spot{40.7484, -73.9857}));
        QCOMPARE(view.placeMap()->accessibleName(),
                 QStringLiteral("Map of ") + place + QStringLiteral(". Opens Maps."));
    } else {
        QTest::qWait(200);
        QCOMPARE(mapSearches(*m_server), 0);
        QVERIFY(!view.placeMap()->looked());
        QVERIFY(!view.placeMap()->isVisible());
    }
}

void tst_EventPlaceMap::oneSearchPerCard()
{
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(mapFound()));
    EventDetailView view({nullptr, m_invites.get()}, mapOccurrence(mapStreet), nullptr, false);
    view.resize(600, 800);
    // Made but not yet shown: nothing is looked up.
    QTest::qWait(100);
    QCOMPARE(mapSearches(*m_server), 0);
    view.show();
    QTRY_VERIFY(view.placeMap() && view.placeMap()->isVisible());
    EventPlaceMap *map = view.placeMap();
    // The card is built again (an applied address changes its place): the same map, no new search.
    view.model().setPlaceOverride(QStringLiteral("1 Federal Street, Boston, MA 02110"));
    QTRY_COMPARE(map->place(), QStringLiteral("1 Federal Street, Boston, MA 02110"));
    view.model().setNotesOpen(true);
    view.hide();
    view.show();
    QTest::qWait(200);
    QCOMPARE(view.placeMap(), map);
    QVERIFY(map->isVisible());
    QCOMPARE(mapSearches(*m_server), 1);

    // Another card of the same event searches once of its own.
    EventDetailView other({nullptr, m_invites.get()}, mapOccurrence(mapStreet), nullptr, true);
    other.show();
    QTRY_COMPARE(mapSearches(*m_server), 2);
}

void tst_EventPlaceMap::aFailedSearchShowsNothingAndStays_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addRow("nothing found") << FakeReply::json("[]");
    QTest::addRow("server error") << FakeReply::json("{}", 500);
    QTest::addRow("not a list of places") << FakeReply::json(R"({"error":"busy"})");
    QTest::addRow("unknown to the server") << FakeReply::json("{}", 404);
}

void tst_EventPlaceMap::aFailedSearchShowsNothingAndStays()
{
    QFETCH(FakeReply, reply);
    m_server->on("GET", QStringLiteral("/search"), reply);
    EventDetailView view({nullptr, m_invites.get()}, mapOccurrence(mapStreet), nullptr, false);
    view.resize(600, 800);
    view.show();
    QVERIFY(m_server->waitForRequests(1));
    QTest::qWait(300);
    QVERIFY(view.placeMap()->looked());
    QVERIFY(!view.placeMap()->spot());
    QVERIFY(!view.placeMap()->isVisible());
    // A later place text does not search again.
    view.model().setPlaceOverride(QStringLiteral("1 Federal Street, Boston, MA 02110"));
    QTest::qWait(200);
    QCOMPARE(mapSearches(*m_server), 1);
    QCOMPARE(int(m_server->requests().size()), 1);
}

void tst_EventPlaceMap::paintsTheProvidersTilesAndOpensMaps()
{
    const QColor land(0xE4, 0xD8, 0xB0);
    const EventPlaceMap::Spot spot{40.7484, -73.9857};
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(mapFound(spot.lat, spot.lon)));
    QWidget window;
    window.resize(400, EventPlaceMap::mapHeight);
    auto *map = new EventPlaceMap(
        mapStreet, [] { EventDetailModel::openMaps(mapStreet); }, &window);
    map->setGeometry(0, 0, 400, EventPlaceMap::mapHeight);
    const QList<EventPlaceMap::Tile> tiles =
        EventPlaceMap::tiles(spot, QSizeF(400, 150), map->devicePixelRatioF());
    QVERIFY(!tiles.isEmpty());
    QVERIFY(tiles.size() <= 9);
    for (const EventPlaceMap::Tile &tile : tiles) {
        QCOMPARE(tile.zoom, tiles.constFirst().zoom);
        const QString path = QUrl(EventPlaceMap::tileUrl(tile)).path();
        m_server->on("GET", path, {200, {{"Content-Type", "image/png"}}, mapTilePng(land)});
    }
    window.show();
    map->appear();
    QTRY_VERIFY(map->isVisible());
    QTRY_COMPARE(m_server->requests().size(), 1 + tiles.size());
    for (const test::RecordedRequest &request : m_server->requests())
        QVERIFY2(request.path == QLatin1String("/search") ||
                     request.path.startsWith(QLatin1String("/tiles/")),
                 qPrintable(request.path));
    // The tiles fill the map; the accent marker sits at its centre.
    QTRY_COMPARE(map->grab().toImage().pixelColor(20, 20).rgb(), land.rgb());
    const QImage image = map->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QColor accent = Theme::accent().resolve(false);
    QCOMPARE(
        image.pixelColor(QPointF(200 * scale, (EventPlaceMap::mapHeight / 2.0 - 12) * scale).toPoint()).rgb(),
        accent.rgb());
    QVERIFY(image.pixelColor(QPointF(60 * scale, 30 * scale).toPoint()).rgb() != accent.rgb());
    const test::ShotFolder shots(QStringLiteral("tst_EventPlaceMap"));
    QVERIFY(image.save(shots.file(QStringLiteral("map.png"))));

    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(m_urls.opened.size(), 1);
    QCOMPARE(QUrlQuery(m_urls.opened.constFirst()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
             mapStreet);
    map->setFocus();
    QTest::keyClick(map, Qt::Key_Space);
    QCOMPARE(m_urls.opened.size(), 2);
}

void tst_EventPlaceMap::theCompactCardGrowsForTheMap()
{
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(mapFound()));
    EventDetailView view({nullptr, m_invites.get()}, mapOccurrence(mapStreet), nullptr, true);
    view.show();
    QApplication::processEvents();
    const int before = view.height();
    QTRY_VERIFY(view.placeMap()->isVisible());
    QTRY_VERIFY(view.height() >= before + EventPlaceMap::mapHeight);
    QCOMPARE(view.placeMap()->width(), view.content()->width() - 32);
}

void tst_EventPlaceMap::cardShots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("compact");
    QTest::addRow("full, light") << false << false;
    QTest::addRow("full, dark") << true << false;
    QTest::addRow("compact, light") << false << true;
    QTest::addRow("compact, dark") << true << true;
}

void tst_EventPlaceMap::cardShots()
{
    QFETCH(bool, dark);
    QFETCH(bool, compact);
    Appearance::shared().setOverride(dark);
    const EventPlaceMap::Spot spot{40.7484, -73.9857};
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(mapFound(spot.lat, spot.lon)));
    // A street-map-like tile: land with a road across it.
    QImage tile(EventPlaceMap::tilePixels, EventPlaceMap::tilePixels, QImage::Format_RGB32);
    tile.fill(QColor(0xF2, 0xEF, 0xE9));
    {
        QPainter p(&tile);
        p.setPen(QPen(Qt::white, 10));
        p.drawLine(0, 90, 256, 140);
        p.setPen(QPen(QColor(0xAA, 0xD3, 0xDF), 18));
        p.drawLine(200, 0, 180, 256);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    QSet<QString> paths;
    for (int width = 260; width <= 600; width += 2) {
        for (const EventPlaceMap::Tile &t :
             EventPlaceMap::tiles(spot, QSizeF(width, EventPlaceMap::mapHeight), 1))
            paths.insert(QUrl(EventPlaceMap::tileUrl(t)).path());
    }
    for (const QString &path : paths)
        m_server->on("GET", path, {200, {{"Content-Type", "image/png"}}, png});
    Occurrence o = mapOccurrence(mapStreet);
    o.title = QStringLiteral("Visit the observation deck");
    EventDetailView view({nullptr, m_invites.get()}, o, nullptr, compact);
    if (!compact) view.resize(600, 700);
    view.show();
    QTRY_VERIFY(view.placeMap()->isVisible());
    EventPlaceMap *map = view.placeMap();
    const QPoint corner = map->mapTo(&view, QPoint(14, 14));
    // The tiles arrived: the map's corner shows them, not the plain ground under them.
    QTRY_VERIFY(view.grab().toImage().pixelColor(corner * view.devicePixelRatioF()).rgb() !=
                Theme::raised().resolve(dark).rgb());
    const test::ShotFolder shots(QStringLiteral("tst_EventPlaceMap"));
    QVERIFY(view.grab().save(shots.file(QStringLiteral("card-%1-%2.png")
                                            .arg(compact ? QStringLiteral("compact") : QStringLiteral("full"),
                                                 dark ? QStringLiteral("dark") : QStringLiteral("light")))));
}

QTEST_MAIN(tst_EventPlaceMap)
#include "tst_EventPlaceMap.moc"

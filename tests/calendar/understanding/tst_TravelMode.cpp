// Travel modes against a fake place search on 127.0.0.1: calls, places too short or only a link, one
// lookup per place and a pause between lookups, distances from where the user is, and the badge.

#include "calendar/understanding/TravelBadge.h"
#include "calendar/understanding/TravelMode.h"
#include "platform/Defaults.h"
#include "platform/GeoDistance.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;

namespace {
// The events share one id, so tests that expect separate lookups show that results are kept by the
// place's text and not by event. A location of nullopt means the event has no place.
Occurrence travelEvent(const std::optional<QString> &location, const QString &haystack = QString())
{
    Occurrence o;
    o.id = QStringLiteral("t|1");
    o.eventID = QStringLiteral("t");
    o.title = QStringLiteral("Meet");
    o.haystack = haystack;
    o.location = location;
    return o;
}

// The latitude `metres` north of the equator along the prime meridian.
double travelNorth(double metres)
{
    // An angle is the arc divided by the radius, here turned into degrees. With a radius of about
    // 6371 km, 1200 m is roughly 0.0108 degrees. Using the radius from GeoDistance lets the
    // measured distance come back as the metres put in.
    return metres / GeoDistance::earthRadiusMetres * 180.0 / std::numbers::pi;
}

QByteArray travelFound(double lat)
{
    // Seventeen significant digits bring a double back unchanged. With fewer, rounding could push
    // the place at 1200 m over the limit for a walk. The coordinates are sent as JSON strings, not
    // numbers.
    return QByteArray(R"([{"lat":")") + QByteArray::number(lat, 'g', 17) + R"(","lon":"0","name":"x"}])";
}
} // namespace

// kind() answers at once from what is known and puts an unknown place in a queue. The lookup runs
// later from the event loop, asks the fake server at /search and reports through kindsChanged,
// after which kind() can give a walk or a drive. TravelMode is one shared object, so init and
// cleanup reset it around each row.
class tst_TravelMode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void kindsWithoutALookup_data();
    void kindsWithoutALookup();
    void distancesMakeWalksAndDrives_data();
    void distancesMakeWalksAndDrives();
    void onePlaceOneLookup();
    void lookupsWaitForThePause();
    void noPositionDropsTheQueue_data();
    void noPositionDropsTheQueue();
    void labelsAndSymbols();
    void badgeFills_data();
    void badgeFills();

private:
    void findAt(double metres);
    // Held by pointer so that init can build new ones for each row and cleanup can choose the
    // order in which they go.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeServer> m_server;
};

void tst_TravelMode::init()
{
    m_home = std::make_unique<TempHome>();
    m_server = std::make_unique<FakeServer>();
    // If the server is not listening, this failure in init keeps the test function from running.
    QVERIFY(m_server->listening());
    qputenv("TESSEL_PLACES_URL", m_server->baseUrl().toUtf8());
    // The user stands at 0, 0, the point from which travelNorth measures.
    Defaults::standard().setValue(QStringLiteral("weather.approxLat"), 0.0);
    Defaults::standard().setValue(QStringLiteral("weather.approxLon"), 0.0);
    // Several rows use "5 Elm Street" with different answers. A result left from an earlier row
    // would be returned without a lookup.
    TravelMode::shared().reset();
    TravelMode::shared().setKindsForTests({});
}

void tst_TravelMode::cleanup()
{
    // The mode is reset while the server and its address are still in place; the server and the
    // home go only after that.
    TravelMode::shared().reset();
    qunsetenv("TESSEL_PLACES_URL");
    m_server.reset();
    m_home.reset();
}

void tst_TravelMode::kindsWithoutALookup_data()
{
    QTest::addColumn<std::optional<QString>>("location");
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<std::optional<TravelMode::Kind>>("kind");
    QTest::addColumn<std::optional<QString>>("provider");
    QTest::addColumn<bool>("queued");
    using K = TravelMode::Kind;
    const std::optional<QString> none;
    const auto at = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    // The link in the haystack decides, so the street address is neither used nor queued.
    QTest::addRow("a Meet link, whatever the place")
        << at("5 Elm Street") << "join https://meet.google.com/abc-defg" << std::optional(K::call)
        << std::optional<QString>("meet") << false;
    QTest::addRow("a Zoom link and no place")
        << none << "https://us02web.zoom.us/j/1" << std::optional(K::call) << std::optional<QString>("zoom")
        << false;
    QTest::addRow("a Teams link") << none << "https://teams.microsoft.com/l/meetup" << std::optional(K::call)
                                  << std::optional<QString>("teams") << false;
    // It is still a call, but provider() gives nullopt, so the badge has no brand to show.
    QTest::addRow("a Webex link has no brand")
        << none << "https://acme.webex.com/meet" << std::optional(K::call) << none << false;
    QTest::addRow("Online") << at("Online") << "" << std::optional(K::call) << none << false;
    // The place's text alone can make a call, but without a link no provider is expected, even
    // though it says Zoom.
    QTest::addRow("Zoom Room 4") << at("Zoom Room 4") << "" << std::optional(K::call) << none << false;
    QTest::addRow("no place") << none << "" << std::optional<K>() << none << false;
    // Blanks are trimmed before the length is judged: " Pub " leaves three characters, too few for
    // a lookup, while "Cafe" with four is queued.
    QTest::addRow("Pub: three characters") << at(" Pub ") << "" << std::optional<K>() << none << false;
    // The scheme is recognised in capitals too, and a place that is only a link gets no kind and
    // no lookup.
    QTest::addRow("a link") << at("HTTPS://example.org/a/long/room/link") << "" << std::optional<K>() << none
                            << false;
    QTest::addRow("Cafe waits for its lookup") << at("Cafe") << "" << std::optional(K::place) << none << true;
}

void tst_TravelMode::kindsWithoutALookup()
{
    QFETCH(std::optional<QString>, location);
    QFETCH(QString, haystack);
    QFETCH(std::optional<TravelMode::Kind>, kind);
    QFETCH(std::optional<QString>, provider);
    QFETCH(bool, queued);
    const Occurrence o = travelEvent(location, haystack);
    // This call has to come before the queue is checked, since asking for the kind is what queues
    // the place. The event loop does not run in between, so the place is still waiting there.
    QCOMPARE(TravelMode::shared().kind(o), kind);
    QCOMPARE(TravelMode::provider(o), provider);
    QCOMPARE(TravelMode::shared().queue(), queued ? QStringList{location->trimmed()} : QStringList{});
}

void tst_TravelMode::findAt(double metres)
{
    // The same answer goes to any search text, so in tests that use it, places differ by name but
    // not by distance.
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(travelFound(travelNorth(metres))));
}

void tst_TravelMode::distancesMakeWalksAndDrives_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<TravelMode::Kind>("kind");
    // The limit belongs to the walk: exactly 1200 m is still one, and half a metre more is a
    // drive.
    QTest::addRow("1200 m is a walk") << travelFound(travelNorth(1200)) << 200 << TravelMode::Kind::walk;
    QTest::addRow("1200.5 m is a drive")
        << travelFound(travelNorth(1200.5)) << 200 << TravelMode::Kind::drive;
    QTest::addRow("nothing found stays a place") << QByteArray("[]") << 200 << TravelMode::Kind::place;
    QTest::addRow("a failed search stays a place") << QByteArray("[]") << 503 << TravelMode::Kind::place;
}

void tst_TravelMode::distancesMakeWalksAndDrives()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(TravelMode::Kind, kind);
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(answer, status));
    const Occurrence o = travelEvent(QStringLiteral("5 Elm Street"));
    // The spy and the server's answer are set up before the first kind(), so neither the request
    // nor the signal can be missed.
    QSignalSpy changed(&TravelMode::shared(), &TravelMode::kindsChanged);
    QCOMPARE(TravelMode::shared().kind(o), TravelMode::Kind::place);
    // Waiting runs the event loop, which lets the lookup proceed. The signal is expected for an
    // empty or failed search as well, since those rows wait here too.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 15000);
    QCOMPARE(TravelMode::shared().kind(o), kind);
    if (kind == TravelMode::Kind::walk)
        QCOMPARE(TravelMode::shared().resolved().value("5 Elm Street"), 1200.0);
    // The result stays for the process: asking again looks nothing up.
    QCOMPARE(TravelMode::shared().kind(o), kind);
    QVERIFY(TravelMode::shared().queue().isEmpty());
    // Still one request after three calls to kind(). In the 503 row this means that a failed
    // search is not tried again.
    QCOMPARE(m_server->requestsTo(QStringLiteral("/search")).size(), 1);
}

void tst_TravelMode::onePlaceOneLookup()
{
    findAt(800);
    TravelMode &mode = TravelMode::shared();
    QCOMPARE(mode.kind(travelEvent(QStringLiteral("  5 Elm Street "))), TravelMode::Kind::place);
    QCOMPARE(mode.kind(travelEvent(QStringLiteral("5 Elm Street"))), TravelMode::Kind::place);
    QCOMPARE(mode.kind(travelEvent(QStringLiteral("5 elm street"))), TravelMode::Kind::place);
    // Three questions leave two entries: the blanks around the first are trimmed, so it matches
    // the second, but a different case makes a separate place.
    QCOMPARE(mode.queue(), (QStringList{"5 Elm Street", "5 elm street"}));
    QTRY_COMPARE_WITH_TIMEOUT(mode.resolved().size(), 2, 15000);
    const QList<RecordedRequest> sent = m_server->requestsTo(QStringLiteral("/search"));
    QCOMPARE(sent.size(), 2);
    // The query is percent-encoded on its way, so it is fully decoded before comparing. The
    // requests follow the order of the queue.
    QCOMPARE(sent.at(0).query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("5 Elm Street"));
    QCOMPARE(sent.at(1).query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("5 elm street"));
    QCOMPARE(mode.kind(travelEvent(QStringLiteral("5 Elm Street"))), TravelMode::Kind::walk);
}

void tst_TravelMode::lookupsWaitForThePause()
{
    findAt(5000);
    TravelMode &mode = TravelMode::shared();
    QSignalSpy changed(&mode, &TravelMode::kindsChanged);
    (void)mode.kind(travelEvent(QStringLiteral("First Place")));
    (void)mode.kind(travelEvent(QStringLiteral("Second Place")));
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 15000);
    // The first result is in; the second lookup waits for the pause after it.
    QVERIFY(mode.running());
    // The finished place has left the queue and the second has not been sent, yet running() stays
    // true through the pause.
    QCOMPARE(mode.queue(), QStringList{"Second Place"});
    QCOMPARE(m_server->requestsTo(QStringLiteral("/search")).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 15000);
    QCOMPARE(m_server->requestsTo(QStringLiteral("/search")).size(), 2);
    QCOMPARE(mode.kind(travelEvent(QStringLiteral("Second Place"))), TravelMode::Kind::drive);
}

void tst_TravelMode::noPositionDropsTheQueue_data()
{
    QTest::addColumn<bool>("lat");
    QTest::addColumn<bool>("lon");
    // Half a position is no position: each row must end the same way as having none.
    QTest::addRow("neither stored") << false << false;
    QTest::addRow("only the latitude") << true << false;
    QTest::addRow("only the longitude") << false << true;
}

void tst_TravelMode::noPositionDropsTheQueue()
{
    QFETCH(bool, lat);
    QFETCH(bool, lon);
    // The server is ready to answer with a place 100 m away, so the absence of requests at the end
    // comes from the missing position and not from a missing reply.
    findAt(100);
    // init stored both coordinates, so the ones this row lacks are taken away again.
    if (!lat) Defaults::standard().remove(QStringLiteral("weather.approxLat"));
    if (!lon) Defaults::standard().remove(QStringLiteral("weather.approxLon"));
    Defaults::standard().setValue(QStringLiteral("weather.location"), QStringLiteral("denied"));
    QVERIFY(!TravelMode::shared().here());
    QCOMPARE(TravelMode::shared().kind(travelEvent(QStringLiteral("5 Elm Street"))), TravelMode::Kind::place);
    // The place is queued even without a position; the queue is emptied later, once the event loop
    // runs.
    QCOMPARE(TravelMode::shared().queue().size(), 1);
    QTRY_VERIFY(TravelMode::shared().queue().isEmpty());
    QVERIFY(!TravelMode::shared().running());
    // Counts requests to any path, not just to /search.
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_TravelMode::labelsAndSymbols()
{
    using K = TravelMode::Kind;
    // badgeFills expects this same text as the badge's accessible name, so changing the label
    // affects both tests.
    QCOMPARE(TravelMode::label(K::call), QStringLiteral("Video call"));
    QCOMPARE(TravelMode::label(K::walk), QStringLiteral("A short walk from here"));
    QCOMPARE(TravelMode::label(K::drive), QStringLiteral("A drive from here"));
    QCOMPARE(TravelMode::label(K::place), QStringLiteral("In person"));
    QCOMPARE(TravelMode::symbol(K::call), QStringLiteral("video.fill"));
    QCOMPARE(TravelMode::symbol(K::walk), QStringLiteral("figure.walk"));
    QCOMPARE(TravelMode::symbol(K::drive), QStringLiteral("car.fill"));
    QCOMPARE(TravelMode::symbol(K::place), QStringLiteral("mappin"));
}

void tst_TravelMode::badgeFills_data()
{
    QTest::addColumn<std::optional<QString>>("provider");
    QTest::addColumn<QColor>("fill");
    const QColor tint(0xAA, 0x33, 0x99);
    QTest::addRow("zoom") << std::optional<QString>("zoom") << QColor(0x0B, 0x5C, 0xFF);
    QTest::addRow("meet") << std::optional<QString>("meet") << QColor(0x00, 0x83, 0x2D);
    QTest::addRow("teams") << std::optional<QString>("teams") << QColor(0x50, 0x59, 0xC9);
    QTest::addRow("no provider: the event's colour") << std::optional<QString>() << tint;
    // Provider names are matched with their case: "Zoom" is not "zoom", so the badge falls back to
    // the event's colour.
    QTest::addRow("another provider: the event's colour") << std::optional<QString>("Zoom") << tint;
}

void tst_TravelMode::badgeFills()
{
    QFETCH(std::optional<QString>, provider);
    QFETCH(QColor, fill);
    TravelBadge badge(TravelMode::Kind::call, provider, QColor(0xAA, 0x33, 0x99));
    QCOMPARE(badge.fill(), fill);
    QCOMPARE(badge.size(), QSize(14, 14));
    QCOMPARE(badge.accessibleName(), QStringLiteral("Video call"));
    // The badge is 14 points wide and drawn at a ratio of 4, which gives 56 pixels each way.
    QImage image(56, 56, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(4);
    // A new QImage has undefined content, so it is cleared before the badge is drawn and the
    // corner is read.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves out the window's background, which would
    // otherwise fill the corners checked at the end.
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Just inside the ring, left of the symbol, the circle shows its fill.
    const QColor inside = image.pixelColor(10, 28);
    // Each channel may differ by up to 7, which allows for small rounding in the drawing but still
    // separates the colours in the table.
    QVERIFY2(std::abs(inside.red() - fill.red()) < 8 && std::abs(inside.green() - fill.green()) < 8 &&
                 std::abs(inside.blue() - fill.blue()) < 8,
             qPrintable(inside.name()));
    // The corner lies outside the circle and must stay fully transparent, so the badge is not
    // drawn as a filled square.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

QTEST_MAIN(tst_TravelMode)
#include "tst_TravelMode.moc"

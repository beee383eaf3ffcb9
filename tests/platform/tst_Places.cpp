// The place search against a fake Nominatim service on 127.0.0.1: the items it reads, nothing found
// versus a failure, the search region, the kinds asked for and the caller's budget.

#include "platform/Places.h"
#include "platform/WebCall.h"
#include "support/FakeServer.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::test;

namespace {
// The two items differ on purpose: coordinates come as strings in the first and as numbers in the
// second, and the second names a town instead of a city, has an empty name and lacks a postcode.
// Both must be read for the count of 2 in answers().
const QByteArray placesTwo = R"([
 {"lat":"52.5200","lon":"13.4050","name":"Café Einstein","category":"amenity",
  "address":{"house_number":"58","road":"Kurfürstenstraße","city":"Berlin","state":"Berlin","postcode":"10785"}},
 {"lat":52.51,"lon":13.39,"name":"","address":{"road":"Unter den Linden","town":"Mitte"}}
])";
} // namespace

// QtTest runs init() and cleanup() around every data row, so each row has its own server and
// network manager, and no route or recorded request carries over to the next.
class tst_Places : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void whatIsAsked_data();
    void whatIsAsked();
    void theBudgetEndsASlowSearch();
    void geocodeTakesTheFirstItem();
    void noBackendFails();

private:
    // An empty optional means the search failed; an empty list means it worked and found nothing.
    std::optional<QList<PlaceItem>> searchOnce(Places::Kinds kinds = Places::Kinds::addressesAndPoints,
                                               const std::optional<Places::Region> &region = std::nullopt,
                                               WebCall::Budget budget = {});
    std::unique_ptr<FakeServer> m_server;
    QNetworkAccessManager *m_manager = nullptr;
};

void tst_Places::init()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listening());
    // Set before any search runs, so that requests go to the fake server's own address.
    qputenv("TESSEL_PLACES_URL", m_server->baseUrl().toUtf8());
    m_manager = WebCall::makeManager(this);
}

void tst_Places::cleanup()
{
    qunsetenv("TESSEL_PLACES_URL");
    // The manager goes before the server, so nothing it still has open outlasts the server it
    // talks to.
    delete m_manager;
    m_server.reset();
}

// Turns the callback of Places::search into a return value by running the event loop until the
// callback has come. The callback writes to locals by reference, hence the wait before returning.
std::optional<QList<PlaceItem>> tst_Places::searchOnce(Places::Kinds kinds,
                                                       const std::optional<Places::Region> &region,
                                                       WebCall::Budget budget)
{
    bool done = false;
    std::optional<QList<PlaceItem>> out;
    Places::search(*m_manager, QStringLiteral("Café Einstein"), kinds, region, budget, this,
                   [&](const std::optional<QList<PlaceItem>> &items) {
                       out = items;
                       done = true;
                   });
    // QTRY_VERIFY leaves with a bare return when it fails, which a function returning a value
    // can't contain, so a lambda takes it. A timeout is still recorded as a test failure; an empty
    // result from here can't pass for a search that failed properly.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 15000); }();
    return out;
}

void tst_Places::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count"); // -1: the search failed
    QTest::addRow("two places") << 200 << placesTwo << 2;
    QTest::addRow("nothing found") << 200 << QByteArray("[]") << 0;
    // The same body as the row above, so only the status turns an empty list into a failure.
    QTest::addRow("a server error") << 500 << QByteArray("[]") << -1;
    QTest::addRow("not JSON") << 200 << QByteArray("<html/>") << -1;
    QTest::addRow("an object, not a list") << 200 << QByteArray(R"({"error":"x"})") << -1;
    // One item that can't be placed fails the whole search instead of being left out of the list.
    QTest::addRow("a place without coordinates") << 200 << QByteArray(R"([{"name":"x"}])") << -1;
}

void tst_Places::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(body, status));
    const std::optional<QList<PlaceItem>> items = searchOnce();
    if (count < 0) {
        QVERIFY(!items);
        return;
    }
    QVERIFY(items);
    QCOMPARE(items->size(), count);
    if (count == 2) {
        const PlaceItem first = items->first();
        QCOMPARE(first.name, QStringLiteral("Café Einstein"));
        QCOMPARE(first.number, QStringLiteral("58"));
        QCOMPARE(first.street, QStringLiteral("Kurfürstenstraße"));
        QCOMPARE(first.locality, QStringLiteral("Berlin"));
        QCOMPARE(first.area, QStringLiteral("Berlin"));
        QCOMPARE(first.postalCode, QStringLiteral("10785"));
        // The string "52.5200" must arrive as a number. QCOMPARE compares doubles with a small
        // relative tolerance.
        QCOMPARE(first.lat, 52.52);
        QCOMPARE(first.lon, 13.405);
        // The second item's locality comes from "town", as it has no "city".
        QCOMPARE(items->at(1).locality, QStringLiteral("Mitte"));
        QCOMPARE(items->at(1).postalCode, QString());
    }
}

void tst_Places::whatIsAsked_data()
{
    QTest::addColumn<bool>("pointsOnly");
    QTest::addColumn<bool>("withRegion");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("viewbox");
    // An empty expected viewbox also stands for an absent one, since queryItemValue returns an
    // empty string for a missing item.
    QTest::addRow("addresses and points, anywhere") << false << false << "address,poi"
                                                    << "";
    // Half of 100000 is 50000, and 50000 / 111320 (about the metres in one degree) gives 0.449156.
    // On the equator a degree is about as long both ways, so the four values differ only in sign:
    // west, north, east, south.
    QTest::addRow("points only, in a square on the equator") << true << true << "poi"
                                                             << "-0.449156,0.449156,0.449156,-0.449156";
}

void tst_Places::whatIsAsked()
{
    QFETCH(bool, pointsOnly);
    QFETCH(bool, withRegion);
    QFETCH(QString, layer);
    QFETCH(QString, viewbox);
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json("[]"));
    const std::optional<Places::Region> region =
        withRegion ? std::optional<Places::Region>(Places::Region{0, 0, 100000}) : std::nullopt;
    // The server answers with an empty list, which is still a successful search, so this passes
    // without any place.
    QVERIFY(searchOnce(pointsOnly ? Places::Kinds::pointsOnly : Places::Kinds::addressesAndPoints, region));
    const QList<RecordedRequest> sent = m_server->requestsTo(QStringLiteral("/search"));
    QCOMPARE(sent.size(), 1);
    const QUrlQuery &query = sent.first().query;
    QCOMPARE(query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("Café Einstein"));
    QCOMPARE(query.queryItemValue("format"), QStringLiteral("jsonv2"));
    QCOMPARE(query.queryItemValue("addressdetails"), QStringLiteral("1"));
    // The commas in layer and viewbox may travel percent-encoded; full decoding makes the
    // comparison independent of that.
    QCOMPARE(query.queryItemValue("layer", QUrl::FullyDecoded), layer);
    QCOMPARE(query.queryItemValue("viewbox", QUrl::FullyDecoded), viewbox);
    QCOMPARE(query.hasQueryItem("bounded"), withRegion);
}

void tst_Places::theBudgetEndsASlowSearch()
{
    FakeReply slow = FakeReply::json(placesTwo);
    // The body would give two places if it were ever delivered, so the empty result has to come
    // from the budget. Its 300 ms lie far below the 15 seconds searchOnce() waits.
    slow.never = true;
    m_server->on("GET", QStringLiteral("/search"), slow);
    WebCall::Budget budget;
    budget.wholeMs = 300;
    QVERIFY(!searchOnce(Places::Kinds::addressesAndPoints, std::nullopt, budget));
}

void tst_Places::geocodeTakesTheFirstItem()
{
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json(placesTwo));
    bool done = false;
    std::optional<PlaceItem> found;
    Places::geocode(*m_manager, QStringLiteral("Café Einstein"), {}, this,
                    [&](const std::optional<PlaceItem> &p) {
                        found = p;
                        done = true;
                    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    QVERIFY(found);
    QCOMPARE(found->name, QStringLiteral("Café Einstein"));
    // Replaces the earlier reply on the same route, so the second lookup finds nothing.
    m_server->on("GET", QStringLiteral("/search"), FakeReply::json("[]"));
    // Without this reset the next wait would end at once on the first lookup's flag.
    done = false;
    Places::geocode(*m_manager, QStringLiteral("Nowhere"), {}, this, [&](const std::optional<PlaceItem> &p) {
        found = p;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    // `found` still held the first place before this lookup, so being empty shows that the
    // callback overwrote it.
    QVERIFY(!found);
}

void tst_Places::noBackendFails()
{
    // Overrides the address init() has set; cleanup() removes the variable again.
    qputenv("TESSEL_PLACES_URL", "off");
    bool done = false;
    // Starts as a present, empty list, so that only the callback can make it empty of a value.
    std::optional<QList<PlaceItem>> items = QList<PlaceItem>{};
    Places::search(*m_manager, QStringLiteral("x"), Places::Kinds::addressesAndPoints, std::nullopt, {}, this,
                   [&](const std::optional<QList<PlaceItem>> &found) {
                       items = found;
                       done = true;
                   });
    QTRY_VERIFY(done);
    QVERIFY(!items);
    // The failure must come without a request: the fake server is listening and would have
    // recorded one.
    QCOMPARE(m_server->requests().size(), 0);
}

QTEST_MAIN(tst_Places)
#include "tst_Places.moc"

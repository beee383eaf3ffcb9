/*
 * These tests run a WeatherStore against faked fixes, a faked forecast service and a scripted
 * provider, and check when it reuses a forecast, when it asks for a new one and what it leaves in
 * the settings. Settings and switches go in before world.make(), since the store reads the cache,
 * the marks and its arguments while it is built. A refresh first looks for a place, then either
 * keeps the held forecast or asks the service, and last records phase, source and cache. Turning
 * the store off or losing an answer can cut in at each wait, so several tests stop between those
 * steps.
 */
#include "WeatherTestWorld.h"
#include "calendar/weather/WeatherFormat.h"
#include "platform/GeoDistance.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace tessel;
using namespace tessel::calendar;
using test::WeatherWorld;
using Phase = WeatherStore::Phase;

namespace {
// A forecast fetched `age` seconds before the world's now, at the place the fixes give.
WeatherForecast storeHeld(const WeatherWorld &world, double age)
{
    // The fixture only supplies believable content; its time and place are overwritten so that age
    // and distance are under the test's control.
    WeatherForecast forecast = WeatherStore::fixture(world.now);
    forecast.fetched = world.nowT() - age;
    forecast.lat = WeatherWorld::hereLat;
    forecast.lon = WeatherWorld::hereLon;
    return forecast;
}

// The smallest latitude north of the place that lies at least `metres` from it.
double storeLatitudeAt(double metres)
{
    // For 0 metres the second loop below would find its condition true at every latitude and would
    // not end.
    if (metres <= 0) return WeatherWorld::hereLat;
    // Metres along a meridian become radians by dividing by the earth's radius, then degrees.
    // 10,000 m comes to about 0.09 degrees.
    double lat = WeatherWorld::hereLat + metres / GeoDistance::earthRadiusMetres * 180.0 / M_PI;
    const auto distance = [](double l) {
        return GeoDistance::metres(l, WeatherWorld::hereLon, WeatherWorld::hereLat, WeatherWorld::hereLon);
    };
    // Rounding can leave the first guess a hair short of the distance or beyond it. It is moved up
    // one representable number at a time until it reaches the distance, then down for as long as
    // the next lower number still does. The 10,000 m row needs this, since it must not land just
    // under the limit.
    while (distance(lat) < metres)
        lat = std::nextafter(lat, 90.0);
    while (distance(std::nextafter(lat, 0.0)) >= metres)
        lat = std::nextafter(lat, 0.0);
    return lat;
}
} // namespace

class tst_WeatherStore : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each row of its table. The fixed locale keeps
    // locale-dependent text the same on any computer.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void reuseOrAsk_data();
    void reuseOrAsk();
    void noPlaceReusesAYoungForecast();
    void networkRefreshStoresAndCaches();
    void twoRefreshesOneRequest();
    void offWhileWaitingForTheService();
    void offWhileWaitingForThePlace();
    void noPlace_data();
    void noPlace();
    void serviceFailure_data();
    void serviceFailure();
    void hoursFromAnHourBack();
    void cacheShowsAtTheFirstRefresh();
    void unreadableCacheIsLeftAlone();
    void notFiniteKeepsTheOldCache();
    void minuteLineAndMarks_data();
    void minuteLineAndMarks();
    void storedAttribution_data();
    void storedAttribution();
    void loadAttribution();
    void switches_data();
    void switches();
    void fixture();
    void dayAge_data();
    void dayAge();
    void notOffered();
    void turnOnUndecidedWaitsForTheDecision();
    void turnOnDecidedRefreshes();
    void turnOffClears();
    void decisionRefreshesOnlyWhenOn();
    void useExactLocation_data();
    void useExactLocation();
    void settingsSideEffects();
};

// A held forecast is reused when it is younger than 1800 s, was made for a place less than 10,000
// m away and the refresh is not forced. Each later row breaks just one of these three conditions.
void tst_WeatherStore::reuseOrAsk_data()
{
    QTest::addColumn<double>("age");
    QTest::addColumn<double>("metres");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("lastSource");
    QTest::addRow("1799 s at 9,999 m: reused") << 1799.0 << 9999.0 << false << 0 << "cache";
    QTest::addRow("1800 s: asked") << 1800.0 << 0.0 << false << 1 << "network";
    QTest::addRow("10,000 m: asked") << 0.0 << 10000.0 << false << 1 << "network";
    QTest::addRow("forced: asked") << 0.0 << 0.0 << true << 1 << "network";
}

void tst_WeatherStore::reuseOrAsk()
{
    QFETCH(double, age);
    QFETCH(double, metres);
    QFETCH(bool, force);
    QFETCH(int, requests);
    QFETCH(QString, lastSource);
    WeatherWorld world;
    world.setLocation("granted");
    world.answerForecast();
    WeatherStore &store = world.make();
    // The fix moves away while the forecast stays at the world's place, which yields the distance.
    // The fix itself is new, so the locator answers with it at once.
    world.positions->last = GeoLocation{storeLatitudeAt(metres), WeatherWorld::hereLon, world.now};
    store.setForecast(storeHeld(world, age));
    QVERIFY(world.refresh(force));
    QCOMPARE(world.forecastRequests(), requests);
    QCOMPARE(store.state(), (WeatherStore::State{Phase::ready, {}}));
    QCOMPARE(store.source(), lastSource);
    // The record joins the source and the whole seconds of the refresh with a bar. It is written
    // for a reused forecast too, so it tells when the last refresh ran and not when data last
    // arrived.
    QCOMPARE(Defaults::standard().stringOr("weather.lastSource", ""),
             lastSource + "|" + QString::number(qint64(world.nowT())));
    QVERIFY(!store.approximate());
}

void tst_WeatherStore::noPlaceReusesAYoungForecast()
{
    WeatherWorld world;
    // With exact location denied the store turns to the approximate place, which needs a web
    // session.
    world.setLocation("denied"); // the approximate place, and no session for it
    WeatherStore &store = world.make();
    // At 1799 s the forecast is one second inside the limit. Without a place no distance can be
    // measured, so age alone decides.
    store.setForecast(storeHeld(world, 1799));
    QVERIFY(world.refresh());
    QCOMPARE(world.forecastRequests(), 0);
    QCOMPARE(store.state().phase, Phase::ready);
    QCOMPARE(store.source(), QStringLiteral("cache"));
    // The store still reports the approximate kind of place, although no such place was found.
    QVERIFY(store.approximate());
}

void tst_WeatherStore::networkRefreshStoresAndCaches()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast(30, 16);
    WeatherStore &store = world.make();
    // The spy counts from before the refresh: a whole refresh must announce the new forecast once.
    QSignalSpy changes(&store, &WeatherStore::forecastChanged);
    QVERIFY(world.refresh());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(store.source(), QStringLiteral("network"));
    QVERIFY(store.forecast());
    const WeatherForecast &forecast = *store.forecast();
    QCOMPARE(forecast.fetched, world.nowT());
    QCOMPARE(forecast.lat, WeatherWorld::hereLat);
    QCOMPARE(forecast.temp, 21.4);
    QCOMPARE(forecast.symbol, QStringLiteral("cloud.sun.fill"));
    QCOMPARE(forecast.condition, QStringLiteral("Partly Cloudy"));
    QCOMPARE(forecast.minuteLine, std::nullopt);
    QCOMPARE(forecast.days.size(), 16);
    // Each day starts at its midnight here.
    const QDateTime midnight(QDate(2026, 3, 6), QTime(0, 0));
    // Index 1 is 6 March, since index 0 is the world's today, 5 March.
    QCOMPARE(ReferenceDate::date(forecast.days[1].day), midnight);
    QCOMPARE(forecast.days[0].rain, 0.4);
    const QDateTime sunrise(QDate(2026, 3, 5), QTime(7, 12));
    QCOMPARE(ReferenceDate::date(*forecast.days[0].sunrise), sunrise);
    const std::optional<QByteArray> cached = Defaults::standard().dataValue("weather.cache");
    QVERIFY(cached);
    // Decoding the cached bytes must give back an equal forecast, so a field added to the forecast
    // but left out of its encoding and compared for equality would fail here.
    QCOMPARE(WeatherForecast::decode(*cached), store.forecast());
    QCOMPARE(Defaults::standard().stringOr("weather.lastSource", ""),
             "network|" + QString::number(qint64(world.nowT())));
    // The request's budget is the store's: it asked for this computer's place.
    const QUrlQuery query = world.server.requests()[0].query;
    // The latitude is sent with four decimals, trailing zeros included.
    QCOMPARE(query.queryItemValue("latitude"), QStringLiteral("52.5200"));
}

void tst_WeatherStore::twoRefreshesOneRequest()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast(30, 16, 200);
    WeatherStore &store = world.make();
    int done = 0;
    store.refresh(false, [&] { ++done; });
    // The event loop has not run since the first call, so that refresh is still under way. Even a
    // forced refresh joins it: both callbacks run, but one request goes out.
    store.refresh(true, [&] { ++done; });
    QTRY_COMPARE(done, 2);
    QCOMPARE(world.forecastRequests(), 1);
    QCOMPARE(store.source(), QStringLiteral("network"));
}

void tst_WeatherStore::offWhileWaitingForTheService()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast(30, 16, 300);
    WeatherStore &store = world.make();
    bool done = false;
    store.refresh(false, [&] { done = true; });
    // The request must have reached the service before the store is turned off, otherwise this
    // would test the earlier wait for the place.
    QVERIFY(world.server.waitForRequests(1));
    QCOMPARE(store.state().phase, Phase::loading);
    store.turnOff();
    // The callback still runs after turning off, so a caller waiting for the refresh is not left
    // hanging.
    QTRY_VERIFY(done);
    QCOMPARE(store.state().phase, Phase::off);
    // The late answer is dropped: it neither becomes the held forecast nor reaches the cache or
    // the last source.
    QCOMPARE(store.forecast(), std::nullopt);
    QVERIFY(!Defaults::standard().contains("weather.cache"));
    QVERIFY(!Defaults::standard().contains("weather.lastSource"));
}

void tst_WeatherStore::offWhileWaitingForThePlace()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.answerForecast();
    WeatherStore &store = world.make();
    bool done = false;
    store.refresh(false, [&] { done = true; });
    // No fix was prepared, so the refresh is now held up at the location service.
    QCOMPARE(world.positions->requests, 1);
    store.turnOff();
    // The fix still ends the refresh, but the store has to notice that it is off before it goes on
    // to the forecast service.
    world.positions->deliver({{WeatherWorld::hereLat, WeatherWorld::hereLon, world.now}});
    QTRY_VERIFY(done);
    QCOMPARE(store.state().phase, Phase::off);
    QCOMPARE(world.forecastRequests(), 0);
}

// A missing place is an error only when there is nothing to show. With an old forecast held the
// phase stays ready and the message empty.
void tst_WeatherStore::noPlace_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("message");
    QTest::addRow("nothing held") << false << int(Phase::failed)
                                  << "This computer's location is not available right now.";
    QTest::addRow("an old forecast held") << true << int(Phase::ready) << "";
}

void tst_WeatherStore::noPlace()
{
    QFETCH(bool, held);
    QFETCH(int, phase);
    QFETCH(QString, message);
    WeatherWorld world;
    world.setLocation("granted");
    WeatherStore &store = world.make();
    // 7200 s is well past the 1800 s limit, so the forecast is kept for want of a better one and
    // not because it is young.
    if (held) store.setForecast(storeHeld(world, 7200));
    bool done = false;
    store.refresh(false, [&] { done = true; });
    // The location service never answers: the 10-second limit ends the wait.
    QCOMPARE(world.delay.pendingMs(), QList<int>{10000});
    QVERIFY(!done);
    world.delay.fire();
    QTRY_VERIFY(done);
    QCOMPARE(store.state(), (WeatherStore::State{Phase(phase), message}));
    QCOMPARE(store.forecast().has_value(), held);
    QCOMPARE(world.forecastRequests(), 0);
}

// The same rule as in noPlace holds when the place is known but the service fails: a held forecast
// hides the failure.
void tst_WeatherStore::serviceFailure_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("message");
    QTest::addRow("nothing held") << false << int(Phase::failed)
                                  << "Open-Meteo did not answer. It will try again next time the app opens.";
    QTest::addRow("an old forecast held") << true << int(Phase::ready) << "";
}

void tst_WeatherStore::serviceFailure()
{
    QFETCH(bool, held);
    QFETCH(int, phase);
    QFETCH(QString, message);
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.server.on("GET", "/v1/forecast", test::FakeReply::json(R"({"error":true,"reason":"busy"})", 503));
    WeatherStore &store = world.make();
    const WeatherForecast old = storeHeld(world, 7200);
    if (held) store.setForecast(old);
    QVERIFY(world.refresh());
    // One request per refresh: the failed call is not repeated within it.
    QCOMPARE(world.forecastRequests(), 1);
    QCOMPARE(store.state(), (WeatherStore::State{Phase(phase), message}));
    QCOMPARE(store.forecast(), held ? std::optional(old) : std::nullopt);
    // Neither setForecast nor a failed refresh writes the cache; only data from a successful
    // answer may end up there.
    QVERIFY(!Defaults::standard().contains("weather.cache"));
}

void tst_WeatherStore::hoursFromAnHourBack()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast(30, 3); // the first hour began two hours ago
    WeatherStore &store = world.make();
    QVERIFY(world.refresh());
    const QList<WeatherHour> &hours = store.forecast()->hours;
    // The hours run from one hour back to 23 hours ahead: 1 + 1 + 23 = 25. The served hour from
    // two hours ago is dropped, so the first one kept is the second one served.
    QCOMPARE(hours.size(), 25);
    QCOMPARE(hours.first().t, world.nowT() - 3600);
    QCOMPARE(hours.first().temp, 11.0);
    QCOMPARE(hours.last().t, world.nowT() + 23 * 3600);
    QCOMPARE(hours[0].rain, 0.2);
    QCOMPARE(hours[1].rain, 0.0); // no chance given
}

void tst_WeatherStore::cacheShowsAtTheFirstRefresh()
{
    WeatherWorld world;
    world.setLocation("granted");
    const WeatherForecast cached = storeHeld(world, 600);
    // Encoding gives an optional, which is empty when a forecast cannot be written.
    Defaults::standard().setValue("weather.cache", *cached.encode());
    WeatherStore &store = world.make();
    // Building the store loads the cached forecast but leaves phase and source untouched; those
    // change with the first refresh.
    QCOMPARE(store.forecast(), std::optional(cached));
    QCOMPARE(store.state().phase, Phase::off);
    QCOMPARE(store.source(), QString());
    bool done = false;
    store.refresh(false, [&] { done = true; });
    // Before the place is known, the cached forecast already shows.
    QCOMPARE(store.source(), QStringLiteral("cache"));
    QCOMPARE(store.state().phase, Phase::ready);
    world.positions->deliver({{WeatherWorld::hereLat, WeatherWorld::hereLon, world.now}});
    QTRY_VERIFY(done);
    // The fix is 0 m from the cached place and the forecast 600 s old, so the reuse rule holds and
    // no request follows.
    QCOMPARE(world.forecastRequests(), 0);
}

void tst_WeatherStore::unreadableCacheIsLeftAlone()
{
    WeatherWorld world;
    // These bytes are valid JSON but lack nearly all of a forecast, so decoding must refuse them.
    Defaults::standard().setValue("weather.cache", QByteArray(R"({"fetched":1})"));
    WeatherStore &store = world.make();
    QCOMPARE(store.forecast(), std::nullopt);
    // The store does not delete what it cannot read; the bytes stay until a later write replaces
    // them.
    QCOMPARE(Defaults::standard().dataValue("weather.cache"), std::optional(QByteArray(R"({"fetched":1})")));
}

void tst_WeatherStore::notFiniteKeepsTheOldCache()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    const QByteArray old = *storeHeld(world, 7200).encode();
    Defaults::standard().setValue("weather.cache", old);
    WeatherProvider::Forecast answer;
    answer.current = {std::numeric_limits<double>::quiet_NaN(), "cloud.fill", "Cloudy"};
    // The scripted answer bypasses the fake service, because JSON has no way to carry a NaN.
    world.provider->scripted = answer;
    WeatherStore &store = world.make();
    // Forced, since the cached forecast is loaded first.
    QVERIFY(world.refresh(true));
    QCOMPARE(store.source(), QStringLiteral("network"));
    QVERIFY(std::isnan(store.forecast()->temp));
    // The new forecast is held in memory in spite of its NaN, but it is not written, so the next
    // start still finds the older, readable one.
    QCOMPARE(Defaults::standard().dataValue("weather.cache"), std::optional(old));
}

void tst_WeatherStore::minuteLineAndMarks_data()
{
    QTest::addColumn<QString>("minute"); // empty: none
    QTest::addColumn<bool>("marks");
    QTest::addRow("a minute line and marks") << "Light rain in 12 min" << true;
    QTest::addRow("neither") << "" << false;
}

void tst_WeatherStore::minuteLineAndMarks()
{
    QFETCH(QString, minute);
    QFETCH(bool, marks);
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast();
    // In the row without text the provider's minute line is left unset, and the store must hold
    // nullopt and not an empty string.
    if (!minute.isEmpty()) world.provider->minute = minute;
    const WeatherStore::Attribution attribution{QUrl("https://example.com/light.png"),
                                                QUrl("https://example.com/dark.png"),
                                                QUrl("https://example.com/legal")};
    if (marks) world.provider->marks = attribution;
    WeatherStore &store = world.make();
    QVERIFY(world.refresh());
    QCOMPARE(store.forecast()->minuteLine, minute.isEmpty() ? std::nullopt : std::optional(minute));
    // The provider is asked for both extras once per refresh here, whether or not it has them.
    QCOMPARE(world.provider->minuteAsks, 1);
    QCOMPARE(world.provider->attributionAsks, 1);
    QCOMPARE(store.attribution(), marks ? std::optional(attribution) : std::nullopt);
    QCOMPARE(Defaults::standard().arrayValue("weather.attribution").has_value(), marks);
    if (marks) {
        // The marks are stored as a plain list in the order light, dark, legal. Loading relies on
        // position, so this order must not change.
        QCOMPARE(*Defaults::standard().arrayValue("weather.attribution"),
                 (QVariantList{"https://example.com/light.png", "https://example.com/dark.png",
                               "https://example.com/legal"}));
        // Held marks are not asked for again.
        QVERIFY(world.refresh(true));
        QCOMPARE(world.provider->attributionAsks, 1);
    }
}

// Stored marks count only as a list of exactly three entries, each a text that is an address. One
// bad entry discards the whole list, so the store does not hold marks with a gap.
void tst_WeatherStore::storedAttribution_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("loaded");
    QTest::addRow("three addresses") << QVariant(QVariantList{"https://a.example/l.png",
                                                              "https://a.example/d.png",
                                                              "https://a.example/legal"})
                                     << true;
    QTest::addRow("two") << QVariant(QVariantList{"https://a.example/l.png", "https://a.example/d.png"})
                         << false;
    QTest::addRow("one not an address")
        << QVariant(QVariantList{"https://a.example/l.png", "not an address", "https://a.example/legal"})
        << false;
    QTest::addRow("a number among them")
        << QVariant(QVariantList{"https://a.example/l.png", 3, "https://a.example/legal"}) << false;
    QTest::addRow("text") << QVariant("https://a.example") << false;
}

void tst_WeatherStore::storedAttribution()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, loaded);
    WeatherWorld world;
    // Has to be stored before make, which is when the store reads it.
    Defaults::standard().setValue("weather.attribution", stored);
    WeatherStore &store = world.make();
    QCOMPARE(store.attribution().has_value(), loaded);
    if (loaded) QCOMPARE(store.attribution()->legal, QUrl("https://a.example/legal"));
}

void tst_WeatherStore::loadAttribution()
{
    WeatherWorld world;
    WeatherStore &store = world.make();
    bool done = false;
    store.loadAttribution([&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(store.attribution(), std::nullopt); // the service has none: dropped
    world.provider->marks = WeatherStore::Attribution{
        QUrl("https://e.example/l"), QUrl("https://e.example/d"), QUrl("https://e.example/legal")};
    // The spy starts after the empty answer, so it counts just the arrival of the marks.
    QSignalSpy told(&store, &WeatherStore::attributionChanged);
    done = false;
    store.loadAttribution([&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(told.size(), 1);
    QCOMPARE(store.attribution()->dark, QUrl("https://e.example/d"));
    done = false;
    store.loadAttribution([&] { done = true; });
    QTRY_VERIFY(done);
    // Three loads, two asks: the first found nothing and so did not stop the second, which got the
    // marks. The third is answered from what is held, and its callback still runs.
    QCOMPARE(world.provider->attributionAsks, 2);
}

// Switching on overrides a stored false and keeps the cache. The reset drops the cache and leaves
// the store off. Without a switch the stored settings stand.
void tst_WeatherStore::switches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("storedOn");
    QTest::addColumn<bool>("cacheKept");
    QTest::addRow("-weatherOn") << QStringList{"-weatherOn"} << true << true << true;
    QTest::addRow("-weatherReset") << QStringList{"-weatherReset"} << false << false << false;
    QTest::addRow("none") << QStringList{} << false << false << true;
}

void tst_WeatherStore::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, enabled);
    QFETCH(bool, storedOn);
    QFETCH(bool, cacheKept);
    WeatherWorld world;
    Defaults::standard().setValue("weather.on", false);
    Defaults::standard().setValue("weather.declined", true);
    Defaults::standard().setValue("weather.cache", *storeHeld(world, 60).encode());
    WeatherStore &store = world.make(arguments);
    QCOMPARE(store.enabled(), enabled);
    // The fallback is true, so a missing key would read as on. The two rows that expect false
    // therefore prove that false is really stored.
    QCOMPARE(Defaults::standard().boolOr("weather.on", true), storedOn);
    QCOMPARE(Defaults::standard().contains("weather.cache"), cacheKept);
    // The forecast comes from the cache alone here, so it is there exactly when the cache
    // survived.
    QCOMPARE(store.forecast().has_value(), cacheKept);
    // Switching on clears the refusal; the reset clears it too.
    QCOMPARE(store.declined(), arguments.isEmpty());
}

void tst_WeatherStore::fixture()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast();
    // A fix and a forecast are ready on purpose: the store has to pass over both of them in
    // fixture mode.
    WeatherStore &store = world.make({"-fixtureWeather"});
    QVERIFY(store.enabled());
    QCOMPARE(store.source(), QStringLiteral("fixture"));
    QCOMPARE(store.state().phase, Phase::ready);
    QCOMPARE(store.forecast()->days.size(), 22);
    QVERIFY(world.refresh(true));
    // Even a forced refresh leaves the fixture in place and asks nothing.
    QCOMPARE(world.forecastRequests(), 0);
    const std::optional<WeatherDay> today = store.day(world.now, world.now);
    QVERIFY(today);
    QCOMPARE(today->symbol, QStringLiteral("sun.max.fill"));
    QCOMPARE(today->high, 16.0);
    QCOMPARE(today->low, 7.0);
    QCOMPARE(today->rain, 0.1);
    // The first argument picks the day, while the second stays at the current time.
    const std::optional<WeatherDay> yesterday = store.day(world.now.addDays(-1), world.now);
    QCOMPARE(yesterday->symbol, QStringLiteral("cloud.sun.fill"));
    QCOMPARE(yesterday->high, 22.0);
    QCOMPARE(yesterday->low, 10.0);
    QCOMPARE(store.day(world.now.addDays(5), world.now)->symbol, QStringLiteral("cloud.bolt.rain.fill"));
    QCOMPARE(store.day(world.now.addDays(5), world.now)->rain, 0.6);
    QCOMPARE(store.day(world.now.addDays(-7), world.now)->high, 16.0);
    // A day outside the fixture's range gives nothing, not the nearest day.
    QCOMPARE(store.day(world.now.addDays(15), world.now), std::nullopt);
}

// Days are given out while the forecast is younger than 21600 s and at most 1800 s ahead of the
// clock. This is looser than the 1800 s a refresh allows, so a forecast due for renewal still
// fills the calendar. At 7200 s, for example, a refresh asks again but days are still answered.
void tst_WeatherStore::dayAge_data()
{
    QTest::addColumn<double>("age");
    QTest::addColumn<bool>("answers");
    QTest::addRow("21599 s") << 21599.0 << true;
    QTest::addRow("21600 s") << 21600.0 << false;
    QTest::addRow("fetched 1800 s ahead") << -1800.0 << true;
    QTest::addRow("fetched 1801 s ahead") << -1801.0 << false;
}

void tst_WeatherStore::dayAge()
{
    QFETCH(double, age);
    QFETCH(bool, answers);
    WeatherWorld world;
    WeatherStore &store = world.make();
    store.setForecast(storeHeld(world, age));
    QCOMPARE(store.day(world.now, world.now).has_value(), answers);
    QVERIFY(store.forecast()); // still held for the sheet
}

void tst_WeatherStore::notOffered()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast();
    WeatherStore &store = world.make();
    store.setForecast(storeHeld(world, 60));
    // Availability is a static setting shared by all stores, not a property of this one, so it is
    // set back before the next check.
    WeatherStore::setAvailable(false);
    QCOMPARE(store.day(world.now, world.now), std::nullopt);
    QVERIFY(world.refresh(true));
    QCOMPARE(world.forecastRequests(), 0);
    QCOMPARE(store.source(), QString()); // nothing changed
    WeatherStore::setAvailable(true);
    // The forecast is still held and 60 s old, so being switched off is the one reason left for
    // having no day.
    store.setEnabled(false);
    QCOMPARE(store.day(world.now, world.now), std::nullopt);
}

void tst_WeatherStore::turnOnUndecidedWaitsForTheDecision()
{
    WeatherWorld world;
    world.answerForecast();
    Defaults::standard().setValue("weather.on", false);
    Defaults::standard().setValue("weather.declined", true);
    WeatherStore &store = world.make();
    // With no decision stored, turning on asks for permission first and leaves the refresh to the
    // decision.
    store.turnOn();
    QVERIFY(store.enabled());
    QVERIFY(!store.declined());
    QCOMPARE(world.positions->requests, 1); // the location service is asked
    // Gives a refresh that started too early the time to reach the service.
    QTest::qWait(50);
    QCOMPARE(world.forecastRequests(), 0);
    QVERIFY(store.needsPrimer());
    // A fix decides: granted, and the refresh follows towards this computer's place.
    world.positions->deliver({{WeatherWorld::hereLat, WeatherWorld::hereLon, world.now}});
    // The fix does two jobs: it settles the permission and is also the last known fix, from which
    // the refresh takes its place.
    QTRY_COMPARE(world.forecastRequests(), 1);
    QCOMPARE(Defaults::standard().stringOr("weather.location", ""), QStringLiteral("granted"));
    QVERIFY(!store.needsPrimer());
    QTRY_COMPARE(store.source(), QStringLiteral("network"));
    QVERIFY(!store.approximate());
}

void tst_WeatherStore::turnOnDecidedRefreshes()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast();
    Defaults::standard().setValue("weather.on", false);
    WeatherStore &store = world.make();
    store.turnOn();
    // The permission is settled and a fix is known, so the location service has nothing to do. The
    // request below comes from turnOn itself, as the test calls no refresh.
    QCOMPARE(world.positions->requests, 0);
    QTRY_COMPARE(world.forecastRequests(), 1);
}

void tst_WeatherStore::turnOffClears()
{
    WeatherWorld world;
    world.setLocation("granted");
    world.fixHere();
    world.answerForecast();
    world.provider->marks = WeatherStore::Attribution{
        QUrl("https://e.example/l"), QUrl("https://e.example/d"), QUrl("https://e.example/legal")};
    WeatherStore &store = world.make();
    QVERIFY(world.refresh());
    // Set after the refresh to show that turning off leaves a refusal alone.
    store.setDeclined(true);
    store.turnOff();
    QVERIFY(!store.enabled());
    QCOMPARE(Defaults::standard().boolValue("weather.on"), std::optional(false));
    QCOMPARE(store.state().phase, Phase::off);
    QCOMPARE(store.forecast(), std::nullopt);
    QVERIFY(!Defaults::standard().contains("weather.cache"));
    // Turning off removes the forecast and its cache, but the last source, the marks and the
    // refusal outlive it.
    QCOMPARE(store.source(), QStringLiteral("network"));
    QVERIFY(store.attribution());
    QVERIFY(store.declined());
    // A refresh while off says off and asks nothing.
    QVERIFY(world.refresh(true));
    // The one request is from the first refresh; the forced one while off added none.
    QCOMPARE(world.forecastRequests(), 1);
}

void tst_WeatherStore::decisionRefreshesOnlyWhenOn()
{
    // Each round builds a world of its own, so the request counts start again at 0.
    for (const bool on : {false, true}) {
        WeatherWorld world;
        world.answerForecast();
        Defaults::standard().setValue("weather.on", on);
        WeatherStore &store = world.make();
        store.useExactLocation(); // undecided: asks
        QCOMPARE(world.positions->requests, 1);
        // A timeout grants without leaving a fix, so a following refresh cannot take its place
        // from a known one and has to ask, which makes it countable.
        world.positions->fail(PositionSource::Failure::timeout);
        QTRY_COMPARE(Defaults::standard().stringOr("weather.location", ""), QStringLiteral("granted"));
        // The stored decision may appear before the refresh gets going, and in the round where the
        // store is off there is nothing to wait for, so a fixed pause covers both.
        QTest::qWait(50);
        // Granted without a fix: the refresh asks for one.
        QCOMPARE(world.positions->requests, on ? 2 : 1);
    }
}

// An earlier refusal does not block a new ask; only a grant makes it needless.
void tst_WeatherStore::useExactLocation_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("requests");
    QTest::addRow("undecided: asks") << "" << 1;
    QTest::addRow("refused: asks again") << "denied" << 1;
    QTest::addRow("granted: nothing to ask") << "granted" << 0;
}

void tst_WeatherStore::useExactLocation()
{
    QFETCH(QString, before);
    QFETCH(int, requests);
    WeatherWorld world;
    world.setLocation(before);
    // The store is off so that no refresh adds position requests of its own to the count.
    Defaults::standard().setValue("weather.on", false);
    WeatherStore &store = world.make();
    store.useExactLocation();
    QCOMPARE(world.positions->requests, requests);
    if (requests) {
        // This holds for the row that began as denied too: while an ask is running, the old
        // refusal no longer counts as a decision.
        QVERIFY(store.needsPrimer()); // not decided while it asks
        world.positions->fail(PositionSource::Failure::denied);
        QTRY_COMPARE(Defaults::standard().stringOr("weather.location", ""), QStringLiteral("denied"));
    }
}

void tst_WeatherStore::settingsSideEffects()
{
    WeatherWorld world;
    WeatherStore &store = world.make();
    QSignalSpy declined(&store, &WeatherStore::declinedChanged);
    store.setDeclined(true);
    // Setting the value it already has must not signal again.
    store.setDeclined(true);
    QCOMPARE(declined.size(), 1);
    QCOMPARE(Defaults::standard().boolValue("weather.declined"), std::optional(true));
    // Switching off keeps the refusal, and switching on clears it in memory and in the settings.
    // Hence the order here: off first, then on.
    store.setEnabled(false);
    QVERIFY(store.declined());
    store.setEnabled(true);
    QVERIFY(!store.declined());
    QCOMPARE(Defaults::standard().boolValue("weather.declined"), std::optional(false));
    // A stored "weather.on" that is not a boolean reads as on.
    Defaults::standard().setValue("weather.on", "no");
    // The setting is read while a store is built, so a new one is made to see the text value.
    QVERIFY(world.make().enabled());
}

QTEST_MAIN(tst_WeatherStore)
#include "tst_WeatherStore.moc"

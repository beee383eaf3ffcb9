/*
 * These tests put a WeatherLocator between a fake location service, delays fired by hand and a
 * fake web service, and check what it answers, stores and asks for. A test builds its own
 * LocatorWorld, starts one of three calls (location, requestAuthorization or approximatePlace) and
 * then ends the wait with a delivered fix, a failure, a fired delay or a web reply. Answers to
 * fixes and failures are awaited with QTRY, because they may need a turn of the event loop, while
 * fired delays answer at once. Settings pass through Defaults::standard(), which the tests both
 * fill beforehand and read back afterwards.
 */
#include "../shell/WindowTestWorld.h"
#include "WeatherTestWorld.h"
#include "calendar/alerts/HandledSync.h"

#include <QSignalSpy>

using namespace tessel;
using namespace tessel::calendar;
using test::FakePositionSource;
using test::SteppedDelay;
using Authorization = WeatherLocator::Authorization;

namespace {
const QString locatorAnswerKey = QStringLiteral("answer");

// A locator over a fake location service and the window's real web session against the world's fake
// web service, its session token already stored.
struct LocatorWorld
{
    LocatorWorld()
    {
        // The token runs out 3600 s after the window's own clock, so it is still valid for a test
        // that leaves that clock alone.
        window.seedSession(QStringLiteral("win-sess"), HandledSync::expiryText(window.nowSeconds() + 3600));
        auto source = std::make_unique<FakePositionSource>();
        // The plain pointer has to be taken before the source moves into the locator, which owns
        // it from then on.
        positions = source.get();
        WeatherLocator::WebSession session;
        // Base and token are passed as functions, so they are looked up when the locator asks and
        // not while it is built. signedOutAsksNothing depends on this: it clears the session after
        // this constructor has run.
        session.base = [] { return HandledSync::base(); };
        session.token = [](WeatherLocator::TokenAnswer done) { HandledSync::sessionToken(std::move(done)); };
        session.manager = &HandledSync::session();
        locator = std::make_unique<WeatherLocator>(std::move(source), std::move(session), delay.delay());
    }
    // Asks for the approximate place and waits for the answer.
    std::optional<GeoLocation> approximate()
    {
        bool answered = false;
        std::optional<GeoLocation> place;
        locator->approximatePlace([&](std::optional<GeoLocation> p) {
            answered = true;
            place = p;
        });
        // A wait that runs out marks the test as failed but does not leave this function, which
        // then returns nullopt. That is also the value of a real answer without a place, so only
        // the failure message tells the two apart.
        if (!QTest::qWaitFor([&] { return answered; }, tessel::test::mustComeMs))
            QTest::qFail("the approximate place never answered", __FILE__, __LINE__);
        return place;
    }
    [[nodiscard]] int prefsRequests() const
    {
        return int(window.web.requestsTo(QStringLiteral("/api/calendar/prefs")).size());
    }
    [[nodiscard]] double nowT() const { return ReferenceDate::t(window.now); }
    // A negative age puts the stored time ahead of the clock: -1800 stores now + 1800. Without the
    // longitude, half a place is left behind, which must not count as one.
    void storePlace(double age, bool withLon = true)
    {
        Defaults &defaults = Defaults::standard();
        defaults.setValue("weather.approxLat", 48.1);
        if (withLon) defaults.setValue("weather.approxLon", 11.6);
        defaults.setValue("weather.approxAt", nowT() - age);
    }

    // Members are destroyed from the last to the first, so the locator goes before the delay and
    // the window it was built on. Keep it declared last.
    test::WindowWorld window;
    SteppedDelay delay;
    // Points into the locator's own source and is valid as long as the locator lives.
    FakePositionSource *positions = nullptr;
    std::unique_ptr<WeatherLocator> locator;
};

// Collects every answer a caller of `location` gets.
struct LocatorCaller
{
    // An answer without a place is kept as nullopt, so the size counts answers of both kinds.
    QList<std::optional<GeoLocation>> answers;
    WeatherLocator::Answer answer()
    {
        // The function holds this object by its address, so the object must stay where it is while
        // an answer is pending.
        return [this](std::optional<GeoLocation> place) { answers.append(place); };
    }
};
} // namespace

class tst_WeatherLocator : public QObject
{
    Q_OBJECT
private slots:
    void lastFix_data();
    void lastFix();
    void waitersShareOneRequest();
    void tenSecondLimit();
    void theLastOfSeveralFixes();
    void lateFixFindsNobody();
    void askDecides_data();
    void askDecides();
    void askStaysSilent();
    void approximateReused_data();
    void approximateReused();
    void approximateAnswer_data();
    void approximateAnswer();
    void refusedSessionIsLeftAlone();
    void signedOutAsksNothing();
};

// A known fix is good while it is younger than 900 s; at exactly 900 s the location service is
// asked again.
void tst_WeatherLocator::lastFix_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("requests");
    QTest::addRow("899 s old: at once") << 899 << 0;
    QTest::addRow("900 s old: asked") << 900 << 1;
}

void tst_WeatherLocator::lastFix()
{
    QFETCH(int, age);
    QFETCH(int, requests);
    LocatorWorld world;
    world.positions->last = GeoLocation{1, 2, world.window.now.addSecs(-age)};
    LocatorCaller caller;
    world.locator->location(caller.answer());
    QCOMPARE(world.positions->requests, requests);
    // Either the fix is used or the service is asked: 0 requests means one answer is already
    // there, 1 request means none has come yet. No waiting is done, so a reused fix has to answer
    // inside the call.
    QCOMPARE(caller.answers.size(), 1 - requests);
    if (!requests) QCOMPARE(caller.answers[0]->lat, 1.0);
}

void tst_WeatherLocator::waitersShareOneRequest()
{
    LocatorWorld world;
    LocatorCaller first;
    LocatorCaller second;
    world.locator->location(first.answer());
    world.locator->location(second.answer());
    QCOMPARE(world.positions->requests, 1);
    QCOMPARE(world.locator->waitingCount(), 2);
    world.positions->deliver({{5, 6, world.window.now}});
    QTRY_COMPARE(first.answers.size(), 1);
    // No second wait here: both waiters must be answered in the same step.
    QCOMPARE(second.answers.size(), 1);
    QCOMPARE(first.answers[0], second.answers[0]);
    QCOMPARE(first.answers[0]->lon, 6.0);
    // Their time limits are gone with them.
    QCOMPARE(world.delay.fire(), 0);
}

void tst_WeatherLocator::tenSecondLimit()
{
    LocatorWorld world;
    LocatorCaller first;
    LocatorCaller second;
    world.locator->location(first.answer());
    world.locator->location(second.answer());
    // Every waiter brings its own limit of 10,000 ms, although both share one request.
    QCOMPARE(world.delay.pendingMs(), (QList<int>{10000, 10000}));
    world.delay.fire();
    QCOMPARE(first.answers, (QList<std::optional<GeoLocation>>{std::nullopt}));
    QCOMPARE(second.answers, (QList<std::optional<GeoLocation>>{std::nullopt}));
    QCOMPARE(world.locator->waitingCount(), 0);
}

void tst_WeatherLocator::theLastOfSeveralFixes()
{
    LocatorWorld world;
    LocatorCaller caller;
    world.locator->location(caller.answer());
    // Three fixes in one delivery give a single answer, taken from the end of the list.
    world.positions->deliver({{1, 1, world.window.now}, {2, 2, world.window.now}, {3, 3, world.window.now}});
    QTRY_COMPARE(caller.answers.size(), 1);
    QCOMPARE(caller.answers[0]->lat, 3.0);
    // A failure answers with nothing.
    world.positions->last.reset();
    // The last fix had to be forgotten first. At 0 s old it would answer this call at once, and
    // the failure below would find no waiter.
    world.locator->location(caller.answer());
    world.positions->fail(PositionSource::Failure::other);
    QTRY_COMPARE(caller.answers.size(), 2);
    QCOMPARE(caller.answers[1], std::nullopt);
}

void tst_WeatherLocator::lateFixFindsNobody()
{
    LocatorWorld world;
    LocatorCaller caller;
    world.locator->location(caller.answer());
    // The limit passes first, so the caller gets its one answer, nullopt, before the fix arrives.
    world.delay.fire();
    world.positions->deliver({{7, 8, world.window.now}});
    // A short turn of the event loop gives a wrong second answer the chance to show up.
    QTest::qWait(20);
    QCOMPARE(caller.answers.size(), 1);
    // The late fix is now the last known one, used at once.
    world.locator->location(caller.answer());
    QCOMPARE(caller.answers.size(), 2);
    QCOMPARE(caller.answers[1]->lat, 7.0);
}

// Of the four failures listed, only a timeout still grants; the other three are stored as denied.
void tst_WeatherLocator::askDecides_data()
{
    QTest::addColumn<int>("answer"); // -1: a fix, else a failure
    QTest::addColumn<QString>("decided");
    QTest::addRow("a fix grants") << -1 << "granted";
    QTest::addRow("no fix in time grants") << int(PositionSource::Failure::timeout) << "granted";
    QTest::addRow("a refusal denies") << int(PositionSource::Failure::denied) << "denied";
    QTest::addRow("no location service denies") << int(PositionSource::Failure::noBackend) << "denied";
    QTest::addRow("another failure denies") << int(PositionSource::Failure::other) << "denied";
}

void tst_WeatherLocator::askDecides()
{
    QFETCH(int, answer);
    QFETCH(QString, decided);
    LocatorWorld world;
    QSignalSpy changed(world.locator.get(), &WeatherLocator::authorizationChanged);
    QCOMPARE(world.locator->authorization(), Authorization::undetermined);
    world.locator->requestAuthorization();
    world.locator->requestAuthorization(); // one ask at a time
    // The second ask joined the first instead of reaching the location service again.
    QCOMPARE(world.positions->requests, 1);
    if (answer < 0)
        world.positions->deliver({{1, 2, world.window.now}});
    else
        world.positions->fail(PositionSource::Failure(answer));
    QTRY_COMPARE(changed.size(), 1);
    // The decision is stored as text, and the store's tests preset the same key to start out
    // decided.
    QCOMPARE(Defaults::standard().stringOr("weather.location", ""), decided);
    QCOMPARE(world.delay.fire(), 0); // the ask's own limit went with it
    QCOMPARE(changed.size(), 1);
}

// Silence for the full ten seconds counts as a grant, like the timeout failure in askDecides. The
// decision falls while the delay fires, so nothing is awaited.
void tst_WeatherLocator::askStaysSilent()
{
    LocatorWorld world;
    QSignalSpy changed(world.locator.get(), &WeatherLocator::authorizationChanged);
    world.locator->requestAuthorization();
    QCOMPARE(world.delay.pendingMs(), QList<int>{10000});
    world.delay.fire();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(world.locator->authorization(), Authorization::granted);
}

// A stored place is reused from 1800 s ahead of the clock up to, but not including, 86400 s of
// age. Both ends are tested one second apart, and a place lacking a coordinate is asked for again
// even at 60 s.
void tst_WeatherLocator::approximateReused_data()
{
    QTest::addColumn<double>("age");
    QTest::addColumn<bool>("withLon");
    QTest::addColumn<int>("requests");
    QTest::addRow("86399 s old: reused") << 86399.0 << true << 0;
    QTest::addRow("86400 s old: asked") << 86400.0 << true << 1;
    QTest::addRow("latitude without longitude: asked") << 60.0 << false << 1;
    QTest::addRow("1800 s ahead: reused") << -1800.0 << true << 0;
    QTest::addRow("1801 s ahead: asked") << -1801.0 << true << 1;
}

void tst_WeatherLocator::approximateReused()
{
    QFETCH(double, age);
    QFETCH(bool, withLon);
    QFETCH(int, requests);
    LocatorWorld world;
    world.storePlace(age, withLon);
    // The reply is ready in the reuse rows too, so a needless request would show as a count of 1
    // and a latitude of 40.7 instead of the stored 48.1.
    world.window.web.on("GET", "/api/calendar/prefs",
                        test::FakeReply::json(R"({"here":{"lat":40.7,"lon":-74.0,"name":"New York"}})"));
    const std::optional<GeoLocation> place = world.approximate();
    QVERIFY(place);
    QCOMPARE(world.prefsRequests(), requests);
    QCOMPARE(place->lat, requests ? 40.7 : 48.1);
}

// A place needs both coordinates as numbers within 90 degrees of latitude and 180 of longitude.
// The name is optional: without it the place is still found, and the city keeps its earlier value.
void tst_WeatherLocator::approximateAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("city");
    QTest::addRow("with a name") << QByteArray(
                                        R"({"theme":"x","here":{"lat":40.7,"lon":-74.0,"name":"New York"}})")
                                 << true << "New York";
    QTest::addRow("without a name: the old city stays")
        << QByteArray(R"({"here":{"lat":40.7,"lon":-74.0}})") << true << "Leipzig";
    QTest::addRow("no here") << QByteArray(R"({"other":1})") << false << "Leipzig";
    QTest::addRow("lat as text") << QByteArray(R"({"here":{"lat":"40.7","lon":-74.0}})") << false
                                 << "Leipzig";
    QTest::addRow("latitude off the globe")
        << QByteArray(R"({"here":{"lat":91,"lon":-74.0,"name":"X"}})") << false << "Leipzig";
    QTest::addRow("longitude off the globe")
        << QByteArray(R"({"here":{"lat":40,"lon":-180.5}})") << false << "Leipzig";
    QTest::addRow("not JSON") << QByteArray("<html>") << false << "Leipzig";
}

void tst_WeatherLocator::approximateAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, found);
    QFETCH(QString, city);
    LocatorWorld world;
    // An old city is stored first, so that a row which must not touch it can prove that.
    Defaults::standard().setValue("weather.approxCity", QStringLiteral("Leipzig"));
    QSignalSpy cities(world.locator.get(), &WeatherLocator::cityChanged);
    world.window.web.on("GET", "/api/calendar/prefs", test::FakeReply::json(body));
    const std::optional<GeoLocation> place = world.approximate();
    QCOMPARE(place.has_value(), found);
    // On an empty list value(0) gives an empty request, so a missing call fails the header check
    // below instead of reading past the end.
    const test::RecordedRequest request = world.window.web.requestsTo("/api/calendar/prefs").value(0);
    QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer win-sess"));
    QCOMPARE(Defaults::standard().stringOr("weather.approxCity", ""), city);
    // The signal belongs to a changed city and not to a found place: the row without a name finds
    // a place and still expects 0 signals.
    QCOMPARE(cities.size(), city == "Leipzig" ? 0 : 1);
    QCOMPARE(Defaults::standard().contains("weather.approxLat"), found);
    if (found) {
        QCOMPARE(Defaults::standard().doubleValue("weather.approxLon"), std::optional(-74.0));
        // The place is stamped with the current time, the value approximateReused measures age
        // from.
        QCOMPARE(Defaults::standard().doubleValue("weather.approxAt"), std::optional(world.nowT()));
    }
}

void tst_WeatherLocator::refusedSessionIsLeftAlone()
{
    LocatorWorld world;
    world.window.web.on("GET", "/api/calendar/prefs",
                        test::FakeReply::json(R"({"error":"unauthorized"})", 401));
    QCOMPARE(world.approximate(), std::nullopt);
    // One request in total: the 401 is not followed by another try, and the stored token stays as
    // it was.
    QCOMPARE(world.prefsRequests(), 1);
    QCOMPARE(HandledSync::KC::read("tc.session"), std::optional<QString>("win-sess"));
    QVERIFY(!Defaults::standard().contains("weather.approxLat"));
}

void tst_WeatherLocator::signedOutAsksNothing()
{
    LocatorWorld world;
    HandledSync::clearSession();
    // With the handoff refused as well, no new token can be had, so the locator must give up
    // before it reaches the prefs address.
    world.window.hub.on("POST", "/native/web-handoff", test::FakeReply::json("{}", 401));
    QCOMPARE(world.approximate(), std::nullopt);
    QCOMPARE(world.prefsRequests(), 0);
}

// The moc include has to come after the class, because a Q_OBJECT class defined in a .cpp needs
// its generated code in the same unit.
QTEST_MAIN(tst_WeatherLocator)
#include "tst_WeatherLocator.moc"

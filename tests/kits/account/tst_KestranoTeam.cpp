/*
 * Tests the team settings functions and the watcher against a local fake server. Each test starts
 * from the same state: a new keychain, the hub pointed at the server, an empty cache and a
 * standard layer reply. A fetch turns a reply into a delivery and caches it, resolving merges a
 * delivery with account and device settings, and the watcher repeats fetches and reports changes.
 * Requests are counted from a mark taken before each test, because the server keeps its list
 * across tests. Fixed clocks make fetch times comparable.
 */
#include "TeamTestKit.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoTeam.h"
#include "kits/account/KestranoTeamWatcher.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTimer>

using namespace tessel;
using namespace tessel::KestranoTeam;
using test::FakeReply;
using Kind = TeamError::Kind;

namespace {
const QString settingsPath = QStringLiteral("/api/settings/tessel-calendar");
// Passed straight to the calls, so most tests need no stored sign-in. A null bearer makes the
// client look for its stored sync token instead.
const QString bearer = QStringLiteral("team-token");
const QDateTime teamNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// The blob is a JSON text held inside a JSON string, so its quotes are escaped once more. After
// parsing it is the plain text {"zoom":"on"}, which the client hands on unparsed.
QByteArray layerReply(const QByteArray &reason = "seat", int revision = 4)
{
    return R"({"org_reason":")" + reason +
           "\",\"org\":{\"blob\":\"{\\\"zoom\\\":\\\"on\\\"}\",\"organization_id\":\"org-1\",\"revision\":" +
           QByteArray::number(revision) + R"(,"schema_version":2,"published_at":1700000000.5}})";
}

// The default layer has revision 9 and schema version 2. The resolve cases depend on both: 9 comes
// back in the outcome and 2 is compared with the client's schema.
Delivery deliveryOf(OrgReason reason, std::optional<Layer> layer = Layer{"org-1", 9, 2, "b", std::nullopt})
{
    return Delivery{layer, reason, teamNow};
}

// Writes raw bytes past saveCache, so that a test can plant a file which saveCache would not
// produce. The QFile closes on return, which flushes the bytes before the cache is read.
void writeCacheFile(const QString &app, const QByteArray &bytes)
{
    QFile file(cacheURL(app));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// The team settings client against a fake hub: the layer reply, the status mapping, resolving, the
// cache file, opting out, publishing and the watcher.
class tst_KestranoTeam : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listening());
        test::useCalendarAccount(m_server.baseUrl());
        // Listening without a port picks a free one. Closing the server again leaves an address
        // where a connection is refused, which stands for a hub that is down. The port has to be
        // read before the close, since serverPort() is 0 afterwards.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_deadHub = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
    }

    // The hub's calls went through a network manager; none may belong to the application object,
    // whose end would stop the manager's network thread after the application is gone (a crash at exit).
    void cleanupTestCase()
    {
        // Shows that network calls were really made, without which the check below would prove
        // nothing.
        QVERIFY(m_server.requests().size() > 0);
        QVERIFY(QCoreApplication::instance()->findChildren<QNetworkAccessManager *>().isEmpty());
    }

    void init()
    {
        // Answers still queued from the previous test are handled before the state below is reset,
        // so they cannot write into the new cache.
        test::drainMain();
        m_keychain = test::freshKeychain();
        // Some tests point the hub elsewhere, so it is set again each time.
        KestranoPro::setHub(m_server.baseUrl());
        KestranoPro::configure(QStringLiteral("tessel-calendar"), QStringLiteral("tesselcalendar"));
        // The cache is a file and would otherwise carry over from one test to the next.
        clearCache();
        // Replies stay registered on the server until they are replaced, so the standard one is
        // put back here.
        m_server.on("GET", settingsPath, FakeReply::json(layerReply()));
        // Taken last, so that `requests().mid(m_seen)` holds just what the current test sends.
        m_seen = int(m_server.requests().size());
    }

    void reasons()
    {
        QCOMPARE(text(OrgReason::soleMembership), QStringLiteral("sole-membership"));
        QCOMPARE(reasonFromText(QStringLiteral("optout")), std::optional<OrgReason>(OrgReason::optout));
        // The two readers differ on unknown text. reasonFromText gives nothing, while
        // reasonFromHub gives `none`, so an unknown or missing reason from the hub still yields a
        // delivery. The cache file is read strictly: a reason outside the known ones makes it
        // unreadable.
        QVERIFY(!reasonFromText(QStringLiteral("Seat")));
        QCOMPARE(reasonFromHub(QStringLiteral("Seat")), OrgReason::none);
        QCOMPARE(reasonFromHub(std::nullopt), OrgReason::none);
    }

    // The blob alone decides whether there is a layer. Other fields fall back one by one: revision
    // to 0, schema to 1, organization to empty and the publishing time to unset. In the cases
    // without a layer these columns are fillers, because the test returns before comparing them.
    void parseDelivery_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<OrgReason>("reason");
        QTest::addColumn<bool>("hasLayer");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<qint64>("schema");
        QTest::addColumn<QString>("organization");
        QTest::addColumn<bool>("hasPublished");
        QTest::addRow("whole layer") << layerReply() << OrgReason::seat << true << qint64(4) << qint64(2)
                                     << "org-1" << true;
        // Just a blob and no reason: the layer exists with every default, and the reason is
        // `none`.
        QTest::addRow("no org_reason") << QByteArray(R"({"org":{"blob":"x"}})") << OrgReason::none << true
                                       << qint64(0) << qint64(1) << "" << false;
        QTest::addRow("reason in another case")
            << QByteArray(R"({"org_reason":"Sole-Membership"})") << OrgReason::none << false << qint64(0)
            << qint64(1) << "" << false;
        QTest::addRow("reason not a string") << QByteArray(R"({"org_reason":3})") << OrgReason::none << false
                                             << qint64(0) << qint64(1) << "" << false;
        // A missing blob drops the layer but keeps the reason, as the two are read independently.
        QTest::addRow("org without blob")
            << QByteArray(R"({"org_reason":"seat","org":{"organization_id":"o","revision":3}})")
            << OrgReason::seat << false << qint64(0) << qint64(1) << "" << false;
        QTest::addRow("blob a number")
            << QByteArray(R"({"org_reason":"unpaid","org":{"blob":5,"revision":3}})") << OrgReason::unpaid
            << false << qint64(0) << qint64(1) << "" << false;
        QTest::addRow("revision 7.9 cut") << QByteArray(R"({"org":{"blob":"x","revision":7.9}})")
                                          << OrgReason::none << true << qint64(7) << qint64(1) << "" << false;
        // Flooring would give -3, so this case tells cutting toward zero from rounding down.
        QTest::addRow("revision -2.5 cut toward zero")
            << QByteArray(R"({"org":{"blob":"x","revision":-2.5}})") << OrgReason::none << true << qint64(-2)
            << qint64(1) << "" << false;
        // Far beyond what a qint64 can hold. It must become 0, since converting such a double
        // directly is undefined in C++.
        QTest::addRow("revision 1e300") << QByteArray(R"({"org":{"blob":"x","revision":1e300}})")
                                        << OrgReason::none << true << qint64(0) << qint64(1) << "" << false;
        QTest::addRow("revision a string")
            << QByteArray(R"({"org":{"blob":"x","revision":"7"}})") << OrgReason::none << true << qint64(0)
            << qint64(1) << "" << false;
        // Schema is stricter than revision: 2.5 is not cut to 2 but falls back to 1. The schema
        // decides whether a client may apply the layer, while the revision is just reported.
        QTest::addRow("schema with a fraction")
            << QByteArray(R"({"org":{"blob":"x","schema_version":2.5}})") << OrgReason::none << true
            << qint64(0) << qint64(1) << "" << false;
        // An empty blob is still a blob, so there is a layer. A publishing time of the wrong type
        // is dropped without losing the rest.
        QTest::addRow("published_at a string")
            << QByteArray(R"({"org_reason":"ambiguous","org":{"blob":"","published_at":"2024"}})")
            << OrgReason::ambiguous << true << qint64(0) << qint64(1) << "" << false;
    }
    void parseDelivery()
    {
        QFETCH(QByteArray, reply);
        QFETCH(OrgReason, reason);
        QFETCH(bool, hasLayer);
        QFETCH(qint64, revision);
        QFETCH(qint64, schema);
        QFETCH(QString, organization);
        QFETCH(bool, hasPublished);
        // The namespace is spelled out because this slot has the same name and would hide the
        // function.
        const Delivery delivery = KestranoTeam::parseDelivery(KestranoJson::object(reply), teamNow);
        QCOMPARE(delivery.reason, reason);
        // The fetch time is the one handed in, not anything read from the reply.
        QCOMPARE(delivery.fetchedAt, teamNow);
        QCOMPARE(delivery.layer.has_value(), hasLayer);
        if (!hasLayer) return;
        QCOMPARE(delivery.layer->revision, revision);
        QCOMPARE(delivery.layer->schemaVersion, schema);
        QCOMPARE(delivery.layer->organizationID, organization);
        QCOMPARE(delivery.layer->publishedAt.has_value(), hasPublished);
    }

    // Applicability is judged by the reason, and sameness by content without the fetch time. The
    // watcher's habit of staying silent when the same content is fetched again rests on that
    // second rule.
    void applicableAndSame()
    {
        QVERIFY(deliveryOf(OrgReason::seat).applicable());
        QVERIFY(deliveryOf(OrgReason::soleMembership).applicable());
        QVERIFY(!deliveryOf(OrgReason::optout).applicable());
        QVERIFY(!deliveryOf(OrgReason::seat).sameAs(std::nullopt));
        Delivery later = deliveryOf(OrgReason::seat);
        // A minute newer but otherwise equal, so it must count as the same.
        later.fetchedAt = teamNow.addSecs(60);
        QVERIFY(later.sameAs(deliveryOf(OrgReason::seat)));
        QVERIFY(!later.sameAs(deliveryOf(OrgReason::soleMembership)));
        QVERIFY(deliveryOf(OrgReason::none, std::nullopt).sameAs(deliveryOf(OrgReason::none, std::nullopt)));
        // A revision of 10 against 9 is enough to differ, even with an equal blob.
        QVERIFY(!later.sameAs(deliveryOf(OrgReason::seat, Layer{"org-1", 10, 2, "b", std::nullopt})));
    }

    void fetchesAndCachesTheLayer()
    {
        // Freezes the clock so that the fetch time stored with the answer can be compared exactly.
        Clock::Override clock(teamNow);
        // A null app stands for the configured one, which is why the request arrives at the path
        // for tessel-calendar.
        const auto answers =
            test::awaitTeam<Delivery>([](auto done) { fetchLayer(std::nullopt, bearer, std::move(done)); });
        QCOMPARE(answers->count, 1);
        QVERIFY(answers->onMainThread);
        QVERIFY(answers->ok());
        QCOMPARE(answers->value().reason, OrgReason::seat);
        // One level of escaping is gone, and the blob remains text.
        QCOMPARE(answers->value().layer->blob, QStringLiteral("{\"zoom\":\"on\"}"));
        QCOMPARE(answers->value().layer->publishedAt, std::optional<double>(1700000000.5));
        QCOMPARE(answers->value().fetchedAt, teamNow);
        const auto sent = m_server.requestsTo(settingsPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer team-token"));
        // A GET has no body and so names no content type.
        QVERIFY(!sent.first().headers.contains("content-type"));
        // Whole deliveries are compared, so the fetch time and the fractional publishing time must
        // survive the file too.
        QCOMPARE(cachedLayer(), std::optional<Delivery>(answers->value()));
        QVERIFY(cacheURL(QStringLiteral("tessel-calendar")).startsWith(Paths::dataDir() + QLatin1Char('/')));
        // A fetch with no layer replaces a cached one.
        m_server.on("GET", settingsPath, FakeReply::json(R"({"org_reason":"optout"})"));
        // The cache must reflect the latest answer. If the old layer stayed, a person who opted
        // out would still have team settings after a restart.
        const auto second =
            test::awaitTeam<Delivery>([](auto done) { fetchLayer(std::nullopt, bearer, std::move(done)); });
        QVERIFY(second->ok());
        QVERIFY(!cachedLayer()->layer);
        QCOMPARE(cachedLayer()->reason, OrgReason::optout);
    }

    void statuses_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<TeamError>("error");
        // A 200 is no success by itself: the body must be a JSON object, otherwise the error
        // carries the 200.
        QTest::addRow("200 with an empty body") << FakeReply::text("") << TeamError::server(200);
        QTest::addRow("200 with an array") << FakeReply::json("[1]") << TeamError::server(200);
        QTest::addRow("204") << FakeReply::text("", 204) << TeamError::server(204);
        QTest::addRow("401") << FakeReply::json(R"({"error":"x"})", 401) << TeamError::of(Kind::unauthorized);
        // The status decides before the body is looked at, so an HTML page still maps to its own
        // kind.
        QTest::addRow("402 with any body")
            << FakeReply::text("<html>", 402) << TeamError::of(Kind::noActiveSeats);
        QTest::addRow("403") << FakeReply::json("{}", 403) << TeamError::of(Kind::notAnAdmin);
        // No special kind exists for 404, so a readable object does not help and the number is
        // passed on.
        QTest::addRow("404 with an object") << FakeReply::json("{}", 404) << TeamError::server(404);
        QTest::addRow("500 HTML") << FakeReply::text("<html>", 500) << TeamError::server(500);
        // No status arrived at all, so this is a network error and not a server error.
        QTest::addRow("dropped connection") << FakeReply::dropConnection() << TeamError::of(Kind::network);
    }
    void statuses()
    {
        QFETCH(FakeReply, reply);
        QFETCH(TeamError, error);
        m_server.on("GET", settingsPath, reply);
        const auto answers =
            test::awaitTeam<Delivery>([](auto done) { fetchLayer(std::nullopt, bearer, std::move(done)); });
        QCOMPARE(answers->count, 1);
        QCOMPARE(answers->error(), error);
        // The cache was emptied in init, so anything found here would have been written by the
        // failed fetch.
        QVERIFY(!cachedLayer());
    }

    void noTokenOrNoHubSendsNothing()
    {
        // Signed out: no bearer and no sync token.
        auto answers =
            test::awaitTeam<Delivery>([](auto done) { fetchLayer(std::nullopt, std::nullopt, done); });
        // A missing token has its own kind, so the caller can ask for a sign-in instead of
        // reporting a connection problem.
        QCOMPARE(answers->error(), TeamError::of(Kind::notSignedIn));
        KestranoPro::setHub(QStringLiteral("not a url"));
        answers = test::awaitTeam<Delivery>([](auto done) { fetchLayer(std::nullopt, bearer, done); });
        // An unusable hub address gives the same kind as an unreachable one.
        QCOMPARE(answers->error(), TeamError::of(Kind::network));
        KestranoPro::setHub(m_deadHub);
        answers = test::awaitTeam<Delivery>([](auto done) { fetchLayer(std::nullopt, bearer, done); });
        QCOMPARE(answers->error(), TeamError::of(Kind::network));
        // The working hub is restored first, so the error below can come only from the app name.
        // As a path segment `..` would climb to another address, so it is refused before sending.
        KestranoPro::setHub(m_server.baseUrl());
        answers =
            test::awaitTeam<Delivery>([](auto done) { fetchLayer(QStringLiteral(".."), bearer, done); });
        QCOMPARE(answers->error(), TeamError::of(Kind::network));
        // Covers all four calls: the server saw none of them.
        QCOMPARE(int(m_server.requests().size()), m_seen);
    }

    void sendsTheStoredSyncToken()
    {
        // Stores an account token and a sync token side by side, so the check below can tell which
        // one is sent.
        QVERIFY(KestranoPro::storeSignIn(
            {{"account_token", test::accountToken({{"exp", 4102444800.0}})}, {"sync_token", "sync-7"}},
            std::nullopt));
        const auto answers =
            test::awaitTeam<Delivery>([](auto done) { fetchLayer(std::nullopt, std::nullopt, done); });
        QVERIFY(answers->ok());
        QCOMPARE(m_server.requestsTo(settingsPath).last().headers.value("authorization"),
                 QByteArray("Bearer sync-7"));
        // Leaves no sign-in behind for the tests that follow.
        KestranoPro::signOut();
    }

    void resolve_data()
    {
        QTest::addColumn<std::optional<Delivery>>("delivery");
        QTest::addColumn<bool>("withTeam");
        QTest::addColumn<qint64>("clientSchema");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<Settings>("effective");
        // Expected without any team values: the device's zoom wins over the account's, and theme
        // exists on the device alone.
        const Settings accountAndDevice{
            {"alerts", "acct"}, {"beta", "acct"}, {"zoom", "device"}, {"theme", "dark"}};
        // Expected with the team applied. The team beats the account, as with alerts and beta, but
        // the device beats the team, so zoom stays "device". The account keeps "owned", and
        // "extra" is absent because the bucket does not list it.
        const Settings teamApplied{
            {"alerts", "team"}, {"beta", "team"}, {"zoom", "device"}, {"theme", "dark"}, {"owned", "acct"}};
        const QString none = QStringLiteral("No team settings for Tessel.");
        const QString on = QStringLiteral("Your team's settings for Tessel are on.");
        Settings plain = accountAndDevice;
        // The account's own key is present whether or not the team is applied.
        plain.insert("owned", "acct");
        QTest::addRow("no delivery") << std::optional<Delivery>() << true << qint64(2)
                                     << Outcome::notApplied(none) << plain;
        // Layer schema 2 against client schema 2 applies. zoom is in the list of applied keys
        // although the device overrides it in the effective settings. The keys are expected in
        // alphabetical order.
        QTest::addRow("seat, equal schema")
            << std::optional<Delivery>(deliveryOf(OrgReason::seat)) << true << qint64(2)
            << Outcome::applied({"alerts", "beta", "zoom"}, 9) << teamApplied;
        // A newer client reads older layers: 5 against 2 applies in the same way.
        QTest::addRow("sole membership, newer client")
            << std::optional<Delivery>(deliveryOf(OrgReason::soleMembership)) << true << qint64(5)
            << Outcome::applied({"alerts", "beta", "zoom"}, 9) << teamApplied;
        // Layer schema 2 is above client schema 1, so nothing of the layer is used and the outcome
        // carries both numbers.
        QTest::addRow("schema one above the client")
            << std::optional<Delivery>(deliveryOf(OrgReason::seat)) << true << qint64(1)
            << Outcome::needsNewerApp(2, 1, "Your team's settings need a newer version of Tessel.") << plain;
        // Layer and team map are both present, so it is the reason alone that stops them.
        QTest::addRow("opted out with a layer")
            << std::optional<Delivery>(deliveryOf(OrgReason::optout)) << true << qint64(2)
            << Outcome::notApplied("You turned your team's settings off for Tessel.") << plain;
        QTest::addRow("ambiguous") << std::optional<Delivery>(deliveryOf(OrgReason::ambiguous)) << true
                                   << qint64(2)
                                   << Outcome::notApplied(
                                          "You are on two teams with settings for Tessel, so neither "
                                          "is applied. A team admin can assign you a seat to choose.")
                                   << plain;
        QTest::addRow("unpaid")
            << std::optional<Delivery>(deliveryOf(OrgReason::unpaid)) << true << qint64(2)
            << Outcome::notApplied(
                   "Your team has settings for Tessel, and they start once its seats are active.")
            << plain;
        // The reason says the settings are on, but there is nothing to apply. The outcome is
        // therefore not applied, with a text that differs from having no team.
        QTest::addRow("seat without a layer")
            << std::optional<Delivery>(deliveryOf(OrgReason::seat, std::nullopt)) << true << qint64(2)
            << Outcome::notApplied(on) << plain;
        // Here the layer arrived but its settings were not supplied as a map, which is treated
        // like a missing layer.
        QTest::addRow("seat with a layer but no team map")
            << std::optional<Delivery>(deliveryOf(OrgReason::seat)) << false << qint64(2)
            << Outcome::notApplied(on) << plain;
        QTest::addRow("reason none") << std::optional<Delivery>(deliveryOf(OrgReason::none)) << true
                                     << qint64(2) << Outcome::notApplied(none) << plain;
    }
    void resolve()
    {
        QFETCH(std::optional<Delivery>, delivery);
        QFETCH(bool, withTeam);
        QFETCH(qint64, clientSchema);
        QFETCH(Outcome, outcome);
        QFETCH(Settings, effective);
        // zoom is in all three maps, which is what fixes the ranking. Traced for an applied team:
        // "acct", then "team", then "device".
        const Settings account{{"alerts", "acct"}, {"beta", "acct"}, {"zoom", "acct"}, {"owned", "acct"}};
        const Settings device{{"zoom", "device"}, {"theme", "dark"}};
        // Inserted out of order: zoom, alerts, beta. "owned" is the account's own; "extra" is outside the
        // bucket.
        Settings team;
        // "owned" is also in the bucket, so being kept out depends on the set of owned keys alone.
        team.insert("zoom", "team");
        team.insert("alerts", "team");
        team.insert("beta", "team");
        team.insert("owned", "team");
        team.insert("extra", "team");
        // The two lists are easy to confuse: first come the keys the account keeps for itself,
        // then the bucket of keys the team may set. The namespace is needed because of the slot's
        // own name.
        const Resolution resolution = KestranoTeam::resolve(
            account, device, withTeam ? std::optional<Settings>(team) : std::nullopt, delivery, {"owned"},
            {"zoom", "alerts", "beta", "owned"}, clientSchema, QStringLiteral("Tessel"));
        // Compared before the whole outcome, so a wrong kind shows up as such.
        QCOMPARE(resolution.outcome.kind, outcome.kind);
        QCOMPARE(resolution.outcome, outcome);
        QCOMPARE(resolution.effective, effective);
    }

    void emptyBucketAppliesNothing()
    {
        const Resolution resolution = KestranoTeam::resolve({{"a", "1"}}, {}, Settings{{"a", "team"}},
                                                            deliveryOf(OrgReason::seat), {}, {}, 2, "Tessel");
        // The outcome is still applied, with no keys and the layer's revision. An empty bucket
        // therefore means that no key is allowed, not that all are, and "a" keeps the account's
        // value.
        QCOMPARE(resolution.outcome, Outcome::applied({}, 9));
        QCOMPARE(resolution.effective, (Settings{{"a", "1"}}));
    }

    void cacheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reads");
        // The file has its own spelling, organizationID where the hub sends organization_id, so a
        // stored hub reply would not read as a cache. The publishing time may be missing.
        QTest::addRow("whole") << QByteArray(
                                      R"({"reason":"seat","fetchedAt":1800000000.25,"layer":)"
                                      R"({"organizationID":"o","revision":3,"schemaVersion":1,"blob":"b"}})")
                               << true;
        QTest::addRow("no layer") << QByteArray(R"({"reason":"none","fetchedAt":1})") << true;
        QTest::addRow("reason outside the six")
            << QByteArray(R"({"reason":"seated","fetchedAt":1})") << false;
        QTest::addRow("no fetchedAt") << QByteArray(R"({"reason":"seat"})") << false;
        // A broken layer makes the whole file unreadable. The delivery is not kept without it.
        QTest::addRow("layer without blob")
            << QByteArray(R"({"reason":"seat","fetchedAt":1,"layer":{"organizationID":"o","revision":3,)"
                          R"("schemaVersion":1}})")
            << false;
        // Unlike a hub reply, where 7.9 is cut to 7, a fraction here rejects the file.
        QTest::addRow("revision with a fraction")
            << QByteArray(R"({"reason":"seat","fetchedAt":1,"layer":{"organizationID":"o","revision":3.5,)"
                          R"("schemaVersion":1,"blob":"b"}})")
            << false;
        // Cut off in the middle, as after an interrupted write.
        QTest::addRow("not JSON") << QByteArray("{\"reason\":") << false;
    }
    void cacheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reads);
        writeCacheFile(QStringLiteral("tessel-calendar"), bytes);
        QCOMPARE(cachedLayer().has_value(), reads);
        // An unreadable file stays where it is.
        QVERIFY(QFile::exists(cacheURL(QStringLiteral("tessel-calendar"))));
    }

    void cacheRoundTripAndClear()
    {
        // The 250 milliseconds check that the time is stored with its fraction and not in whole
        // seconds.
        const Delivery delivery{Layer{"o", 12, 3, "blob", 1.5}, OrgReason::soleMembership,
                                QDateTime::fromMSecsSinceEpoch(1800000000250, Qt::UTC)};
        // The slash is encoded as %2F in the file name, so the file lies directly in its folder
        // and "a/b" is not confused with "a".
        saveCache(delivery, QStringLiteral("a/b"));
        QCOMPARE(cachedLayer(QStringLiteral("a/b")), std::optional<Delivery>(delivery));
        QVERIFY(!cachedLayer(QStringLiteral("a")));
        QVERIFY(cacheURL(QStringLiteral("a/b")).endsWith(QStringLiteral("/kestrano-team-a%2Fb.json")));
        clearCache(QStringLiteral("a/b"));
        QVERIFY(!cachedLayer(QStringLiteral("a/b")));
        // Clearing a name that has no file must pass quietly.
        clearCache(QStringLiteral("never-cached"));
    }

    void optOut_data()
    {
        QTest::addColumn<bool>("flag");
        // The row names describe the team's settings, the flag describes the opt-out: switching
        // the settings off sends true.
        QTest::addRow("off") << true;
        QTest::addRow("on again") << false;
    }
    void optOut()
    {
        QFETCH(bool, flag);
        const QString path = QStringLiteral("/api/settings/tessel-calendar/org-optout");
        m_server.on("POST", path, FakeReply::json(R"({"ok":true})"));
        // A cached delivery is put in place first, so the last check can show that opting out
        // leaves it alone. The new reason arrives with a later fetch.
        saveCache(deliveryOf(OrgReason::seat), QStringLiteral("tessel-calendar"));
        const auto answers =
            test::awaitTeam<Done>([flag](auto done) { setOptOut(flag, std::nullopt, bearer, done); });
        QVERIFY(answers->ok());
        const auto sent = m_server.requestsTo(path).last();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(test::bodyOf(sent), QJsonObject({{"optout", flag}}));
        // Nothing local changes.
        QCOMPARE(cachedLayer()->reason, OrgReason::seat);
    }

    void publishes()
    {
        const QString put = QStringLiteral("/api/org/org-1/settings/tessel-calendar");
        m_server.on("PUT", put, FakeReply::json("{}"));
        m_server.on("POST", put + "/publish", FakeReply::json(R"({"revision":13})"));
        // Publishing takes two requests in a fixed order: the PUT stores the blob as a draft, and
        // the POST makes it the published one.
        const auto answers = test::awaitTeam<qint64>([](auto done) {
            publish(QStringLiteral("{\"k\":1}"), 3, QStringLiteral("org-1"), std::nullopt, bearer, done);
        });
        QVERIFY(answers->ok());
        // The revision comes from the reply to the POST. The reply to the PUT is an empty object
        // here and is not needed for it.
        QCOMPARE(answers->value(), qint64(13));
        const auto sent = m_server.requests().mid(m_seen);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).method, QByteArray("PUT"));
        // Compared byte for byte: the blob travels as an escaped string, not as a nested object.
        QCOMPARE(sent.at(0).body, QByteArray("{\"blob\":\"{\\\"k\\\":1}\",\"schema_version\":3}"));
        QCOMPARE(sent.at(1).method, QByteArray("POST"));
        QCOMPARE(sent.at(1).path, put + "/publish");
        // The second request carries no body, and so no content type.
        QVERIFY(sent.at(1).body.isEmpty());
        QVERIFY(!sent.at(1).headers.contains("content-type"));
        // A revision that is not an integer reads 0.
        m_server.on("POST", put + "/publish", FakeReply::json(R"({"revision":"13"})"));
        const auto zero = test::awaitTeam<qint64>(
            [](auto done) { publish("b", 1, QStringLiteral("org-1"), std::nullopt, bearer, done); });
        // The publishing itself succeeded, so a revision sent as text gives 0 and not an error.
        QCOMPARE(zero->value(), qint64(0));
    }

    void publishStopsAfterAFailedPut()
    {
        const QString put = QStringLiteral("/api/org/org-1/settings/tessel-calendar");
        m_server.on("PUT", put, FakeReply::json("{}", 403));
        // The first failure must end the chain with a single answer. A POST after a refused PUT
        // would publish whatever was stored before.
        const auto answers = test::awaitTeam<qint64>(
            [](auto done) { publish("b", 1, QStringLiteral("org-1"), std::nullopt, bearer, done); });
        QCOMPARE(answers->count, 1);
        QCOMPARE(answers->error(), TeamError::of(Kind::notAnAdmin));
        const auto sent = m_server.requests().mid(m_seen);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("PUT"));
    }

    void identifiersStayOneSegment()
    {
        // The fake server routes by the decoded path; the path as sent keeps "a/b" in one segment.
        m_server.on("PUT", QStringLiteral("/api/org/a/b/settings/x y"), FakeReply::json("{}"));
        m_server.on("POST", QStringLiteral("/api/org/a/b/settings/x y/publish"),
                    FakeReply::json(R"({"revision":2})"));
        const auto answers = test::awaitTeam<qint64>(
            [](auto done) { publish("b", 1, QStringLiteral("a/b"), QStringLiteral("x y"), bearer, done); });
        QVERIFY(answers->ok());
        QCOMPARE(answers->value(), qint64(2));
        const auto sent = m_server.requests().mid(m_seen);
        QCOMPARE(sent.size(), 2);
        // The slash becomes %2F and the space %20. An unescaped slash would split the organization
        // into two segments and address something else.
        QCOMPARE(sent.at(0).encodedPath, QStringLiteral("/api/org/a%2Fb/settings/x%20y"));
        QCOMPARE(sent.at(1).encodedPath, QStringLiteral("/api/org/a%2Fb/settings/x%20y/publish"));
        // Escaping cannot help with these: dots keep their meaning as path steps, and an empty
        // name would leave an empty segment. They are refused before anything is sent, and the
        // count below stays at the two earlier requests.
        for (const QString &bad : {QStringLiteral("."), QStringLiteral(".."), QString()}) {
            const auto refused = test::awaitTeam<qint64>(
                [bad](auto done) { publish("b", 1, bad, std::nullopt, bearer, done); });
            QCOMPARE(refused->error(), TeamError::of(Kind::network));
        }
        QCOMPARE(int(m_server.requests().size()), m_seen + 2);
    }

    void watcherPollsAtLeastEveryMinute_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("interval");
        QTest::addRow("10 s") << 10.0 << 60.0;
        // Comparisons with NaN are false, so the lower limit has to be written in a way that lets
        // NaN end up at 60 too.
        QTest::addRow("not a number") << std::nan("") << 60.0;
        QTest::addRow("300 s") << 300.0 << 300.0;
    }
    void watcherPollsAtLeastEveryMinute()
    {
        QFETCH(double, asked);
        QFETCH(double, interval);
        // The token function returns nothing, so start() runs its timer without sending, and the
        // final count can stay at the mark.
        Watcher watcher(std::nullopt, asked, [] { return std::optional<QString>(); }, {});
        QCOMPARE(watcher.app(), QStringLiteral("tessel-calendar"));
        QCOMPARE(watcher.interval(), interval);
        QVERIFY(!watcher.timer());
        watcher.start();
        QVERIFY(watcher.timer() && watcher.timer()->isActive());
        // Seconds are turned into the timer's milliseconds: 300 becomes 300000.
        QCOMPARE(watcher.timer()->interval(), int(interval * 1000));
        watcher.stop();
        // stop() lets the timer go entirely, so a null timer means that the watcher is not
        // running.
        QVERIFY(!watcher.timer());
        QCOMPARE(int(m_server.requests().size()), m_seen);
    }

    void watcherReportsOnlyChanges()
    {
        QDateTime now = teamNow;
        // The clock reads `now` by reference, so the test moves time by assigning to it.
        Clock::Override clock([&now] { return now; });
        // Same content as the server's reply but ten minutes older, so the coming fetch changes
        // the time alone.
        saveCache(KestranoTeam::parseDelivery(KestranoJson::object(layerReply()), teamNow.addSecs(-600)),
                  QStringLiteral("tessel-calendar"));
        QList<Delivery> changes;
        Watcher watcher(
            std::nullopt, 60, [] { return std::optional<QString>(bearer); },
            [&changes](const Delivery &delivery) { changes << delivery; });
        // The cache is read on construction, but nothing is reported until start().
        QVERIFY(watcher.current());
        QVERIFY(changes.isEmpty());
        // The cached delivery at once; then the fetch brings the same content, newer.
        watcher.start();
        // Checked without running events: the cached delivery is reported within start().
        QCOMPARE(changes.size(), 1);
        QVERIFY(m_server.waitForRequests(m_seen + 1));
        // The silent update is observed through the fetch time. The newer delivery replaces the
        // current one although the callback is not called.
        QVERIFY(test::waitUntil([&] { return watcher.current()->fetchedAt == teamNow; }));
        test::drainMain();
        QCOMPARE(changes.size(), 1);
        // Changed content is reported once.
        now = teamNow.addSecs(60);
        m_server.on("GET", settingsPath, FakeReply::json(layerReply("seat", 5)));
        watcher.refreshNow();
        QVERIFY(test::waitUntil([&] { return changes.size() == 2; }));
        QCOMPARE(changes.last().layer->revision, qint64(5));
        // A failure changes nothing and says nothing.
        m_server.on("GET", settingsPath, FakeReply::text("", 500));
        watcher.refreshNow();
        // Three requests in all: one from start() and two from refreshNow(). Arrival at the server
        // is not yet the answer, so events are run before the counts are checked.
        QVERIFY(m_server.waitForRequests(m_seen + 3));
        test::drainMain();
        QCOMPARE(changes.size(), 2);
        // The last good delivery stays, with its own time, and is not emptied by the failure.
        QCOMPARE(watcher.current()->fetchedAt, teamNow.addSecs(60));
    }

    void watcherWithoutCacheOrToken()
    {
        // An unreadable cache must act like no cache, so start() has nothing to report. Without a
        // token it has nothing to fetch either.
        writeCacheFile(QStringLiteral("tessel-calendar"), R"({"reason":"seated","fetchedAt":1})");
        int changes = 0;
        Watcher watcher(
            std::nullopt, 60, [] { return std::optional<QString>(); },
            [&changes](const Delivery &) { ++changes; });
        QVERIFY(!watcher.current());
        watcher.start();
        test::drainMain();
        QCOMPARE(changes, 0);
        QCOMPARE(int(m_server.requests().size()), m_seen);
    }

    void watcherGoneBeforeItsAnswer()
    {
        // The reply is held back for 200 milliseconds, which leaves time to destroy the watcher
        // while its request is under way.
        m_server.on("GET", settingsPath, [] {
            FakeReply slow = FakeReply::json(layerReply());
            slow.delayMs = 200;
            return slow;
        }());
        int changes = 0;
        {
            Watcher watcher(
                std::nullopt, 60, [] { return std::optional<QString>(bearer); },
                [&changes](const Delivery &) { ++changes; });
            // Fetches without start(), so no timer is involved. The block then ends and the
            // watcher goes away before the answer.
            watcher.refreshNow();
        }
        QVERIFY(m_server.waitForRequests(m_seen + 1));
        // Twice the reply's delay, so the answer has had time to arrive. The callback must stay
        // unused, because the state it refers to may be gone along with the watcher.
        QTest::qWait(400);
        test::drainMain();
        QCOMPARE(changes, 0);
    }

private:
    // One server for all tests, so its replies and its list of requests outlast a single test.
    test::FakeServer m_server;
    // The address of the closed port found in initTestCase.
    QString m_deadHub;
    // Held here so that the keychain lives at least until the next test replaces it.
    std::shared_ptr<MemoryKeychain> m_keychain;
    int m_seen = 0;
};

// The moc output follows the class it describes, because the class is declared in this source
// file.
QTEST_MAIN(tst_KestranoTeam)
#include "tst_KestranoTeam.moc"

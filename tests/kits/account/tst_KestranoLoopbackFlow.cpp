/*
 * Runs KestranoPro's loopback sign-in from its start to the token, error or hand-over it ends in,
 * against a local fake server, an in-memory keychain and a fake browser that records the addresses
 * it is given. The sign-in cases replace the network preflight with a hook that answers
 * m_preflightReading, so a case picks its reading by setting that field first. Once the browser
 * has been opened, the test plays its part by sending a raw request to the port in the callback
 * address. Attempts and remembered permissions outlive a single case, so init() clears them and
 * cleanup() retires the attempt still open.
 */
#include "AccountTestKit.h"
#include "LoopbackClient.h"
#include "kits/account/KestranoLoopbackReturn.h"
#include "kits/account/KestranoPro.h"
#include "support/FakeBrowser.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace tessel;
using test::FakeReply;
using Preflight = KestranoPro::LoopbackPreflight;

namespace {
// Holds what a sign-in's completion reported. One call with both values empty means the sign-in
// was ended from outside, which is different from no call yet.
struct FlowAnswer
{
    // Counted rather than flagged, so a completion that answers twice shows up as 2.
    int calls = 0;
    std::optional<QString> token;
    std::optional<QString> error;

    // A completion that counts its calls and keeps the last answer here.
    auto recorder()
    {
        // The lambda keeps a bare pointer to this object, so the FlowAnswer must outlive the last
        // call of the completion. A sign-in that may still answer after its test has returned
        // needs shared state instead, as in aSecondSignInEndsTheFirst().
        return [this](std::optional<QString> t, std::optional<QString> e) {
            ++calls;
            token = t;
            // Both values are overwritten on each call, so token and error belong to the same
            // answer.
            error = e;
        };
    }
};
} // namespace

// The loopback sign-in flow: preflight reading and memory, the hand-over to another return path, and a
// whole sign-in through a real listener and a fake hub.
class tst_KestranoLoopbackFlow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listening());
        test::useCalendarAccount(m_server.baseUrl());
        recordPreflights();
    }

    // Starts each case from the same state. The drain comes first: callbacks left over from the
    // case before then run ahead of the clearing and cannot leave entries in the emptied records.
    void init()
    {
        test::drainMain();
        m_keychain = test::freshKeychain();
        // A remembered permission makes a sign-in skip its preflight, so without this the
        // preflight counts would depend on which cases ran earlier.
        KestranoPro::forgetLoopbackAllowed();
        m_opener.clear();
        m_preflights.clear();
        m_opener.setEnding(test::FakeBrowser::Ending::opens);
        m_preflightReading = Preflight::allowed;
        // Set again for each case, because failedExchangeShowsTheFailedPage() replaces this reply
        // with a 400 and the server is shared by the whole class.
        m_server.on("POST", QStringLiteral("/native/token"),
                    FakeReply::json(R"({"account_token":"loop.s"})"));
    }
    // Some cases return with a sign-in still waiting for its browser. Retiring ends it, and the
    // drain then lets its queued callbacks run while the fixture they use is still in its own
    // case.
    void cleanup()
    {
        KestranoPro::retireBrowserAttempt();
        test::drainMain();
    }

    void preflightReadings_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location");
        QTest::addColumn<Preflight>("expected");
        // Must stay equal to the callback passed in preflightReadings(), or the row that goes
        // straight back would test a foreign address.
        const QString cb = QStringLiteral("http://127.0.0.1:50123/kestrano-auth");
        QTest::addRow("hub's sign-in page, any query")
            << 302 << QStringLiteral("/login?x=1") << Preflight::allowed;
        QTest::addRow("hub's sign-in page, absolute")
            << 303 << QStringLiteral("https://hub.example.com/login") << Preflight::allowed;
        QTest::addRow("relative resolves against the hub")
            << 302 << QStringLiteral("login") << Preflight::allowed;
        QTest::addRow("straight back with a query")
            << 302 << cb + QStringLiteral("?code=c&state=S1") << Preflight::allowed;
        // Without a query the redirect brings neither a code nor an error back, so it does not
        // prove that the hub accepts this callback.
        QTest::addRow("the callback without a query") << 302 << cb << Preflight::unknown;
        QTest::addRow("another path on the hub")
            << 302 << QStringLiteral("/maintenance") << Preflight::unknown;
        QTest::addRow("another host")
            << 302 << QStringLiteral("https://elsewhere.example.org/login") << Preflight::unknown;
        QTest::addRow("same host, another port")
            << 302 << QStringLiteral("https://hub.example.com:8443/login") << Preflight::unknown;
        QTest::addRow("same host, another scheme")
            << 302 << QStringLiteral("http://hub.example.com/login") << Preflight::unknown;
        QTest::addRow("redirect without a location") << 302 << QString() << Preflight::unknown;
        QTest::addRow("400") << 400 << QString() << Preflight::refused;
        QTest::addRow("200 page") << 200 << QString() << Preflight::unknown;
        // Status 0 stands for a request that got no HTTP answer at all.
        QTest::addRow("no answer") << 0 << QString() << Preflight::unreachable;
    }
    void preflightReadings()
    {
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(Preflight, expected);
        // The column is a plain string, so an empty one stands for a missing Location header. The
        // 302 row without a location therefore tests an absent header, not a blank one.
        const auto got = KestranoPro::loopbackPreflightVerdict(
            status, location.isEmpty() ? std::nullopt : std::optional(location),
            QStringLiteral("https://hub.example.com"),
            QStringLiteral("http://127.0.0.1:50123/kestrano-auth"));
        QCOMPARE(KestranoPro::loopbackPreflightName(got), KestranoPro::loopbackPreflightName(expected));
    }

    void selftestsPass()
    {
        QCOMPARE(KestranoPro::loopbackReturnSelftest(), QStringList());
        QCOMPARE(KestranoPro::loopbackLiveSelftest(), QStringList());
    }

    // Calls loopbackPreflight() directly, which has to ask the server and not the hook:
    // m_preflightReading stays allowed throughout, yet the second call must come back refused.
    void realPreflightReadsTheFirstResponse()
    {
        m_server.on("GET", QStringLiteral("/native/authorize"),
                    FakeReply{302, {{"Location", "/login?callbackURL=%2Fnative%2Fauthorize"}}, {}, 0, false});
        std::optional<Preflight> reading;
        const QUrl authorize(m_server.baseUrl() + QStringLiteral("/native/authorize?app=x"));
        // The server's request log runs on across cases, so the check compares counts before and
        // after instead of expecting zero.
        const int loginsBefore = m_server.requestsTo(QStringLiteral("/login")).size();
        KestranoPro::loopbackPreflight(authorize, QUrl(QStringLiteral("http://127.0.0.1:1/kestrano-auth")),
                                       [&](Preflight r) { reading = r; });
        QVERIFY(test::waitUntil([&] { return reading.has_value(); }));
        QCOMPARE(*reading, Preflight::allowed);
        QCOMPARE(m_server.requestsTo(QStringLiteral("/login")).size(), loginsBefore); // not followed
        m_server.on("GET", QStringLiteral("/native/authorize"), FakeReply::text("bad callback", 400));
        // Emptied before the second call, otherwise the wait below would be satisfied by the first
        // reading.
        reading.reset();
        KestranoPro::loopbackPreflight(authorize, QUrl(QStringLiteral("http://127.0.0.1:1/kestrano-auth")),
                                       [&](Preflight r) { reading = r; });
        QVERIFY(test::waitUntil([&] { return reading.has_value(); }));
        QCOMPARE(*reading, Preflight::refused);
    }

    // The code travels from the browser's request to the token exchange, and the token from there
    // to the completion and KestranoPro::token(). The hand-over callback must stay silent.
    void wholeSignInThroughTheListener()
    {
        FlowAnswer answer;
        bool otherwise = false;
        KestranoPro::signInViaLoopback(KestranoSignInMethod::password, answer.recorder(),
                                       [&] { otherwise = true; });
        QVERIFY(test::waitUntil([&] { return !m_opener.opened().isEmpty(); }));
        const QUrlQuery query(m_opener.opened().first());
        // The callback is an address inside a query value and so arrives percent-encoded. It has
        // to be decoded in full before its host, port and path can be read.
        const QUrl callback(query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded));
        QCOMPARE(callback.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(callback.path(), QStringLiteral("/kestrano-auth"));
        QCOMPARE(query.queryItemValue(QStringLiteral("door")), QStringLiteral("password"));
        QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        const QString state = query.queryItemValue(QStringLiteral("state"));
        // Be the browser: the listener answers once the exchange is done.
        const quint16 port = quint16(callback.port());
        // The request runs beside the test, because the page comes only after the exchange and the
        // wait below has to see both the page and the completion.
        test::AsyncRawRequest browser(
            port, test::getRequest("/kestrano-auth?state=" + state.toUtf8() + "&code=c9", port));
        QVERIFY(test::waitUntil([&] { return answer.calls == 1 && *browser.done; }));
        const test::RawReply page = *browser.reply;
        QCOMPARE(answer.token, QStringLiteral("loop.s"));
        QVERIFY(!answer.error);
        QCOMPARE(page.status(), 200);
        QVERIFY(page.body().contains(QStringLiteral("You\u2019re signed in to Tessel Calendar")));
        QVERIFY(!otherwise);
        QCOMPARE(KestranoPro::token(), QStringLiteral("loop.s"));
        // The last request is the one of this case, since earlier cases may have posted to the
        // same path.
        const QJsonObject sent =
            QJsonDocument::fromJson(m_server.requestsTo(QStringLiteral("/native/token")).last().body)
                .object();
        QCOMPARE(sent.value("code").toString(), QStringLiteral("c9"));
        // PKCE ties the two halves together: the browser address carries only the challenge, and
        // the verifier goes out with the code. Hashing the verifier that was sent must give the
        // challenge the hub saw at the start.
        QCOMPARE(KestranoPro::pkceChallenge(sent.value("code_verifier").toString()),
                 query.queryItemValue(QStringLiteral("code_challenge")));
    }

    // Two different steps fail, with the same page in the browser. In the second row the token
    // reply from init() stays good, so the exchange works and only the saving fails.
    void failedExchangeShowsTheFailedPage_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("error");
        QTest::addRow("the service refuses the code") << true << QStringLiteral("Code expired");
        // The keyring answers an error (as a locked one whose prompt was not answered does).
        QTest::addRow("the keyring does not keep the sign-in")
            << false << QStringLiteral("Your sign-in could not be saved in the keyring.");
    }
    void failedExchangeShowsTheFailedPage()
    {
        QFETCH(bool, refused);
        QFETCH(QString, error);
        if (refused)
            m_server.on("POST", QStringLiteral("/native/token"),
                        FakeReply::json(R"({"error":"Code expired"})", 400));
        else
            m_keychain->setFailure(-25291);
        FlowAnswer answer;
        KestranoPro::signInViaLoopback(std::nullopt, answer.recorder(), [] {});
        QVERIFY(test::waitUntil([&] { return !m_opener.opened().isEmpty(); }));
        const QUrlQuery query(m_opener.opened().first());
        const QUrl callback(query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded));
        const quint16 port = quint16(callback.port());
        const QByteArray state = query.queryItemValue(QStringLiteral("state")).toUtf8();
        test::AsyncRawRequest browser(port,
                                      test::getRequest("/kestrano-auth?state=" + state + "&code=c", port));
        QVERIFY(test::waitUntil([&] { return answer.calls == 1 && *browser.done; }));
        const test::RawReply page = *browser.reply;
        // Lifted before the checks, because a failed QCOMPARE returns from the test at once.
        m_keychain->setFailure(std::nullopt);
        QCOMPARE(answer.error, error);
        QVERIFY(!answer.token);
        // The page follows the outcome of the whole sign-in, not of the exchange alone: a token
        // that could not be saved also gives the failed page.
        QCOMPARE(page.status(), 400);
        QVERIFY(page.body().contains(QStringLiteral("Sign-in didn\u2019t finish")));
    }

    void allowedIsRememberedPerHubAndProduct()
    {
        // Runs one sign-in up to the opened browser and leaves it there; the next one takes its
        // place. A failed QVERIFY in here leaves only the lambda, so the case goes on but is still
        // marked as failed.
        auto run = [this] {
            const int opened = m_opener.opened().size();
            KestranoPro::signInViaLoopback(
                std::nullopt, [](std::optional<QString>, std::optional<QString>) {}, [] {});
            QVERIFY(test::waitUntil([&] { return m_opener.opened().size() == opened + 1; }));
        };
        run();
        run();
        // Two sign-ins but one preflight: the second used the permission remembered from the
        // first. After forgetLoopbackAllowed() the third has to ask again, which makes 2.
        QCOMPARE(m_preflights.size(), 1);
        QVERIFY(KestranoPro::loopbackHubAllows(m_server.baseUrl(), QStringLiteral("tessel-calendar")));
        QVERIFY(!KestranoPro::loopbackHubAllows(m_server.baseUrl(), QStringLiteral("other-product")));
        KestranoPro::forgetLoopbackAllowed();
        run();
        QCOMPARE(m_preflights.size(), 2);
    }

    void refusedHandsOverAndAsksAgain_data()
    {
        QTest::addColumn<Preflight>("reading");
        QTest::addRow("refused") << Preflight::refused;
        QTest::addRow("unknown") << Preflight::unknown;
    }
    void refusedHandsOverAndAsksAgain()
    {
        QFETCH(Preflight, reading);
        m_preflightReading = reading;
        // The second round shows that these readings are not remembered: m_preflights holds 1
        // entry after the first round and 2 after the second.
        for (int round = 1; round <= 2; ++round) {
            int otherwise = 0;
            int completions = 0;
            KestranoPro::signInViaLoopback(
                std::nullopt, [&](std::optional<QString>, std::optional<QString>) { ++completions; },
                [&] { ++otherwise; });
            QVERIFY(test::waitUntil([&] { return otherwise == 1; }));
            // Gives a stray completion or a second hand-over time to arrive. After the hand-over
            // the other return path owns the sign-in, so this completion must stay uncalled.
            QTest::qWait(50);
            QCOMPARE(completions, 0);
            QCOMPARE(m_preflights.size(), round);
        }
        QVERIFY(m_opener.opened().isEmpty());
    }

    // A service that does not answer ends the sign-in with that reason: no other way is tried.
    void unreachableServiceEndsTheSignIn()
    {
        m_preflightReading = Preflight::unreachable;
        int otherwise = 0;
        FlowAnswer answer;
        KestranoPro::signInViaLoopback(std::nullopt, answer.recorder(), [&] { ++otherwise; });
        QVERIFY(test::waitUntil([&] { return answer.calls == 1; }));
        QCOMPARE(answer.error, QStringLiteral("The account service could not be reached."));
        QCOMPARE(otherwise, 0);
        QVERIFY(m_opener.opened().isEmpty());
    }

    void browserThatDoesNotOpen_data()
    {
        QTest::addColumn<test::FakeBrowser::Ending>("ending");
        QTest::addRow("the launcher finds no browser at once") << test::FakeBrowser::Ending::failsAtOnce;
        QTest::addRow("the launcher finds no browser after the settle time")
            << test::FakeBrowser::Ending::failsLate;
    }
    void browserThatDoesNotOpen()
    {
        QFETCH(test::FakeBrowser::Ending, ending);
        m_opener.setEnding(ending);
        FlowAnswer answer;
        KestranoPro::signInViaLoopback(std::nullopt, answer.recorder(), [] {});
        QVERIFY(test::waitUntil([&] { return answer.calls == 1; }));
        // The first answer has come; this pause is for a second one, which a launcher that fails
        // late could otherwise cause.
        QTest::qWait(50);
        QCOMPARE(answer.calls, 1);
        QCOMPARE(answer.error, QStringLiteral("Could not open your browser"));
        // The fake browser notes the address even when its launch fails, which is how the
        // listener's port is known below.
        QCOMPARE(m_opener.opened().size(), 1);
        const QUrl callback(QUrlQuery(m_opener.opened().first())
                                .queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded));
        const quint16 port = quint16(callback.port());
        QTest::qWait(100);
        // A live listener would send at least a response head for this request, so no bytes at all
        // means that the failed launch also closed the listener.
        QVERIFY(test::rawRequest(port, test::getRequest("/kestrano-auth", port), 1000).bytes.isEmpty());
    }

    void aSecondSignInEndsTheFirst()
    {
        // The sign-ins answer on their own time, the second only when the next test's clean-up retires
        // it: what their callbacks touch lives as long as the callbacks, not on this test's stack.
        struct Flow
        {
            FlowAnswer first;
            int firstOtherwise = 0;
            int secondCalls = 0;
        };
        const auto flow = std::make_shared<Flow>();
        // Kept apart from `flow`: the first sign-in's own state, which holds its completion, stays in it.
        const auto firstDone = std::make_shared<std::function<void(Preflight)>>();
        // The first waits on a slow preflight; the second retires it before that answers.
        KestranoPro::setLoopbackPreflightHook(
            [firstDone](const QUrl &, const QUrl &, std::function<void(Preflight)> done) {
                *firstDone = done;
            });
        KestranoPro::signInViaLoopback(
            std::nullopt,
            [flow](std::optional<QString> t, std::optional<QString> e) {
                ++flow->first.calls;
                flow->first.token = t;
                flow->first.error = e;
            },
            [flow] { ++flow->firstOtherwise; });
        // The first sign-in is now waiting inside its preflight. Starting the second any earlier
        // would not test an answer that comes too late.
        QVERIFY(test::waitUntil([&] { return bool(*firstDone); }));
        KestranoPro::setLoopbackPreflightHook(
            [this](const QUrl &, const QUrl &, std::function<void(Preflight)> done) {
                done(m_preflightReading);
            });
        KestranoPro::signInViaLoopback(
            std::nullopt, [flow](std::optional<QString>, std::optional<QString>) { ++flow->secondCalls; },
            [] {});
        QVERIFY(test::waitUntil([&] { return flow->first.calls == 1; }));
        // Being replaced is not an error to show: the first completion is called once, with
        // neither a token nor a message.
        QVERIFY(!flow->first.token && !flow->first.error);
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() == 1; }));
        // The first's late preflight answer opens nothing and hands over nothing.
        (*firstDone)(Preflight::allowed);
        (*firstDone)(Preflight::refused);
        QTest::qWait(100);
        QCOMPARE(m_opener.opened().size(), 1);
        // The late refused answer would have raised this count, and the late allowed one would
        // have opened a second browser, had the retired attempt still listened.
        QCOMPARE(flow->firstOtherwise, 0);
        QCOMPARE(flow->first.calls, 1);
        // The recording hook is installed only once, in initTestCase(), so a case that replaces it
        // must put it back for those that count m_preflights.
        recordPreflights();
    }

    // The last argument is a gate asked before anything else happens. When it says no, the
    // completion gets the message and not even a preflight goes out.
    void gateRefusalAnswersTheClosedMessage()
    {
        FlowAnswer answer;
        KestranoPro::signInViaLoopback(
            std::nullopt, answer.recorder(), [] {}, [] { return false; });
        QVERIFY(test::waitUntil([&] { return answer.calls == 1; }));
        QCOMPARE(answer.error, QStringLiteral("Sign-in is only available in the running app."));
        QVERIFY(m_preflights.isEmpty());
    }

    void loopbackSwitchRoutesTheBrowserSignIn()
    {
        KestranoPro::setLoopbackReturn(true);
        KestranoPro::signInInBrowser(std::nullopt, [](std::optional<QString>, std::optional<QString>) {});
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() == 1; }));
        QVERIFY(QUrlQuery(m_opener.opened().first())
                    .queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("http://127.0.0.1:")));
        // The switch stays on until it is set back, and init() does not touch it.
        KestranoPro::setLoopbackReturn(false);
    }

    // Product and scheme are both replaced while the callback runs and both come back afterwards.
    // They are checked apart because their usual values differ, tessel-calendar and
    // tesselcalendar.
    void borrowedProductIsPutBack()
    {
        const QString inside = KestranoPro::withBorrowedProduct(QStringLiteral("borrowed"), [] {
            return KestranoPro::product() + QLatin1Char('|') + KestranoPro::urlScheme();
        });
        QCOMPARE(inside, QStringLiteral("borrowed|borrowed"));
        QCOMPARE(KestranoPro::product(), QStringLiteral("tessel-calendar"));
        QCOMPARE(KestranoPro::urlScheme(), QStringLiteral("tesselcalendar"));
    }

private:
    // Preflights answer m_preflightReading at once and are noted in m_preflights.
    void recordPreflights()
    {
        // The reading is looked up when the hook runs, not when it is installed, so a case may
        // change m_preflightReading afterwards. The answer comes before the hook returns.
        KestranoPro::setLoopbackPreflightHook(
            [this](const QUrl &authorize, const QUrl &, std::function<void(Preflight)> done) {
                m_preflights << authorize;
                done(m_preflightReading);
            });
    }

    // Declared first, so it is in place before the other members are built and is destroyed after
    // them.
    test::TempHome m_home;
    test::FakeServer m_server;
    // The same store the running case signs in to, kept so that a case can make it fail.
    std::shared_ptr<MemoryKeychain> m_keychain;
    test::FakeBrowser m_opener;
    // The authorize addresses given to the hook since init(); its size is the number of preflights
    // asked.
    QList<QUrl> m_preflights;
    Preflight m_preflightReading = Preflight::allowed;
};

QTEST_MAIN(tst_KestranoLoopbackFlow)
#include "tst_KestranoLoopbackFlow.moc"

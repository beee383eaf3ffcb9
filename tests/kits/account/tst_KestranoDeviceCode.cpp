/*
 * Checks the device-code sign-in from the start request to the stored session, over real HTTP to a
 * local fake server. The start reply yields a code, which reaches the caller; polling then begins
 * at once and waits between polls until an approval, a final refusal, expiry or a cancel. Waits go
 * through a test scheduler that records each length, moves a fake uptime forward by it and runs
 * the next step on the next event-loop turn, so minutes of polling take moments. A test registers
 * its replies before it starts the sign-in, because init() has already set up a start and a poll
 * that succeed. Results collect in a shared DeviceCodeRun, and the request log is read from the
 * point where the current test began.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoPro.h"
#include "platform/Clock.h"
#include "support/FakeServer.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace tessel;
using test::FakeReply;

namespace {
// The wall clock stands still at this moment, so an expiry can be compared exactly: a 600 second
// life must give 1800000600.
const QDateTime codeNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
const QString startPath = QStringLiteral("/native/device/start");
const QString pollPath = QStringLiteral("/native/device/token");

// `extra` is pasted in before the closing brace, so it has to begin with a comma, as in
// `,"interval":1`. Left empty, it gives a valid reply with neither an interval nor an expiry,
// which is how the defaults are tested.
QByteArray startReply(const QByteArray &extra = {})
{
    return R"({"device_code":"dev-1","user_code":"ABCD-EFGH","verification_url":"https://hub.test/device")" +
           extra + "}";
}

// Works on its own copy of the reply, so the caller's reply stays as it was unless the result is
// assigned back.
FakeReply withHeader(FakeReply reply, const QByteArray &name, const QByteArray &value)
{
    reply.headers.append({name, value});
    return reply;
}

// One sign-in's answers as the caller sees them.
struct DeviceCodeRun
{
    // Counters rather than flags, so a callback that runs twice shows up, and a silenced sign-in
    // can be told from one that answered with nothing.
    int codes = 0;
    std::optional<KestranoDeviceCode> code;
    int completions = 0;
    std::optional<QString> token;
    std::optional<QString> sentence;
};

// Both callbacks hold the run by shared pointer, so an answer that comes after the test function
// has returned still writes to live memory. The caller has to let the event loop run before it
// reads a result.
std::shared_ptr<DeviceCodeRun> startDeviceCode(const QString &label = QStringLiteral("Studio"))
{
    auto run = std::make_shared<DeviceCodeRun>();
    KestranoPro::signInWithDeviceCode(
        label,
        [run](const KestranoDeviceCode &code) {
            ++run->codes;
            run->code = code;
        },
        [run](std::optional<QString> token, std::optional<QString> sentence) {
            ++run->completions;
            run->token = token;
            run->sentence = sentence;
        });
    return run;
}
} // namespace

// The device-code sign-in against a fake hub, its waits driven by a scheduler that does not wait.
class tst_KestranoDeviceCode : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listening());
        // Stays in force for the whole class; cleanup() resets the uptime and the scheduler but
        // not this clock.
        Clock::setForTests([] { return codeNow; });
        test::useCalendarAccount(m_server.baseUrl());
        // Listening once makes the system pick a free port, and closing it again leaves an address
        // where a connection finds no listener. The port is read before close(), since a closed
        // QTcpServer reports port 0.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_deadHub = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        test::drainMain();
    }

    void init()
    {
        // Work left over from an earlier test runs out here, before the keychain, waits and hooks
        // are replaced, so it can't be counted in the new test.
        test::drainMain();
        m_keychain = test::freshKeychain();
        KestranoPro::setHub(m_server.baseUrl());
        m_uptime = 1000;
        m_waits.clear();
        // The server's request log grows over the whole run, so the test remembers where its own
        // part begins.
        m_seen = int(m_server.requests().size());
        m_onWait = {};
        KestranoDeviceCodeSignIn::setUptimeForTests([this] { return m_uptime; });
        // Stands in for real waiting. With an uptime of 1000, a wait of 5 is recorded, the uptime
        // becomes 1005, and the work is queued for the next event-loop turn instead of running
        // inside this call.
        KestranoDeviceCodeSignIn::setSchedulerForTests([this](double seconds, std::function<void()> work) {
            m_waits.append(seconds);
            m_uptime += seconds;
            // Called with the zero-based number of the wait before the work is queued, so a test
            // can cancel or swap the hub in time for the poll that follows.
            if (m_onWait) m_onWait(int(m_waits.size()) - 1);
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
        });
        // The default path is a sign-in approved at its first poll, with no wait at all. A test
        // replaces just the reply it is about.
        m_server.on("POST", startPath, FakeReply::json(startReply()));
        m_server.on("POST", pollPath, FakeReply::json(R"({"account_token":"tok-1","email":"a@b.c"})"));
    }

    void cleanup()
    {
        // Cancelling and draining come first because the hooks capture this object. Removed
        // earlier, they would leave a sign-in that is still polling to go on with real waits.
        KestranoPro::cancelDeviceCodeSignIn();
        test::drainMain();
        KestranoDeviceCodeSignIn::setSchedulerForTests({});
        KestranoDeviceCodeSignIn::setUptimeForTests({});
    }

    // The interval has a floor of 3 and a default of 5, and the life defaults to 600 seconds. A
    // number sent as text isn't converted: "9" gives 5, not 9.
    void intervalAndExpiry_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<double>("interval");
        QTest::addColumn<qint64>("expiresIn");
        QTest::addRow("interval 1 is raised to 3") << QByteArray(R"(,"interval":1)") << 3.0 << qint64(600);
        QTest::addRow("interval 10 stays") << QByteArray(R"(,"interval":10)") << 10.0 << qint64(600);
        QTest::addRow("no interval: 5") << QByteArray() << 5.0 << qint64(600);
        QTest::addRow("interval as text counts as absent")
            << QByteArray(R"(,"interval":"9")") << 5.0 << qint64(600);
        QTest::addRow("expires_in 900") << QByteArray(R"(,"expires_in":900)") << 5.0 << qint64(900);
    }
    void intervalAndExpiry()
    {
        QFETCH(QByteArray, extra);
        QFETCH(double, interval);
        QFETCH(qint64, expiresIn);
        m_server.on("POST", startPath, FakeReply::json(startReply(extra)));
        m_server.on("POST", pollPath, FakeReply::json(R"({})", 428));
        // Status 428 means not yet approved, so polling would go on until the code expired.
        // Cancelling in the first wait stops it after one poll, with the interval already
        // recorded.
        m_onWait = [](int) { KestranoPro::cancelDeviceCodeSignIn(); };
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->codes == 1; }));
        QCOMPARE(run->code->userCode(), QStringLiteral("ABCD-EFGH"));
        QCOMPARE(run->code->verificationURL(), QStringLiteral("https://hub.test/device"));
        QCOMPARE(run->code->interval(), interval);
        QCOMPARE(run->code->expiresAt(), codeNow.toUTC().addSecs(expiresIn));
        QVERIFY(test::waitUntil([&] { return !m_waits.isEmpty(); }));
        // The interval the caller is told is also the one used for polling, so the first recorded
        // wait has to match it.
        QCOMPARE(m_waits.first(), interval);
        test::drainMain();
        // A cancelled sign-in ends in silence: the completion callback is not called, not even
        // with an error.
        QCOMPARE(run->completions, 0);
    }

    void approvalStoresTheSession()
    {
        // Takes an attempt number before the device sign-in starts, so that it can be shown
        // further down to have been overtaken.
        const quint64 browserAttempt = KestranoPro::beginAuthAttempt();
        // The first poll is answered with 428 and the second with the approval, so one wait and
        // two polls are needed before the token arrives.
        m_server.onSequence(
            "POST", pollPath,
            {FakeReply::json("{}", 428),
             FakeReply::json(R"({"account_token":"tok-1","email":"a@b.c","sync_token":"s"})")});
        auto run = startDeviceCode(QStringLiteral("Desk"));
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->token, std::optional<QString>(QStringLiteral("tok-1")));
        QCOMPARE(run->sentence, std::nullopt);
        QCOMPARE(run->codes, 1);
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QStringLiteral("tok-1"));
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("email")), QStringLiteral("a@b.c"));
        // The requests carry the product and label, then the device code.
        const auto starts = requestsTo(startPath);
        QCOMPARE(starts.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(starts.first().body).object(),
                 QJsonObject({{"app", "tessel-calendar"}, {"device_label", "Desk"}}));
        QCOMPARE(starts.first().headers.value("content-type"), QByteArray("application/json"));
        const auto polls = requestsTo(pollPath);
        QCOMPARE(polls.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(polls.last().body).object(),
                 QJsonObject({{"device_code", "dev-1"}, {"app", "tessel-calendar"}}));
        // A browser sign-in begun before it is stale now.
        QVERIFY(!KestranoPro::storeSignIn(QJsonObject{{"account_token", "late"}}, browserAttempt));
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QStringLiteral("tok-1"));
    }

    // Each row is a final answer. A 200 needs a non-empty token, and 410 has a sentence of its
    // own. For other statuses the body's `error` text is used when it can be read, as in the 403
    // row, and the status number otherwise, as in the 500 row.
    void pollAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sentence");
        QTest::addRow("200 with an empty token")
            << 200 << QByteArray(R"({"account_token":""})")
            << QStringLiteral("The account service answered without a token");
        QTest::addRow("200 not JSON")
            << 200 << QByteArray("ok") << QStringLiteral("The account service answered without a token");
        QTest::addRow("410") << 410 << QByteArray("{}")
                             << QStringLiteral("The code expired. Ask for a new one.");
        QTest::addRow("403 with an error")
            << 403 << QByteArray(R"({"error":"access_denied"})") << QStringLiteral("access_denied");
        QTest::addRow("500 with HTML")
            << 500 << QByteArray("<html>oops</html>") << QStringLiteral("The account service answered 500");
    }
    void pollAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, sentence);
        m_server.on("POST", pollPath, FakeReply::text(body, status));
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->token, std::nullopt);
        QCOMPARE(run->sentence, std::optional<QString>(sentence));
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QString());
        // Draining gives a wrongly scheduled second poll or a repeated completion the chance to
        // happen before the counts are checked again.
        test::drainMain();
        QCOMPARE(run->completions, 1);
        QCOMPARE(requestsTo(pollPath).size(), 1);
    }

    // The reply must be an object that holds the texts as JSON strings. The number 5 as a user
    // code is refused rather than turned into "5".
    void startFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("sentence");
        const QString cannot = QStringLiteral("The account service could not start a device sign-in");
        QTest::addRow("no user code")
            << FakeReply::json(R"({"device_code":"d","verification_url":"u"})") << cannot;
        QTest::addRow("not an object") << FakeReply::json("[1]") << cannot;
        QTest::addRow("user code a number")
            << FakeReply::json(R"({"device_code":"d","user_code":5,"verification_url":"u"})") << cannot;
    }
    void startFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, sentence);
        m_server.on("POST", startPath, reply);
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->sentence, std::optional<QString>(sentence));
        // The failure reaches the completion callback alone; no code has been shown and nothing is
        // polled.
        QCOMPARE(run->codes, 0);
        QCOMPARE(requestsTo(pollPath).size(), 0);
    }

    // The start step goes by the content of the reply and not by its status, so a 500 that carries
    // the three texts leads on to polling and to a token.
    void startWithErrorStatusButAllTextsIsACode()
    {
        m_server.on("POST", startPath, FakeReply::json(startReply(), 500));
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->token, std::optional<QString>(QStringLiteral("tok-1")));
    }

    // The address fails before anything is sent, and the caller gets the same sentence as for an
    // unusable reply. init() sets the working hub again for the next test.
    void hubThatFormsNoURL()
    {
        KestranoPro::setHub(QStringLiteral("not a url"));
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->sentence, std::optional<QString>(
                                    QStringLiteral("The account service could not start a device sign-in")));
        QCOMPARE(requestsTo(startPath).size(), 0);
    }

    // A Retry-After number is held between the polling interval, here the default 5, and 60.
    // Without a usable number the wait is twice the interval. The 2.5 row shows that fractions
    // count as numbers: it gives 5, where an unreadable value would give 10.
    void slowDownWaits_data()
    {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<double>("wait");
        QTest::addRow("120 is capped at 60") << QByteArray("120") << 60.0;
        QTest::addRow("1 is raised to every") << QByteArray("1") << 5.0;
        QTest::addRow("2.5 is raised to every") << QByteArray("2.5") << 5.0;
        QTest::addRow("30 stays") << QByteArray("30") << 30.0;
        QTest::addRow("none: twice every") << QByteArray() << 10.0;
        QTest::addRow("a date: twice every") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << 10.0;
    }
    void slowDownWaits()
    {
        QFETCH(QByteArray, retryAfter);
        QFETCH(double, wait);
        FakeReply slow = FakeReply::json("{}", 429);
        if (!retryAfter.isEmpty()) slow = withHeader(slow, "Retry-After", retryAfter);
        m_server.onSequence("POST", pollPath, {slow, FakeReply::json(R"({"account_token":"tok-2"})")});
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->token, std::optional<QString>(QStringLiteral("tok-2")));
        // Comparing the whole list also proves that there was exactly one wait, between the 429
        // and the approval.
        QCOMPARE(m_waits, QList<double>{wait});
    }

    void failedPollsBackOffAndGiveUp()
    {
        // The first poll is not yet approved; later polls find no hub until the fourth wait, when one
        // more "not yet" resets the count.
        m_server.on("POST", startPath, FakeReply::json(startReply(R"(,"expires_in":3600)")));
        m_server.on("POST", pollPath, FakeReply::json("{}", 428));
        // The hub is swapped during the waits, so the poll after wait 3 reaches the server and the
        // polls after the other waits don't. This works because a poll goes to the hub that is set
        // at that time, not to the one the sign-in started with.
        m_onWait = [this](int index) { KestranoPro::setHub(index == 3 ? m_server.baseUrl() : m_deadHub); };
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->sentence,
                 std::optional<QString>(QStringLiteral("The account service could not be reached.")));
        // Failed polls never reach the server, so its log holds just the two that were answered
        // with 428.
        QCOMPARE(requestsTo(pollPath).size(), 2);
        // 428, three failures, 428, then twelve failures; the thirteenth ends it.
        QCOMPARE(m_waits.size(), 1 + 3 + 1 + 12);
        // The wait doubles with each failure in a row, from 5 to 10, 20 and 40, and then stays at
        // 60. The 5 at index 4 is the wait after the second 428, which starts the count again.
        const QList<double> floors{5, 10, 20, 40, 5, 10, 20, 40, 60, 60, 60, 60, 60, 60, 60, 60, 60};
        for (int i = 0; i < m_waits.size(); ++i) {
            // Waits 0 and 4 follow a 428 and must be exact but for rounding. The others follow a
            // failure and may be up to one second longer than their floor, so a third wait of 20.7
            // passes and one of 21 doesn't.
            const bool failure = i != 0 && i != 4;
            QVERIFY2(m_waits[i] >= floors[i] && m_waits[i] < floors[i] + (failure ? 1.0 : 0.001),
                     qPrintable(QStringLiteral("wait %1 was %2").arg(i).arg(m_waits[i])));
        }
    }

    void codeExpiresBetweenPolls()
    {
        // The code lives for 2 seconds and the interval is 5. The wait is cut to the 2 that
        // remain, and the code has then run out, so no second poll is sent.
        m_server.on("POST", startPath, FakeReply::json(startReply(R"(,"expires_in":2)")));
        m_server.on("POST", pollPath, FakeReply::json("{}", 428));
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->sentence,
                 std::optional<QString>(QStringLiteral("The code expired. Ask for a new one.")));
        QCOMPARE(m_waits, QList<double>{2.0});
        QCOMPARE(requestsTo(pollPath).size(), 1);
    }

    void codeExpiresOnTheRealClock()
    {
        // Empty functions switch back to real waiting and real uptime, so the test takes about a
        // second and m_waits stays empty. Clock still returns codeNow, so the expiry has to come
        // from elapsed time and not from the wall clock.
        KestranoDeviceCodeSignIn::setSchedulerForTests({});
        KestranoDeviceCodeSignIn::setUptimeForTests({});
        m_server.on("POST", startPath, FakeReply::json(startReply(R"(,"expires_in":1)")));
        m_server.on("POST", pollPath, FakeReply::json("{}", 428));
        auto run = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->sentence,
                 std::optional<QString>(QStringLiteral("The code expired. Ask for a new one.")));
        QCOMPARE(requestsTo(pollPath).size(), 1);
        test::drainMain();
        QCOMPARE(run->completions, 1);
    }

    void newerStartSilencesTheFirst()
    {
        // The first start is held back for 300 ms, so its reply arrives when the second sign-in
        // has already taken over.
        FakeReply slowStart = FakeReply::json(startReply());
        slowStart.delayMs = 300;
        m_server.onSequence("POST", startPath, {slowStart, FakeReply::json(startReply())});
        auto first = startDeviceCode();
        auto second = startDeviceCode();
        QVERIFY(test::waitUntil([&] { return second->completions == 1; }));
        QVERIFY(test::waitUntil([&] { return requestsTo(startPath).size() == 2; }));
        // Longer than the 300 ms delay, so the late reply has had time to arrive. Without this
        // pause the zero counts below would prove nothing.
        QTest::qWait(400);
        test::drainMain();
        QCOMPARE(first->codes, 0);
        QCOMPARE(first->completions, 0);
        QCOMPARE(second->token, std::optional<QString>(QStringLiteral("tok-1")));
    }

    void cancelAfterTheCodeStoresNothing()
    {
        FakeReply slowApproval = FakeReply::json(R"({"account_token":"tok-3"})");
        slowApproval.delayMs = 200;
        m_server.on("POST", pollPath, slowApproval);
        auto run = std::make_shared<DeviceCodeRun>();
        KestranoPro::signInWithDeviceCode(
            QStringLiteral("Studio"),
            [run](const KestranoDeviceCode &) {
                ++run->codes;
                // Cancels from inside the code callback. One poll still goes out, as the wait
                // below relies on, and its approval has to be dropped when it comes.
                KestranoPro::cancelDeviceCodeSignIn();
            },
            [run](std::optional<QString>, std::optional<QString>) { ++run->completions; });
        QVERIFY(test::waitUntil([&] { return run->codes == 1; }));
        QVERIFY(test::waitUntil([&] { return requestsTo(pollPath).size() == 1; }));
        // Twice the 200 ms delay of the approval, so the answer is in before the test checks that
        // nothing was stored.
        QTest::qWait(400);
        test::drainMain();
        QCOMPARE(run->completions, 0);
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QString());
    }

    void notConfiguredAnswersAtOnce()
    {
        const auto product = KestranoPro::configuredProduct();
        const auto scheme = KestranoPro::configuredUrlScheme();
        KestranoPro::restoreConfiguration(std::nullopt, std::nullopt);
        auto run = startDeviceCode();
        // Put back before the first check, because a failing QVERIFY returns from the function and
        // would leave later tests without a product. The sentence still arrives, so the missing
        // setup is noticed during the call itself.
        KestranoPro::restoreConfiguration(product, scheme);
        QVERIFY(test::waitUntil([&] { return run->completions == 1; }));
        QCOMPARE(run->sentence,
                 std::optional<QString>(QStringLiteral("KestranoPro.configure was not called")));
        QCOMPARE(requestsTo(startPath).size(), 0);
    }

    // A device name of the user's own wins. A name equal to the model says nothing, so the machine
    // code is looked up, and an unknown code is shown in brackets. The computer row gives "Mac"
    // although its machine code is in the table.
    void deviceLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("appOnMac");
        QTest::addColumn<QString>("label");
        QTest::addRow("name differs from the model") << "Studio"
                                                     << "Mac"
                                                     << "Mac14,2" << false << "Studio";
        QTest::addRow("known machine") << "iPhone"
                                       << "iPhone"
                                       << "iPhone14,2" << false << "iPhone 13 Pro";
        QTest::addRow("unknown machine") << "iPhone"
                                         << "iPhone"
                                         << "iPhone99,1" << false << "iPhone (iPhone99,1)";
        QTest::addRow("no machine") << "iPad"
                                    << "iPad"
                                    << "" << false << "iPad";
        QTest::addRow("phone app on a computer") << "iPhone"
                                                 << "iPhone"
                                                 << "iPhone14,2" << true << "Mac";
        QTest::addRow("last table row") << "iPhone"
                                        << "iPhone"
                                        << "iPhone19,3" << false << "iPhone 18 Pro Max";
    }
    void deviceLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, machine);
        QFETCH(bool, appOnMac);
        QFETCH(QString, label);
        QCOMPARE(KestranoPro::deviceLabel(name, model, machine, appOnMac), label);
        // Pins the size of the table, so adding or dropping a model makes this test fail until the
        // number is changed with it.
        QCOMPARE(KestranoPro::knownModels().size(), 8);
    }

private:
    // This test's requests to `path`.
    QList<test::RecordedRequest> requestsTo(const QString &path) const
    {
        QList<test::RecordedRequest> mine;
        const auto all = m_server.requests();
        // Starts at m_seen, so requests of earlier tests to the same path are left out.
        for (qsizetype i = m_seen; i < all.size(); ++i)
            if (all[i].path == path) mine.append(all[i]);
        return mine;
    }

    test::FakeServer m_server;
    int m_seen = 0;
    std::shared_ptr<MemoryKeychain> m_keychain;
    QString m_deadHub;
    // Seconds, moved forward only by the scheduler in init(), so no time passes for the sign-in
    // while a reply is on its way.
    double m_uptime = 1000;
    QList<double> m_waits;
    std::function<void(int)> m_onWait;
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the definition.
QTEST_MAIN(tst_KestranoDeviceCode)
#include "tst_KestranoDeviceCode.moc"

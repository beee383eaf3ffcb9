/*
 * Runs passkey sign-in from start to finish against a local fake server, with a fake provider in
 * place of the security key. A run fetches options from the server, hands the decoded challenge to
 * the provider, posts the resulting assertion to the token path and reports through a completion.
 * Each step is asynchronous, so the tests wait until the provider has been started before they
 * answer it, then wait until the completion has run. The server is shared by all test functions,
 * while init() renews the keychain, the provider and the canned replies. Later tests cover
 * sign-out, replacement, dismissal and the browser fallback.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoPro.h"
#include "platform/FidoDevice.h"
#include "platform/FidoPasskeyProvider.h"
#include "platform/PasskeyProvider.h"
#include "support/FakeServer.h"

#include <QJsonDocument>
#include <QTest>

using namespace tessel;
using test::FakeReply;

namespace {
const QString optionsPath = QStringLiteral("/native/passkey/options");
const QString passkeyTokenPath = QStringLiteral("/native/passkey/token");
// 32 bytes of 0xfb 0xff ... in base64url: "-" and "_" stand for "+" and "/".
const QString challenge43 = QStringLiteral("-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_8");

// The reply carries two separate challenges. The inner one, under "options", is decoded and given
// to the key; the outer "relay-1" is expected back unchanged in the token request. Tests that
// break one leave the other intact or absent on purpose.
QByteArray optionsReply(const QString &challenge = challenge43)
{
    return QJsonDocument(QJsonObject{{"options", QJsonObject{{"rpId", "hub.test"}, {"challenge", challenge}}},
                                     {"challenge", "relay-1"}})
        .toJson(QJsonDocument::Compact);
}

// A security key the test answers by hand.
class FakePasskeyProvider : public PasskeyProvider
{
public:
    // Nothing is answered here: the callback is parked in pending until finish() runs. A second
    // call overwrites the first callback, so a test that still needs the old one must copy it
    // beforehand.
    void getAssertion(const QString &rpId, const QByteArray &challenge, QWidget *, Done done) override
    {
        lastRpId = rpId;
        lastChallenge = challenge;
        pending = std::move(done);
        ++started;
    }
    // Counts the call but neither answers nor clears pending, so a test can still deliver a late
    // result after a cancel.
    void cancel() override { ++cancelled; }

    // Answers the parked request at most once; with nothing pending it does nothing, which lets
    // cleanup() call it after every test. A Result holds the assertion, a cancelled flag and an
    // error text, in that order.
    void finish(const Result &result)
    {
        // The callback leaves the member before it runs, so if it starts another request at once,
        // the new pending callback is not wiped afterwards.
        auto done = std::move(pending);
        pending = {};
        if (done) done(result);
    }

    QString lastRpId;
    QByteArray lastChallenge;
    Done pending;
    int started = 0;
    int cancelled = 0;
};

// The bytes 0xff and 0xfe are not valid text and force the interesting base64url cases. "cred"
// plus 0xff is five bytes and encodes to the seven characters "Y3JlZP8" without padding; "sig"
// plus 0xfe gives "c2ln_g", where "_" shows that the URL alphabet is in use.
PasskeyProvider::Assertion sampleAssertion(const QByteArray &userId = "user-7")
{
    return {"cred\xff", R"({"type":"webauthn.get"})", "auth-data", "sig\xfe", userId};
}

// What one completion reported. Both optionals empty after an answer means the sign-in was
// cancelled; a failure sets the sentence instead.
struct PasskeyRun
{
    // A count rather than a flag, so that a completion called twice is noticed.
    int answers = 0;
    std::optional<QString> token;
    std::optional<QString> sentence;
};

// The lambda holds its own share of the run, so an answer that arrives after the test function has
// returned still writes to live memory.
KestranoPro::SignInCompletion recordInto(const std::shared_ptr<PasskeyRun> &run)
{
    return [run](std::optional<QString> token, std::optional<QString> sentence) {
        ++run->answers;
        run->token = token;
        run->sentence = sentence;
    };
}

// Claims to have started and then does nothing. The factory in init() keeps the completion in
// m_sheetDone, so the test decides when and how the browser step ends.
class PasskeyFakeSheet : public WebAuthSession
{
public:
    bool start() override { return true; }
    void cancel() override {}
};
} // namespace

// The passkey sign-in against a fake hub, the security key played by a fake provider.
class tst_KestranoPasskey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Checked first because the account setup and every later request take their address from
        // this server.
        QVERIFY(m_server.listening());
        test::useCalendarAccount(m_server.baseUrl());
        KestranoPro::setBrowserReturnWired(false);
        test::drainMain();
    }

    void init()
    {
        // Work still queued by the previous test is run before the state is replaced, so that it
        // cannot touch the new keychain or provider.
        test::drainMain();
        m_keychain = test::freshKeychain();
        KestranoPro::setHub(m_server.baseUrl());
        // A new provider per test starts the counters at zero, which the waits for started == 1
        // depend on.
        m_provider = std::make_shared<FakePasskeyProvider>();
        PasskeyProvider::setCurrent(m_provider);
        // An empty address is the sign that no browser sheet was requested; the factory below
        // fills it in.
        m_sheetUrl.clear();
        KestranoPro::setWebAuthSessionFactory(
            [this](const QUrl &url, const QString &, bool, WebAuthSession::Completion completion) {
                m_sheetUrl = url;
                m_sheetDone = std::move(completion);
                return std::make_unique<PasskeyFakeSheet>();
            });
        // The default replies describe a successful sign-in. Tests of failures register their own
        // replies for the same paths afterwards.
        m_server.on("POST", optionsPath, FakeReply::json(optionsReply()));
        m_server.on("POST", passkeyTokenPath, FakeReply::json(R"({"account_token":"pk-1","email":"p@k.e"})"));
    }

    void cleanup()
    {
        // Ends a request that a failed test may have left open, as a dismissal. This comes before
        // the drain, so that whatever it triggers still runs while the fake provider and sheet
        // factory are installed.
        m_provider->finish({std::nullopt, true, {}});
        KestranoPro::retireBrowserAttempt();
        test::drainMain();
        PasskeyProvider::setCurrent({});
        KestranoPro::setWebAuthSessionFactory({});
    }

    void challengeDecoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("bytes");
        // 43 characters of six bits are 258 bits: 32 whole bytes and two spare bits.
        QTest::addRow("43 characters: 32 bytes") << challenge43 << true << 32;
        QTest::addRow("padded already") << challenge43 + "=" << true << 32;
        // Four characters is a valid length, so "*" is the sole reason to refuse the text.
        QTest::addRow("character outside the alphabet") << QStringLiteral("ab*d") << false << 0;
        // A plus is expected to decode here: four characters of six bits make 24 bits, or three
        // bytes.
        QTest::addRow("plus is not base64url") << QStringLiteral("ab+d") << true << 3;
        QTest::addRow("non-Latin character") << QStringLiteral("abé") << false << 0;
    }
    void challengeDecoding()
    {
        QFETCH(QString, text);
        QFETCH(bool, decodes);
        QFETCH(int, bytes);
        const auto decoded = KestranoPasskeySignIn::decodeChallenge(text);
        QCOMPARE(decoded.has_value(), decodes);
        // The byte count is compared just for texts that decode; the 0 in the refused rows is a
        // filler.
        if (decoded) QCOMPARE(decoded->size(), bytes);
    }

    void signsInAndSendsTheAssertion()
    {
        auto run = std::make_shared<PasskeyRun>();
        KestranoPro::signInWithPasskey(nullptr, recordInto(run));
        // The provider is started after the options reply has arrived, so finish() before this
        // point would find nothing pending and be lost.
        QVERIFY(test::waitUntil([&] { return m_provider->started == 1; }));
        QCOMPARE(m_provider->lastRpId, QStringLiteral("hub.test"));
        QCOMPARE(m_provider->lastChallenge.size(), 32);
        // Both sides are cast to quint8 because char may be signed, in which case 0xfb would read
        // as -5.
        QCOMPARE(quint8(m_provider->lastChallenge.at(0)), quint8(0xfb));
        m_provider->finish({sampleAssertion(), false, {}});
        QVERIFY(test::waitUntil([&] { return run->answers == 1; }));
        QCOMPARE(run->token, std::optional<QString>(QStringLiteral("pk-1")));
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QStringLiteral("pk-1"));
        // The server outlives the single test, so the newest request is the one that belongs to
        // this run.
        const auto sent = m_server.requestsTo(passkeyTokenPath).last();
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        QCOMPARE(body.value("app").toString(), QStringLiteral("tessel-calendar"));
        // This is the outer challenge of the options reply, not the 32 bytes that the key signed.
        QCOMPARE(body.value("challenge").toString(), QStringLiteral("relay-1"));
        QCOMPARE(body.value("platform").toString(), QStringLiteral("linux"));
        QCOMPARE(body.value("device_label").toString(), KestranoPro::deviceLabel());
        const QJsonObject response = body.value("response").toObject();
        QCOMPARE(response.value("id").toString(), QStringLiteral("Y3JlZP8"));
        QCOMPARE(response.value("rawId").toString(), QStringLiteral("Y3JlZP8"));
        QCOMPARE(response.value("type").toString(), QStringLiteral("public-key"));
        const QJsonObject inner = response.value("response").toObject();
        QCOMPARE(inner.value("signature").toString(), QStringLiteral("c2ln_g"));
        QCOMPARE(inner.value("authenticatorData").toString(), QStringLiteral("YXV0aC1kYXRh"));
        QCOMPARE(inner.value("userHandle").toString(), QStringLiteral("dXNlci03"));
        QCOMPARE(QJsonDocument::fromJson(sent.body).object().value("app").toString(),
                 QStringLiteral("tessel-calendar"));
    }

    // Checks that the key is absent. Reading the value as a string would not do, since a missing
    // handle and an empty one both come out as an empty string.
    void emptyUserIdSendsNoHandle()
    {
        const QJsonObject body = KestranoPasskeySignIn::tokenBody(sampleAssertion(QByteArray()), "r");
        QVERIFY(!body.value("response").toObject().value("response").toObject().contains("userHandle"));
    }

    void failures_data()
    {
        QTest::addColumn<FakeReply>("options");
        QTest::addColumn<FakeReply>("token");
        QTest::addColumn<QString>("sentence");
        const FakeReply good = FakeReply::json(optionsReply());
        const FakeReply ok = FakeReply::json(R"({"account_token":"pk-1"})");
        // In the first three rows the options step fails, so the key is not asked and the good
        // token reply goes unused.
        QTest::addRow("bad challenge character")
            << FakeReply::json(optionsReply(QStringLiteral("ab*d"))) << ok
            << QStringLiteral("Could not start the passkey sign-in");
        // The inner "abcd" decodes to three bytes, which leaves the missing outer challenge as the
        // reason for the failure.
        QTest::addRow("no top-level challenge")
            << FakeReply::json(R"({"options":{"rpId":"hub.test","challenge":"abcd"}})") << ok
            << QStringLiteral("Could not start the passkey sign-in");
        QTest::addRow("options not JSON")
            << FakeReply::text("<html>", 500) << ok << QStringLiteral("Could not start the passkey sign-in");
        // Status 200 alone is not success: an empty token counts as a refusal.
        QTest::addRow("token 200 with an empty token")
            << good << FakeReply::json(R"({"account_token":""})")
            << QStringLiteral("The account service refused the passkey sign-in");
        // An error text in a JSON reply is passed on word for word, unlike the fixed sentences of
        // the other rows.
        QTest::addRow("token 401 with an error")
            << good << FakeReply::json(R"({"error":"bad key"})", 401) << QStringLiteral("bad key");
        QTest::addRow("token 502 HTML")
            << good << FakeReply::text("<html>bad gateway</html>", 502)
            << QStringLiteral("The account service returned an unreadable response");
    }
    void failures()
    {
        QFETCH(FakeReply, options);
        QFETCH(FakeReply, token);
        QFETCH(QString, sentence);
        m_server.on("POST", optionsPath, options);
        m_server.on("POST", passkeyTokenPath, token);
        auto run = std::make_shared<PasskeyRun>();
        KestranoPro::signInWithPasskey(nullptr, recordInto(run));
        // Waits for either outcome, because a row with bad options answers without ever starting
        // the provider, while a row with a bad token reply stalls until the key is answered.
        QVERIFY(test::waitUntil([&] { return run->answers == 1 || m_provider->started == 1; }));
        if (m_provider->started) m_provider->finish({sampleAssertion(), false, {}});
        QVERIFY(test::waitUntil([&] { return run->answers == 1; }));
        QCOMPARE(run->token, std::nullopt);
        QCOMPARE(run->sentence, std::optional<QString>(sentence));
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QString());
    }

    void assertionWithoutSignature()
    {
        auto run = std::make_shared<PasskeyRun>();
        KestranoPro::signInWithPasskey(nullptr, recordInto(run));
        QVERIFY(test::waitUntil([&] { return m_provider->started == 1; }));
        auto assertion = sampleAssertion();
        // Everything else in the assertion stays valid, so the empty signature by itself must
        // cause the failure.
        assertion.signature.clear();
        m_provider->finish({assertion, false, {}});
        QVERIFY(test::waitUntil([&] { return run->answers == 1; }));
        QCOMPARE(run->sentence, std::optional<QString>(
                                    QStringLiteral("Unexpected credential type from the passkey ceremony")));
    }

    // The key still answers with a good assertion and the server would hand out "pk-1", so the
    // sign-out alone must keep the token from being stored. The caller hears a cancel, not an
    // error.
    void signOutDuringTheCeremonyStoresNothing()
    {
        auto run = std::make_shared<PasskeyRun>();
        KestranoPro::signInWithPasskey(nullptr, recordInto(run));
        QVERIFY(test::waitUntil([&] { return m_provider->started == 1; }));
        KestranoPro::signOut();
        m_provider->finish({sampleAssertion(), false, {}});
        QVERIFY(test::waitUntil([&] { return run->answers == 1; }));
        QCOMPARE(run->token, std::nullopt);
        QCOMPARE(run->sentence, std::nullopt);
        QCOMPARE(test::sessionItem(*m_keychain, QStringLiteral("token")), QString());
    }

    void replacedCeremonyAnswersAsCancelled()
    {
        auto first = std::make_shared<PasskeyRun>();
        auto second = std::make_shared<PasskeyRun>();
        KestranoPro::signInWithPasskey(nullptr, recordInto(first));
        QVERIFY(test::waitUntil([&] { return m_provider->started == 1; }));
        // Copied now because the second getAssertion() overwrites pending.
        auto stale = m_provider->pending;
        KestranoPro::signInWithPasskey(nullptr, recordInto(second));
        QVERIFY(test::waitUntil([&] { return m_provider->started == 2; }));
        QCOMPARE(m_provider->cancelled, 1);
        // The replaced caller hears a cancel at once: neither token nor sentence.
        QVERIFY(test::waitUntil([&] { return first->answers == 1; }));
        QCOMPARE(first->token, std::nullopt);
        QCOMPARE(first->sentence, std::nullopt);
        // A late answer of the replaced ceremony is heard by nobody.
        stale({sampleAssertion(), false, {}});
        m_provider->finish({sampleAssertion(), false, {}});
        QVERIFY(test::waitUntil([&] { return second->answers == 1; }));
        // Runs anything still queued, so a second answer to the first caller would show up in the
        // count below.
        test::drainMain();
        QCOMPARE(first->answers, 1);
        QCOMPARE(second->token, std::optional<QString>(QStringLiteral("pk-1")));
        QVERIFY(!KestranoPasskeySignIn::ceremonyIsLive());
    }

    void preferringDismissedOpensNoBrowser()
    {
        auto run = std::make_shared<PasskeyRun>();
        KestranoPro::signInPreferringPasskey(nullptr, recordInto(run));
        QVERIFY(test::waitUntil([&] { return m_provider->started == 1; }));
        // The cancelled flag is what separates this from the fallback test: a dismissal ends the
        // sign-in, while any open browser sheet would have set m_sheetUrl.
        m_provider->finish({std::nullopt, true, {}});
        QVERIFY(test::waitUntil([&] { return run->answers == 1; }));
        test::drainMain();
        QCOMPARE(run->answers, 1);
        QCOMPARE(run->token, std::nullopt);
        QCOMPARE(run->sentence, std::nullopt);
        QVERIFY(m_sheetUrl.isEmpty());
    }

    void preferringFallsBackToTheBrowser()
    {
        auto run = std::make_shared<PasskeyRun>();
        KestranoPro::signInPreferringPasskey(nullptr, recordInto(run));
        QVERIFY(test::waitUntil([&] { return m_provider->started == 1; }));
        // A failure that is not a cancel moves on to the browser. The caller is told nothing yet,
        // hence the check for 0 answers, and in the end hears the browser's error instead of this
        // text.
        m_provider->finish({std::nullopt, false, QStringLiteral("No security key is connected.")});
        QVERIFY(test::waitUntil([&] { return !m_sheetUrl.isEmpty(); }));
        QCOMPARE(m_sheetUrl.path(), QStringLiteral("/native/authorize"));
        QCOMPARE(run->answers, 0);
        m_sheetDone(std::nullopt, WebAuthSession::Error{false, QStringLiteral("The browser sheet failed")});
        QVERIFY(test::waitUntil([&] { return run->answers == 1; }));
        test::drainMain();
        QCOMPARE(run->answers, 1);
        QCOMPARE(run->sentence, std::optional<QString>(QStringLiteral("The browser sheet failed")));
    }

    void defaultProviderSaysWhy()
    {
        // With the FIDO2 library built in, the default provider asks the first key; without a key it
        // fails at once. Without the library it says the build lacks it.
        const auto system = FidoDevice::system();
        // With a real key attached the default provider would ask that key, and the test could not
        // foresee the answer.
        if (system && system->firstDevice()) QSKIP("a security key is connected to this computer");
        // Removes the fake that init() installed, so the default provider is used.
        PasskeyProvider::setCurrent({});
        auto run = std::make_shared<PasskeyRun>();
        KestranoPro::signInWithPasskey(nullptr, recordInto(run));
        QVERIFY(test::waitUntil([&] { return run->answers == 1; }));
        const QString why = system ? FidoPasskeyProvider::noKeyLine : PasskeyProvider::unavailableReason();
        QVERIFY(!why.isEmpty());
        QCOMPARE(run->sentence, std::optional<QString>(why));
        // The reason is empty exactly when the library offers a device system.
        QCOMPARE(PasskeyProvider::unavailableReason().isEmpty(), system != nullptr);
    }

private:
    test::FakeServer m_server;
    std::shared_ptr<MemoryKeychain> m_keychain;
    std::shared_ptr<FakePasskeyProvider> m_provider;
    QUrl m_sheetUrl;
    WebAuthSession::Completion m_sheetDone;
};

QTEST_MAIN(tst_KestranoPasskey)
#include "tst_KestranoPasskey.moc"

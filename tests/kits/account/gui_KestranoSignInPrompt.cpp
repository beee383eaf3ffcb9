#include "AccountTestKit.h"
#include "LoopbackClient.h"
#include "kits/account/KestranoPro.h"
#include "support/FakeBrowser.h"
#include "support/FakeServer.h"
#include "support/PromptingKeyring.h"
#include "support/TempHome.h"

#include <QTest>
#include <QUrlQuery>

using namespace tessel;
using test::FakeReply;

namespace {
// How long the stand-in keeps its prompt open before the person lets the keyring open.
constexpr int personTakesMs = 20000;

struct PromptAnswer
{
    int calls = 0;
    std::optional<QString> token;
    std::optional<QString> error;
};
} // namespace

// A sign-in on a desktop whose keyring asks for its password (tests/support/prompt-secrets, in this
// test's private D-Bus session): the sign-in waits for the person's answer to the keyring's prompt and
// ends as they answered, signed in or with the sentence that says the keyring did not keep it.
class gui_KestranoSignInPrompt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs inside a D-Bus session");
        QVERIFY(m_server.listening());
        test::freshKeychain();
        test::useCalendarAccount(m_server.baseUrl());
        KestranoPro::setLoopbackPreflightHook(
            [](const QUrl &, const QUrl &, std::function<void(KestranoPro::LoopbackPreflight)> done) {
                done(KestranoPro::LoopbackPreflight::allowed);
            });
        m_server.on("POST", QStringLiteral("/native/token"),
                    FakeReply::json(R"({"account_token":"prompt.s","email":"ada@example.com"})"));
        // The launch check the set-up queued runs out against the in-memory keychain.
        test::drainMain();
    }

    void init() { m_opener.clear(); }

    void cleanup()
    {
        KestranoPro::retireBrowserAttempt();
        test::drainMain();
        test::freshKeychain();
    }

    void signInWaitsForTheKeyringToOpen()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("locked"),
                                        QStringLiteral("--hold"), QString::number(personTakesMs),
                                        QStringLiteral("--answer"), QStringLiteral("approve")});
        QVERIFY(keyring.startAsTheKeychain());

        const auto answer = std::make_shared<PromptAnswer>();
        test::AsyncRawRequest browser = returnFromTheHub(answer);
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), 30000).isEmpty());
        QVERIFY(test::waitUntil([&] { return answer->calls == 1 && *browser.done; }, personTakesMs + 30000));
        QCOMPARE(answer->error.value_or(QString()), QString());
        QCOMPARE(answer->token, QStringLiteral("prompt.s"));
        QVERIFY(!keyring.takeLine(QStringLiteral("approved "), 5000).isEmpty());
        QCOMPARE(browser.reply->status(), 200);
        QVERIFY(browser.reply->body().contains(QStringLiteral("You\u2019re signed in to Tessel Calendar")));
        // Kept in the keyring, where the next launch reads it.
        QCOMPARE(KestranoPro::token(), QStringLiteral("prompt.s"));
        QCOMPARE(KestranoPro::email(), QStringLiteral("ada@example.com"));
    }

    void dismissedPromptSaysTheKeyringDidNotKeepIt()
    {
        test::PromptingKeyring keyring(QStringLiteral(TESSEL_PROMPT_SECRETS),
                                       {QStringLiteral("--keyring"), QStringLiteral("locked")});
        QVERIFY(keyring.startAsTheKeychain());

        const auto answer = std::make_shared<PromptAnswer>();
        test::AsyncRawRequest browser = returnFromTheHub(answer);
        QVERIFY(!keyring.takeLine(QStringLiteral("prompt "), 30000).isEmpty());
        // The person takes longer than a keychain call's budget to decide; the sign-in has not ended.
        QVERIFY(!test::waitUntil([&] { return answer->calls > 0; }, Keychain::budgetMs + 1500));
        keyring.send("dismiss");
        QVERIFY(test::waitUntil([&] { return answer->calls == 1 && *browser.done; }, 30000));
        QVERIFY(!answer->token);
        QCOMPARE(answer->error, QStringLiteral("Your sign-in could not be saved in the keyring."));
        QCOMPARE(browser.reply->status(), 400);
        QVERIFY(!KestranoPro::token());
    }

private:
    // Starts a loopback sign-in that records its answer, and comes back from the hub's page with a code
    // as the browser would; the request stays open until the listener's page. The answer outlives the
    // test function: a sign-in still pending then is retired in `cleanup`.
    test::AsyncRawRequest returnFromTheHub(const std::shared_ptr<PromptAnswer> &answer)
    {
        KestranoPro::signInViaLoopback(
            KestranoSignInMethod::password,
            [answer](std::optional<QString> token, std::optional<QString> error) {
                ++answer->calls;
                answer->token = token;
                answer->error = error;
            },
            [] {});
        if (!test::waitUntil([&] { return !m_opener.opened().isEmpty(); })) return {0, {}};
        const QUrlQuery query(m_opener.opened().first());
        const QUrl callback(query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded));
        const quint16 port = quint16(callback.port());
        const QByteArray state = query.queryItemValue(QStringLiteral("state")).toUtf8();
        return test::AsyncRawRequest(port,
                                     test::getRequest("/kestrano-auth?state=" + state + "&code=c7", port));
    }

    // Reading the session back runs on the test's own thread, the GUI thread, on purpose.
    const Keychain::GuiThreadAllowance m_directCalls;
    test::TempHome m_home;
    test::FakeServer m_server;
    test::FakeBrowser m_opener;
};

QTEST_MAIN(gui_KestranoSignInPrompt)
#include "gui_KestranoSignInPrompt.moc"

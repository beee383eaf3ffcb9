#include "calendar/shell/WindowTestWorld.h"
#include "platform/Defaults.h"
#include "support/SlowKeychain.h"

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeReply;
using tessel::test::WindowWorld;

namespace {
const QString handoffPath = QStringLiteral("/native/web-handoff");
const QString keyringPath = QStringLiteral("/auth/kestrano/keyring");
const QString handledPath = QStringLiteral("/api/calendar/alerts/handled");

std::optional<QString> item(const QString &account)
{
    return HandledSync::KC::read(account);
}

QStringList windowOutbox()
{
    QStringList keys;
    for (const QVariant &key :
         Defaults::standard().arrayValue(QStringLiteral("handled.outbox")).value_or(QVariantList()))
        keys << key.toString();
    return keys;
}

QSet<QString> pullNow()
{
    std::optional<QSet<QString>> keys;
    HandledSync::pull([&](QSet<QString> answer) { keys = answer; });
    if (!QTest::qWaitFor([&] { return keys.has_value(); }, tessel::test::mustComeMs))
        QTest::qFail("the pull never answered", __FILE__, __LINE__);
    return keys.value_or(QSet<QString>{QStringLiteral("test: no answer")});
}

void recordNow(const QString &key)
{
    bool done = false;
    HandledSync::record(key, [&] { done = true; });
    QVERIFY2(QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs), "the record never ended");
}
} // namespace

// The calendar window's web session: its stored token, the single trade in flight, the keychain items,
// the account token, and the window's handled-alert sync.
class tst_HandledSync : public QObject
{
    Q_OBJECT
private slots:
    void storedSessionMargin_data();
    void storedSessionMargin();
    void concurrentCallersShareOneTrade_data();
    void concurrentCallersShareOneTrade();
    void hubAnswers_data();
    void hubAnswers();
    void webAnswers_data();
    void webAnswers();
    void expiryText_data();
    void expiryText();
    void unexpandedGroupMeansNoKeyring();
    void tokenExpiry_data();
    void tokenExpiry();
    void connectedFollowsTheHub();
    void accountTokenRespectsARefusedKeyring();
    void recordEmptyKeyDoesNothing();
    void cacheBoundaryAndNonNumbers();
    void pullRecordsTimes();
    void pullWithoutKeyringAnswersTheCache();
    void unauthorizedEndsTheWindowSession_data();
    void unauthorizedEndsTheWindowSession();
    void slowKeychainStaysOffTheGuiThread();
};

void tst_HandledSync::storedSessionMargin_data()
{
    QTest::addColumn<QString>("expText"); // "none": no item
    QTest::addColumn<bool>("traded");
    QTest::addRow("301 s ahead is used") << QStringLiteral("+301") << false;
    QTest::addRow("300 s ahead is traded") << QStringLiteral("+300") << true;
    QTest::addRow("no expiry item is traded") << QStringLiteral("none") << true;
    QTest::addRow("unreadable expiry is traded") << QStringLiteral("soon") << true;
}

void tst_HandledSync::storedSessionMargin()
{
    QFETCH(QString, expText);
    WindowWorld world;
    world.seedKeyring();
    world.goodTrade();
    std::optional<QString> stored;
    if (expText.startsWith(QLatin1Char('+')))
        stored = HandledSync::expiryText(world.nowSeconds() + expText.mid(1).toDouble());
    else if (expText != QLatin1String("none"))
        stored = expText;
    world.seedSession(QStringLiteral("stored-sess"), stored);
    QFETCH(bool, traded);
    QCOMPARE(world.token(), traded ? QStringLiteral("win-sess") : QStringLiteral("stored-sess"));
}

void tst_HandledSync::concurrentCallersShareOneTrade_data()
{
    QTest::addColumn<int>("callers");
    QTest::addRow("five") << 5;
    QTest::addRow("fifty") << 50;
}

void tst_HandledSync::concurrentCallersShareOneTrade()
{
    QFETCH(int, callers);
    WindowWorld world;
    world.seedKeyring();
    FakeReply slow = FakeReply::json(R"({"sso_token":"sso-w"})");
    slow.delayMs = 150;
    world.hub.on("POST", handoffPath, slow);
    world.web.on("POST", keyringPath, FakeReply::json(R"({"sess":"shared-sess","exp":1760000000})"));
    QStringList answers;
    for (int i = 0; i < callers; ++i)
        HandledSync::sessionToken(
            [&](std::optional<QString> token) { answers << token.value_or(QStringLiteral("none")); });
    QVERIFY(QTest::qWaitFor([&] { return answers.size() == callers; }, tessel::test::mustComeMs));
    QCOMPARE(answers, QStringList(callers, QStringLiteral("shared-sess")));
    QCOMPARE(world.hub.requestsTo(handoffPath).size(), 1);
    QCOMPARE(world.web.requestsTo(keyringPath).size(), 1);

    // Once it ended, the next call finds the stored session: no second trade.
    QCOMPARE(world.token(), QStringLiteral("shared-sess"));
    QCOMPARE(world.hub.requestsTo(handoffPath).size(), 1);
}

void tst_HandledSync::hubAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("refused"); // "true", "false", "kept"
    QTest::addColumn<bool>("webAsked");
    QTest::addRow("401 refuses") << 401 << QByteArray("{}") << QStringLiteral("true") << false;
    QTest::addRow("403 refuses") << 403 << QByteArray("{}") << QStringLiteral("true") << false;
    QTest::addRow("409 refuses") << 409 << QByteArray("{}") << QStringLiteral("true") << false;
    QTest::addRow("503 keeps the flag") << 503 << QByteArray("{}") << QStringLiteral("kept") << false;
    QTest::addRow("400 keeps the flag") << 400 << QByteArray("{}") << QStringLiteral("kept") << false;
    QTest::addRow("200 without token keeps the flag")
        << 200 << QByteArray(R"({"sso_token":7})") << QStringLiteral("kept") << false;
    QTest::addRow("200 with an empty token goes on")
        << 200 << QByteArray(R"({"sso_token":""})") << QStringLiteral("false") << true;
}

void tst_HandledSync::hubAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, refused);
    QFETCH(bool, webAsked);
    WindowWorld world;
    world.seedKeyring();
    Defaults::standard().setValue(QStringLiteral("handled.keyringRefused"), QStringLiteral("marker"));
    world.hub.on("POST", handoffPath, FakeReply::json(body, status));
    world.web.on("POST", keyringPath, FakeReply::json("{}", 401));
    QCOMPARE(world.token(), std::nullopt);
    const QVariant flag = Defaults::standard().value(QStringLiteral("handled.keyringRefused"));
    if (refused == QLatin1String("kept"))
        QCOMPARE(flag, QVariant(QStringLiteral("marker")));
    else
        QCOMPARE(flag, QVariant(refused == QLatin1String("true")));
    QCOMPARE(world.web.requestsTo(keyringPath).size(), webAsked ? 1 : 0);
    if (webAsked)
        QCOMPARE(QJsonDocument::fromJson(world.web.requestsTo(keyringPath).first().body).object(),
                 QJsonObject({{QStringLiteral("sso_token"), QString()}}));

    const auto sent = world.hub.requestsTo(handoffPath).first();
    QCOMPARE(sent.headers.value("authorization"), QByteArray("Bearer ") + WindowWorld::keyringToken);
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
             QJsonObject({{QStringLiteral("origin"), world.web.baseUrl()}}));
    QVERIFY(!item(QStringLiteral("tc.session")));
}

void tst_HandledSync::webAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("session"); // empty: nothing
    QTest::addColumn<QString>("expText");
    QTest::addRow("whole exp") << 200 << QByteArray(R"({"sess":"s1","exp":1760000000})")
                               << QStringLiteral("s1") << QStringLiteral("1760000000.0");
    QTest::addRow("floating exp") << 200 << QByteArray(R"({"sess":"s1","exp":1760000000.25})")
                                  << QStringLiteral("s1") << QStringLiteral("1760000000.25");
    QTest::addRow("no exp: an hour from now") << 200 << QByteArray(R"({"sess":"s1","email":"a@b"})")
                                              << QStringLiteral("s1") << QStringLiteral("1741950000.0");
    QTest::addRow("empty sess") << 200 << QByteArray(R"({"sess":""})") << QString() << QString();
    QTest::addRow("401 with reason") << 401 << QByteArray(R"({"reason":"no"})") << QString() << QString();
    QTest::addRow("500") << 500 << QByteArray("{}") << QString() << QString();
}

void tst_HandledSync::webAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, session);
    QFETCH(QString, expText);
    WindowWorld world;
    world.seedKeyring();
    world.hub.on("POST", handoffPath, FakeReply::json(R"({"sso_token":"sso-w"})"));
    world.web.on("POST", keyringPath, FakeReply::json(body, status));
    const std::optional<QString> token = world.token();
    QCOMPARE(token.value_or(QString()), session);
    QCOMPARE(item(QStringLiteral("tc.session")).value_or(QString()), session);
    QCOMPARE(item(QStringLiteral("tc.session.exp")).value_or(QString()), expText);
}

void tst_HandledSync::expiryText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::addRow("whole") << 1760000000.0 << QStringLiteral("1760000000.0");
    QTest::addRow("fraction") << 1760000000.5 << QStringLiteral("1760000000.5");
    QTest::addRow("shortest fraction") << 0.1 << QStringLiteral("0.1");
    QTest::addRow("never exponent form") << 1e20 << QStringLiteral("100000000000000000000.0");
}

void tst_HandledSync::expiryText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(HandledSync::expiryText(seconds), text);
}

void tst_HandledSync::unexpandedGroupMeansNoKeyring()
{
    WindowWorld world;
    world.seedKeyring();
    world.goodTrade();
    QCOMPARE(HandledSync::keyring(), QString::fromLatin1(WindowWorld::keyringToken));
    AppInfo::setOverride(QStringLiteral("KestranoKeyringAccessGroup"),
                         QStringLiteral("$(AppIdentifierPrefix)app.kestrano.keyring"));
    QCOMPARE(HandledSync::keyring(), std::nullopt);
    QCOMPARE(world.token(), std::nullopt);
    AppInfo::setOverride(QStringLiteral("KestranoKeyringAccessGroup"), QString());
    QCOMPARE(world.token(), std::nullopt);
    QVERIFY(world.hub.requests().isEmpty());
}

void tst_HandledSync::tokenExpiry_data()
{
    auto piece = [](const QByteArray &json) {
        return QString::fromLatin1(
            json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    QTest::addColumn<QString>("token");
    QTest::addColumn<double>("exp"); // NaN: nothing
    QTest::addRow("two pieces read the first")
        << piece(R"({"exp":1760000000})") + QStringLiteral(".sig") << 1760000000.0;
    QTest::addRow("three pieces read the middle")
        << QStringLiteral("head.") + piece(R"({"exp":1760000000.5})") + QStringLiteral(".sig")
        << 1760000000.5;
    QTest::addRow("one piece") << piece(R"({"exp":1})") << qQNaN();
    QTest::addRow("four pieces") << QStringLiteral("a.") + piece(R"({"exp":1})") + QStringLiteral(".b.c")
                                 << qQNaN();
    QTest::addRow("text exp") << piece(R"({"exp":"1760000000"})") + QStringLiteral(".s") << qQNaN();
    QTest::addRow("url-safe alphabet")
        << piece(R"({"exp":1760000000,"n":"??>>"})") + QStringLiteral(".s") << 1760000000.0;
    QTest::addRow("not base64") << QStringLiteral("!!!.sig") << qQNaN();
}

void tst_HandledSync::tokenExpiry()
{
    QFETCH(QString, token);
    QFETCH(double, exp);
    const std::optional<double> read = HandledSync::tokenExpiry(token);
    QCOMPARE(read.has_value(), !qIsNaN(exp));
    if (read) QCOMPARE(*read, exp);
}

void tst_HandledSync::connectedFollowsTheHub()
{
    WindowWorld world;
    QVERIFY(!HandledSync::connected());
    world.seedKeyring();
    QVERIFY(HandledSync::connected());
    world.hub.on("POST", handoffPath, FakeReply::json("{}", 403));
    QCOMPARE(world.token(), std::nullopt);
    QVERIFY(!HandledSync::connected());
    world.goodTrade();
    QCOMPARE(world.token(), QStringLiteral("win-sess"));
    QVERIFY(HandledSync::connected());
}

void tst_HandledSync::accountTokenRespectsARefusedKeyring()
{
    WindowWorld world;
    world.seedKeyring();
    auto ask = [] {
        bool answered = false;
        std::optional<QString> token;
        HandledSync::accountToken([&](std::optional<QString> t) {
            answered = true;
            token = t;
        });
        if (!QTest::qWaitFor([&] { return answered; }, tessel::test::mustComeMs))
            QTest::qFail("the account token never answered", __FILE__, __LINE__);
        return token;
    };
    const QString handoff = QStringLiteral("/native/handoff");
    world.hub.on("POST", handoff, FakeReply::json("{}", 409));
    QCOMPARE(ask(), std::nullopt);
    QCOMPARE(Defaults::standard().stringValue(QStringLiteral("kesAccount.refusedKeyring")),
             HandledSync::fingerprint(QString::fromLatin1(WindowWorld::keyringToken)));
    const auto body = QJsonDocument::fromJson(world.hub.requestsTo(handoff).first().body).object();
    QCOMPARE(body, QJsonObject({{QStringLiteral("app"), QStringLiteral("tesselcal")},
                                {QStringLiteral("platform"), QStringLiteral("linux")},
                                {QStringLiteral("device_label"), QStringLiteral("computer")}}));

    // The same keyring is not sent again; stored account items go.
    HandledSync::KC::write(QStringLiteral("kes.account"), QStringLiteral("old"));
    QCOMPARE(ask(), std::nullopt);
    QCOMPARE(world.hub.requestsTo(handoff).size(), 1);
    QVERIFY(!item(QStringLiteral("kes.account")));

    // A new keyring mints again.
    world.seedKeyring(QStringLiteral("kes_another"));
    world.hub.on("POST", handoff, FakeReply::json(R"({"account_token":"acct-1"})"));
    QCOMPARE(ask(), QStringLiteral("acct-1"));
    QCOMPARE(item(QStringLiteral("kes.account.keyring")),
             HandledSync::fingerprint(QStringLiteral("kes_another")));
    QVERIFY(!Defaults::standard().contains(QStringLiteral("kesAccount.refusedKeyring")));
    QCOMPARE(HandledSync::fingerprint(QStringLiteral("abc")),
             QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void tst_HandledSync::recordEmptyKeyDoesNothing()
{
    WindowWorld world;
    world.seedKeyring();
    world.goodTrade();
    Defaults::standard().setValue(QStringLiteral("handled.outbox"), QVariantList{QStringLiteral("waiting")});
    recordNow(QString());
    QTest::qWait(50);
    QVERIFY(world.hub.requests().isEmpty());
    QVERIFY(world.web.requests().isEmpty());
    QVERIFY(!Defaults::standard().contains(QStringLiteral("handled.cache")));
}

void tst_HandledSync::cacheBoundaryAndNonNumbers()
{
    WindowWorld world;
    const double nowMs = double(world.now.toMSecsSinceEpoch());
    Defaults::standard().setValue(QStringLiteral("handled.cache"),
                                  QVariantMap{{QStringLiteral("old"), nowMs - 172800000.0},
                                              {QStringLiteral("young"), nowMs - 172799999.0},
                                              {QStringLiteral("whole"), qint64(nowMs) - 1000}});
    const auto cache = HandledSync::cached();
    QCOMPARE(QSet<QString>(cache.keyBegin(), cache.keyEnd()),
             QSet<QString>({QStringLiteral("young"), QStringLiteral("whole")}));

    Defaults::standard().setValue(
        QStringLiteral("handled.cache"),
        QVariantMap{{QStringLiteral("fine"), nowMs}, {QStringLiteral("bad"), QStringLiteral("x")}});
    QVERIFY(HandledSync::cached().isEmpty());
    recordNow(QStringLiteral("new"));
    QCOMPARE(Defaults::standard().dictionaryValue(QStringLiteral("handled.cache"))->keys(),
             QStringList{QStringLiteral("new")});
    QCOMPARE(windowOutbox(), QStringList{QStringLiteral("new")}); // no keyring: it waits

    for (int i = 0; i < 21; ++i)
        recordNow(QStringLiteral("k%1").arg(i));
    QCOMPARE(windowOutbox().size(), 20);
    QCOMPARE(windowOutbox().first(), QStringLiteral("k1"));
}

void tst_HandledSync::pullRecordsTimes()
{
    WindowWorld world;
    world.seedKeyring();
    world.goodTrade();
    world.web.on("GET", handledPath,
                 FakeReply::json(R"({"handled":{"a":1741946000000,"b":"soon","c":1741946000000.5}})"));
    world.web.on("POST", handledPath, FakeReply::json("{}"));
    Defaults::standard().setValue(QStringLiteral("handled.outbox"), QVariantList{QStringLiteral("mine")});
    QCOMPARE(pullNow(), QSet<QString>({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    const auto cache = HandledSync::cached();
    QCOMPARE(cache.value(QStringLiteral("b")), double(world.now.toMSecsSinceEpoch()));
    QCOMPARE(cache.value(QStringLiteral("c")), 1741946000000.5);
    QVERIFY(windowOutbox().isEmpty());
    // The flush went first, with the window's session; the pull sends no Accept header.
    const auto requests = world.web.requestsTo(handledPath);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.first().method, QByteArray("POST"));
    QCOMPARE(requests.first().headers.value("authorization"), QByteArray("Bearer win-sess"));
    QCOMPARE(requests.last().method, QByteArray("GET"));
    QVERIFY(!requests.last().headers.contains("accept"));
}

void tst_HandledSync::pullWithoutKeyringAnswersTheCache()
{
    WindowWorld world;
    const double nowMs = double(world.now.toMSecsSinceEpoch());
    Defaults::standard().setValue(QStringLiteral("handled.cache"),
                                  QVariantMap{{QStringLiteral("seen"), nowMs}});
    QCOMPARE(pullNow(), QSet<QString>{QStringLiteral("seen")});
    QVERIFY(world.hub.requests().isEmpty());
    QVERIFY(world.web.requests().isEmpty());
}

void tst_HandledSync::unauthorizedEndsTheWindowSession_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addRow("flush") << QByteArray("POST");
    QTest::addRow("pull") << QByteArray("GET");
}

void tst_HandledSync::unauthorizedEndsTheWindowSession()
{
    QFETCH(QByteArray, method);
    WindowWorld world;
    world.seedSession(QStringLiteral("stored-sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    world.web.on("POST", handledPath, FakeReply::json("{}", method == "POST" ? 401 : 200));
    world.web.on("GET", handledPath, FakeReply::json("{}", 401));
    if (method == "POST") {
        recordNow(QStringLiteral("k"));
        QCOMPARE(windowOutbox(), QStringList{QStringLiteral("k")});
    } else {
        pullNow();
    }
    QVERIFY(!item(QStringLiteral("tc.session")));
    QVERIFY(!item(QStringLiteral("tc.session.exp")));
}

void tst_HandledSync::slowKeychainStaysOffTheGuiThread()
{
    WindowWorld world;
    world.seedKeyring();
    world.goodTrade();
    // A keychain as slow as a secret service that takes its time: the GUI thread never asks it.
    Keychain::setBackend(std::make_shared<test::SlowKeychain>(world.keychain, 300));
    const int guiCallsBefore = Keychain::guiThreadCalls();

    bool answered = false;
    std::optional<QString> token;
    HandledSync::sessionToken([&](std::optional<QString> t) {
        answered = true;
        token = t;
    });
    // The call came back before the keychain answered: the read runs on the keychain's worker.
    QVERIFY(!answered);
    QVERIFY(QTest::qWaitFor([&] { return answered; }, tessel::test::mustComeMs));
    QCOMPARE(token, QStringLiteral("win-sess"));
    QVERIFY(test::waitUntilKeychainIdle());
    // The traded session was stored, and the next caller finds it without a second trade.
    const auto stored =
        world.keychain->find(QString::fromLatin1(HandledSync::service), QStringLiteral("tc.session"));
    QVERIFY(stored);
    QCOMPARE(stored->data, QByteArray("win-sess"));
    QCOMPARE(world.token(), QStringLiteral("win-sess"));
    QCOMPARE(world.hub.requestsTo(handoffPath).size(), 1);

    // The account token and clearing the session keep off the GUI thread too.
    world.hub.on("POST", QStringLiteral("/native/handoff"), FakeReply::json(R"({"account_token":"acct-1"})"));
    bool accountAnswered = false;
    HandledSync::accountToken([&](std::optional<QString> t) {
        accountAnswered = true;
        token = t;
    });
    QVERIFY(!accountAnswered);
    QVERIFY(QTest::qWaitFor([&] { return accountAnswered; }, tessel::test::mustComeMs));
    QCOMPARE(token, QStringLiteral("acct-1"));
    HandledSync::clearSession();
    QVERIFY(test::waitUntilKeychainIdle());
    QVERIFY(!world.keychain->find(QString::fromLatin1(HandledSync::service), QStringLiteral("tc.session")));
    QCOMPARE(Keychain::guiThreadCalls(), guiCallsBefore);
    Keychain::setBackend(world.keychain);
}

QTEST_GUILESS_MAIN(tst_HandledSync)
#include "tst_HandledSync.moc"

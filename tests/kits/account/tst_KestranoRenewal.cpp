/*
 * Exercises the reading of account token claims and the renewal of a token over HTTP, with a local
 * fake server in the hub's place and an in-memory keychain holding the session. A renewal test
 * stores a sign-in, scripts the reply for the renew path, starts the renewal and waits for its
 * callback, then compares stored items, change notices or recorded requests. The server lives as
 * long as the test object, so its request list keeps growing and tests compare against a count
 * taken beforehand. The clock is fixed, which makes token ages and expiry times exact to the
 * second.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoPro.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using test::FakeReply;
using Result = KestranoPro::RenewResult;

namespace {
const QDateTime renewNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
const QString renewPath = QStringLiteral("/native/renew");

QString b64url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

// Token claims and the single-flight renewal against a fake hub.
class tst_KestranoRenewal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listening());
        Clock::setForTests([] { return renewNow; });
        test::useCalendarAccount(m_server.baseUrl());
        test::drainMain();
    }

    // QtTest runs this before each test function and again before each data row, so no row
    // inherits stored items, the declined flag or a scripted reply. Draining comes first so that
    // work queued by the previous row is done before the new keychain is in place.
    void init()
    {
        test::drainMain();
        m_keychain = test::freshKeychain();
        Defaults::standard().remove(QString::fromLatin1(KestranoPro::declinedDefaultsKey));
        KestranoPro::setAutoRenewAge(604800);
        KestranoPro::resetLaunchCheckForTests();
        // A test that sets no reply of its own gets a 500, which fails a renewal but leaves the
        // session alone.
        m_server.on("POST", renewPath, FakeReply::json("{}", 500));
    }

    // ---- Claims

    void claimsOfTokenShapes_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("readable");
        const QString claims = b64url(R"({"cid":"abcdefgh"})");
        QTest::addRow("no dot") << claims << false;
        QTest::addRow("starts with a dot") << QStringLiteral(".") + claims << false;
        QTest::addRow("empty signature") << claims + QStringLiteral(".") << true;
        QTest::addRow("two pieces") << claims + QStringLiteral(".sig") << true;
        // The split is at the last dot: the first two pieces stay together, and the dot between
        // them is not in the base64url alphabet.
        QTest::addRow("three pieces: a dot stays in the claims part")
            << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + claims + QStringLiteral(".sig") << false;
        // The JSON is 7 bytes, which encode to 10 characters. That is two short of a multiple of
        // four, so the reader has to cope with two missing equals signs.
        QTest::addRow("needs two padding characters") << b64url(R"({"a":1})") + QStringLiteral(".s") << true;
        // The star replaces the fifth character, so the length stays right and only the alphabet
        // is wrong. Qt's fromBase64() skips invalid characters by default, so the refusal needs a
        // strict check.
        QTest::addRow("character outside the alphabet")
            << claims.left(4) + QStringLiteral("*") + claims.mid(5) + QStringLiteral(".s") << false;
        QTest::addRow("JSON array, not an object") << b64url("[1,2]") + QStringLiteral(".s") << false;
    }
    void claimsOfTokenShapes()
    {
        QFETCH(QString, token);
        QFETCH(bool, readable);
        QCOMPARE(KestranoPro::claims(token).has_value(), readable);
    }

    // An id has 8 to 128 characters, both ends included; hyphen and underscore are accepted where
    // dot and plus are not.
    void personId_data()
    {
        QTest::addColumn<QString>("cid");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("7 characters") << QStringLiteral("abcdefg") << false;
        QTest::addRow("8 characters") << QStringLiteral("ab_d-f9h") << true;
        QTest::addRow("128 characters") << QString(128, QLatin1Char('z')) << true;
        QTest::addRow("129 characters") << QString(129, QLatin1Char('z')) << false;
        QTest::addRow("holds a dot") << QStringLiteral("abcd.efgh") << false;
        QTest::addRow("holds a plus") << QStringLiteral("abcd+efgh") << false;
    }
    void personId()
    {
        QFETCH(QString, cid);
        QFETCH(bool, accepted);
        const auto got = KestranoPro::cid(test::accountToken({{"cid", cid}}));
        QCOMPARE(got.has_value(), accepted);
        if (accepted) QCOMPARE(*got, cid);
        QVERIFY(!KestranoPro::cid(test::accountToken({{"cid", 12345678}})));
    }

    void loginEmailReading_data()
    {
        QTest::addColumn<QJsonObject>("claims");
        QTest::addColumn<QString>("expected");
        QTest::addRow("trimmed and lower-cased")
            << QJsonObject{{"login_email", "  Ada@Example.COM \n"}} << QStringLiteral("ada@example.com");
        QTest::addRow("non-text login_email falls to email")
            << QJsonObject{{"login_email", 5}, {"email", "B@Example.com"}} << QStringLiteral("b@example.com");
        QTest::addRow("both missing") << QJsonObject{{"cid", "x"}} << QString();
        QTest::addRow("only spaces") << QJsonObject{{"email", "   "}} << QString();
    }
    void loginEmailReading()
    {
        QFETCH(QJsonObject, claims);
        QFETCH(QString, expected);
        const auto got = KestranoPro::loginEmail(test::accountToken(claims));
        // value_or() makes missing and empty look alike, so the next comparison checks that an
        // empty expectation means no value rather than an empty string.
        QCOMPARE(got.value_or(QString()), expected);
        QCOMPARE(got.has_value(), !expected.isEmpty());
    }

    void timesAreReadSafely()
    {
        // The half second survives: 1700000000.5 seconds become 1700000000500 milliseconds.
        QCOMPARE(KestranoPro::issuedAt(test::accountToken({{"iat", 1700000000.5}}))->toMSecsSinceEpoch(),
                 qint64(1700000000500));
        // 1e300 seconds fits no 64-bit integer, and converting such a double directly is undefined
        // in C++, so it has to be brought into range before it can give a valid date.
        QVERIFY(KestranoPro::expiry(test::accountToken({{"exp", 1e300}}))->isValid());
        QVERIFY(!KestranoPro::expiry(test::accountToken({{"exp", "1700000000"}})));
        QVERIFY(!KestranoPro::expiry(test::accountToken({{"exp", QJsonValue::Null}})));
    }

    // Without an issue time or an age limit nothing is due. Otherwise the limit is inclusive: with
    // a limit of 604800 seconds an age of 604800 is due and 604799 is not.
    void renewDueRule()
    {
        QVERIFY(!KestranoPro::renewDue(std::nullopt, renewNow, 10));
        QVERIFY(!KestranoPro::renewDue(renewNow, renewNow, std::nullopt));
        QVERIFY(KestranoPro::renewDue(renewNow.addSecs(-604800), renewNow, 604800));
        QVERIFY(!KestranoPro::renewDue(renewNow.addSecs(-604799), renewNow, 604800));
    }

    // ---- Renewal

    void renewalAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Result>("expected");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("declined");
        QTest::addColumn<int>("notices");
        // A 400 or 401 refuses the token and ends the session; the other statuses here fail and
        // leave it stored. The refusal text is taken from reason first, then error, then the word
        // "refused". Only the rows with the reason account_deleted or session_revoked set the
        // declined flag.
        QTest::addRow("401 account_deleted") << 401 << QByteArray(R"({"reason":"account_deleted"})")
                                             << Result::refused("account_deleted") << true << true << 1;
        QTest::addRow("401 session_revoked")
            << 401 << QByteArray(R"({"reason":"session_revoked","error":"x"})")
            << Result::refused("session_revoked") << true << true << 1;
        QTest::addRow("401 error text, no reason") << 401 << QByteArray(R"({"error":"token_expired"})")
                                                   << Result::refused("token_expired") << true << false << 1;
        QTest::addRow("400 with neither")
            << 400 << QByteArray("not json") << Result::refused("refused") << true << false << 1;
        QTest::addRow("403 without error")
            << 403 << QByteArray("{}") << Result::failed("The account service answered 403") << false << false
            << 0;
        QTest::addRow("500 with error") << 500 << QByteArray(R"({"error":"Try later"})")
                                        << Result::failed("Try later") << false << false << 0;
        QTest::addRow("200 without account_token")
            << 200 << QByteArray(R"({"email":"x@example.com"})")
            << Result::failed("The account service answered 200") << false << false << 0;
    }
    void renewalAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Result, expected);
        QFETCH(bool, signedOut);
        QFETCH(bool, declined);
        QFETCH(int, notices);
        // An hour of remaining life keeps the token outside the one-minute expiry margin, so the
        // call reaches the server.
        const QString token = test::accountToken({{"iat", 1}, {"exp", renewNow.toSecsSinceEpoch() + 3600}});
        KestranoPro::storeSignIn({{"account_token", token}, {"email", "a@example.com"}, {"sync_token", "sy"}},
                                 std::nullopt);
        // Storing the sign-in queues a change notice of its own. It has to be delivered before the
        // spy is attached, or it would be counted as the renewal's.
        test::drainMain();
        m_server.on("POST", renewPath, FakeReply::json(body, status));
        QSignalSpy changed(&KestranoAccountEvents::shared(), &KestranoAccountEvents::accountDidChange);
        const int before = m_server.requests().size();
        std::optional<Result> got;
        // Starts at -1, a count the spy cannot give, so it cannot be mistaken for zero notices.
        int noticesAtAnswer = -1;
        KestranoPro::renewToken([&](const Result &r) {
            got = r;
            noticesAtAnswer = changed.count();
        });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        test::drainMain();
        QCOMPARE(*got, expected);
        QCOMPARE(changed.count(), notices);
        QCOMPARE(noticesAtAnswer, notices); // observers of the notice ran before the waiters
        QCOMPARE(KestranoPro::token().has_value(), !signedOut);
        QCOMPARE(KestranoPro::syncToken().has_value(), !signedOut);
        QCOMPARE(Defaults::standard().boolOr(QString::fromLatin1(KestranoPro::declinedDefaultsKey), false),
                 declined);

        const QList<test::RecordedRequest> sent = m_server.requests().mid(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().path, renewPath);
        QCOMPARE(sent.first().headers.value("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
                 (QJsonObject{{"app", "tessel-calendar"}}));
    }

    // A renewal is narrower than a sign-in: the reply has no sync token, yet the stored one stays,
    // and no account change is announced even though the email differs.
    void successReplacesTokenAndEmailOnly()
    {
        const QString token = test::accountToken({{"iat", 1}});
        KestranoPro::storeSignIn({{"account_token", token}, {"email", "a@example.com"}, {"sync_token", "sy"}},
                                 std::nullopt);
        test::drainMain();
        const QString fresh = test::accountToken({{"iat", 2}});
        m_server.on(
            "POST", renewPath,
            FakeReply::json(
                QJsonDocument(QJsonObject{{"account_token", fresh}, {"email", "b@example.com"}}).toJson()));
        QSignalSpy changed(&KestranoAccountEvents::shared(), &KestranoAccountEvents::accountDidChange);
        std::optional<Result> got;
        KestranoPro::renewToken([&](const Result &r) { got = r; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        test::drainMain();
        QCOMPARE(*got, Result::renewed());
        QCOMPARE(KestranoPro::token(), fresh);
        QCOMPARE(KestranoPro::email(), QStringLiteral("b@example.com"));
        QCOMPARE(KestranoPro::syncToken(), QStringLiteral("sy"));
        QCOMPARE(changed.count(), 0);
    }

    void transportErrorFails()
    {
        KestranoPro::storeSignIn({{"account_token", test::accountToken({{"iat", 1}})}}, std::nullopt);
        auto *gone = new test::FakeServer;
        const QString address = gone->baseUrl();
        delete gone; // nothing listens there any more
        KestranoPro::setHub(address);
        std::optional<Result> got;
        KestranoPro::renewToken([&](const Result &r) { got = r; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        // The hub setting is shared by the whole run, so it goes back before the remaining checks,
        // which return from the function when they fail.
        KestranoPro::setHub(m_server.baseUrl());
        QCOMPARE(got->kind, Result::Kind::failed);
        QVERIFY(!got->text.isEmpty());
        QVERIFY(KestranoPro::token());
    }

    // Two ways to the same answer: an empty keychain, and a token with 30 seconds left, which
    // falls inside the one-minute margin and is treated as absent. For the second, the unchanged
    // request count shows that nothing was sent.
    void noTokenOrOneAboutToExpireIsNotSignedIn()
    {
        std::optional<Result> got;
        KestranoPro::renewToken([&](const Result &r) { got = r; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QCOMPARE(*got, Result::notSignedIn());
        KestranoPro::storeSignIn(
            {{"account_token", test::accountToken({{"exp", renewNow.toSecsSinceEpoch() + 30}})}},
            std::nullopt);
        got.reset();
        const int before = m_server.requests().size();
        KestranoPro::renewToken([&](const Result &r) { got = r; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QCOMPARE(*got, Result::notSignedIn());
        QCOMPARE(m_server.requests().size(), before);
    }

    void concurrentCallsShareOneRequestInCallOrder_data()
    {
        QTest::addColumn<int>("callers");
        QTest::addRow("two") << 2;
        QTest::addRow("fifty") << 50;
    }
    void concurrentCallsShareOneRequestInCallOrder()
    {
        QFETCH(int, callers);
        KestranoPro::storeSignIn({{"account_token", test::accountToken({{"iat", 1}})}}, std::nullopt);
        const QString fresh = test::accountToken({{"iat", 3}});
        FakeReply slow = FakeReply::json(QJsonDocument(QJsonObject{{"account_token", fresh}}).toJson());
        // The 200 ms delay keeps the first request open while the loop adds the other callers.
        slow.delayMs = 200;
        m_server.on("POST", renewPath, slow);
        const int before = m_server.requests().size();
        QList<int> order;
        QList<Result> results;
        for (int i = 0; i < callers; ++i)
            KestranoPro::renewToken([&order, &results, i](const Result &r) {
                order << i;
                results << r;
            });
        QVERIFY(test::waitUntil([&] { return order.size() == callers; }));
        // Waits past the last answer so that a second request sent late would still be counted.
        QTest::qWait(100);
        QCOMPARE(m_server.requests().size() - before, 1);
        QList<int> expected;
        for (int i = 0; i < callers; ++i)
            expected << i;
        QCOMPARE(order, expected);
        QVERIFY(std::all_of(results.begin(), results.end(),
                            [](const Result &r) { return r == Result::renewed(); }));
        QCOMPARE(KestranoPro::token(), fresh);
    }

    void signOutMidFlightStoresAndDeletesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Result>("expected");
        QTest::addRow("200 arrives after a sign-out")
            << 200 << Result::failed("The sign-in changed while renewing; nothing was saved");
        QTest::addRow("401 arrives after a new sign-in")
            << 401 << Result::failed("The sign-in changed while renewing");
    }
    // A reply that belongs to an ended session must change nothing. The request goes out with one
    // token, the session changes while the server holds its answer back, and the reply then meets
    // a store that no longer has that token.
    void signOutMidFlightStoresAndDeletesNothing()
    {
        QFETCH(int, status);
        QFETCH(Result, expected);
        KestranoPro::storeSignIn({{"account_token", test::accountToken({{"iat", 1}})}}, std::nullopt);
        // The body carries both a new token and a reason, so the 200 has something it could save
        // and the 401 something it could act on.
        FakeReply slow =
            FakeReply::json(QJsonDocument(QJsonObject{{"account_token", test::accountToken({{"iat", 9}})},
                                                      {"reason", "revoked"}})
                                .toJson(),
                            status);
        slow.delayMs = 300;
        m_server.on("POST", renewPath, slow);
        const int before = m_server.requests().size();
        std::optional<Result> got;
        KestranoPro::renewToken([&](const Result &r) { got = r; });
        // Signing out before the request has reached the server would be a different case, so the
        // test first waits for it to be recorded.
        QVERIFY(m_server.waitForRequests(before + 1));
        KestranoPro::signOut();
        const QString newer = test::accountToken({{"iat", 5}});
        if (status == 401) KestranoPro::storeSignIn({{"account_token", newer}}, std::nullopt);
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QCOMPARE(*got, expected);
        // After the 401 the newer sign-in must survive the refusal of the older token. After the
        // 200 the keychain itself is searched, so a saved item could not be hidden by token().
        if (status == 401)
            QCOMPARE(KestranoPro::token(), newer);
        else
            QVERIFY(!m_keychain->find(KestranoPro::service(), QStringLiteral("token")));
    }

    void renewIfOlderAnswersAtOnceForAYoungToken()
    {
        KestranoPro::storeSignIn(
            {{"account_token", test::accountToken({{"iat", renewNow.toSecsSinceEpoch() - 600}})}},
            std::nullopt);
        const int before = m_server.requests().size();
        std::optional<Result> got;
        // The token is 600 seconds old, younger than 3600, so the answer is "renewed" without a
        // request.
        KestranoPro::renewIfOlder(3600, [&](const Result &r) { got = r; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QCOMPARE(*got, Result::renewed());
        QTest::qWait(50);
        QCOMPARE(m_server.requests().size(), before);
        // Older than asked: a real renewal.
        got.reset();
        // 600 seconds is more than 60, so a request goes out. It meets the 500 from init(), so
        // only the request count is compared.
        KestranoPro::renewIfOlder(60, [&](const Result &r) { got = r; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QCOMPARE(m_server.requests().size(), before + 1);
    }

    void freshnessCheck_data()
    {
        QTest::addColumn<std::optional<double>>("age");
        QTest::addColumn<qint64>("issuedAgo");
        QTest::addColumn<int>("requests");
        // Having no limit switches the check off however old the token is, here ten times 604800
        // seconds. The other rows sit on either side of the inclusive limit.
        QTest::addRow("switched off") << std::optional<double>() << qint64(10 * 604800) << 0;
        QTest::addRow("exactly seven days old") << std::optional<double>(604800) << qint64(604800) << 1;
        QTest::addRow("a second younger") << std::optional<double>(604800) << qint64(604799) << 0;
    }
    void freshnessCheck()
    {
        QFETCH(std::optional<double>, age);
        QFETCH(qint64, issuedAgo);
        QFETCH(int, requests);
        KestranoPro::setAutoRenewAge(age);
        KestranoPro::storeSignIn(
            {{"account_token", test::accountToken({{"iat", renewNow.toSecsSinceEpoch() - issuedAgo}})}},
            std::nullopt);
        const int before = m_server.requests().size();
        KestranoPro::keepSignInFresh();
        KestranoPro::keepSignInFresh(); // in flight: the second check does nothing
        // keepSignInFresh() takes no callback to wait for, so a fixed wait gives a request time to
        // arrive.
        QTest::qWait(300);
        QCOMPARE(m_server.requests().size() - before, requests);
    }

private:
    test::TempHome m_home;
    test::FakeServer m_server;
    std::shared_ptr<MemoryKeychain> m_keychain;
};

QTEST_MAIN(tst_KestranoRenewal)
#include "tst_KestranoRenewal.moc"

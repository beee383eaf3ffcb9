/*
 * Drives the browser sign-in from the first call to the stored token, with a local server, a fake
 * browser and a fake sheet in place of the real ones. A test starts a sign-in, reads the state
 * from the address the browser or sheet was given, hands back a return URL and waits for the
 * answer. A return that fits leads to a POST to the token path, and the reply's body decides
 * between token and error. The pending attempt, the overrides and the desktop's scheme handler
 * outlive a single test, so `init` resets the common part and tests that change more put it back.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoSchemeReturn.h"
#include "platform/AppInfo.h"
#include "platform/Defaults.h"
#include "support/FakeBrowser.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

using namespace tessel;
using test::FakeReply;

namespace {
const QString tokenPath = QStringLiteral("/native/token");

// What a completion delivered. `called` is kept apart because a cancelled or retired sign-in
// answers with neither token nor error, which would otherwise look like no answer yet.
struct Answer
{
    bool called = false;
    std::optional<QString> token;
    std::optional<QString> error;
};

// The completion writes through a reference, so the Answer has to live until the sign-in has ended
// or been retired.
KestranoPro::SignInCompletion recordInto(Answer &answer)
{
    return [&answer](std::optional<QString> token, std::optional<QString> error) {
        // A sign-in answers once. A second answer fails the test here and leaves before the first
        // one is overwritten.
        QVERIFY(!answer.called);
        answer.called = true;
        answer.token = token;
        answer.error = error;
    };
}

// A sheet that never shows anything: the test finishes it by hand.
struct FakeSheet
{
    QUrl url;
    QString scheme;
    bool ephemeral = false;
    // What `start` reports; false plays a window that could not be opened.
    bool startResult = true;
    int started = 0;
    int cancelled = 0;
    // The kit's own callback, which a test calls to end the sheet. It is kept outside the session,
    // so it can still be called after the kit has let the session go.
    WebAuthSession::Completion completion;
};

// The kit owns the session, while everything it records goes into the test's FakeSheet, which
// outlives it.
class FakeWebAuthSession : public WebAuthSession
{
public:
    explicit FakeWebAuthSession(FakeSheet *sheet) : m_sheet(sheet) {}
    bool start() override
    {
        ++m_sheet->started;
        return m_sheet->startResult;
    }
    // Only counts. It does not report an ending, so a test decides itself whether a late one
    // follows the cancel.
    void cancel() override { ++m_sheet->cancelled; }

private:
    // Not owned. `init` assigns a new value to the same object, so the address stays good from
    // test to test.
    FakeSheet *m_sheet;
};
} // namespace

// Captures what the program asks the desktop to open.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by name through QDesktopServices, so a rename has to be made in the string given to
    // `setUrlHandler` too.
    void open(const QUrl &url) { opened << url; }
};

// The browser sign-in: PKCE, the authorize address, the URL-scheme return, the sheet and the exchange.
class tst_KestranoBrowserSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listening());
        test::useCalendarAccount(m_server.baseUrl());
        // From here on, http addresses opened through QDesktopServices land in `m_browser` and no
        // real browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        installFakeSheet();
        // The desktop hands "tesselcalendar:" to an entry that runs this program.
        QFile entry(m_home.file(QStringLiteral("home/.local/share/applications/tessel-test.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // Exec names the running test binary, which is how the desktop's choice of this entry can
        // be recognised as a return to this program. The MimeType line is what offers the entry
        // for the scheme.
        entry.write("[Desktop Entry]\nType=Application\nName=Tessel test\nExec=" +
                    QCoreApplication::applicationFilePath().toUtf8() +
                    " %u\nMimeType=x-scheme-handler/tesselcalendar;\n");
        entry.close();
        // And another program that could take it.
        QFile other(m_home.file(QStringLiteral("home/.local/share/applications/other-app.desktop")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
                    "MimeType=x-scheme-handler/tesselcalendar;\n");
        other.close();
        handOverScheme(true);
    }
    // The handler is a member of this object, so Qt has to forget it before the object is
    // destroyed.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void init()
    {
        // Runs what the previous test left queued before the keychain and the fakes are replaced,
        // so that none of it reaches the new ones.
        test::drainMain();
        m_keychain = test::freshKeychain();
        // Tests that override the app's claims do not undo it themselves; it happens here.
        AppInfo::clearOverrides();
        KestranoPro::setBrowserReturnWired(true);
        m_browser.opened.clear();
        m_opener.clear();
        m_opener.setEnding(test::FakeBrowser::Ending::opens);
        // Also forgets the last completion, the counters and a `startResult` set to false.
        m_sheet = FakeSheet();
        // The usual reply. Tests that need another one replace it for the same path, and the next
        // `init` brings this one back.
        m_server.on("POST", tokenPath,
                    FakeReply::json(R"({"account_token":"acct.s","email":"ada@example.com"})"));
    }

    void pkce()
    {
        QSet<QString> seen;
        for (int i = 0; i < 20; ++i) {
            const QString verifier = KestranoPro::pkceVerifier();
            // 43 is the shortest verifier RFC 7636 allows, and the length of 32 bytes in base64
            // without padding.
            QCOMPARE(verifier.size(), 43);
            QVERIFY(!verifier.contains(QLatin1Char('+')) && !verifier.contains(QLatin1Char('/')) &&
                    !verifier.contains(QLatin1Char('=')));
            const QString challenge = KestranoPro::pkceChallenge(verifier);
            // A SHA-256 digest has 256 bits; at 6 bits a character that is 42.67, so 43 characters
            // once the padding is dropped.
            QCOMPARE(challenge.size(), 43);
            QVERIFY(!challenge.contains(QLatin1Char('+')) && !challenge.contains(QLatin1Char('/')) &&
                    !challenge.contains(QLatin1Char('=')));
            seen.insert(verifier);
        }
        // The set drops duplicates, so 20 entries mean that no verifier came twice.
        QCOMPARE(seen.size(), 20);
        // RFC 7636 appendix B.
        QCOMPARE(KestranoPro::pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    // `tail` is what follows the four fixed items. Google is passed on as a provider, link and
    // password as a door, and a passkey gives the same address as no method at all.
    void authorizeQuery_data()
    {
        QTest::addColumn<std::optional<KestranoSignInMethod>>("method");
        QTest::addColumn<QStringList>("tail");
        QTest::addRow("no method ends with the challenge method")
            << std::optional<KestranoSignInMethod>() << QStringList{"code_challenge_method=S256"};
        QTest::addRow("passkey adds no hint")
            << std::optional(KestranoSignInMethod::passkey) << QStringList{"code_challenge_method=S256"};
        QTest::addRow("google") << std::optional(KestranoSignInMethod::google)
                                << QStringList{"code_challenge_method=S256", "provider=google"};
        QTest::addRow("link") << std::optional(KestranoSignInMethod::link)
                              << QStringList{"code_challenge_method=S256", "door=link"};
        QTest::addRow("password") << std::optional(KestranoSignInMethod::password)
                                  << QStringList{"code_challenge_method=S256", "door=password"};
    }
    void authorizeQuery()
    {
        QFETCH(std::optional<KestranoSignInMethod>, method);
        QFETCH(QStringList, tail);
        const auto url = KestranoPro::authorizeURL(QStringLiteral("ST"), QStringLiteral("ver"), method);
        QVERIFY(url);
        QCOMPARE(url->path(), QStringLiteral("/native/authorize"));
        QList<QPair<QString, QString>> items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
        QStringList names;
        for (const auto &item : items)
            names << item.first + QLatin1Char('=') + item.second;
        // The comparison covers the order of the first four items as well as their values.
        QCOMPARE(names.mid(0, 4),
                 (QStringList{"app=tessel-calendar", "callback=tesselcalendar://auth", "state=ST",
                              "code_challenge=" + KestranoPro::pkceChallenge("ver")}));
        // The whole remainder is compared, so an extra item at the end fails too.
        QCOMPARE(names.mid(4), tail);
    }

    // The full way round: the opened address gives the state, the return brings state and code,
    // and the exchange sends the code with the verifier that belongs to the challenge in the
    // address.
    void schemeReturnSignsIn()
    {
        Answer answer;
        KestranoPro::signIn(nullptr, KestranoSignInMethod::google, recordInto(answer));
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() == 1; }, 30000));
        QCOMPARE(m_sheet.started, 0);
        const QUrlQuery query(m_opener.opened().first());
        const QString state = query.queryItemValue(QStringLiteral("state"));
        // 36 characters in capitals, the length of a UUID written with its hyphens and without
        // braces.
        QCOMPARE(state.size(), 36);
        QCOMPARE(state, state.toUpper());
        QCOMPARE(query.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
        // Scheme and host compare without letter case; the path is not looked at.
        QVERIFY(KestranoPro::handleBrowserCallback(
            QUrl(QStringLiteral("TESSELCALENDAR://AUTH/any?state=") + state + QStringLiteral("&code=c1"))));
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        QCOMPARE(answer.token, QStringLiteral("acct.s"));
        QVERIFY(!answer.error);
        // The answer alone would not show that the token was kept, so it is read back through the
        // kit.
        QCOMPARE(KestranoPro::token(), QStringLiteral("acct.s"));

        // The server is shared by all tests, so the newest request is the one just made.
        const auto sent = m_server.requestsTo(tokenPath).last();
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        QCOMPARE(body.value("code").toString(), QStringLiteral("c1"));
        QCOMPARE(body.value("app").toString(), QStringLiteral("tessel-calendar"));
        const QString verifier = body.value("code_verifier").toString();
        QCOMPARE(verifier.size(), 43);
        // The address carried only the hash and the exchange carries the plain verifier. Hashing
        // the latter again shows that both belong to the same attempt.
        QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge")),
                 QString::fromLatin1(
                     QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
        // A repeated return finds no attempt: swallowed, and said to be so.
        const int exchanges = m_server.requestsTo(tokenPath).size();
        QCOMPARE(KestranoPro::takeBrowserCallback(QUrl(QStringLiteral("tesselcalendar://auth?state=") +
                                                       state + QStringLiteral("&code=c1"))),
                 KestranoBrowserSignIn::Return::nothingPending);
        // Leaves time for a second exchange to arrive, so that the unchanged count means
        // something.
        QTest::qWait(50);
        QCOMPARE(m_server.requestsTo(tokenPath).size(), exchanges);
    }

    // %1 stands for the live state, which is known only once the address has been opened. A state
    // that does not match is `otherAttempt`, whatever else the URL holds; a matching state without
    // a usable code is `incomplete`.
    void returnsThatLeaveTheAttemptPending_data()
    {
        using Return = KestranoBrowserSignIn::Return;
        QTest::addColumn<QString>("query");
        QTest::addColumn<Return>("taken");
        QTest::addRow("wrong state") << QStringLiteral("state=WRONG&code=c") << Return::otherAttempt;
        QTest::addRow("empty code") << QStringLiteral("state=%1&code=") << Return::incomplete;
        QTest::addRow("no code") << QStringLiteral("state=%1") << Return::incomplete;
        QTest::addRow("no state") << QStringLiteral("code=c") << Return::otherAttempt;
        QTest::addRow("second state item counts for nothing")
            << QStringLiteral("state=WRONG&state=%1&code=c") << Return::otherAttempt;
    }
    void returnsThatLeaveTheAttemptPending()
    {
        QFETCH(QString, query);
        QFETCH(KestranoBrowserSignIn::Return, taken);
        Answer answer;
        KestranoPro::signInInBrowserByScheme(std::nullopt, recordInto(answer));
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() == 1; }));
        const QString state = QUrlQuery(m_opener.opened().last()).queryItemValue(QStringLiteral("state"));
        const int exchanges = m_server.requestsTo(tokenPath).size();
        const QUrl url(QStringLiteral("tesselcalendar://auth?") +
                       QString(query).replace(QStringLiteral("%1"), state));
        // Taken as this application's return (nothing else is offered it), yet said not to carry the code.
        QVERIFY(KestranoPro::handleBrowserCallback(url));
        // The same URL is offered a second time and still finds the attempt, so the first offer
        // did not use it up.
        QCOMPARE(KestranoPro::takeBrowserCallback(url), taken);
        QTest::qWait(50);
        QVERIFY(!answer.called);
        QCOMPARE(m_server.requestsTo(tokenPath).size(), exchanges);
        // The right return afterwards still completes.
        QCOMPARE(KestranoPro::takeBrowserCallback(QUrl(QStringLiteral("tesselcalendar://auth?state=") +
                                                       state + QStringLiteral("&code=ok"))),
                 KestranoBrowserSignIn::Return::codeTaken);
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        QCOMPARE(answer.token, QStringLiteral("acct.s"));
    }

    // False tells the caller that the URL is not a sign-in return. The second row shows that the
    // scheme is not enough: the host has to be "auth" as well.
    void urlsThatAreNotTheReturn_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addRow("https address") << QUrl(QStringLiteral("https://example.com/auth?state=S&code=c"));
        QTest::addRow("another host under the scheme")
            << QUrl(QStringLiteral("tesselcalendar://open?path=/x"));
        QTest::addRow("no scheme") << QUrl(QStringLiteral("auth?state=S"));
    }
    void urlsThatAreNotTheReturn()
    {
        QFETCH(QUrl, url);
        QVERIFY(!KestranoPro::handleBrowserCallback(url));
    }

    void aNewSignInRetiresThePendingOne()
    {
        Answer first;
        Answer second;
        KestranoPro::signInInBrowserByScheme(std::nullopt, recordInto(first));
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() == 1; }));
        KestranoPro::signInInBrowserByScheme(std::nullopt, recordInto(second));
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() == 2; }));
        QVERIFY(test::waitUntil([&] { return first.called; }));
        // Being replaced is not an error to show anyone, so the first sign-in is answered with
        // nothing at all.
        QVERIFY(!first.token && !first.error);
        QVERIFY(!second.called);
        // The last opened address belongs to the second sign-in; the first one's state would no
        // longer match.
        const QString state = QUrlQuery(m_opener.opened().last()).queryItemValue(QStringLiteral("state"));
        QVERIFY(KestranoPro::handleBrowserCallback(
            QUrl(QStringLiteral("tesselcalendar://auth?state=") + state + QStringLiteral("&code=c"))));
        QVERIFY(test::waitUntil([&] { return second.called; }));
        QCOMPARE(second.token, QStringLiteral("acct.s"));
    }

    // The body decides, not the status: a 500 with a token signs in. An empty token counts as
    // none, an error that is not text falls back to the general sentence, and an array is valid
    // JSON but not the object that is needed.
    void exchangeAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error");
        QTest::addRow("500 with a token is stored")
            << 500 << QByteArray(R"({"account_token":"t500.s"})") << QStringLiteral("t500.s") << QString();
        QTest::addRow("empty token falls to the error")
            << 200 << QByteArray(R"({"account_token":"","error":"Code used"})") << QString()
            << QStringLiteral("Code used");
        QTest::addRow("no token, no error") << 400 << QByteArray(R"({"error":7})") << QString()
                                            << QStringLiteral("The account service refused the sign-in");
        QTest::addRow("not JSON") << 200 << QByteArray("<html>") << QString()
                                  << QStringLiteral("The account service returned an unreadable response");
        QTest::addRow("JSON array") << 200 << QByteArray("[]") << QString()
                                    << QStringLiteral("The account service returned an unreadable response");
    }
    void exchangeAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, token);
        QFETCH(QString, error);
        m_server.on("POST", tokenPath, FakeReply::json(body, status));
        Answer answer;
        // No verifier is given here, and the check at the end expects the field to be left out of
        // the request altogether.
        KestranoPro::exchange(QStringLiteral("c"), std::nullopt, KestranoPro::beginAuthAttempt(),
                              recordInto(answer));
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        // An absent value and an empty one look the same here, which is why the rows write
        // QString() for "none".
        QCOMPARE(answer.token.value_or(QString()), token);
        QCOMPARE(answer.error.value_or(QString()), error);
        const QJsonObject sent = QJsonDocument::fromJson(m_server.requestsTo(tokenPath).last().body).object();
        QVERIFY(!sent.contains("code_verifier"));
    }

    void exchangeTransportError()
    {
        // Started and deleted again only to get an address on which nothing listens any more.
        auto *gone = new test::FakeServer;
        KestranoPro::setHub(gone->baseUrl());
        delete gone;
        Answer answer;
        KestranoPro::exchange(QStringLiteral("c"), QStringLiteral("v"), KestranoPro::beginAuthAttempt(),
                              recordInto(answer));
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        // Put back before the last checks, because a failing QVERIFY returns at once and would
        // skip anything after it.
        KestranoPro::setHub(m_server.baseUrl());
        QVERIFY(!answer.token);
        QVERIFY(answer.error && !answer.error->isEmpty());
    }

    void signOutBeforeTheTokenReplyMakesItStale()
    {
        FakeReply slow = FakeReply::json(R"({"account_token":"late.s"})");
        // The delay leaves room for the sign-out between the request and its reply.
        slow.delayMs = 300;
        m_server.on("POST", tokenPath, slow);
        Answer answer;
        KestranoPro::signInInBrowserByScheme(std::nullopt, recordInto(answer));
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() == 1; }));
        const QString state = QUrlQuery(m_opener.opened().last()).queryItemValue(QStringLiteral("state"));
        const int before = m_server.requests().size();
        QVERIFY(KestranoPro::handleBrowserCallback(
            QUrl(QStringLiteral("tesselcalendar://auth?state=") + state + QStringLiteral("&code=c"))));
        // The server must have the request first. A sign-out before that would end the attempt
        // without an exchange, which is a different case.
        QVERIFY(m_server.waitForRequests(before + 1));
        KestranoPro::signOut();
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        QVERIFY(!answer.token && !answer.error);
        // The late reply did carry a token; it must not have been stored after the sign-out.
        QVERIFY(!KestranoPro::token());
    }

    // The wiring is looked at first: without it the sheet is used, whatever the other two say.
    // With it, the browser returns by scheme only if the app claims the scheme and the desktop
    // hands it back; if either fails, the return goes to loopback.
    void pathChoice_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("claimed");
        QTest::addColumn<bool>("handedBack");
        QTest::addColumn<QString>("path");
        QTest::addRow("wired, claimed, handed back: browser") << true << true << true << "scheme";
        QTest::addRow("not wired: sheet") << false << true << true << "sheet";
        QTest::addRow("scheme not claimed: loopback") << true << false << true << "loopback";
        QTest::addRow("desktop hands it to another program: loopback") << true << true << false << "loopback";
    }
    void pathChoice()
    {
        QFETCH(bool, wired);
        QFETCH(bool, claimed);
        QFETCH(bool, handedBack);
        QFETCH(QString, path);
        KestranoPro::setBrowserReturnWired(wired);
        // Replaces the claimed schemes with a foreign one, so the app no longer claims its own.
        if (!claimed)
            AppInfo::setOverride(QStringLiteral("CFBundleURLTypes"),
                                 QJsonArray{QJsonObject{{"CFBundleURLSchemes", QJsonArray{"other"}}}});
        handOverScheme(handedBack);
        // Remembered for this hub and product together, and forgotten again at the end so that
        // later tests start without it.
        KestranoPro::rememberLoopbackAllowed(m_server.baseUrl(), QStringLiteral("tessel-calendar"));
        std::optional<bool> asked;
        // Asked before the sign-in, so that the desktop's answer is already known when
        // `callbackSchemeRegistered` is read and the path is chosen.
        KestranoSchemeReturn::ask([&](bool back) { asked = back; });
        QVERIFY(test::waitUntil([&] { return asked.has_value(); }, 30000));
        const bool registered = claimed && handedBack;
        QCOMPARE(*asked, registered);
        QCOMPARE(KestranoPro::callbackSchemeRegistered(), registered);
        // A tab needs both. In the row with the sheet the scheme is registered, but the missing
        // wiring alone turns this to false.
        QCOMPARE(KestranoPro::prefersBrowserTab(wired, registered), wired && registered);
        Answer answer;
        KestranoPro::signIn(nullptr, recordInto(answer));
        // Waits for either way out, the browser or the sheet; the next line tells which one it
        // was.
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() + m_sheet.started > 0; }));
        QCOMPARE(m_sheet.started, path == QLatin1String("sheet") ? 1 : 0);
        if (path == QLatin1String("sheet")) {
            QVERIFY(m_sheet.ephemeral);
            QCOMPARE(m_sheet.scheme, QStringLiteral("tesselcalendar"));
            QVERIFY(KestranoPro::sheetIsLive());
            // The `true` marks an ending by the person, which is answered without an error text.
            m_sheet.completion(std::nullopt, WebAuthSession::Error{true, {}});
            QVERIFY(test::waitUntil([&] { return answer.called; }));
            QVERIFY(!KestranoPro::sheetIsLive());
        } else {
            QCOMPARE(m_opener.opened().size(), 1);
            // The return comes back to this program through its scheme, else to a listener on loopback.
            const QString callback = QUrlQuery(m_opener.opened().first())
                                         .queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded);
            if (path == QLatin1String("scheme"))
                QCOMPARE(callback, QStringLiteral("tesselcalendar://auth"));
            else
                QVERIFY2(callback.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(callback));
        }
        // The browser paths are still pending here. Retiring them and draining the queue delivers
        // their last answer while the local `answer` still exists.
        KestranoPro::retireBrowserAttempt();
        KestranoPro::forgetLoopbackAllowed();
        handOverScheme(true);
        test::drainMain();
    }

    // The browser-only sign-in asks the desktop the same question: a return the desktop would hand to
    // another program comes back on loopback instead.
    void browserOnlySignInTakesTheReturnWhereItComes_data()
    {
        QTest::addColumn<bool>("handedBack");
        QTest::addColumn<bool>("known");
        QTest::addRow("handed back, asked now") << true << false;
        QTest::addRow("handed to another program, asked now") << false << false;
        QTest::addRow("handed to another program, known from before") << false << true;
    }
    void browserOnlySignInTakesTheReturnWhereItComes()
    {
        QFETCH(bool, handedBack);
        QFETCH(bool, known);
        handOverScheme(handedBack);
        KestranoPro::rememberLoopbackAllowed(m_server.baseUrl(), QStringLiteral("tessel-calendar"));
        // Drops what earlier tests learnt, so that the rows asked now really make the sign-in put
        // the question to the desktop.
        KestranoSchemeReturn::forget();
        // These rows ask beforehand, and the sign-in then starts with the answer already known.
        if (known) {
            std::optional<bool> asked;
            KestranoSchemeReturn::ask([&](bool back) { asked = back; });
            QVERIFY(test::waitUntil([&] { return asked.has_value(); }, 30000));
            QCOMPARE(*asked, handedBack);
        }
        const qsizetype before = m_opener.opened().size();
        Answer answer;
        KestranoPro::signInInBrowser(std::nullopt, recordInto(answer));
        // The long limit leaves room for the desktop's answer, which the sign-in may need before
        // it opens an address.
        QVERIFY(test::waitUntil([&] { return m_opener.opened().size() > before; }, 30000));
        QCOMPARE(m_opener.opened().size(), before + 1);
        QCOMPARE(m_sheet.started, 0);
        const QString callback = QUrlQuery(m_opener.opened().last())
                                     .queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded);
        if (handedBack)
            QCOMPARE(callback, QStringLiteral("tesselcalendar://auth"));
        else
            QVERIFY2(callback.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(callback));
        // Opening the page is not an ending: the attempt waits for its return and is retired
        // below.
        QVERIFY(!answer.called);
        KestranoPro::retireBrowserAttempt();
        KestranoPro::forgetLoopbackAllowed();
        handOverScheme(true);
        test::drainMain();
    }

    // `ending` picks the case in the switch below. Only closing the sheet ends without token and
    // error. A wrong state or an empty code ends the sign-in here with a sentence, whereas the
    // same return through the URL scheme leaves the attempt waiting.
    void sheetEndings_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error");
        QTest::addRow("person closes the sheet") << 0 << QString() << QString();
        QTest::addRow("another error") << 1 << QString() << QStringLiteral("The network went away");
        QTest::addRow("no callback URL") << 2 << QString() << QStringLiteral("Sign-in did not complete");
        QTest::addRow("wrong state") << 3 << QString() << QStringLiteral("Sign-in could not be verified");
        QTest::addRow("empty code") << 4 << QString() << QStringLiteral("Sign-in could not be verified");
        QTest::addRow("right state and code") << 5 << QStringLiteral("acct.s") << QString();
    }
    void sheetEndings()
    {
        QFETCH(int, ending);
        QFETCH(QString, token);
        QFETCH(QString, error);
        KestranoPro::setBrowserReturnWired(false);
        Answer answer;
        KestranoPro::signIn(nullptr, recordInto(answer));
        // Compared without waiting: on this path the sheet is started before `signIn` returns.
        QCOMPARE(m_sheet.started, 1);
        const QString state = QUrlQuery(m_sheet.url).queryItemValue(QStringLiteral("state"));
        const QString back = QStringLiteral("tesselcalendar://auth?state=");
        switch (ending) {
        case 0:
            m_sheet.completion(std::nullopt, WebAuthSession::Error{true, {}});
            break;
        case 1:
            m_sheet.completion(std::nullopt, WebAuthSession::Error{false, "The network went away"});
            break;
        case 2:
            // Neither a URL nor an error, so the sentence has to come from the kit.
            m_sheet.completion(std::nullopt, std::nullopt);
            break;
        case 3:
            m_sheet.completion(QUrl(back + "OTHER&code=c"), std::nullopt);
            break;
        case 4:
            m_sheet.completion(QUrl(back + state + "&code="), std::nullopt);
            break;
        case 5:
            m_sheet.completion(QUrl(back + state + "&code=c"), std::nullopt);
            break;
        }
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        QCOMPARE(answer.token.value_or(QString()), token);
        QCOMPARE(answer.error.value_or(QString()), error);
    }

    // With the link method the sheet is not the only way back: a return through the URL scheme
    // completes the same attempt while the sheet is still up.
    void linkSheetAlsoTakesTheSchemeReturn()
    {
        KestranoPro::setBrowserReturnWired(false);
        Answer answer;
        KestranoPro::signIn(nullptr, KestranoSignInMethod::link, recordInto(answer));
        const QString state = QUrlQuery(m_sheet.url).queryItemValue(QStringLiteral("state"));
        QCOMPARE(QUrlQuery(m_sheet.url).queryItemValue(QStringLiteral("door")), QStringLiteral("link"));
        QVERIFY(KestranoPro::handleBrowserCallback(
            QUrl(QStringLiteral("tesselcalendar://auth?state=") + state + QStringLiteral("&code=mail"))));
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        QCOMPARE(answer.token, QStringLiteral("acct.s"));
        // The kit closes the sheet itself once the other way has brought the code.
        QCOMPARE(m_sheet.cancelled, 1);
        QVERIFY(!KestranoPro::sheetIsLive());
        // The sheet's own late ending is dropped by the once-only relay.
        m_sheet.completion(std::nullopt, WebAuthSession::Error{true, {}});
        // A second answer would fail inside `recordInto`, so it gets its chance to arrive before
        // the test ends.
        test::drainMain();
    }

    void sheetThatDoesNotStart()
    {
        KestranoPro::setBrowserReturnWired(false);
        m_sheet.startResult = false;
        Answer answer;
        KestranoPro::signIn(nullptr, KestranoSignInMethod::link, recordInto(answer));
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        QCOMPARE(answer.error, QStringLiteral("Could not open the sign-in window"));
        QVERIFY(!KestranoPro::sheetIsLive());
        // The link attempt went with it: a return now finds nothing pending.
        QVERIFY(
            KestranoPro::handleBrowserCallback(QUrl(QStringLiteral("tesselcalendar://auth?state=x&code=c"))));
    }

    // One sheet at a time: the data page answers false at once and leaves the running sign-in as
    // it is.
    void dataPageRefusesWhileASheetIsUp()
    {
        KestranoPro::setBrowserReturnWired(false);
        Answer answer;
        KestranoPro::signIn(nullptr, recordInto(answer));
        const int started = m_sheet.started;
        std::optional<bool> deleted;
        KestranoPro::openYourData(nullptr, [&](bool value) { deleted = value; });
        QVERIFY(test::waitUntil([&] { return deleted.has_value(); }));
        QCOMPARE(*deleted, false);
        QCOMPARE(m_sheet.started, started);
        // The refused page did not disturb the first sheet, which can still end its sign-in.
        m_sheet.completion(std::nullopt, WebAuthSession::Error{true, {}});
        QVERIFY(test::waitUntil([&] { return answer.called; }));
    }

    // Closing the sheet says nothing about what the person did on the page, so the kit learns of
    // the deletion from the renewal that follows.
    void dataPageLearnsOfADeletedAccount()
    {
        KestranoPro::storeSignIn({{"account_token", "acct.s"}}, std::nullopt);
        // The reason in the body marks the account as deleted; the kit then reports true and drops
        // the stored token.
        m_server.on("POST", QStringLiteral("/native/renew"),
                    FakeReply::json(R"({"reason":"account_deleted"})", 401));
        std::optional<bool> deleted;
        KestranoPro::openYourData(nullptr, [&](bool value) { deleted = value; });
        QCOMPARE(m_sheet.url.toString(),
                 m_server.baseUrl() + QStringLiteral("/account?app=tessel-calendar#data"));
        m_sheet.completion(std::nullopt, WebAuthSession::Error{true, {}});
        QVERIFY(test::waitUntil([&] { return deleted.has_value(); }));
        QCOMPARE(*deleted, true);
        QVERIFY(!KestranoPro::token());
    }

    void oneClickProblems()
    {
        // With the set-up's wiring and claims there is nothing to report.
        QVERIFY(KestranoPro::macOneClickProblems().isEmpty());
        KestranoPro::setBrowserReturnWired(false);
        AppInfo::setOverride(QStringLiteral("keychain-access-groups"), QJsonArray{"TEAM.com.x"});
        QCOMPARE(
            KestranoPro::macOneClickProblems(QStringLiteral("Other")),
            (QStringList{
                "browserReturnWired is false: Continue with Kestrano opens the sign-in sheet, which this "
                "system "
                "does not have",
                "Info.plist does not claim other://, so the browser cannot hand the code back",
                "the signature lacks the app.kestrano.keyring access group: no zero-click sign-in from the "
                "keyring"}));
    }

    void thisSystemsSheetNeverStarts()
    {
        // An empty factory brings back the system's own sheet, which does not start here and ends
        // like one that refused to.
        KestranoPro::setWebAuthSessionFactory({});
        KestranoPro::setBrowserReturnWired(false);
        Answer answer;
        KestranoPro::signIn(nullptr, recordInto(answer));
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        QCOMPARE(answer.error, QStringLiteral("Could not open the sign-in window"));
        QVERIFY(!KestranoPro::sheetIsLive());
        // `init` resets the fake sheet's record but not the factory, so the next tests need it
        // installed again.
        installFakeSheet();
    }

    // The launcher may report its failure immediately or only later; both have to end in the same
    // sentence and leave no attempt behind.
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
        Answer answer;
        KestranoPro::signInInBrowserByScheme(std::nullopt, recordInto(answer));
        QVERIFY(test::waitUntil([&] { return answer.called; }));
        QCOMPARE(answer.error, QStringLiteral("Could not open your browser"));
        // The browser was asked once; the failure does not lead to a second try.
        QCOMPARE(m_opener.opened().size(), 1);
        // Nothing is left pending.
        QVERIFY(
            KestranoPro::handleBrowserCallback(QUrl(QStringLiteral("tesselcalendar://auth?state=x&code=c"))));
    }

    void downloadMyDataOpensTheBrowser()
    {
        QVERIFY(KestranoPro::openDownloadMyData());
        // This page goes through QDesktopServices and so shows up in `m_browser`, while sign-in
        // addresses are recorded by `m_opener`.
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(m_server.baseUrl() + QStringLiteral("/account#data"))});
    }

    // The self-test returns its failures as text, so an empty list is a pass.
    void callbackSelftestPasses() { QCOMPARE(KestranoPro::browserCallbackSelftest(), QStringList()); }

    void unconfiguredKitTakesNoReturn()
    {
        const auto product = KestranoPro::configuredProduct();
        const auto scheme = KestranoPro::configuredUrlScheme();
        // The product stays and only the scheme is unset, which is enough for the kit to refuse a
        // return it would otherwise take.
        KestranoPro::restoreConfiguration(product, std::nullopt);
        QVERIFY(!KestranoPro::handleBrowserCallback(
            QUrl(QStringLiteral("tesselcalendar://auth?state=x&code=c"))));
        QVERIFY(!KestranoPro::callbackSchemeRegistered());
        // The self-test fills what is unset and puts it back.
        QCOMPARE(KestranoPro::browserCallbackSelftest(), QStringList());
        // Still unset, so the self-test took its own filling out again.
        QVERIFY(!KestranoPro::configuredUrlScheme());
        // The configuration belongs to the whole process, and the other tests rely on this scheme.
        KestranoPro::restoreConfiguration(product, scheme);
    }

private:
    // Names the desktop's handler of "tesselcalendar:": the test's own entry, or another program's.
    void handOverScheme(bool toThisProgram)
    {
        QFile file(m_home.file(QStringLiteral("home/.config/mimeapps.list")));
        // Truncated, so the file names one default handler and nothing from the call before.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[Default Applications]\nx-scheme-handler/tesselcalendar=") +
                   (toThisProgram ? "tessel-test.desktop" : "other-app.desktop") + "\n");
    }

    void installFakeSheet()
    {
        // Each new sheet writes over the same `m_sheet`, so a test sees the latest one. The
        // factory keeps a pointer to this object and works for as long as the object lives.
        KestranoPro::setWebAuthSessionFactory([this](const QUrl &url, const QString &scheme, bool ephemeral,
                                                     WebAuthSession::Completion completion) {
            m_sheet.url = url;
            m_sheet.scheme = scheme;
            m_sheet.ephemeral = ephemeral;
            m_sheet.completion = std::move(completion);
            return std::make_unique<FakeWebAuthSession>(&m_sheet);
        });
    }

    // Declared first, so the temporary home is there before the other members are built and goes
    // after them.
    test::TempHome m_home;
    test::FakeServer m_server;
    // Replaced with a fresh one by `init`, so no token carries over from one test to the next.
    std::shared_ptr<MemoryKeychain> m_keychain;
    BrowserCatcher m_browser;
    test::FakeBrowser m_opener;
    FakeSheet m_sheet;
};

QTEST_MAIN(tst_KestranoBrowserSignIn)
#include "tst_KestranoBrowserSignIn.moc"

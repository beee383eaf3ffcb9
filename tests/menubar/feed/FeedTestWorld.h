#pragma once

// The world of the feed's tests: a temporary home, an in-memory keychain, the hub and the web service
// as two fake servers on 127.0.0.1, an open account gate, an allowed session vault and a fixed clock.
// For the tests that launch the program itself: its environment and the account the web service holds.

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoSessionStore.h"
#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/Stats.h"
#include "kits/feedback/CalendarRecords.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/SessionVault.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>

namespace tessel::test {

// Where the feed reads its preferences and events and sends handled alerts, and the hub's hand-off.
inline const QString prefsPath = QStringLiteral("/api/calendar/prefs");
inline const QString eventsPath = QStringLiteral("/api/calendar/events");
inline const QString handledPath = QStringLiteral("/api/calendar/alerts/handled");
inline const QString handoffPath = QStringLiteral("/native/web-handoff");

inline void setTimeZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// A two-piece token "<base64url claims>.<signature>".
inline QString feedToken(const QJsonObject &claims)
{
    return QString::fromLatin1(
               QJsonDocument(claims)
                   .toJson(QJsonDocument::Compact)
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".c2ln");
}

// The newest diagnostics line, empty when there is none.
inline QString lastNote()
{
    const QStringList lines = Diag::lines();
    return lines.isEmpty() ? QString() : lines.last();
}

// The handled-alert keys waiting to be sent, as stored.
inline QStringList handledOutbox()
{
    QStringList keys;
    for (const QVariant &key :
         Defaults::standard().arrayValue(QStringLiteral("handledOutbox")).value_or(QVariantList()))
        keys << key.toString();
    return keys;
}

inline QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The environment of a program launched against `web` and `hub`, out of demo mode.
inline QProcessEnvironment feedLaunchEnvironment(const FakeServer &web, const FakeServer &hub)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSEL_WEB_URL"), web.baseUrl());
    env.insert(QStringLiteral("TESSEL_HUB_URL"), hub.baseUrl());
    env.remove(QStringLiteral("TC_DEMO"));
    return env;
}

// The account a launched program pulls once it has a session: its alerts' settings and one event.
inline void serveFeedAccount(FakeServer &web)
{
    web.on("GET", prefsPath, FakeReply::json(R"({"prefs":{"alerts":{"lead":2}}})"));
    web.on("GET", eventsPath,
           FakeReply::json(R"({"events":[{"id":"e1","title":"Standup","start":"2030-01-01T09:00:00Z"}]})"));
}

// 2025-03-14 10:00 UTC unless a test moves it.
inline QDateTime feedEpoch()
{
    return QDateTime(QDate(2025, 3, 14), QTime(10, 0), Qt::UTC);
}

class FeedWorld
{
public:
    static constexpr const char *keyringToken = "kes_keyring-token-1";

    FeedWorld()
        : keychain(
              std::make_shared<MemoryKeychain>(QStringLiteral("KESTRANO01.com.kestrano.tessel.calendar.mac")))
    {
        Keychain::setBackend(keychain);
        KestranoPro::forgetKeyringAccessGroupForTests();
        qputenv("TESSEL_WEB_URL", web.baseUrl().toUtf8());
        qputenv("TESSEL_HUB_URL", hub.baseUrl().toUtf8());
        KestranoAccountGate::openForTheRunningApp();
        menubar::SessionVault::allowed = true;
        CalendarRecords::clearRecorded();
        Stats::clearRecorded();
    }
    ~FeedWorld()
    {
        qunsetenv("TESSEL_WEB_URL");
        qunsetenv("TESSEL_HUB_URL");
    }

    void seedKeyring(const QString &token = QString::fromLatin1(keyringToken))
    {
        Keychain::add(KeychainItem{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"),
                                   QStringLiteral("KESTRANO01.app.kestrano.keyring")},
                      token.toUtf8());
    }
    void seedSession(const QString &token, const QString &email, double exp)
    {
        menubar::SessionVault::save(token, email, exp);
    }
    [[nodiscard]] double nowSeconds() const { return double(now.toMSecsSinceEpoch()) / 1000.0; }

    // The hub's hand-off and the web service's session answer a good trade.
    void goodTrade(const QString &sess = QStringLiteral("sess-1"),
                   const QString &email = QStringLiteral("a@b.example"))
    {
        hub.on("POST", handoffPath,
               FakeReply::json(jsonText({{QStringLiteral("sso_token"), QStringLiteral("sso-1")}})));
        web.on("POST", QStringLiteral("/auth/kestrano/keyring"),
               FakeReply::json(jsonText({{QStringLiteral("sess"), sess},
                                         {QStringLiteral("email"), email},
                                         {QStringLiteral("exp"), nowSeconds() + 86400}})));
    }
    void prefsAnswer(const QJsonObject &alerts, int status = 200)
    {
        web.on("GET", prefsPath,
               FakeReply::json(
                   jsonText({{QStringLiteral("prefs"), QJsonObject{{QStringLiteral("alerts"), alerts}}}}),
                   status));
    }
    void eventsAnswer(const QJsonArray &events, int status = 200, const QJsonObject &state = {})
    {
        QJsonObject body{{QStringLiteral("events"), events}};
        if (!state.isEmpty()) body.insert(QStringLiteral("state"), state);
        web.on("GET", eventsPath, FakeReply::json(jsonText(body), status));
    }

    // The web service answers the events request with no events, `delayMs` late.
    void eventsAnswerLate(int delayMs)
    {
        FakeReply slow = FakeReply::json(R"({"events":[]})");
        slow.delayMs = delayMs;
        web.on("GET", eventsPath, slow);
    }

    // Runs one cycle to its end.
    bool cycle(int timeoutMs = tessel::test::mustComeMs)
    {
        QSignalSpy finished(&feed, &menubar::CalendarFeed::cycleFinished);
        feed.refresh();
        return finished.wait(timeoutMs);
    }

    // Waits until the handled-alert pull a signed-in cycle starts beside itself has asked the web service:
    // on its way there it reads the session from the keychain more than once, after the cycle has ended.
    // False when it did not come.
    bool handledPulled(int timeoutMs = tessel::test::mustComeMs)
    {
        return QTest::qWaitFor([this] { return !web.requestsTo(handledPath).isEmpty(); }, timeoutMs);
    }

    TempHome home;
    std::shared_ptr<MemoryKeychain> keychain;
    FakeServer hub;
    FakeServer web;
    QDateTime now = feedEpoch();
    Clock::Override clock{[this] { return now; }};
    menubar::CalendarFeed feed;
};

// The browser's return as the account kit takes it: the hub's answer stored in the keychain on the
// keychain's worker (the account token first, then the shared keyring), then the sign-in ends on the
// main thread, signed in or with the kit's sentence for a sign-in the keyring did not keep.
inline void signInStoredByTheKit(menubar::CalendarFeed &feed)
{
    feed.setSignInStarter([](auto done) {
        Keychain::runOnWorker([done] {
            const QJsonObject reply{
                {QStringLiteral("account_token"), QStringLiteral("acct.s")},
                {QStringLiteral("email"), QStringLiteral("a@b.example")},
                {QStringLiteral("keyring_token"), QString::fromLatin1(FeedWorld::keyringToken)}};
            const bool stored = KestranoSessionStore::storeSignIn(reply, std::nullopt);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done, stored] {
                    if (stored)
                        done(QStringLiteral("acct.s"), std::nullopt);
                    else
                        done(std::nullopt, QStringLiteral("Your sign-in could not be saved in the keyring."));
                },
                Qt::QueuedConnection);
        });
    });
}

} // namespace tessel::test

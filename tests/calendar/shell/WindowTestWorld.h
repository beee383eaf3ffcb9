/*
 * Gives a test a web session to ask for without a network or a real keychain. The constructor
 * points the process at the fakes through global state (keychain backend, environment, clock), so
 * a test builds this world first, seeds the keychain or scripts the servers, and then calls
 * token().
 */
#pragma once

// The calendar window's web-session world for tests: a temporary home, an in-memory keychain holding
// the shared keyring, the hub and the web service as fake servers on 127.0.0.1, and a fixed clock.

#include "calendar/alerts/HandledSync.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace tessel::test {

class WindowWorld
{
public:
    static constexpr const char *keyringToken = "kes_window-keyring";

    // The clock hook reads now through this on every call, so a test moves time by assigning now,
    // and the object must stay where it was built.
    WindowWorld() : keychain(std::make_shared<MemoryKeychain>())
    {
        Keychain::setBackend(keychain);
        AppInfo::clearOverrides();
        qputenv("TESSEL_WEB_URL", web.baseUrl().toUtf8());
        qputenv("TESSEL_HUB_URL", hub.baseUrl().toUtf8());
        Clock::setForTests([this] { return now; });
    }
    ~WindowWorld()
    {
        // The hook holds a pointer to this object, so it has to go before the members do.
        Clock::setForTests({});
        AppInfo::clearOverrides();
        qunsetenv("TESSEL_WEB_URL");
        qunsetenv("TESSEL_HUB_URL");
    }

    void seedKeyring(const QString &token = QString::fromLatin1(keyringToken))
    {
        const KeychainItem item{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"),
                                QStringLiteral("KESTRANO01.app.kestrano.keyring")};
        // Removing first makes a second call replace the token.
        Keychain::remove(item);
        Keychain::add(item, token.toUtf8());
    }
    // Without expText no expiry is written, so one stored earlier stays.
    void seedSession(const QString &token, const std::optional<QString> &expText)
    {
        calendar::HandledSync::KC::write(QStringLiteral("tc.session"), token);
        if (expText) calendar::HandledSync::KC::write(QStringLiteral("tc.session.exp"), *expText);
    }
    // The default now gives 1741946400.0, below the exp of 1760000000 in goodTrade's default body.
    [[nodiscard]] double nowSeconds() const { return double(now.toMSecsSinceEpoch()) / 1000.0; }

    // Scripts both steps, the hub's handoff and the web service's session reply; call it before
    // token().
    void goodTrade(const QByteArray &sessionBody = R"({"sess":"win-sess","exp":1760000000})")
    {
        hub.on("POST", QStringLiteral("/native/web-handoff"), FakeReply::json(R"({"sso_token":"sso-w"})"));
        web.on("POST", QStringLiteral("/auth/kestrano/keyring"), FakeReply::json(sessionBody));
    }

    std::optional<QString> token()
    {
        bool answered = false;
        std::optional<QString> answer;
        calendar::HandledSync::sessionToken([&](std::optional<QString> t) {
            answered = true;
            answer = t;
        });
        // A timeout returns nullopt, the same as an answer without a token.
        if (!QTest::qWaitFor([&] { return answered; }, tessel::test::mustComeMs)) return std::nullopt;
        return answer;
    }

    TempHome home;
    std::shared_ptr<MemoryKeychain> keychain;
    FakeServer hub;
    FakeServer web;
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(10, 0), Qt::UTC);
};

} // namespace tessel::test

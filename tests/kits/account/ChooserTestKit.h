#pragma once

// The sign-in chooser's test world: a fake hub on 127.0.0.1, a browser sheet and a security key that
// the test finishes by hand, and a record of what the chooser told its host.

#include "AccountTestKit.h"
#include "kits/account/KestranoSignInChooser.h"
#include "kits/account/KestranoSignInRow.h"
#include "kits/account/WebAuthSession.h"
#include "platform/PasskeyProvider.h"
#include "support/FakeServer.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace tessel::test {

// The browser sheet of the last sign-in; the test ends it.
struct ChooserSheet
{
    QUrl url;
    int started = 0;
    WebAuthSession::Completion completion;

    // Ends the sheet as the hub's page would: the callback with its state and a code.
    void returnWithCode()
    {
        const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"));
        auto done = std::move(completion);
        completion = {};
        if (done) done(QUrl(QStringLiteral("tesselcalendar://auth?code=c&state=") + state), std::nullopt);
    }
    void fail(const QString &description = QStringLiteral("The network went away"))
    {
        auto done = std::move(completion);
        completion = {};
        if (done) done(std::nullopt, WebAuthSession::Error{false, description});
    }
    void close()
    {
        auto done = std::move(completion);
        completion = {};
        if (done) done(std::nullopt, WebAuthSession::Error{true, {}});
    }
    // The method hint the sheet's page was opened with ("provider" or "door").
    [[nodiscard]] QString hint() const
    {
        const QUrlQuery query(url);
        return query.hasQueryItem(QStringLiteral("provider"))
                   ? query.queryItemValue(QStringLiteral("provider"))
                   : query.queryItemValue(QStringLiteral("door"));
    }
};

class ChooserSheetSession : public WebAuthSession
{
public:
    bool start() override { return true; }
    void cancel() override {}
};

// A security key that waits until the test answers.
class ChooserPasskey : public PasskeyProvider
{
public:
    void getAssertion(const QString &, const QByteArray &, QWidget *, Done done) override
    {
        pending = std::move(done);
        ++started;
    }
    void cancel() override { pending = {}; }
    void dismiss()
    {
        auto done = std::move(pending);
        pending = {};
        if (done) done({std::nullopt, true, {}});
    }
    Done pending;
    int started = 0;
};

// What the host heard through `onResult`.
struct ChooserResults
{
    int count = 0;
    std::optional<QString> token;
    std::optional<QString> sentence;
};

struct ChooserWorld
{
    FakeServer server;
    std::shared_ptr<MemoryKeychain> keychain;
    ChooserSheet sheet;
    std::shared_ptr<ChooserPasskey> passkey = std::make_shared<ChooserPasskey>();
    std::shared_ptr<ChooserResults> results = std::make_shared<ChooserResults>();

    ChooserWorld()
    {
        useCalendarAccount(server.baseUrl());
        KestranoPro::setBrowserReturnWired(false);
        keychain = freshKeychain();
        PasskeyProvider::setCurrent(passkey);
        KestranoPro::setWebAuthSessionFactory(
            [this](const QUrl &url, const QString &, bool, WebAuthSession::Completion completion) {
                sheet.url = url;
                ++sheet.started;
                sheet.completion = std::move(completion);
                return std::make_unique<ChooserSheetSession>();
            });
        server.on("POST", QStringLiteral("/native/token"),
                  FakeReply::json(R"({"account_token":"acct.chooser","email":"ada@example.com"})"));
        server.on(
            "POST", QStringLiteral("/native/passkey/options"),
            FakeReply::json(R"({"options":{"rpId":"hub.test","challenge":"AAAA"},"challenge":"relay"})"));
        KestranoPro::setLastSignInMethod(std::nullopt);
    }
    ~ChooserWorld()
    {
        sheet.close();
        passkey->dismiss();
        KestranoPro::retireBrowserAttempt();
        drainMain();
        PasskeyProvider::setCurrent({});
        KestranoPro::setWebAuthSessionFactory({});
        KestranoPro::setLastSignInMethod(std::nullopt);
    }

    // A chooser whose answers land in `results`.
    std::unique_ptr<KestranoSignInChooser>
    chooser(KestranoSignInChooser::Perform perform = {},
            const QList<KestranoSignInMethod> &available = KestranoSignInMethods::allCases())
    {
        auto record = results;
        return std::make_unique<KestranoSignInChooser>(
            available, QColor(0x0A, 0x84, 0xFF), std::move(perform),
            [record](std::optional<QString> token, std::optional<QString> sentence) {
                ++record->count;
                record->token = token;
                record->sentence = sentence;
            });
    }
};

} // namespace tessel::test

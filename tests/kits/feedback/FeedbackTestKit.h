/*
 * Lets a test drive the feedback hub from end to end without the real service. FeedbackWorld sets
 * up the process-wide settings and must live for the whole test; within it, sendAndWait and
 * flushAndWait turn the hub's callbacks into plain return values through waitFor. What arrived can
 * then be read from the world's server and from its outbox folder.
 */
#pragma once

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackContact.h"
#include "kits/feedback/FeedbackOutbox.h"
#include "platform/CallLog.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <optional>

namespace tessel::test {

// A feedback hub pointed at a fake feedback service in a fresh home: configured as the calendar
// window configures it ("tesselcalendar", an ingest key), version 2.4 build 118, an empty outbox.
// Everything goes back to a fresh process's settings when it ends.
class FeedbackWorld
{
public:
    static constexpr const char *ingestKey = "0123456789abcdef0123456789abcdef01234567";

    FeedbackWorld()
    {
        // The members are built before this body runs, so the home is in place and the server can
        // already give its address.
        qputenv("TESSEL_FEEDBACK_URL", server.baseUrl().toUtf8());
        Feedback::configure([](FeedbackConfiguration &configuration) {
            // Starting from initial() drops whatever an earlier test configured in this process.
            configuration = FeedbackConfiguration::initial();
            configuration.appKey = QStringLiteral("tesselcalendar");
            configuration.ingestKey = QString::fromLatin1(ingestKey);
            configuration.version = QStringLiteral("2.4");
            configuration.build = QStringLiteral("118");
        });
        FeedbackOutbox::setDirectory({});
        Feedback::setContactEmail({});
        CallLog::clear();
    }
    ~FeedbackWorld()
    {
        // The settings are put back while the server and the home still exist, since members are
        // destroyed after this body.
        Feedback::configure(
            [](FeedbackConfiguration &configuration) { configuration = FeedbackConfiguration::initial(); });
        FeedbackOutbox::setDirectory({});
        Feedback::setContactEmail({});
        qunsetenv("TESSEL_FEEDBACK_URL");
    }
    // A copy's destructor would reset the shared settings while the first world still needs them.
    FeedbackWorld(const FeedbackWorld &) = delete;
    FeedbackWorld &operator=(const FeedbackWorld &) = delete;

    // Sorted by name, for a stable order. A missing folder also gives an empty list;
    // outboxFolderExists tells the two apart.
    [[nodiscard]] QStringList outboxFiles() const
    {
        return QDir(FeedbackOutbox::directory()).entryList(QDir::Files, QDir::Name);
    }
    [[nodiscard]] bool outboxFolderExists() const { return QDir(FeedbackOutbox::directory()).exists(); }

    TempHome home;
    FakeServer server;
};

// Waits for one asynchronous answer of the hub on this thread.
template <typename T> std::optional<T> waitFor(const std::function<void(std::function<void(T)>)> &start)
{
    // Stays empty when time runs out, which only logs a warning, so callers must check it before
    // use. qWaitFor keeps the event loop running, which lets answers posted to this thread arrive.
    std::optional<T> result;
    start([&result](T value) { result = std::move(value); });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, tessel::test::mustComeMs))
        qWarning("the hub did not answer");
    return result;
}

inline std::optional<Feedback::SendOutcome> sendAndWait(FeedbackIntent intent, const QString &message,
                                                        const QString &contact = {},
                                                        const QString &screenshotURL = {},
                                                        const std::optional<QString> &screenshotError = {})
{
    // The type is spelled out because it cannot be deduced from a lambda. `done` is captured by
    // value, as the answer may come after this lambda has returned.
    return waitFor<Feedback::SendOutcome>([&](std::function<void(Feedback::SendOutcome)> done) {
        Feedback::sendOutcome(intent, message, contact, screenshotURL, screenshotError,
                              [done](const Feedback::SendOutcome &outcome) { done(outcome); });
    });
}

inline std::optional<int> flushAndWait()
{
    return waitFor<int>([](std::function<void(int)> done) { Feedback::flushOutbox(done); });
}

inline QJsonObject jsonObject(const QByteArray &bytes)
{
    // Bytes that are not a JSON object give an empty object.
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace tessel::test

/*
 * Configures the feedback hub for the application at launch and routes its token requests through
 * one replaceable source. `start` sets the keys first, because the records and the outbox that
 * follow it rely on a configured hub. The hub's token requests come back through `askToken`, which
 * reads the shared source in `feedbackTokenSource`.
 */
#include "kits/feedback/TesselCalendarFeedback.h"

#include "BuildInfo.h"
#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackReporter.h"
#include "platform/CallLog.h"

namespace tessel::TesselCalendarFeedback {

namespace {
TokenSource &feedbackTokenSource()
{
    // Built on first use and empty until `setAccountToken` fills it; `askToken` tests for that
    // empty state.
    static TokenSource source;
    return source;
}
} // namespace

void start()
{
    CallLog::note(QStringLiteral("TesselCalendarFeedback.start"));
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.appKey = QStringLiteral("tesselcalendar");
        configuration.ingestKey = QString::fromLatin1(build::feedbackIngestKey);
        configuration.snapshotAttachedByDefault = true;
    });
    FeedbackReporter::activate();
    FeedbackConfiguration::tracksSuccess = true;
    Feedback::startRecords();
    // Reports kept from earlier runs: the stale ones are dropped, the rest posted once.
    Feedback::flushOutbox([](int) {});
}

void setAccountToken(TokenSource source)
{
    feedbackTokenSource() = std::move(source);
    FeedbackConfiguration::update([](FeedbackConfiguration &configuration) {
        // The closure goes through `askToken` instead of holding a copy of the source, so each
        // request reaches the source stored at that moment.
        configuration.accountToken = [](FeedbackConfiguration::TextCompletion done) {
            askToken(std::move(done));
        };
    });
    CallLog::note(QStringLiteral("TesselCalendarFeedback.setAccountToken"));
}

void askToken(std::function<void(std::optional<QString>)> answer)
{
    if (!feedbackTokenSource()) {
        // The answer is given even without a source, so whoever waits for a token is not left
        // hanging.
        answer(std::nullopt);
        return;
    }
    feedbackTokenSource()(std::move(answer));
}

void open()
{
    CallLog::note(QStringLiteral("TesselCalendarFeedback.open"));
    FeedbackComposerWindow::present(FeedbackIntent::idea, Feedback::captureWindowSnapshot());
}

} // namespace tessel::TesselCalendarFeedback

#include "kits/feedback/TesselCalendarFeedback.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackConfiguration.h"
#include "platform/CallLog.h"

namespace tessel::TesselCalendarFeedback {

namespace {
TokenSource &feedbackTokenSource()
{
    static TokenSource source;
    return source;
}
} // namespace

void start()
{
    CallLog::note(QStringLiteral("TesselCalendarFeedback.start"));
    FeedbackConfiguration::tracksSuccess = true;
    Feedback::startRecords();
}

void setAccountToken(TokenSource source)
{
    feedbackTokenSource() = std::move(source);
    FeedbackConfiguration::update([](FeedbackConfiguration &configuration) {
        configuration.accountToken = [](FeedbackConfiguration::TextCompletion done) {
            askToken(std::move(done));
        };
    });
    CallLog::note(QStringLiteral("TesselCalendarFeedback.setAccountToken"));
}

void askToken(std::function<void(std::optional<QString>)> answer)
{
    if (!feedbackTokenSource()) {
        answer(std::nullopt);
        return;
    }
    feedbackTokenSource()(std::move(answer));
}

void open()
{
    CallLog::note(QStringLiteral("TesselCalendarFeedback.open"));
}

} // namespace tessel::TesselCalendarFeedback

#include "kits/feedback/FeedbackReporter.h"

#include "kits/feedback/Feedback.h"

namespace tessel::FeedbackReporter {

void activate()
{
    Feedback::refreshRewards();
}

} // namespace tessel::FeedbackReporter

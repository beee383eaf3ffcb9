#pragma once

#include "kits/feedback/FeedbackSendOutcome.h"

#include <QString>

#include <optional>

namespace tessel::Feedback {

// The end of the whole road from the composer's words and picture to the service's answer: the
// report's outcome, and the note to show when the words went but the picture did not.
struct Delivery
{
    SendOutcome outcome;
    std::optional<QString> screenshotNote;
    friend bool operator==(const Delivery &, const Delivery &) = default;
};

} // namespace tessel::Feedback

#pragma once

namespace tessel {

// The screenshot offer's starter. For now it only refreshes the rewards copy, under the application
// key the hub was just given.
namespace FeedbackReporter {
void activate();
} // namespace FeedbackReporter

} // namespace tessel

#pragma once

#include "kits/feedback/FeedbackRewards.h"

#include <QString>

namespace tessel {

// Where the rewards copy lives between launches: the exact bytes of the last good GET /rewards
// answer, a data value in the standard user defaults under "kestrano.fb.rewards." + the app key.
// `current` is read by views on the main thread; `refresh` sends from the calling thread and writes
// the defaults when the answer arrives there.
namespace FeedbackRewardsStore {
[[nodiscard]] QString key(const QString &appKey);
// The stored copy when it decodes, else the built-in one.
[[nodiscard]] Feedback::Rewards current();
// One GET "/rewards?app=<appKey>" (8 s), returning at once; nothing without an app key. Only a 200
// whose body decodes replaces the stored copy.
void refresh();
} // namespace FeedbackRewardsStore

} // namespace tessel

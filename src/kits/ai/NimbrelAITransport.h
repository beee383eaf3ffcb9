#pragma once

#include "kits/ai/NimbrelAIHttpAnswer.h"
#include "kits/ai/NimbrelAIHttpRequest.h"
#include "kits/ai/NimbrelAIOutcome.h"

#include <functional>

namespace tessel {

// Sends one HTTP request of the AI client and hands back the body and status of whatever HTTP answer
// came, or the error of a transfer that got none. Runs on the calling thread's event loop; `done` runs
// there exactly once, unless the returned hook cancels the send first.
class NimbrelAITransport
{
public:
    virtual ~NimbrelAITransport() = default;
    virtual NimbrelAICancel send(const NimbrelAIHttpRequest &request,
                                 std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) = 0;
};

} // namespace tessel

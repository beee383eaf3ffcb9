#pragma once

#include "kits/ai/NimbrelAIOutcome.h"

#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// A language model on this machine. `respond` answers one prompt with text under the given
// instructions; every call stands alone (no session or transcript is kept). Runs on the calling
// thread's event loop; `done` runs there exactly once unless the returned hook cancels first.
class OnDeviceModel
{
public:
    virtual ~OnDeviceModel() = default;
    // Whether the model can be used now.
    [[nodiscard]] virtual bool isAvailable() const = 0;
    virtual NimbrelAICancel respond(const std::optional<QString> &system, const QString &prompt,
                                    std::function<void(NimbrelAIOutcome<QString>)> done) = 0;
};

} // namespace tessel

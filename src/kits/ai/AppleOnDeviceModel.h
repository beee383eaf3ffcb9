#pragma once

#include "kits/ai/OnDeviceModel.h"

namespace tessel {

// The system's own language model. Linux has none: the model is never available, and `respond` fails
// with "OnDeviceUnavailable" (on the next turn of the loop), so the client always goes to the gateway.
class AppleOnDeviceModel : public OnDeviceModel
{
public:
    [[nodiscard]] bool isAvailable() const override { return false; }
    NimbrelAICancel respond(const std::optional<QString> &system, const QString &prompt,
                            std::function<void(NimbrelAIOutcome<QString>)> done) override;
};

} // namespace tessel

#pragma once

#include "kits/ai/NimbrelAIPath.h"

#include <QString>

#include <optional>

namespace tessel {

// What every JSON, text and guided AI call hands back: the value (the model's answer or the caller's
// fallback) and how it was obtained. `latencyMs` is always the client's own measure on the boot-time
// clock; `costUsd` is 0 and `mode` "on_device" for an on-device answer; a fallback has neither, nor a
// receipt.
template <class T> struct NimbrelAIResult
{
    T value;
    NimbrelAIPath path = NimbrelAIPath::onDevice();
    std::optional<double> costUsd;
    std::optional<qint64> latencyMs;
    std::optional<QString> mode;
    std::optional<QString> receiptId;
};

} // namespace tessel

#pragma once

#include "kits/ai/NimbrelAIJSON.h"

#include <QString>

#include <optional>

namespace tessel {

// One job for the AI client: the task (which decides whether the device may take it), the texts,
// the caps passed on to the gateway and the call's time budget. A plain value made by the feature
// that asks.
struct NimbrelAIRequest
{
    QString task;
    std::optional<QString> system;
    QString user;
    std::optional<NimbrelAIJSON> schema;
    std::optional<qint64> maxTokens;
    std::optional<double> maxCostUsd;
    QString consumer;
    std::optional<double> timeout; // seconds; the configuration's default when absent
    bool allowOnDevice = true;
    std::optional<QString> userProviderKey;

    // A form safe for logs: it never shows the texts or the key, only the task, the consumer, whether
    // a key of the user's own is given and how many characters the input has.
    [[nodiscard]] QString description() const;
};

} // namespace tessel

#pragma once

#include "kits/ai/NimbrelAIJSON.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessel {

// The gateway's answer to "v1/call" with status 200. "ok" and "model" are required; "json" wins over
// "text" when a caller reads the answer; "tier", "latency_ms" and "escalated" are read (and must have
// their types) but not used.
struct GatewayCallResponse
{
    bool ok = false;
    std::optional<QString> text;
    std::optional<NimbrelAIJSON> json;
    QString model;
    std::optional<QString> tier;
    std::optional<double> costUsd;
    std::optional<qint64> latencyMs;
    std::optional<bool> escalated;
    std::optional<QString> receiptId;
    std::optional<QString> mode;

    // Nothing when the body breaks the reading rules.
    [[nodiscard]] static std::optional<GatewayCallResponse> read(const QByteArray &body);
};

} // namespace tessel

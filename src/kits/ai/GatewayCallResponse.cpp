/*
 * Turns a gateway body into a typed answer in one pass, with a single check at the end deciding
 * whether it counts.
 */
#include "kits/ai/GatewayCallResponse.h"

#include "kits/ai/GatewayFields.h"

namespace tessel {

std::optional<GatewayCallResponse> GatewayCallResponse::read(const QByteArray &body)
{
    const auto object = GatewayFields::objectOf(body);
    if (!object) return std::nullopt;
    GatewayFields fields(*object);
    GatewayCallResponse response;
    // A missing "ok" becomes false here just to fill the field: the reader has noted the fault,
    // and the check below drops the whole answer.
    response.ok = fields.boolean(QStringLiteral("ok"), true).value_or(false);
    response.text = fields.string(QStringLiteral("text"));
    response.json = fields.json(QStringLiteral("json"));
    response.model = fields.string(QStringLiteral("model"), true).value_or(QString());
    response.tier = fields.string(QStringLiteral("tier"));
    response.costUsd = fields.number(QStringLiteral("cost_usd"));
    response.latencyMs = fields.integer(QStringLiteral("latency_ms"));
    response.escalated = fields.boolean(QStringLiteral("escalated"));
    response.receiptId = fields.string(QStringLiteral("receipt_id"));
    response.mode = fields.string(QStringLiteral("mode"));
    // Must come after the last getter, since each one can still note a fault.
    if (!fields.ok()) return std::nullopt;
    return response;
}

} // namespace tessel

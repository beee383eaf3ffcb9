/*
 * Reads a refusal's body with the strict field reader; one field of the wrong type discards the
 * code as well, so the caller falls back on the status.
 */
#include "kits/ai/GatewayErrorBody.h"

#include "kits/ai/GatewayFields.h"

namespace tessel {

std::optional<GatewayErrorBody> GatewayErrorBody::read(const QByteArray &body)
{
    const auto object = GatewayFields::objectOf(body);
    if (!object) return std::nullopt;
    GatewayFields fields(*object);
    GatewayErrorBody error;
    error.ok = fields.boolean(QStringLiteral("ok"));
    error.code = fields.string(QStringLiteral("code"));
    error.message = fields.string(QStringLiteral("message"));
    if (!fields.ok()) return std::nullopt;
    return error;
}

} // namespace tessel

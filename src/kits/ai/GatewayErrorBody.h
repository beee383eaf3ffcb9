#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessel {

// The body of a gateway answer whose status is not 200. Every field is optional; only "code" is used,
// to name the reason of the refusal. A body that is not this object is no error of its own: the
// status alone then speaks.
struct GatewayErrorBody
{
    std::optional<bool> ok;
    std::optional<QString> code;
    std::optional<QString> message;

    [[nodiscard]] static std::optional<GatewayErrorBody> read(const QByteArray &body);
};

} // namespace tessel

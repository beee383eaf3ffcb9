#pragma once

#include "kits/ai/NimbrelAIFallbackReason.h"

#include <QString>

namespace tessel {

// The way an AI call's value was obtained: from the gateway (with the model it names), from the
// on-device model, or the fallback value (with its reason). Equal when case and payload are equal.
class NimbrelAIPath
{
public:
    enum class Kind { gateway, fallback, onDevice };

    [[nodiscard]] static NimbrelAIPath gateway(const QString &model);
    [[nodiscard]] static NimbrelAIPath fallback(const NimbrelAIFallbackReason &reason);
    [[nodiscard]] static NimbrelAIPath onDevice() { return NimbrelAIPath(Kind::onDevice); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &model() const { return m_model; }
    [[nodiscard]] const NimbrelAIFallbackReason &reason() const { return m_reason; }
    // "gateway(model: m)", "onDevice", "fallback(reason: timeout)".
    [[nodiscard]] QString description() const;

    friend bool operator==(const NimbrelAIPath &a, const NimbrelAIPath &b);

private:
    explicit NimbrelAIPath(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::onDevice;
    QString m_model;
    NimbrelAIFallbackReason m_reason = NimbrelAIFallbackReason::decodeFailure();
};

} // namespace tessel

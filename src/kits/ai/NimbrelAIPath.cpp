/*
 * Builds the path values that carry a payload, renders a path as short text and compares two
 * paths. Each factory sets the kind through the private constructor and then fills the one payload
 * that belongs to it.
 */
#include "kits/ai/NimbrelAIPath.h"

namespace tessel {

NimbrelAIPath NimbrelAIPath::gateway(const QString &model)
{
    NimbrelAIPath path(Kind::gateway);
    path.m_model = model;
    return path;
}

NimbrelAIPath NimbrelAIPath::fallback(const NimbrelAIFallbackReason &reason)
{
    NimbrelAIPath path(Kind::fallback);
    path.m_reason = reason;
    return path;
}

QString NimbrelAIPath::description() const
{
    switch (m_kind) {
    case Kind::gateway:
        return QStringLiteral("gateway(model: %1)").arg(m_model);
    case Kind::fallback:
        return QStringLiteral("fallback(reason: %1)").arg(m_reason.description());
    case Kind::onDevice:
        return QStringLiteral("onDevice");
    }
    return {};
}

bool operator==(const NimbrelAIPath &a, const NimbrelAIPath &b)
{
    if (a.m_kind != b.m_kind) return false;
    // Only the payload of the shared kind is compared; the other field just holds its default.
    if (a.m_kind == NimbrelAIPath::Kind::gateway) return a.m_model == b.m_model;
    if (a.m_kind == NimbrelAIPath::Kind::fallback) return a.m_reason == b.m_reason;
    return true;
}

} // namespace tessel

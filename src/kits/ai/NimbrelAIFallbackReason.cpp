/*
 * Builds the two fallback reasons that carry a detail, a status or a name, and turns a reason into
 * a short text.
 */
#include "kits/ai/NimbrelAIFallbackReason.h"

namespace tessel {

NimbrelAIFallbackReason NimbrelAIFallbackReason::httpStatus(qint64 status)
{
    // The private constructor sets only the kind, so the name stays empty; equality compares all
    // three fields, hence httpStatus(500) and httpStatus(503) differ.
    NimbrelAIFallbackReason reason(Kind::httpStatus);
    reason.m_status = status;
    return reason;
}

NimbrelAIFallbackReason NimbrelAIFallbackReason::transport(const QString &name)
{
    NimbrelAIFallbackReason reason(Kind::transport);
    reason.m_name = name;
    return reason;
}

QString NimbrelAIFallbackReason::description() const
{
    switch (m_kind) {
    case Kind::httpStatus:
        return QStringLiteral("httpStatus(%1)").arg(m_status);
    case Kind::transport:
        return QStringLiteral("transport(%1)").arg(m_name);
    case Kind::dailyCap:
        return QStringLiteral("dailyCap");
    case Kind::budgetExceeded:
        return QStringLiteral("budgetExceeded");
    case Kind::providerUnavailable:
        return QStringLiteral("providerUnavailable");
    case Kind::timeout:
        return QStringLiteral("timeout");
    case Kind::badKey:
        return QStringLiteral("badKey");
    case Kind::decodeFailure:
        return QStringLiteral("decodeFailure");
    }
    // Reached only by a kind outside the enum, since each case above returns.
    return {};
}

} // namespace tessel

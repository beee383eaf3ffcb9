#pragma once

#include <QString>

namespace tessel {

// Why an AI call returned its fallback value. The cases and their order are the gateway's contract;
// `status` is set only for `httpStatus`, `name` only for `transport`.
class NimbrelAIFallbackReason
{
public:
    enum class Kind {
        httpStatus,
        transport,
        dailyCap,
        budgetExceeded,
        providerUnavailable,
        timeout,
        badKey,
        decodeFailure,
    };

    [[nodiscard]] static NimbrelAIFallbackReason httpStatus(qint64 status);
    [[nodiscard]] static NimbrelAIFallbackReason transport(const QString &name);
    [[nodiscard]] static NimbrelAIFallbackReason dailyCap()
    {
        return NimbrelAIFallbackReason(Kind::dailyCap);
    }
    [[nodiscard]] static NimbrelAIFallbackReason budgetExceeded()
    {
        return NimbrelAIFallbackReason(Kind::budgetExceeded);
    }
    [[nodiscard]] static NimbrelAIFallbackReason providerUnavailable()
    {
        return NimbrelAIFallbackReason(Kind::providerUnavailable);
    }
    [[nodiscard]] static NimbrelAIFallbackReason timeout() { return NimbrelAIFallbackReason(Kind::timeout); }
    [[nodiscard]] static NimbrelAIFallbackReason badKey() { return NimbrelAIFallbackReason(Kind::badKey); }
    [[nodiscard]] static NimbrelAIFallbackReason decodeFailure()
    {
        return NimbrelAIFallbackReason(Kind::decodeFailure);
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] qint64 status() const { return m_status; }
    [[nodiscard]] const QString &name() const { return m_name; }
    // "timeout", "httpStatus(418)", "transport(RemoteHostClosedError)": for logs and test messages.
    [[nodiscard]] QString description() const;

    friend bool operator==(const NimbrelAIFallbackReason &, const NimbrelAIFallbackReason &) = default;

private:
    explicit NimbrelAIFallbackReason(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::decodeFailure;
    qint64 m_status = 0;
    QString m_name;
};

} // namespace tessel

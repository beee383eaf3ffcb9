/*
 * Builds the error values that the steps of an AI call fail with, each pairing a kind with a fixed
 * name, save for other(), which takes its name from the caller.
 */
#include "kits/ai/NimbrelAIError.h"

namespace tessel {

NimbrelAIError NimbrelAIError::hardTimeout()
{
    return {Kind::hardTimeout, QStringLiteral("NimbrelAITimeout")};
}

NimbrelAIError NimbrelAIError::timedOut()
{
    return {Kind::timedOut, QStringLiteral("TimeoutError")};
}

NimbrelAIError NimbrelAIError::reading()
{
    return {Kind::reading, QStringLiteral("DecodingError")};
}

NimbrelAIError NimbrelAIError::decode()
{
    return {Kind::decode, QStringLiteral("NimbrelAIDecodeError")};
}

NimbrelAIError NimbrelAIError::onDeviceUnavailable()
{
    return {Kind::onDeviceUnavailable, QStringLiteral("OnDeviceUnavailable")};
}

NimbrelAIError NimbrelAIError::other(const QString &name)
{
    return {Kind::other, name};
}

NimbrelAIError NimbrelAIError::encoding()
{
    // Shares its kind with other(), so only the name tells it apart.
    return {Kind::other, QStringLiteral("NimbrelAIEncodingError")};
}

} // namespace tessel

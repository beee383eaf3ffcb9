#pragma once

#include "kits/ai/NimbrelAIConfig.h"
#include "kits/ai/NimbrelAIHttpRequest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessel {

struct NimbrelAIRequest;
struct NimbrelAIPelluxRequest;

// The requests the AI client sends to the gateway: their bodies (compact JSON objects that leave absent
// values out, never writing null) and their headers. The answers have their own readers.
namespace NimbrelAIWire {

inline const QString callPath = QStringLiteral("v1/call");
inline const QString pelluxPath = QStringLiteral("v1/pellux");

// "task", "system", "user", "schema", "maxTokens", "maxCostUsd", "consumer", "timeoutMs"; nothing when
// a number in the cost or the schema is not finite.
[[nodiscard]] std::optional<QByteArray> callBody(const NimbrelAIRequest &request, qint64 timeoutMs);
// "question", "choices", "task", "seats".
[[nodiscard]] QByteArray pelluxBody(const NimbrelAIPelluxRequest &request);

// A POST of `body` to `path` under the gateway's base address, with the content type, the product key
// as a bearer token (even when empty), the end user, and the user's own provider key when it is given
// and not empty. Nothing when a header value holds a line break or another control character: such a
// value (a pasted key, say) would end the header early and smuggle in one of its own.
[[nodiscard]] std::optional<NimbrelAIHttpRequest> request(const NimbrelAIConfig &config, const QString &path,
                                                          const QByteArray &body, double timeoutSeconds,
                                                          const std::optional<QString> &userProviderKey);

// The base address with `path`'s components appended to its own path.
[[nodiscard]] QUrl appending(const QUrl &base, const QString &path);

} // namespace NimbrelAIWire

} // namespace tessel

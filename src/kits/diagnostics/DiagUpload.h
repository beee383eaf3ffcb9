#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// The feedback service's base address for diagnostics: `ServiceEndpoints::feedback()` unless set.
namespace DiagServer {
[[nodiscard]] QString base();
void setBase(const QString &base); // empty: back to the configured endpoint
} // namespace DiagServer

// Posts diagnostics bundles and screenshots to the feedback service and hands back the code or id it
// answers with. Requests run on the kit's own network thread (its client keeps nothing on disk);
// completions are called exactly once, on that thread, never on the main thread, except when a
// screenshot's request cannot be formed, when the completion runs at once on the caller's thread.
namespace DiagUpload {
using Completion = std::function<void(const std::optional<QString> &)>;

inline constexpr int bundleTimeoutMs = 20000;
inline constexpr int screenshotTimeoutMs = 25000;
inline constexpr int reasonHeaderCap = 60;

// POST <base>/diagnostics with every header of a bundle; none when the address cannot be formed.
[[nodiscard]] std::optional<QNetworkRequest> bundleRequest(const QString &reason, const QByteArray &body);
[[nodiscard]] std::optional<QNetworkRequest> screenshotRequest(const QString &purpose, const QString &screen,
                                                               const std::optional<QString> &supportCode);
// Takes what the program holds now on the calling thread, then builds the bundle on a queue of its own
// ("diag.bundle") and posts it on the network thread. The completion runs on the network thread, or on
// that queue when the address cannot be formed.
void sendBundle(const QString &reason, Completion completion);
void sendScreenshot(const QByteArray &png, const QString &purpose, const QString &screen,
                    const std::optional<QString> &supportCode, Completion completion);
// The text of `member` in a 2xx JSON answer; none for anything else.
[[nodiscard]] std::optional<QString> answerMember(int status, const QByteArray &body, const QString &member);
} // namespace DiagUpload

} // namespace tessel

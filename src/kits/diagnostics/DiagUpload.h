#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// Sends a diagnostics bundle to the feedback service and hands back the support code it answers.
// Minimal for now: the bundle is the recent diagnostics lines as text, posted to
// <feedback service>/diagnostics; the completion runs once, on the main thread, with the answer's
// "code" or none. The redacted bundle comes with the diagnostics kit.
namespace DiagUpload {
using Completion = std::function<void(const std::optional<QString> &)>;
inline constexpr int bundleTimeoutMs = 20000;
void sendBundle(const QString &reason, Completion completion);
} // namespace DiagUpload

} // namespace tessel

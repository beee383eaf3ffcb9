#pragma once

#include "kits/feedback/FeedbackScreenshotUploadResult.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessel {

// The upload of a report's picture to the feedback service's POST /screenshot (its own rules: the
// app, purpose and version headers, 45 s, the answer's "id" turned into the picture's address).
// The picture is first fitted to the service's limits (`FeedbackScreenshotPrep`, on the global thread
// pool so the caller's thread never decodes), then posted; a failure that may pass gets exactly one
// more request: after 413 a picture of half the edge and a third of the bytes at once, after the other
// retryable failures the same bytes 0.7 s later. `done` runs on the calling thread, exactly once, later.
namespace FeedbackScreenshotUpload {
// What a transfer that brought no answer reports; the network layer gives no finer reason.
inline constexpr const char *noAnswerMessage = "no answer from the feedback service";
inline constexpr int retryPauseMs = 700;

void uploadScreenshotResult(const QByteArray &bytes, const QString &contentType,
                            std::function<void(const Feedback::ScreenshotUploadResult &)> done);
// One request of the bytes as given, no retry.
void postScreenshot(const QByteArray &bytes, const QString &contentType,
                    std::function<void(const Feedback::ScreenshotUploadResult &)> done);
// How an answer to POST /screenshot reads; `status` 0 with `http` false is a failed transfer.
[[nodiscard]] Feedback::ScreenshotUploadResult resultOf(bool http, int status, const QByteArray &body);
} // namespace FeedbackScreenshotUpload

} // namespace tessel

#pragma once

#include "kits/feedback/FeedbackScreenshotUploadResult.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessel {

// The upload of a report's picture to the feedback service's POST /screenshot (its own rules: the
// app, purpose and version headers, 45 s, the answer's "id" turned into the picture's address).
// One request of the bytes as given; `done` runs on the calling thread, exactly once, later.
namespace FeedbackScreenshotUpload {
// What a transfer that brought no answer reports; the network layer gives no finer reason.
inline constexpr const char *noAnswerMessage = "no answer from the feedback service";

void uploadScreenshotResult(const QByteArray &bytes, const QString &contentType,
                            std::function<void(const Feedback::ScreenshotUploadResult &)> done);
// How an answer to POST /screenshot reads; `status` 0 with `http` false is a failed transfer.
[[nodiscard]] Feedback::ScreenshotUploadResult resultOf(bool http, int status, const QByteArray &body);
} // namespace FeedbackScreenshotUpload

} // namespace tessel

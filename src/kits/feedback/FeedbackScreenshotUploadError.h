#pragma once

#include <QString>

namespace tessel::Feedback {

// Why a screenshot did not reach the feedback service. The composer forwards `summary` into the
// report's bundle; `retryable` decides the upload's one retry. A plain value.
struct ScreenshotUploadError
{
    enum class Kind { http, transport, notConfigured, badResponse };

    Kind kind = Kind::badResponse;
    int status = 0;  // of `http`; 0 when the answer was not HTTP
    QString message; // of `transport`

    [[nodiscard]] static ScreenshotUploadError http(int status) { return {Kind::http, status, {}}; }
    [[nodiscard]] static ScreenshotUploadError transport(const QString &message)
    {
        return {Kind::transport, 0, message};
    }
    [[nodiscard]] static ScreenshotUploadError notConfigured() { return {Kind::notConfigured, 0, {}}; }
    [[nodiscard]] static ScreenshotUploadError badResponse() { return {Kind::badResponse, 0, {}}; }

    [[nodiscard]] QString summary() const;
    [[nodiscard]] bool retryable() const;

    friend bool operator==(const ScreenshotUploadError &, const ScreenshotUploadError &) = default;
};

} // namespace tessel::Feedback

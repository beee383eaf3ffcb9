#pragma once

#include "kits/feedback/FeedbackScreenshotUploadError.h"

#include <QString>

#include <optional>

namespace tessel::Feedback {

// The end of one screenshot upload: the picture's address at the service, or why there is none.
struct ScreenshotUploadResult
{
    std::optional<QString> address;
    ScreenshotUploadError error;

    [[nodiscard]] static ScreenshotUploadResult success(const QString &address) { return {address, {}}; }
    [[nodiscard]] static ScreenshotUploadResult failure(const ScreenshotUploadError &error)
    {
        return {std::nullopt, error};
    }
    [[nodiscard]] bool succeeded() const { return address.has_value(); }

    friend bool operator==(const ScreenshotUploadResult &, const ScreenshotUploadResult &) = default;
};

} // namespace tessel::Feedback

#pragma once

#include <QByteArray>

#include <optional>

namespace tessel {

// Fits a picture to the feedback service's limits before it is uploaded: a JPEG already within both
// limits goes as it is; anything else is read once for its size (no decode), then scaled down from the
// full image (orientation applied) and encoded as JPEG, at most five times, each attempt smaller or of
// lower quality than the one before, until the bytes fit; the smallest attempt when none fits. No
// shared state: any thread.
namespace FeedbackScreenshotPrep {
inline constexpr int minimumLongEdge = 64;
inline constexpr int minimumBytes = 16000;
inline constexpr int maximumAttempts = 5;
inline constexpr double firstQuality = 0.8;
inline constexpr double lowestQuality = 0.5;
// Pictures whose decode would need more than this are not read (an 8K screen is about 130 MB).
inline constexpr int allocationLimitMb = 512;

// The bytes to upload; none when they are no readable image or no encoding succeeded. A limit left out
// is the hub's setting; both are raised to their floors.
[[nodiscard]] std::optional<QByteArray>
preparedScreenshot(const QByteArray &bytes, std::optional<int> maxLongEdge, std::optional<int> maxBytes);
// The long edge of the attempt after one at `target`: max(3 × target, 1280) / 4.
[[nodiscard]] int nextTarget(int target);
} // namespace FeedbackScreenshotPrep

} // namespace tessel

#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

class QWidget;

namespace tessel {

// A picture of one of the program's windows for a report: the window grabbed as it is drawn and
// encoded as JPEG at quality 80. Main thread only (it touches widgets).
namespace FeedbackSnapshot {
inline constexpr int jpegQuality = 80;

// `window`, else the active window; none without a window or when the encoding fails.
[[nodiscard]] std::optional<QByteArray> captureWindowSnapshot(QWidget *window = nullptr);
// The host's snapshot provider's picture, else the active window's as it is now; `done` runs on
// the main thread, on a later turn.
void captureSnapshot(std::function<void(std::optional<QByteArray>)> done);
} // namespace FeedbackSnapshot

} // namespace tessel

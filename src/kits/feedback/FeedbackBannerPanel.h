#pragma once

class QWidget;

namespace tessel {

// The screenshot banner's panel. For now only the window a banner (and the feedback menu's picture)
// anchors to.
namespace FeedbackBannerPanel {
// The active window while it is visible and not the composer's own; none otherwise.
[[nodiscard]] QWidget *anchorWindow();
} // namespace FeedbackBannerPanel

} // namespace tessel

#pragma once

#include <QString>

class QAction;
class QObject;

namespace tessel {

// The ready-made "Send Feedback…" menu item: it opens the composer window for an idea, with a picture
// of the window the person was looking at (the host's snapshot provider's picture when it gives one).
// Main thread.
namespace FeedbackMenu {
inline constexpr const char *defaultTitle = "Send Feedback\u2026";

// A new item without a shortcut, owned by `parent`, whose action is `open`.
[[nodiscard]] QAction *item(QObject *parent, const QString &title = QString::fromUtf8(defaultTitle));
// The item's action.
void open();
} // namespace FeedbackMenu

} // namespace tessel

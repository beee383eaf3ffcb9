#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace tessel {

class RKUpdateToastView;

// The updated-to toast: a frameless panel that never takes the keyboard, 24 px inside the bottom-right
// corner of the primary screen's available area, gone by itself 4 s after it shows or after the pointer
// leaves it, at once by its close button. One at a time: a `show` while one is on screen is dropped.
namespace RKUpdateToastPanel {
// From any thread; the toast is built on the main thread a turn later.
void show(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL);
// The toast on screen (its window), if any.
[[nodiscard]] QWidget *panel();
[[nodiscard]] RKUpdateToastView *view();
[[nodiscard]] bool countdownRunning();
// Takes the toast away at once.
void dismiss();
// For tests: the countdown's length.
void setDismissAfterForTests(int milliseconds);
} // namespace RKUpdateToastPanel

} // namespace tessel

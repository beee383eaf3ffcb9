#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace tessel::menubar {

class UpdateToastView;

// The application's own updated-to note, 24 px inside the bottom-right corner of the primary screen:
// "Updated to v<version>", a "See what's new" link when an address is known and a close button. Gone
// 4 s after it shows or after the pointer leaves it; one at a time (a `show` while one is on screen is
// dropped). Complete but not shown: the update experience shows the kit's own toast instead.
namespace UpdateToast {
// From any thread; the note is built on the main thread a turn later.
void show(const QString &appName, const QString &version, const std::optional<QUrl> &notesURL);
[[nodiscard]] QWidget *panel();
[[nodiscard]] UpdateToastView *view();
[[nodiscard]] bool countdownRunning();
void dismiss();
void setDismissAfterForTests(int milliseconds);
} // namespace UpdateToast

} // namespace tessel::menubar

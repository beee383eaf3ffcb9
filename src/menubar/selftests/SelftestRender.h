#pragma once

#include "calendar/shots/CardShots.h"

#include <QSizeF>
#include <QString>

namespace tessel::menubar::Selftests {

// The screenshot renderer: builds the view under the dark or light appearance (and a palette of that
// lightness), sizes it in points, lets the event loop run for a quarter of a second while the view is
// shown off screen (no window is mapped or activated), grabs it at the screen's pixel ratio as a
// picture of exactly `size` (a view that keeps another size is drawn from the top left, on the
// palette's ground) and writes a PNG to `path`, replacing a file there. False when there is no view or no
// image, or the encoding or the write fails; it never creates the folder and prints nothing. The appearance
// is put back after. Main thread.
inline constexpr int settleMs = 250;
bool render(const calendar::ShotView &view, const QSizeF &size, bool dark, const QString &path);

} // namespace tessel::menubar::Selftests

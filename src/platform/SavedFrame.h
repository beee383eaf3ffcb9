#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace tessel {

// A window's frame kept in the standard defaults under its own key, as a dictionary of "x", "y",
// "width" and "height", and brought back only onto a screen that is still connected. Main thread.
namespace SavedFrame {
// The frame stored under `key` when it is whole and shows on one of the connected screens' available
// areas; none otherwise.
[[nodiscard]] std::optional<QRect> load(const QString &key);
// Stores the frame unless the same one is stored already.
void save(const QString &key, const QRect &frame);
// Whether a frame shows on one of these screen areas (at least 40 by 40 pixels of it).
[[nodiscard]] bool onScreens(const QRect &frame, const QList<QRect> &screens);
// `frame` made to fit the screen area it shares most with (the first when it shares none): no larger
// than that area, then moved wholly inside it. Unchanged without screens.
[[nodiscard]] QRect fitted(const QRect &frame, const QList<QRect> &screens);
// The available areas of the connected screens.
[[nodiscard]] QList<QRect> screenAreas();
} // namespace SavedFrame

} // namespace tessel

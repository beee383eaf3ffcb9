#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace tessel::menubar {

// Where the tray panel goes: centred under the tray icon, kept 8 pixels inside the available area
// (the right margin wins when both cannot hold), its top 6 pixels below the icon; when that runs past
// the bottom (a tray at the bottom of the screen) it ends 6 pixels above the icon instead. Without an
// icon rectangle the pointer stands in for it. Pure geometry.
namespace PanelPlacement {
inline constexpr int margin = 8;
inline constexpr int gap = 6;
[[nodiscard]] QPoint place(const QSize &panel, const std::optional<QRect> &icon, const QRect &available,
                           const QPoint &pointer);
} // namespace PanelPlacement

} // namespace tessel::menubar

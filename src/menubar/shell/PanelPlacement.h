#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace tessel::menubar {

// Where the tray panel goes: centred under the tray icon, kept 8 pixels inside the available area
// (the right margin wins when both cannot hold), its top 6 pixels below the icon; when that runs past
// the bottom (a tray at the bottom of the screen) it ends 6 pixels above the icon instead, and in
// either case it is then moved wholly into the available area (the top wins when it is taller). Its
// height is first capped (`fit`) at the larger room beside the icon, below it or above it, less the
// 6-pixel gap and an 8-pixel margin, and never more than the available height less 8 pixels above and
// below; the panel scrolls inside what is left. Without an icon rectangle the pointer stands in for
// it. Pure geometry.
namespace PanelPlacement {
inline constexpr int margin = 8;
inline constexpr int gap = 6;
// `panel` with its height capped as above.
[[nodiscard]] QSize fit(const QSize &panel, const std::optional<QRect> &icon, const QRect &available,
                        const QPoint &pointer);
[[nodiscard]] QPoint place(const QSize &panel, const std::optional<QRect> &icon, const QRect &available,
                           const QPoint &pointer);
} // namespace PanelPlacement

} // namespace tessel::menubar

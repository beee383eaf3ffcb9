/*
 * Computes the tray panel's height and position from rectangles alone, keeping no state. Both
 * functions take the same anchor, and the caller should pass the size from fit on to place, so
 * that the panel has room on the side place chooses.
 */
#include "menubar/shell/PanelPlacement.h"

#include <algorithm>

namespace tessel::menubar {

namespace {
QRect placementAnchor(const std::optional<QRect> &icon, const QPoint &pointer)
{
    // The pointer becomes a rectangle of no size, so the same centring and gap sums serve both
    // cases.
    return icon && icon->isValid() && !icon->isEmpty() ? *icon : QRect(pointer, QSize(0, 0));
}
} // namespace

QSize PanelPlacement::fit(const QSize &panel, const std::optional<QRect> &icon, const QRect &available,
                          const QPoint &pointer)
{
    const QRect anchor = placementAnchor(icon, pointer);
    const int bottom = available.y() + available.height();
    const int below = bottom - margin - (anchor.y() + anchor.height() + gap);
    const int above = anchor.y() - gap - (available.y() + margin);
    // With an area from 0 to 800 and an icon at 776, 24 high, below is -14 and above is 762, so a
    // 900-pixel panel is cut to 762.
    const int cap = std::min(std::max(below, above), available.height() - 2 * margin);
    return {panel.width(), std::max(0, std::min(panel.height(), cap))};
}

QPoint PanelPlacement::place(const QSize &panel, const std::optional<QRect> &icon, const QRect &available,
                             const QPoint &pointer)
{
    const QRect anchor = placementAnchor(icon, pointer);
    const int w = panel.width();
    const int h = panel.height();
    // Centre of the anchor; a half pixel is dropped the way integer screens do.
    int x = anchor.x() + anchor.width() / 2 - w / 2;
    x = std::max(x, available.x() + margin);
    x = std::min(x, available.x() + available.width() - w - margin);
    int y = anchor.y() + anchor.height() + gap;
    const int bottom = available.y() + available.height();
    // In that example the top would be 806, past the bottom, so it becomes 776 - 6 - 762 = 8.
    if (y + h > bottom) y = anchor.y() - gap - h;
    // Never off the screen: wholly inside the available area, its top edge first.
    y = std::max(std::min(y, bottom - h), available.y());
    return {x, y};
}

} // namespace tessel::menubar

#include "menubar/shell/PanelPlacement.h"

#include <algorithm>

namespace tessel::menubar {

QPoint PanelPlacement::place(const QSize &panel, const std::optional<QRect> &icon, const QRect &available,
                             const QPoint &pointer)
{
    const QRect anchor = icon && icon->isValid() && !icon->isEmpty() ? *icon : QRect(pointer, QSize(0, 0));
    const int w = panel.width();
    const int h = panel.height();
    // Centre of the anchor; a half pixel is dropped the way integer screens do.
    int x = anchor.x() + anchor.width() / 2 - w / 2;
    x = std::max(x, available.x() + margin);
    x = std::min(x, available.x() + available.width() - w - margin);
    int y = anchor.y() + anchor.height() + gap;
    if (y + h > available.y() + available.height()) y = anchor.y() - gap - h;
    return {x, y};
}

} // namespace tessel::menubar

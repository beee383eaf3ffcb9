/*
 * Fills the rounded highlight of a lit menu row and draws named symbols from the resources in one
 * colour.
 */
#include "calendar/menus/CMRowStyle.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QPainter>

#include <algorithm>

namespace tessel::calendar {

void CMRowStyle::paint(QPainter &painter, const QRectF &row, bool dark) const
{
    if (!lit) return;
    // Restores the caller's pen, brush and render hints for whatever it draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentSoft().resolve(dark));
    painter.drawRoundedRect(row, radius, radius);
    painter.restore();
}

bool CMRowStyle::drawSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &color)
{
    // The shorter side sets the size: a 20x16 box gives 16.
    return SymbolImage::drawFile(painter, QStringLiteral(":/icons/menu/%1.svg").arg(name), box,
                                 std::min(box.width(), box.height()), color);
}

} // namespace tessel::calendar

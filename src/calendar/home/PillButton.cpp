/*
 * Draws a symbol as a fixed-size button, dimmed to half opacity while pressed and ringed while it
 * has the keyboard focus.
 */
#include "calendar/home/PillButton.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

PillButton::PillButton(const QString &symbol, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setObjectName(QStringLiteral("PillButton"));
    // The face has no text, so the label reaches people only through the accessible name and the
    // tooltip.
    setAccessibleName(label);
    setToolTip(label);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(pillFrame);
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = Theme::ink().resolve(palette());
    if (isDown()) ink.setAlphaF(0.5);
    SymbolImage::draw(painter, m_symbol, QRectF(rect()), pillSymbol, ink);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        // The insets turn the 46 by 50 frame into a 40 by 40 ring, centred around the symbol.
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 5, -3, -5), 8, 8);
    }
}

} // namespace tessel::calendar

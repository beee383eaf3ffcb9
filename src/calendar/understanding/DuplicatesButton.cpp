/*
 * Sizes and paints one line of text, alone or on a filled capsule. The size comes from the font
 * set in the constructor, and the colours are resolved from the palette at each paint, so a
 * palette change needs only a repaint.
 */
#include "calendar/understanding/DuplicatesButton.h"

#include "calendar/look/Theme.h"
#include "calendar/understanding/DuplicatesPaint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::calendar {

DuplicatesButton::DuplicatesButton(Kind kind, const QString &text, QWidget *parent)
    : DuplicatesControl(parent), m_kind(kind)
{
    setText(text);
    setFont(DuplicatesPaint::font(textSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DuplicatesButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal padding = m_kind == Kind::capsule ? 2 * capsulePadding : 0;
    // Rounded up so a fractional advance is not cut: a capsule's text 61.2 wide gives 61.2 + 20 =
    // 81.2, so 82.
    const int width = int(std::ceil(metrics.horizontalAdvance(text()) + padding));
    return {width, std::max(minHeight, int(std::ceil(metrics.height())))};
}

QSize DuplicatesButton::minimumSizeHint() const
{
    return sizeHint();
}

void DuplicatesButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so a press dims capsule and text alike.
    if (isDown()) painter.setOpacity(0.7);
    const QRectF frame = QRectF(rect());
    const qreal radius = frame.height() / 2;
    QColor ink = Theme::accentInk().resolve(palette());
    if (m_kind == Kind::capsule) {
        QPainterPath capsule;
        capsule.addRoundedRect(frame, radius, radius);
        painter.fillPath(capsule, Theme::accent().resolve(palette()));
        ink = Theme::onAccent().resolve(palette());
    }
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, text());
}

qreal DuplicatesButton::ringRadius() const
{
    // Half the height is the radius the capsule is painted with: at 24 high, 12 + 3 = 15.
    return m_kind == Kind::capsule ? height() / 2.0 + 3 : DuplicatesControl::ringRadius();
}

} // namespace tessel::calendar

/*
 * Draws a capsule button entirely by itself, with colours from the theme and no help from the
 * platform style. The size hint and the painting use the same font and title, so the text fits the
 * capsule that the layout gives it.
 */
#include "menubar/shell/GoldButton.h"

#include "menubar/shell/KitLabel.h"
#include "menubar/shell/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::menubar {

GoldButton::GoldButton(const QString &title, bool filled, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_filled(filled)
{
    setText(title);
    setFont(KitLabel::font(13, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    // An empty action is not connected, since calling an empty std::function throws.
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

QSize GoldButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 16 pixels at each side of the title and 8 above and below.
    return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 16};
}

void GoldButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        const QPointF centre = QRectF(rect()).center();
        // Moving the origin to the centre makes the face shrink evenly: at 100 pixels wide, each
        // side draws in by 1.5.
        painter.translate(centre);
        painter.scale(0.97, 0.97);
        painter.translate(-centre);
    }
    QColor fill = m_filled ? Theme::accent() : Theme::accentSoft();
    QColor ink = m_filled ? Theme::onAccent() : Theme::accentInk();
    if (isDown()) {
        fill = fill.darker(105);
        ink = ink.darker(105);
    }
    if (!isEnabled()) {
        // Multiplies the alpha instead of setting it, so a colour that is already translucent gets
        // fainter still.
        fill.setAlphaF(fill.alphaF() * 0.55);
        ink.setAlphaF(ink.alphaF() * 0.7);
    }
    QPainterPath capsule;
    const QRectF area(rect());
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(area, Qt::AlignCenter, text());
}

} // namespace tessel::menubar

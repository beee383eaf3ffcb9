/*
 * Turns theme colours and pixel sizes into the fonts, colours and painter calls that the chrome's
 * widgets use. A capsule is a rounded rectangle whose radius is half its shorter side, so both
 * shapes share one routine. The drawing functions save the painter and restore it, which leaves
 * the caller's pen, brush and hints as they were. Nothing is kept between calls.
 */
#include "calendar/shell/ChromePaint.h"

#include "calendar/look/Theme.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace tessel::calendar::ChromePaint {

QFont font(qreal pixels, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Qt rejects a pixel size of zero or less, so anything that rounds below 1 becomes 1.
    font.setPixelSize(std::max(1, qRound(pixels)));
    font.setWeight(weight);
    return font;
}

QColor color(const DynamicColor &color, const QWidget *widget)
{
    return widget ? color.resolve(widget->palette()) : color.resolve();
}

void rounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border,
             qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius stops at half the shorter side: a 40 by 20 rectangle asked for 30 gets 10.
    const qreal r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    if (fill.isValid() && fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(rect, r, r);
        painter.fillPath(path, fill);
    }
    if (border.isValid() && border.alpha() > 0 && width > 0) {
        // A pen paints half its width on each side of the path. Moving the path in by that half
        // keeps the stroke inside `rect`, and the radius shrinks by the same half so that the
        // border follows the fill's corners.
        const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        const qreal ri = std::max<qreal>(0, r - width / 2);
        painter.setPen(QPen(border, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, ri, ri);
    }
    painter.restore();
}

void capsule(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border, qreal width)
{
    rounded(painter, rect, std::min(rect.width(), rect.height()) / 2, fill, border, width);
}

void focusRing(QPainter &painter, const QRectF &rect, qreal radius, const QWidget *widget)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(Theme::accent(), widget), 2));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = rect.adjusted(1, 1, -1, -1);
    const qreal r = std::min(radius, std::min(ring.width(), ring.height()) / 2);
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

void fieldColours(QLineEdit *edit, const QWidget *widget)
{
    const QColor ink = color(Theme::ink(), widget);
    const QColor muted = color(Theme::muted(), widget);
    QPalette p = edit->palette();
    // Setting a palette sends a change event. A caller that answers palette changes by calling
    // this would set itself off again if equal colours were not left alone here.
    if (p.color(QPalette::Text) == ink && p.color(QPalette::PlaceholderText) == muted &&
        p.color(QPalette::Base) == QColor(Qt::transparent))
        return;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::Base, Qt::transparent);
    }
    edit->setPalette(p);
}

} // namespace tessel::calendar::ChromePaint

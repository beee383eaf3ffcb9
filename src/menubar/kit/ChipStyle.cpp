/*
 * Draws a capsule-shaped button whose type, padding and height follow one scale. Measuring and
 * painting take their font from the same helper, so the label fits the size that was asked for.
 * Painting and click testing build the same capsule from the widget's rectangle.
 */
#include "menubar/kit/ChipStyle.h"

#include "menubar/kit/AlertLook.h"
#include "menubar/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::menubar {

namespace {
constexpr qreal chipPadX = 18;
constexpr qreal chipMinHeight = 44;

QFont chipFont(qreal scale)
{
    return AlertLook::font(15 * scale, QFont::Medium);
}
} // namespace

ChipStyle::ChipStyle(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    AlertLook::setUpLabelButton(*this, label);
}

void ChipStyle::setScale(qreal scale)
{
    if (scale == m_scale) return;
    m_scale = scale;
    // The size hint depends on the scale, so the layout has to ask for it again; a repaint alone
    // would keep the old size.
    updateGeometry();
    update();
}

QSize ChipStyle::sizeHint() const
{
    return AlertLook::labelButtonSize(chipFont(m_scale), text(), chipPadX * m_scale, chipMinHeight * m_scale);
}

qreal ChipStyle::fillOpacity() const
{
    return isDown() ? 0.2 : 0.09;
}

// Leaves the corners outside the capsule unclickable. At 100 by 44 the radius is 22, and the point
// (1, 1) lies about 29.7 from the arc's centre, so it misses.
bool ChipStyle::hitButton(const QPoint &pos) const
{
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(QPointF(pos));
}

void ChipStyle::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setClipPath(capsule);
    QColor fill = Theme::Alert::ink();
    fill.setAlphaF(float(fillOpacity()));
    p.fillPath(capsule, fill);
    QColor line = Theme::Alert::ink();
    line.setAlphaF(0.28f);
    p.setPen(QPen(line, 1));
    // Half a pixel in, so the line's full width falls within the clip.
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    p.setFont(chipFont(m_scale));
    p.setPen(Theme::Alert::ink());
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace tessel::menubar

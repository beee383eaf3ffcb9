/*
 * Paints a round symbol button with an optional caption below it. The circle always has the top 44
 * points of the widget to itself, and the caption starts 5 below that band, so sizeHint() and
 * paintEvent() must agree on these constants. Scaling changes only what is drawn within the band,
 * not the size the layout sees.
 */
#include "calendar/detail/CardActionButton.h"

#include "calendar/detail/DetailSymbol.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace tessel::calendar {

CardActionButton::CardActionButton(const QString &title, const QString &symbol, bool caption, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_caption(caption)
{
    setText(title);
    setAccessibleName(title);
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    // Captioned buttons share out the width of their row; those without a caption keep to the
    // circle.
    setSizePolicy(caption ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    InvitePaint::followAppearance(this);
}

void CardActionButton::setCircleScale(double scale)
{
    m_scale = scale;
    update();
}

QFont CardActionButton::captionFont() const
{
    return Theme::font(Theme::TextStyle::caption, QFont::Medium);
}

QSize CardActionButton::sizeHint() const
{
    if (!m_caption) return {circle, circle};
    const QFontMetrics metrics(captionFont());
    // A caption 60 wide asks for 64, while one 30 wide still gets 44 for the circle. captionFont()
    // serves here and in painting, so the measure fits the drawn text.
    return {std::max(circle, metrics.horizontalAdvance(text()) + 4), circle + captionGap + metrics.height()};
}

void CardActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it dims circle, symbol and caption alike.
    if (!isEnabled()) painter.setOpacity(disabledOpacity);
    const qreal side = circle * m_scale;
    // At a scale of 0.88 the side is 38.72 and the top 2.64, which keeps the smaller circle
    // centred in its 44 point band.
    const QRectF ring((width() - side) / 2.0, (circle - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentSoft().resolve(this));
    painter.drawEllipse(ring);
    DetailSymbol::draw(painter, m_symbol, ring, 18 * m_scale, Theme::accentInk().resolve(this));
    // The box grows by 2 on each side and the radius by the same 2, so the focus ring stays a
    // circle.
    if (hasFocus()) InvitePaint::drawFocusRing(painter, ring.adjusted(-2, -2, 2, 2), side / 2 + 2);
    if (!m_caption) return;
    painter.setFont(captionFont());
    painter.setPen(Theme::ink2().resolve(this));
    const QRect captionBox(0, circle + captionGap, width(), height() - circle - captionGap);
    // A layout may give less than the hint's width; the caption is then shortened with an
    // ellipsis.
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, width());
    painter.drawText(captionBox, Qt::AlignHCenter | Qt::AlignTop, shown);
}

} // namespace tessel::calendar

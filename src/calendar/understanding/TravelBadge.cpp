/*
 * Shows a travel kind as a small filled circle with a ring and a symbol. The static paint does all
 * the drawing from its arguments, so the same badge can be drawn without a widget; paintEvent only
 * hands it the stored kind and the colour fill picks.
 */
#include "calendar/understanding/TravelBadge.h"

#include "calendar/look/SymbolImage.h"

#include <QPainter>

namespace tessel::calendar {

TravelBadge::TravelBadge(TravelMode::Kind kind, const std::optional<QString> &provider, const QColor &tint,
                         QWidget *parent)
    : QWidget(parent), m_kind(kind), m_provider(provider), m_tint(tint)
{
    setFixedSize(side, side);
    // Mouse events pass through to whatever lies beneath the badge.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(TravelMode::label(kind));
}

QColor TravelBadge::fill(const std::optional<QString> &provider, const QColor &tint)
{
    // An empty optional compares unequal to each name, so a missing provider ends at the tint, as
    // does a name not listed here.
    if (provider == QLatin1String("zoom")) return QColor(0x0B, 0x5C, 0xFF);
    if (provider == QLatin1String("meet")) return QColor(0x00, 0x83, 0x2D);
    if (provider == QLatin1String("teams")) return QColor(0x50, 0x59, 0xC9);
    return tint;
}

QColor TravelBadge::fill() const
{
    return fill(m_provider, m_tint);
}

void TravelBadge::paint(QPainter &painter, const QRectF &box, TravelMode::Kind kind, const QColor &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(box);
    // The ring lies inside the circle's edge.
    constexpr qreal ring = 0.75;
    QColor white(Qt::white);
    white.setAlphaF(0.7);
    QPen pen(white, ring, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Moving in by half the ring's width, 0.375, keeps the whole stroke within the filled circle.
    painter.drawEllipse(box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    // The symbol at 7 points, bold: the glyph box of a 7-point symbol is about 8 points wide.
    const qreal glyph = box.width() * 8.0 / 14.0;
    SymbolImage::drawFile(
        painter, QStringLiteral(":/icons/understanding/") + TravelMode::symbol(kind) + QStringLiteral(".svg"),
        box, glyph, Qt::white);
    painter.restore();
}

void TravelBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_kind, fill());
}

} // namespace tessel::calendar

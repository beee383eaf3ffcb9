/*
 * Draws a round symbol button in a widget larger than its circle and decides which clicks count.
 * The Look fixes the diameter, and circle() derives the one rectangle that the painting, the
 * badge's place and the hit test all start from. The setters for symbol and badge only store and
 * repaint; the widget's size is set once, at construction.
 */
#include "calendar/home/GlassCircle.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr qreal glassBadgeMin = 18;
constexpr qreal glassBadgePadding = 5;
constexpr qreal glassBadgeShift = 2;
constexpr qreal glassFillOpacity = 0.82;

QFont glassBadgeFont()
{
    return Theme::font(Theme::TextStyle::caption2, QFont::Bold);
}
} // namespace

GlassCircle::GlassCircle(const QString &symbol, const QString &label, int badge, Look look, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_badge(badge), m_look(look)
{
    setObjectName(QStringLiteral("GlassCircle"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setLabel(label);
    setFixedSize(sizeHint());
}

void GlassCircle::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol) return;
    m_symbol = symbol;
    update();
}

// The accessible name is the label's only store, which label() reads back; the tooltip repeats it.
void GlassCircle::setLabel(const QString &label)
{
    setAccessibleName(label);
    setToolTip(label);
}

void GlassCircle::setBadge(int badge)
{
    if (m_badge == badge) return;
    m_badge = badge;
    update();
}

// The room is added on both sides: a diameter of 50 gives 50 + 24 = 74.
QSize GlassCircle::sizeHint() const
{
    return {m_look.diameter + 2 * room, m_look.diameter + 2 * room};
}

QRectF GlassCircle::circle() const
{
    return QRectF(room, room, m_look.diameter, m_look.diameter);
}

// The right edge is fixed and longer numbers grow to the left. With the circle from 12 to 62 and
// the least width of 18, the badge starts at 62 - 18 + 2 = 46, ends at 64, and has its top at 10.
QRectF GlassCircle::badgeRect() const
{
    if (m_badge < 1) return {};
    const QString text = QString::number(m_badge);
    const qreal width =
        std::max(glassBadgeMin, FixedDigits::width(text, glassBadgeFont()) + 2 * glassBadgePadding);
    const QRectF c = circle();
    // Its frame meets the circle's top trailing corner, then moves 2 across and 2 up.
    return QRectF(c.right() - width + glassBadgeShift, c.top() - glassBadgeShift, width, glassBadgeMin);
}

// Compares squared distances, edge included. With a diameter of 50 the centre is 37, 37, so a
// click at 60, 60 gives 23² + 23² = 1058 against 625 and misses, as do the shadow and any part of
// the badge beyond the circle.
bool GlassCircle::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - circle().center();
    const qreal r = m_look.diameter / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void GlassCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF c = circle();
    constexpr int shadowSteps = 8;
    painter.setPen(Qt::NoPen);
    // Eight faint ellipses stack up into a soft edge, largest first. With radius 10 the spread
    // runs from 6 down to 0.75, and an opacity of 0.12 gives each an alpha of 255 * 0.12 / 8,
    // rounded to 4.
    for (int i = shadowSteps; i >= 1; --i) {
        const qreal spread = m_look.shadowRadius * i / shadowSteps * 0.6;
        painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * m_look.shadowOpacity / shadowSteps))));
        painter.drawEllipse(c.translated(0, m_look.shadowDrop).adjusted(-spread, -spread, spread, spread));
    }
    QColor fill = Theme::card().resolve(palette());
    fill.setAlphaF(glassFillOpacity);
    painter.setBrush(fill);
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.drawEllipse(c.adjusted(0.5, 0.5, -0.5, -0.5));
    // Darkens the fill before the symbol is drawn, so the symbol keeps its full colour while
    // pressed.
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 20));
        painter.drawEllipse(c);
    }
    SymbolImage::draw(painter, m_symbol, c, m_look.symbolSize, Theme::ink().resolve(palette()));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c.adjusted(-2, -2, 2, 2));
    }
    const QRectF badge = badgeRect();
    if (badge.isEmpty()) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::now().resolve(palette()));
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.setPen(Theme::onAccent().resolve(palette()));
    FixedDigits::draw(painter, QString::number(m_badge), badge, glassBadgeFont());
}

} // namespace tessel::calendar

/*
 * Draws a symbol and, for a positive count, a capsule with the number over its corner. The
 * capsule's frame is worked out from the count on each call instead of being stored, so painting
 * and outside callers get the same one.
 */
#include "calendar/shell/RailIcon.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tessel::calendar {

namespace {
QFont railBadgeFont()
{
    return Theme::font(Theme::TextStyle::caption2, QFont::Bold);
}
} // namespace

RailIcon::RailIcon(const QString &systemImage, int badge, QWidget *parent)
    : QWidget(parent), m_systemImage(systemImage), m_badge(badge)
{
    setObjectName(QStringLiteral("RailIcon"));
    setFixedSize(sizeHint());
}

void RailIcon::setBadge(int badge)
{
    if (m_badge == badge) return;
    m_badge = badge;
    // A repaint is enough: the widget's size is fixed and the capsule grows inside it.
    update();
}

QRectF RailIcon::badgeRect() const
{
    if (m_badge < 1) return {};
    const QFont font = railBadgeFont();
    const qreal text = FixedDigits::width(QString::number(m_badge), font);
    const qreal height = std::max<qreal>(badgeMin, QFontMetricsF(font).height());
    const qreal width = std::max<qreal>(badgeMin, text + 2 * badgePad);
    // The right edge stays at 48 + 1 = 49 and the width grows leftwards. A number 7 wide needs 15,
    // is raised to the least width of 17 and starts at 32; one 14 wide takes 22 and starts at 27.
    const qreal right = side + badgeOffset.x();
    return QRectF(right - width, badgeOffset.y(), width, height);
}

bool RailIcon::inCircle(const QPointF &point) const
{
    const QPointF centre(side / 2.0, side / 2.0);
    const QPointF d = point - centre;
    // Compares squares, so no root is needed, and the rim counts as inside. The limit is 24 * 24 =
    // 576: (48, 24) gives 576 and is in, while the corner (0, 0) gives 1152 and is out.
    return d.x() * d.x() + d.y() * d.y() <= (side / 2.0) * (side / 2.0);
}

void RailIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImage::draw(painter, m_systemImage, QRectF(0, 0, side, side), symbolSize,
                      Theme::ink().resolve(palette()));
    const QRectF badge = badgeRect();
    if (badge.isEmpty()) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::now().resolve(palette()));
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.setPen(Theme::onAccent().resolve(palette()));
    FixedDigits::draw(painter, QString::number(m_badge), badge, railBadgeFont(), Qt::AlignCenter);
}

} // namespace tessel::calendar

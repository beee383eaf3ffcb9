#include "calendar/shell/SidebarPill.h"

#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int pillPadX = 8;
constexpr int pillPadY = 3;

QFont pillFont()
{
    return ChromePaint::font(12, QFont::DemiBold);
}
} // namespace

SidebarPill::SidebarPill(const Occurrence &occurrence, QWidget *parent)
    : QAbstractButton(parent), m_occurrence(occurrence)
{
    AccessibleRole::set(this, QAccessible::Button);
    setAccessibleName(occurrence.title);
    setToolTip(occurrence.title);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize SidebarPill::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    return {int(std::ceil(metrics.horizontalAdvance(m_occurrence.title))) + 2 * pillPadX,
            int(std::ceil(metrics.height())) + 2 * pillPadY};
}

void SidebarPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Platform::rgb(m_occurrence.colorHex);
    QColor edge = fill;
    fill.setAlphaF(0.28);
    edge.setAlphaF(0.55);
    ChromePaint::rounded(painter, QRectF(rect()), 5, fill, edge);
    painter.setFont(pillFont());
    painter.setPen(ChromePaint::color(Theme::ink(), this));
    const qreal room = width() - 2 * pillPadX;
    painter.drawText(QRectF(pillPadX, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     TextLines::elided(m_occurrence.title, pillFont(), room));
    if (hasFocus()) ChromePaint::focusRing(painter, QRectF(rect()), 5, this);
}

} // namespace tessel::calendar

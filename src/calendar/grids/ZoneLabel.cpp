/*
 * Paints the zone's short name with a chevron above its GMT offset, both centred as one block in a
 * fixed frame. The texts are not stored: each paint or text getter picks a moment from the shown
 * days and the clock and asks `GridZone` for the zone's state at it. `setShownDays` only records
 * the range and asks for a repaint.
 */
#include "calendar/grids/ZoneLabel.h"

#include "calendar/grids/GridText.h"
#include "calendar/grids/GridZone.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/CMRowStyle.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr double zoneLead = 6;
constexpr double zoneChevron = 8;
} // namespace

ZoneLabel::ZoneLabel(const QTimeZone &zone, int width, QWidget *parent)
    : QWidget(parent), m_zone(zone), m_width(width)
{
    setFixedSize(sizeHint());
}

QSize ZoneLabel::sizeHint() const
{
    return {m_width, height44};
}

void ZoneLabel::setShownDays(const QDateTime &from, const QDateTime &to)
{
    if (from == m_from && to == m_to) return;
    m_from = from;
    m_to = to;
    update();
}

QDateTime ZoneLabel::moment() const
{
    return GridZone::shownMoment(m_from, m_to, Clock::now());
}

QString ZoneLabel::abbreviationText() const
{
    return GridZone::abbreviation(m_zone, moment());
}

QString ZoneLabel::gmtText() const
{
    return GridZone::gmt(m_zone, moment());
}

void ZoneLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &p = palette();
    const QFont top = GridText::sized(11, QFont::DemiBold);
    const QFont bottom = GridText::sized(10);
    const QFontMetricsF topMetrics(top);
    const QFontMetricsF bottomMetrics(bottom);
    // With line heights of 14 and 13 the block is 28 high and starts at (44 - 28) / 2 = 8.
    const double block = topMetrics.height() + 1 + bottomMetrics.height();
    const double y = (height() - block) / 2;
    // What is left for the name beside the lead, the chevron and a gap of 2: 44 of a width of 60.
    // At that full length the chevron ends at 6 + 44 + 2 + 8 = 60, just inside the frame.
    const double room = width() - zoneLead - zoneChevron - 2;
    // Taken once, so name and offset stand for the same moment.
    const QDateTime at = moment();
    const QString abbreviation =
        topMetrics.elidedText(GridZone::abbreviation(m_zone, at), Qt::ElideRight, room);
    const double textWidth = topMetrics.horizontalAdvance(abbreviation);
    painter.setFont(top);
    painter.setPen(Theme::ink2().resolve(p));
    painter.drawText(QRectF(zoneLead, y, textWidth + 1, topMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, abbreviation);
    CMRowStyle::drawSymbol(painter, QStringLiteral("chevron.down"),
                           QRectF(zoneLead + textWidth + 2, y + (topMetrics.height() - zoneChevron) / 2,
                                  zoneChevron, zoneChevron),
                           Theme::muted().resolve(p));
    painter.setFont(bottom);
    painter.setPen(Theme::muted().resolve(p));
    painter.drawText(
        QRectF(zoneLead, y + topMetrics.height() + 1, width() - zoneLead, bottomMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, GridZone::gmt(m_zone, at));
}

} // namespace tessel::calendar

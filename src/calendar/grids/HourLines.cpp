/*
 * Keeps the labels of the 24 rows as text and paints rules and labels from that store. setScale
 * and refreshLabels renew it, and ask for a repaint when something differs. leftText and rightText
 * work from the clock at the moment of the call, while painting reads the stored lists, so a new
 * minute appears on screen only after refreshLabels.
 */
#include "calendar/grids/HourLines.h"

#include "calendar/grids/GridScale.h"
#include "calendar/grids/GridText.h"
#include "calendar/grids/GridZone.h"
#include "calendar/look/Theme.h"
#include "platform/Clock.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr double hourLabelLift = 7;
constexpr double hourLabelHeight = 14;
constexpr double hourRuleInset = 8;
constexpr double hourRightInset = 6;
} // namespace

HourLines::HourLines(QWidget *parent) : QWidget(parent)
{
    // Qt then skips erasing the background, so paintEvent must fill the whole dirty rectangle
    // before it draws anything.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HourLines::setScale(const Scale &scale)
{
    if (scale == m_scale) return;
    m_scale = scale;
    refreshLabels();
    // Needed besides refreshLabels: a new hour height moves the rows even when no label text
    // changes.
    update();
}

void HourLines::refreshLabels()
{
    QStringList left;
    QStringList right;
    for (int h = 0; h < 24; ++h) {
        left.append(leftText(h));
        right.append(rightText(h));
    }
    if (left == m_left && right == m_right) return;
    m_left = left;
    m_right = right;
    update();
}

QString HourLines::leftText(int hour) const
{
    const QDateTime now = Clock::now();
    const bool blank =
        GridScale::nearNow(hour, m_scale.todayInView, m_scale.fitHours, m_scale.nowLineStyle, now);
    return GridScale::leftLabel(hour, blank, now.toLocalTime().date(), now);
}

QString HourLines::rightText(int hour) const
{
    if (!m_scale.zone) return {};
    const QDateTime now = Clock::now();
    // A week in another season reads that season's offsets, not today's.
    const QDate day = GridZone::shownMoment(m_scale.shownFrom, m_scale.shownTo, now).toLocalTime().date();
    return GridScale::rightLabel(hour, *m_scale.zone, day, now);
}

void HourLines::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Theme::ground().resolve(palette()));
    const QColor line = Theme::line().resolve(palette());
    const QColor muted = Theme::muted().resolve(palette());
    const QFont font = GridText::font(Theme::TextStyle::caption2, QFont::Medium);
    const double gutter = GridScale::gutter;
    const double right = width() - m_scale.trailing;
    for (int h = 0; h < 24; ++h) {
        // A label reaches 7 points above and below its rule, and the test allows 14. With a dirty
        // area from y = 110, a row at 100 is still drawn, and one at 90 is skipped.
        const double top = rowTop(h);
        // A row's rule and the labels centred on it.
        if (top + hourLabelHeight < dirty.top() || top - hourLabelHeight > dirty.bottom()) continue;
        // On a widget narrower than its two side columns the rule gets zero width instead of a
        // negative one.
        painter.fillRect(QRectF(gutter, top, std::max(0.0, right - gutter), 1), line);
        painter.setPen(muted);
        // value() gives an empty text while the lists are still empty, so a paint before the first
        // refreshLabels draws rules alone.
        const QString left = m_left.value(h);
        if (!left.isEmpty()) {
            const double room = gutter - hourRuleInset;
            GridText::drawFixedDigits(painter, left, QRectF(0, top - hourLabelLift, room, hourLabelHeight),
                                      Qt::AlignRight, GridText::fitted(font, left, room, 0.6));
        }
        const QString r = m_right.value(h);
        if (!r.isEmpty()) {
            const double room = m_scale.trailing - hourRightInset;
            GridText::drawFixedDigits(
                painter, r, QRectF(right + hourRightInset, top - hourLabelLift, room, hourLabelHeight),
                Qt::AlignLeft, GridText::fitted(font, r, room, 0.6));
        }
    }
}

} // namespace tessel::calendar

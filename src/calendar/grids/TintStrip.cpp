#include "calendar/grids/TintStrip.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

TintStrip::TintStrip(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TintStrip::setTints(const QList<DynamicColor> &tints, double gutter, double columnWidth)
{
    if (tints == m_tints && gutter == m_gutter && columnWidth == m_columnWidth) return;
    m_tints = tints;
    m_gutter = gutter;
    m_columnWidth = columnWidth;
    update();
}

void TintStrip::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    for (qsizetype i = 0; i < m_tints.size(); ++i) {
        if (m_tints[i].alpha <= 0) continue;
        const int left = int(std::lround(m_gutter + i * m_columnWidth));
        const int right = int(std::lround(m_gutter + (i + 1) * m_columnWidth));
        const QRect band(left, 0, right - left, height());
        if (!band.intersects(event->rect())) continue;
        painter.fillRect(band, m_tints[i].resolve(palette()));
    }
}

} // namespace tessel::calendar

#include "calendar/grids/TintStrip.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int tintSliceRows = 64;
} // namespace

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
        const QRect band = QRect(left, 0, right - left, height()) & event->rect();
        if (band.isEmpty()) continue;
        const QColor colour = m_tints[i].resolve(palette());
        // In slices of a few dozen rows: the raster engine hands a taller fill to its thread pool,
        // and waking the pool costs more than these fills themselves, on every frame of a slide.
        for (int top = band.top(); top <= band.bottom(); top += tintSliceRows)
            painter.fillRect(
                QRect(band.left(), top, band.width(), std::min(tintSliceRows, band.bottom() + 1 - top)),
                colour);
    }
}

} // namespace tessel::calendar

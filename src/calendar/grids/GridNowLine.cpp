/*
 * Draws the line at the present moment and keeps its repaints small. Geometry and opacity are
 * worked out afresh from the clock, the page values of setPage and the slide offset. Painting
 * records the area and alpha it used; the minute beat uses that area to clear the old line, and
 * slide moves compare against that alpha to skip needless repaints.
 */
#include "calendar/grids/GridNowLine.h"

#include "calendar/grids/FadeWithSlide.h"
#include "calendar/grids/GridText.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/paging/SlideBox.h"
#include "platform/Clock.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::calendar {

GridNowLine::GridNowLine(SlideBox &box, QWidget *parent) : QWidget(parent), m_box(&box)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_minute.setSingleShot(true);
    m_minute.setTimerType(Qt::PreciseTimer);
    connect(&m_minute, &QTimer::timeout, this, &GridNowLine::minuteBeat);
    connect(&box, &SlideBox::xChanged, this, [this] { followSlide(); });
    armMinute();
}

void GridNowLine::minuteBeat()
{
    // Updates are painted later, so m_drawn can be emptied here once its area is queued; the
    // coming paint then starts collecting the new minute's area.
    ++m_minutes;
    // The old line's strip is cleared and the new one drawn; the page between them stays as it is.
    update(m_drawn);
    update(drawnRect());
    m_drawn = QRect();
    emit minuteStarted();
    armMinute();
}

void GridNowLine::armMinute()
{
    const QDateTime now = Clock::now();
    const qint64 intoMinute = now.toMSecsSinceEpoch() % 60000;
    // At 42.3 s into a minute this waits 17,700 ms plus 5, so the beat lands just after the new
    // minute begins and reads the new time.
    m_minute.start(int(60000 - intoMinute) + 5);
}

void GridNowLine::setPage(const QList<QDate> &days, double columnWidth, double hourH, bool weekStyle,
                          double gutter, double pageWidth)
{
    m_days = days;
    m_columnWidth = columnWidth;
    m_hourH = hourH;
    m_week = weekStyle;
    m_gutter = gutter;
    m_pageWidth = pageWidth;
    // The whole widget is repainted below, so the areas collected for the old page are no longer
    // needed.
    m_drawn = QRect();
    update();
}

void GridNowLine::followSlide()
{
    const int alpha = int(std::lround(opacity() * 255));
    // Where the fade has levelled off, further slide moves give the same alpha and cost no
    // repaint.
    if (alpha == m_drawnAlpha) return;
    // Only the line's own band: the rest of the hour area shows through it unchanged.
    update(drawnRect());
}

QRect GridNowLine::drawnRect() const
{
    return drawnRect(geometry());
}

QRect GridNowLine::drawnRect(const GridMarks::NowLine &g)
{
    if (!g.shown) return {};
    QRectF r = g.dot.united(g.bar);
    // The time's strip reaches from the widget's left edge, because the chip's width depends on
    // its text and grows leftwards from the label's right edge.
    if (g.week) r = r.united(g.faint).united(QRectF(0, g.label.top(), g.label.right() + 1, g.label.height()));
    return r.toAlignedRect().adjusted(-2, -2, 2, 2);
}

GridMarks::NowLine GridNowLine::geometry() const
{
    return GridMarks::nowLine(m_days, m_columnWidth, m_hourH, Clock::now(), m_week, m_gutter);
}

double GridNowLine::opacity() const
{
    // Once the box is destroyed the pointer reads as null, and the line is drawn as for an offset
    // of 0.
    return FadeWithSlide{m_pageWidth > 0, m_pageWidth}.opacity(m_box ? m_box->x() : 0.0);
}

void GridNowLine::paintEvent(QPaintEvent *)
{
    const GridMarks::NowLine g = geometry();
    const double alpha = opacity();
    // Recorded before the early return, so a fully faded line also counts as drawn and followSlide
    // notices when it starts to show again.
    m_drawnAlpha = int(std::lround(alpha * 255));
    if (!g.shown || alpha <= 0) return;
    // Several paints can fall between two beats; their union lets the next beat clear them all.
    m_drawn = m_drawn.united(drawnRect(g));
    QPainter painter(this);
    painter.setOpacity(alpha);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor now = Theme::now().resolve(palette());
    if (g.week) {
        QColor faint = now;
        faint.setAlphaF(float(GridMarks::nowFaintOpacity));
        painter.fillRect(g.faint, faint);
        const QString text = Format::clock(Clock::now());
        const QFont font = GridText::fitted(GridText::sized(10, QFont::Bold), text, g.label.width() - 4, 0.6);
        const double textWidth = GridText::fixedDigitsWidth(text, font) + 4;
        const QRectF chip(g.label.right() - textWidth, g.label.top(), textWidth, g.label.height());
        QPainterPath round;
        round.addRoundedRect(chip, 3, 3);
        painter.fillPath(round, Theme::ground().resolve(palette()));
        painter.setPen(now);
        GridText::drawFixedDigits(painter, text, chip.adjusted(2, 0, -2, 0), Qt::AlignRight, font);
    }
    // Without this the dot would get an outline from the current pen, which the time text has set
    // in the "week" style.
    painter.setPen(Qt::NoPen);
    painter.setBrush(now);
    painter.drawEllipse(g.dot);
    painter.fillRect(g.bar, now);
}

} // namespace tessel::calendar

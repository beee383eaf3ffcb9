/*
 * Paints one day as three stacked bands and reports its size, sharing a single set of measures
 * between the two. The picture given to the cell is turned into plain rectangles by a static
 * helper, and painting only colours them by index, so the order of that list matters. Focus and
 * picture may change later through setters that repaint only on a real difference; the day, the
 * today flag and both measures stay as constructed. The accessible name and selected state are
 * updated along with the painted state.
 */
#include "calendar/home/DayCell.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/TesselType.h"
#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
QFont dayCellWeekdayFont()
{
    QFont font = Theme::font(Theme::TextStyle::caption2, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}
QFont dayCellNumberFont()
{
    return TesselType::apply(TesselType::Design::rounded,
                             Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
}
QString dayCellWeekday(const QDateTime &day)
{
    return QLocale().dayName(day.date().dayOfWeek(), QLocale::ShortFormat).toUpper();
}
} // namespace

DayCell::DayCell(const QDateTime &day, const Ticks::Day &picture, bool today, bool focused, qreal cellWidth,
                 qreal markHeight, QWidget *parent)
    : QAbstractButton(parent), m_day(day), m_picture(picture), m_today(today), m_focused(focused),
      m_cellWidth(cellWidth), m_markHeight(markHeight)
{
    setObjectName(QStringLiteral("DayCell"));
    setFocusPolicy(Qt::TabFocus);
    AccessibleRole::setSelected(this, focused);
    setAccessibleName(label(day, picture.count));
    // The size is fixed once from the measures passed in, so a cell does not follow a later change
    // of text size by itself.
    setFixedSize(sizeHint());
}

void DayCell::setFocused(bool focused)
{
    // The strip calls this for its existing cells on each layout pass, scrolling included, so an
    // unchanged value must not cost a repaint.
    if (m_focused == focused) return;
    m_focused = focused;
    AccessibleRole::setSelected(this, focused);
    update();
}

void DayCell::setPicture(const Ticks::Day &picture)
{
    if (m_picture == picture) return;
    m_picture = picture;
    // The name contains the event count, so it has to follow the picture.
    setAccessibleName(label(m_day, picture.count));
    update();
}

QString DayCell::label(const QDateTime &day, int count)
{
    // Counts of 0, 1 and 3 give "open", "1 event" and "3 events".
    const QString tail = count == 0 ? QStringLiteral("open")
                                    : QString::number(count) +
                                          (count == 1 ? QStringLiteral(" event") : QStringLiteral(" events"));
    return Format::fullDate(day.date()) + QStringLiteral(", ") + tail;
}

QList<QRectF> DayCell::shapes(const Ticks::Day &picture, qreal width, qreal height)
{
    QList<QRectF> out;
    for (int i = 0; i < picture.bars.size(); ++i)
        out.append(QRectF(0, barStep * i, width, barHeight));
    // Bars push the marks down. With two bars and a height of 46, bandTop is 12 and band is 34, so
    // a mark from 0.5 to 0.75 starts at 29 and is 8.5 high. Should the bars use up the height,
    // band stops at 0 instead of going negative.
    const qreal bandTop = barStep * picture.bars.size();
    const qreal band = std::max<qreal>(0, height - bandTop);
    // Two lanes share the width around one gap: a width of 35 gives lanes of 16, with lane 1
    // starting at 19.
    const qreal lane = std::max<qreal>(4, (width - laneGap) * 0.5);
    for (const Ticks::Mark &mark : picture.marks) {
        // A very short mark still gets minMark of height so that it stays visible.
        const qreal h = std::max(minMark, band * (mark.to - mark.from));
        out.append(QRectF((lane + laneGap) * mark.lane, bandTop + band * mark.from, lane, h));
    }
    return out;
}

int DayCell::heightFor(qreal cellWidth, qreal markHeight)
{
    // Must add up the same bands that paintEvent steps through with y. For a width of 50 and marks
    // of 46 this is 6 + 4 + 39 + 4 + 46 + 6 = 105, plus the weekday's line height.
    const qreal weekday = std::ceil(QFontMetricsF(dayCellWeekdayFont()).height());
    return int(std::ceil(padY + weekday + spacing + cellWidth * numberShare + spacing + markHeight + padY));
}

QSize DayCell::sizeHint() const
{
    return {int(std::lround(m_cellWidth)), heightFor(m_cellWidth, m_markHeight)};
}

void DayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF frame(rect());
    if (m_focused && m_today) {
        painter.setPen(QPen(Theme::now().withAlpha(0.5).resolve(pal), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-point inset keeps the one-point outline inside the widget; on its very edge
        // half the stroke would be cut off.
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), focusRadius, focusRadius);
    } else if (m_focused) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentSoft().resolve(pal));
        painter.drawRoundedRect(frame, focusRadius, focusRadius);
    }

    qreal y = padY;
    const QFont weekdayFont = dayCellWeekdayFont();
    const QString weekday = dayCellWeekday(m_day);
    // Measured from the unshrunk font, so a shrunk weekday leaves the number and picture where
    // they are in other cells.
    const qreal weekdayH = std::ceil(QFontMetricsF(weekdayFont).height());
    painter.setFont(TextLines::shrunk(weekday, weekdayFont, frame.width(), 0.7));
    painter.setPen((m_today ? Theme::todayInk() : Theme::muted()).resolve(pal));
    painter.drawText(QRectF(0, y, frame.width(), weekdayH), Qt::AlignCenter, weekday);
    y += weekdayH + spacing;

    const qreal side = m_cellWidth * numberShare;
    const QRectF square(frame.center().x() - side / 2, y, side, side);
    if (m_today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::today().resolve(pal));
        painter.drawEllipse(square);
    }
    const QString number = QString::number(m_day.date().day());
    QFont numberFont = dayCellNumberFont();
    if (FixedDigits::width(number, numberFont) > side)
        numberFont = TextLines::shrunk(number, numberFont, side, 0.6);
    painter.setPen(m_today ? QColor(Qt::white) : Theme::ink().resolve(pal));
    FixedDigits::draw(painter, number, square, numberFont, Qt::AlignCenter);
    y += side + spacing;

    const qreal pictureWidth = m_cellWidth * pictureShare;
    const QPointF origin(frame.center().x() - pictureWidth / 2, y);
    const QList<QRectF> boxes = shapes(m_picture, pictureWidth, m_markHeight);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF box = boxes[i].translated(origin);
        // Relies on shapes() listing the bars before the marks: with two bars, index 3 is
        // marks[1].
        const bool bar = i < m_picture.bars.size();
        QColor colour =
            Platform::rgb(bar ? m_picture.bars[i] : m_picture.marks[i - m_picture.bars.size()].color);
        if (!bar && m_picture.marks[i - m_picture.bars.size()].tentative) colour.setAlphaF(0.45);
        painter.setBrush(colour);
        const qreal radius = bar ? barHeight / 2 : 2;
        painter.drawRoundedRect(box, radius, radius);
    }
    // Drawn last so that the keyboard focus ring lies over the ground and the picture.
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(pal), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), focusRadius, focusRadius);
    }
}

} // namespace tessel::calendar

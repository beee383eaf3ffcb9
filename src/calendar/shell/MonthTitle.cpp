/*
 * Draws a button's text as one line in two colours, measured as a whole so that both parts share
 * one font size. `setTexts` updates the strings, the accessible name and the size hint together.
 * `sizeHint` asks for room at full size, and `paintEvent` copes with less by shrinking first and
 * cutting second.
 */
#include "calendar/shell/MonthTitle.h"

#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

MonthTitle::MonthTitle(QWidget *parent) : QAbstractButton(parent)
{
    AccessibleRole::set(this, QAccessible::Button);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Go to today"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MonthTitle::setTexts(const QString &month, const QString &year)
{
    m_month = month;
    m_year = year;
    setAccessibleName(month + QLatin1Char(' ') + year);
    // The size hint depends on the text, so the layout has to be told as well as the painter.
    updateGeometry();
    update();
}

QSize MonthTitle::sizeHint() const
{
    const QFontMetricsF metrics(ChromePaint::font(pointSize, QFont::Bold));
    // Rounding up and adding 2 leaves slack, so a fractional width does not trigger shrinking:
    // 150.3 asks for 153.
    return {int(std::ceil(metrics.horizontalAdvance(m_month + QLatin1Char(' ') + m_year))) + 2,
            int(std::ceil(metrics.height()))};
}

QSize MonthTitle::minimumSizeHint() const
{
    // The small width lets a layout squeeze the title below its text width, while the height stays
    // that of the full-size font.
    return {40, sizeHint().height()};
}

void MonthTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown()) painter.setOpacity(0.6);
    const QString whole = m_month + QLatin1Char(' ') + m_year;
    // With `minScale` the 24 points may go down to 16.8.
    const QFont font = TextLines::shrunk(whole, ChromePaint::font(pointSize, QFont::Bold), width(), minScale);
    const QFontMetricsF metrics(font);
    // Centres the line vertically: height 34 with a font height of 28 and an ascent of 22 puts the
    // baseline at 3 + 22 = 25.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setFont(font);
    // The space is measured with the month, so the year starts where it would in the undivided
    // text.
    const qreal monthWidth = metrics.horizontalAdvance(m_month + QLatin1Char(' '));
    // Still too wide at the smallest size: the text is cut as one string in one colour, since the
    // cut may fall in either part.
    if (metrics.horizontalAdvance(whole) > width()) {
        painter.setPen(ChromePaint::color(Theme::ink(), this));
        painter.drawText(QPointF(0, baseline), metrics.elidedText(whole, Qt::ElideRight, width()));
        return;
    }
    painter.setPen(ChromePaint::color(Theme::ink(), this));
    painter.drawText(QPointF(0, baseline), m_month);
    painter.setPen(ChromePaint::color(Theme::todayInk(), this));
    painter.drawText(QPointF(monthWidth, baseline), m_year);
    if (hasFocus()) ChromePaint::focusRing(painter, QRectF(rect()), 6, this);
}

} // namespace tessel::calendar

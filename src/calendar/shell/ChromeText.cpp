/*
 * Measures and paints one string, either as a single elided line or as wrapped lines.
 * heightForWidth() and paintEvent() both take their lines from lines(), so the height reported for
 * a width fits what is painted at it. Setters that can change the size call updateGeometry() to
 * make the layout ask again; a new colour or alignment only repaints.
 */
#include "calendar/shell/ChromeText.h"

#include "calendar/look/TextLines.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

ChromeText::ChromeText(const QString &text, const QFont &font, const DynamicColor &ink, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font), m_ink(ink)
{
    AccessibleRole::set(this, QAccessible::StaticText);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChromeText::setText(const QString &text)
{
    if (m_text == text) return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ChromeText::setInk(const DynamicColor &ink)
{
    m_ink = ink;
    update();
}

void ChromeText::setTextFont(const QFont &font)
{
    m_font = font;
    updateGeometry();
    update();
}

void ChromeText::setWrap(bool wrap, int maxLines)
{
    m_wrap = wrap;
    m_maxLines = maxLines;
    // The policy's flag is kept equal to `m_wrap`, which hasHeightForWidth() reports.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

void ChromeText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QStringList ChromeText::lines(qreal width) const
{
    QString text = m_text;
    // Qt's text layout breaks a line at U+2028 but not at a newline character, so newlines are
    // exchanged before wrapping.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return TextLines::wrap(text, m_font, width, m_maxLines);
}

QSize ChromeText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Rounded up with a pixel to spare, so a widget given exactly this width has room for the
    // whole text: an advance of 80.2 gives 82.
    const int width = int(std::ceil(metrics.horizontalAdvance(m_text))) + 1;
    if (m_wrap) return {width, heightForWidth(width)};
    return {width, int(std::ceil(metrics.height()))};
}

QSize ChromeText::minimumSizeHint() const
{
    // A minimum width of 0 lets the layout squeeze the text, which then elides or wraps instead of
    // widening the window.
    const QFontMetricsF metrics(m_font);
    if (m_wrap) return {0, int(std::ceil(metrics.height()))};
    return {0, int(std::ceil(metrics.height()))};
}

int ChromeText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(m_font);
    if (!m_wrap) return int(std::ceil(metrics.height()));
    // Empty text still takes the height of one line.
    const qsizetype count = std::max<qsizetype>(1, lines(width).size());
    // The last line needs no leading below it: three lines with a height of 15 and a spacing of 17
    // take 2 * 17 + 15 = 49. paintEvent() steps by the same spacing.
    return int(std::ceil(metrics.lineSpacing() * qreal(count - 1) + metrics.height()));
}

void ChromeText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(ChromePaint::color(m_ink, this));
    const QFontMetricsF metrics(m_font);
    // Wrapped lines stack from the top, so only the horizontal part of the alignment applies to
    // them.
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    if (!m_wrap) {
        painter.drawText(QRectF(rect()), int(m_alignment), TextLines::elided(m_text, m_font, width()));
        return;
    }
    const QStringList shown = lines(width());
    qreal y = 0;
    for (const QString &line : shown) {
        painter.drawText(QRectF(0, y, width(), metrics.height()), int(horizontal | Qt::AlignVCenter), line);
        y += metrics.lineSpacing();
    }
}

} // namespace tessel::calendar

/*
 * Measures and paints a button from one Face value: an optional symbol, text and trailing symbol,
 * in that order, over an optional shape. The size hint and the painting share the same width
 * helpers, so a change to the parts or their spacing must be made in both contentWidth and
 * paintEvent. A new look arrives as a whole Face through setFace.
 */
#include "calendar/shell/ChromeButton.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

ChromeButton::ChromeButton(const Face &face, QWidget *parent) : QAbstractButton(parent), m_face(face)
{
    // The role first: the selected state of a segment rides on it.
    AccessibleRole::set(this, QAccessible::Button);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!face.text.isEmpty()) setAccessibleName(face.text);
}

void ChromeButton::setFace(const Face &face)
{
    // A change of ink or fill alone cannot alter the size, so it repaints without making the
    // layout measure again.
    const bool resized = face.text != m_face.text || face.symbol != m_face.symbol ||
                         face.font != m_face.font || face.padding != m_face.padding ||
                         face.minimum != m_face.minimum || face.trailingSymbol != m_face.trailingSymbol;
    m_face = face;
    if (resized) updateGeometry();
    update();
}

void ChromeButton::setLabel(const QString &label)
{
    setAccessibleName(label);
    setToolTip(label);
}

qreal ChromeButton::textWidth() const
{
    if (m_face.text.isEmpty()) return 0;
    // Has to branch as paintEvent does, because fixed digits are measured and drawn by their own
    // helper.
    if (m_face.fixedDigits) return FixedDigits::width(m_face.text, m_face.font);
    return QFontMetricsF(m_face.font).horizontalAdvance(m_face.text);
}

// Counts a gap only between parts that are there. A 12-point symbol and a 7-point trailing symbol
// with spacing 1 and no text give 12 + 7 + 1 = 20.
qreal ChromeButton::contentWidth() const
{
    qreal width = 0;
    int items = 0;
    for (const qreal part : {m_face.symbol.isEmpty() ? 0.0 : m_face.symbolSize, textWidth(),
                             m_face.trailingSymbol.isEmpty() ? 0.0 : m_face.trailingSize}) {
        if (part <= 0) continue;
        width += part;
        ++items;
    }
    // Without the max, a face with no parts would get minus one gap and a negative width.
    return width + std::max(0, items - 1) * m_face.spacing;
}

QSize ChromeButton::sizeHint() const
{
    const qreal symbol = m_face.symbol.isEmpty() ? 0 : m_face.symbolSize;
    const qreal width = contentWidth() + 2 * m_face.padding;
    const qreal height = std::max({m_face.text.isEmpty() ? 0.0 : QFontMetricsF(m_face.font).height(), symbol,
                                   m_face.trailingSymbol.isEmpty() ? 0.0 : m_face.trailingSize});
    // Rounded up so that a fractional width is not cut, then raised to the face's minimum in each
    // direction.
    return QSize(int(std::ceil(width)), int(std::ceil(height))).expandedTo(m_face.minimum);
}

void ChromeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dims everything painted after it; the focus ring below sets the opacity back to full first.
    if (isDown()) painter.setOpacity(0.6);
    const QRectF box(rect());
    const QColor fill = m_face.fill ? ChromePaint::color(*m_face.fill, this) : QColor();
    const QColor border = m_face.border ? ChromePaint::color(*m_face.border, this) : QColor();
    switch (m_face.shape) {
    case Shape::none:
        break;
    case Shape::capsule:
        ChromePaint::capsule(painter, box, fill, border);
        break;
    case Shape::circle: {
        // A capsule on a square is a circle, so the shorter side is used and centred: a button 60
        // by 30 gets a circle 30 across, starting at x = 15.
        const qreal side = std::min(box.width(), box.height());
        ChromePaint::capsule(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                             fill, border);
        break;
    }
    }
    const qreal text = textWidth();
    // A leading face starts at its padding; otherwise the parts are centred as one group, so 20
    // points of content in a button 26 wide start at x = 3.
    qreal x = m_face.leading ? m_face.padding : (box.width() - contentWidth()) / 2;
    const QColor ink = ChromePaint::color(m_face.ink, this);
    if (!m_face.symbol.isEmpty()) {
        const qreal size = m_face.symbolSize;
        SymbolImage::draw(painter, m_face.symbol, QRectF(x, 0, size, box.height()), size,
                          m_face.symbolInk ? ChromePaint::color(*m_face.symbolInk, this) : ink);
        // The gap is added even when nothing follows, which is harmless because x is then no
        // longer used.
        x += size + m_face.spacing;
    }
    if (text > 0) {
        painter.setPen(ink);
        painter.setFont(m_face.font);
        // drawText clips to its rectangle, so the extra point gives slack for rounding in the
        // measured width.
        const QRectF line(x, 0, text + 1, box.height());
        if (m_face.fixedDigits)
            FixedDigits::draw(painter, m_face.text, line, m_face.font, Qt::AlignLeft | Qt::AlignVCenter);
        else
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_face.text);
        x += text + m_face.spacing;
    }
    if (!m_face.trailingSymbol.isEmpty()) {
        const qreal size = m_face.trailingSize;
        SymbolImage::draw(painter, m_face.trailingSymbol, QRectF(x, 0, size, box.height()), size,
                          m_face.trailingInk ? ChromePaint::color(*m_face.trailingInk, this) : ink);
    }
    if (hasFocus()) {
        painter.setOpacity(1);
        // The ring follows the rounded ends of a capsule or circle with half the height as its
        // radius; a button without a shape gets a radius of 6.
        ChromePaint::focusRing(painter, box, m_face.shape == Shape::none ? 6 : box.height() / 2, this);
    }
}

} // namespace tessel::calendar

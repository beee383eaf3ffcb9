#include "calendar/shell/ChromeButton.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/shell/ChromePaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

ChromeButton::ChromeButton(const Face &face, QWidget *parent) : QAbstractButton(parent), m_face(face)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!face.text.isEmpty()) setAccessibleName(face.text);
}

void ChromeButton::setFace(const Face &face)
{
    const bool resized = face.text != m_face.text || face.symbol != m_face.symbol ||
                         face.font != m_face.font || face.padding != m_face.padding ||
                         face.minimum != m_face.minimum;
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
    if (m_face.fixedDigits) return FixedDigits::width(m_face.text, m_face.font);
    return QFontMetricsF(m_face.font).horizontalAdvance(m_face.text);
}

QSize ChromeButton::sizeHint() const
{
    const qreal text = textWidth();
    const qreal symbol = m_face.symbol.isEmpty() ? 0 : m_face.symbolSize;
    const qreal gap = text > 0 && symbol > 0 ? m_face.spacing : 0;
    const qreal width = text + symbol + gap + 2 * m_face.padding;
    const qreal height = std::max(QFontMetricsF(m_face.font).height(), symbol);
    return QSize(int(std::ceil(width)), int(std::ceil(height))).expandedTo(m_face.minimum);
}

void ChromeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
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
        const qreal side = std::min(box.width(), box.height());
        ChromePaint::capsule(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                             fill, border);
        break;
    }
    }
    const qreal text = textWidth();
    const qreal symbol = m_face.symbol.isEmpty() ? 0 : m_face.symbolSize;
    const qreal gap = text > 0 && symbol > 0 ? m_face.spacing : 0;
    const qreal content = text + symbol + gap;
    qreal x = m_face.leading ? m_face.padding : (box.width() - content) / 2;
    const QColor ink = ChromePaint::color(m_face.ink, this);
    const QColor symbolInk = m_face.symbolInk ? ChromePaint::color(*m_face.symbolInk, this) : ink;
    const auto drawSymbol = [&] {
        SymbolImage::draw(painter, m_face.symbol, QRectF(x, 0, symbol, box.height()), symbol, symbolInk);
        x += symbol + gap;
    };
    const auto drawText = [&] {
        painter.setPen(ink);
        painter.setFont(m_face.font);
        const QRectF line(x, 0, text, box.height());
        if (m_face.fixedDigits)
            FixedDigits::draw(painter, m_face.text, line, m_face.font, Qt::AlignLeft | Qt::AlignVCenter);
        else
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_face.text);
        x += text + gap;
    };
    if (symbol > 0 && !m_face.symbolAfter) drawSymbol();
    if (text > 0) drawText();
    if (symbol > 0 && m_face.symbolAfter) drawSymbol();
    if (hasFocus()) {
        painter.setOpacity(1);
        ChromePaint::focusRing(painter, box, m_face.shape == Shape::none ? 6 : box.height() / 2, this);
    }
}

} // namespace tessel::calendar

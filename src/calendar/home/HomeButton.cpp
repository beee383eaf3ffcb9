/*
 * Sizes and paints a text button with an optional symbol and capsule. sizeHint and paintEvent
 * count the symbol the same way, as one line height plus symbolGap, so a button at its hinted size
 * has padX left on each side. Focus changes only the painting, not the size.
 */
#include "calendar/home/HomeButton.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

HomeButton::HomeButton(const QString &text, const Look &look, QWidget *parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// With text 80 wide, a line height of 20, padX 14 and a symbol, the width is 80 + 28 + 20 + 6 =
// 134; the height is the larger of minHeight and the line, here 44.
QSize HomeButton::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font);
    qreal width = metrics.horizontalAdvance(text()) + 2 * m_look.padX;
    if (!m_look.symbol.isEmpty()) width += metrics.height() + symbolGap;
    return {int(std::ceil(width)), std::max(m_look.minHeight, int(std::ceil(metrics.height())))};
}

void HomeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF frame(rect());
    if (m_look.fill) {
        // A capsule in the accent (Show Errors) would swallow a ring drawn over its edge.
        const qreal inset = hasFocus() ? ringWidth + ringGap : 0;
        const QRectF capsule = frame.adjusted(inset, inset, -inset, -inset);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.fill->resolve(pal));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    if (hasFocus()) {
        // A pen is centred on its path, so moving in by half its width keeps the whole ring inside
        // the widget.
        const qreal half = ringWidth / 2;
        const QRectF ring = frame.adjusted(half, half, -half, -half);
        painter.setPen(QPen(Theme::accent().resolve(pal), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    const QFontMetricsF metrics(m_look.font);
    const qreal symbol = m_look.symbol.isEmpty() ? 0 : metrics.height() + symbolGap;
    const qreal content = metrics.horizontalAdvance(text()) + symbol;
    // Symbol and text are centred as one block: in a frame 134 wide, content of 106 starts at 67 -
    // 53 = 14, and the text follows at 40.
    qreal x = frame.center().x() - content / 2;
    const QColor ink = m_look.ink.resolve(pal);
    if (!m_look.symbol.isEmpty()) {
        SymbolImage::draw(painter, m_look.symbol, QRectF(x, 0, metrics.height(), height()),
                          metrics.height() * 0.8, ink);
        x += symbol;
    }
    painter.setFont(m_look.font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, content - symbol + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace tessel::calendar

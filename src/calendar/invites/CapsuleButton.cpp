/*
 * Draws a push button as a capsule with a centred symbol and text, using `InvitePaint` for fonts,
 * colours and the symbol. The size hint and the painting measure content by the same rule: text
 * width, plus a square as high as the font and a gap when there is a symbol. Painting first
 * shrinks the font, then elides, and centres what remains. Colours are resolved at each paint, so
 * a change of appearance needs only a repaint.
 */
#include "calendar/invites/CapsuleButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr qreal capsuleSymbolGap = 6;
constexpr qreal capsuleShrink = 0.8;
constexpr qreal capsuleDisabledOpacity = 0.45;
} // namespace

CapsuleButton::CapsuleButton(const QString &text, const QString &symbol, const Look &look, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_look(look)
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    InvitePaint::followAppearance(this);
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetricsF metrics(InvitePaint::font(m_look.style, m_look.weight));
    qreal width = metrics.horizontalAdvance(text()) + 2 * m_look.sidePadding;
    if (!m_symbol.isEmpty()) width += metrics.height() + capsuleSymbolGap;
    return {int(std::ceil(width)), m_look.minHeight};
}

QSize CapsuleButton::minimumSizeHint() const
{
    // The layout may squeeze the button to a circle; with the default look that leaves 44 - 28 =
    // 16 pixels for the content.
    return {m_look.minHeight, m_look.minHeight};
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A button that cannot be pressed now is seen through.
    if (!isEnabled()) painter.setOpacity(capsuleDisabledOpacity);
    const QRectF box = QRectF(rect());
    const qreal radius = box.height() / 2;
    QColor fill = InvitePaint::color(m_look.fill);
    if (isDown()) fill = fill.darker(112);
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, fill);
    if (m_look.border) {
        painter.setPen(QPen(InvitePaint::color(*m_look.border), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards keeps the 1-pixel pen within the widget, and the radius shrinks
        // with it to stay parallel to the edge.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }

    QFont font = InvitePaint::font(m_look.style, m_look.weight);
    const qreal room = box.width() - 2 * m_look.sidePadding;
    auto needed = [&](const QFont &f) {
        const QFontMetricsF m(f);
        return m.horizontalAdvance(text()) + (m_symbol.isEmpty() ? 0 : m.height() + capsuleSymbolGap);
    };
    if (needed(font) > room) {
        // With 100 pixels of room and 110 needed, a 12-pixel font becomes floor(10.9) = 10; with
        // 200 needed the scale stops at 0.8 and gives 9. `pixelSize` is usable because
        // `InvitePaint::font` sets sizes in pixels; a font sized in points would return -1.
        const qreal scale = std::max(capsuleShrink, room / needed(font));
        font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    }
    const QFontMetricsF metrics(font);
    const qreal symbolSize = m_symbol.isEmpty() ? 0 : metrics.height();
    // The symbol keeps its full size, so only the text gives way.
    const qreal textRoom = std::max<qreal>(0, room - (symbolSize > 0 ? symbolSize + capsuleSymbolGap : 0));
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, textRoom);
    const qreal contentWidth =
        metrics.horizontalAdvance(shown) + (symbolSize > 0 ? symbolSize + capsuleSymbolGap : 0);
    qreal x = box.center().x() - contentWidth / 2;
    const QColor ink = InvitePaint::color(m_look.ink);
    if (symbolSize > 0) {
        InvitePaint::drawSymbol(painter, m_symbol,
                                QRectF(x, box.center().y() - symbolSize / 2, symbolSize, symbolSize),
                                symbolSize * 0.95, ink);
        x += symbolSize + capsuleSymbolGap;
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
    // A button set to take no focus shows no ring, even if it still holds the focus.
    if (hasFocus() && focusPolicy() != Qt::NoFocus) InvitePaint::drawFocusRing(painter, box, radius);
}

} // namespace tessel::calendar

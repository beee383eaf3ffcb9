/*
 * Measures and paints a capsule button from its font, title and optional symbol. Whether there is
 * a symbol also decides the padding, which the size hint and the painting both read, so the two
 * must keep adding up the same parts. Colours are resolved against the widget's palette at each
 * paint, so none is stored here.
 */
#include "calendar/assistant/TiverisButton.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

namespace {
constexpr qreal tiverisButtonSymbol = 14;
constexpr qreal tiverisButtonGap = 6;
} // namespace

TiverisButton::TiverisButton(const QString &title, bool primary, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent), m_primary(primary), m_symbol(symbol)
{
    setText(title);
    setObjectName(title);
    setAccessibleName(title);
    setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TiverisButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text()) + 2 * padding();
    // A title 50 wide needs 50 + 2 * 12 = 74 alone, but 50 + 2 * 16 + 6 + 14 = 102 with a symbol,
    // because padding() grows too.
    if (!m_symbol.isEmpty()) width += tiverisButtonGap + tiverisButtonSymbol;
    // Rounding up keeps a fractional text width from being cut. A font 20 high gives max(44, 32) =
    // 44; one 40 high gives 52.
    return QSize(int(std::ceil(width)), std::max(44, int(std::ceil(metrics.height())) + 12));
}

void TiverisButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath capsule;
    // Half the height as the radius makes both ends full half circles at whatever height the font
    // asked for.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor fill = (m_primary ? Theme::accent() : Theme::accentSoft()).resolve(palette());
    const QColor ink = (m_primary ? Theme::onAccent() : Theme::accentInk()).resolve(palette());
    if (isDown()) fill = fill.darker(110);
    painter.fillPath(capsule, fill);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accentInk().resolve(palette()), 1.5));
        painter.drawPath(capsule);
    }
    painter.setFont(font());
    painter.setPen(ink);
    const QRectF inner = box.adjusted(padding(), 0, -padding(), 0);
    if (m_symbol.isEmpty()) {
        painter.drawText(inner, Qt::AlignCenter, text());
        return;
    }
    // A label: the symbol, then the title.
    SymbolImage::draw(painter, m_symbol,
                      QRectF(inner.left(), inner.top(), tiverisButtonSymbol, inner.height()),
                      tiverisButtonSymbol, ink);
    painter.drawText(inner.adjusted(tiverisButtonSymbol + tiverisButtonGap, 0, 0, 0),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace tessel::calendar

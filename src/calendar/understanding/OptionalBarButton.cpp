/*
 * Draws a capsule push button whose symbol and label stay centred as one row and give way when
 * width runs short. contentWidth measures that row for a given font, and both sizeHint and
 * fittedFont build on it, so the width asked for and the shrinking agree. Painting takes the
 * fitted font first and elides the label only if it is still too wide. hitButton uses the same
 * rounded shape as the fill.
 */
#include "calendar/understanding/OptionalBarButton.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

namespace {
constexpr qreal optionalButtonSymbolGap = 6;
constexpr qreal optionalButtonSidePadding = 10;

QString optionalButtonSymbolFile(const QString &name)
{
    return QStringLiteral(":/icons/understanding/") + name + QStringLiteral(".svg");
}
} // namespace

OptionalBarButton::OptionalBarButton(const QString &text, const QString &symbol, bool filled, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_filled(filled)
{
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(minHeight);
}

QFont OptionalBarButton::baseFont() const
{
    return Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
}

qreal OptionalBarButton::contentWidth(const QFont &font) const
{
    // The symbol counts as a square as high as the font, a little more than the 0.9 of that height
    // it is painted at. With a height of 20 and a label 120 wide the row is 20 + 6 + 120 = 146,
    // and sizeHint asks for 166.
    const QFontMetricsF metrics(font);
    return metrics.height() + optionalButtonSymbolGap + metrics.horizontalAdvance(text());
}

QFont OptionalBarButton::fittedFont() const
{
    QFont font = baseFont();
    const qreal room = width() - 2 * optionalButtonSidePadding;
    const qreal natural = contentWidth(font);
    if (natural <= room || natural <= 0) return font;
    // With room 180 and a natural width of 200 the scale is 0.9, so 15 pixels become 13, rounded
    // down from 13.5. With a natural width of 300 the ratio 0.6 is held at 0.8, and paintEvent
    // elides the rest.
    const qreal scale = std::max(shrinkFloor, room / natural);
    // pixelSize is -1 for a font sized in points, so such a font is scaled by its point size.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

QSize OptionalBarButton::sizeHint() const
{
    return {int(std::ceil(contentWidth(baseFont()) + 2 * optionalButtonSidePadding)), minHeight};
}

QSize OptionalBarButton::minimumSizeHint() const
{
    // Leaves room for the symbol but none for the label, which can be elided.
    return {int(2 * optionalButtonSidePadding + QFontMetricsF(baseFont()).height()), minHeight};
}

bool OptionalBarButton::hitButton(const QPoint &pos) const
{
    const qreal r = height() / 2.0;
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), r, r);
    // Tests the pixel's centre, so a pixel counts when its middle lies inside the curve.
    return capsule.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void OptionalBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal r = box.height() / 2;
    const QPalette &pal = palette();
    QColor fill = m_filled ? Theme::accent().resolve(pal) : Theme::raised().resolve(pal);
    const QColor ink = m_filled ? Theme::onAccent().resolve(pal) : Theme::ink().resolve(pal);
    if (isDown()) fill = fill.darker(112);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, r, r);
    if (!m_filled) {
        painter.setPen(QPen(Theme::line().resolve(pal), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Theme::accent().resolve(pal), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), r - 1, r - 1);
    }

    const QFont font = fittedFont();
    const QFontMetricsF metrics(font);
    const qreal room = box.width() - 2 * optionalButtonSidePadding;
    const qreal symbol = metrics.height() * 0.9;
    const QString label = metrics.elidedText(text(), Qt::ElideRight,
                                             std::max<qreal>(0, room - symbol - optionalButtonSymbolGap));
    const qreal textWidth = metrics.horizontalAdvance(label);
    const qreal total = symbol + optionalButtonSymbolGap + textWidth;
    qreal x = box.center().x() - total / 2;
    const QRectF symbolBox(x, box.center().y() - symbol / 2, symbol, symbol);
    SymbolImage::drawFile(painter, optionalButtonSymbolFile(m_symbol), symbolBox, symbol, ink);
    x += symbol + optionalButtonSymbolGap;
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     label);
}

} // namespace tessel::calendar

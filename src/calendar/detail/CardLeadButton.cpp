/*
 * Paints a whole button by hand: a capsule with a symbol and title centred in it as one group.
 * sizeHint() asks for the width of the title at full size, while minimumSizeHint() lets a layout
 * squeeze the button far below that. paintEvent() then fits the title to the width it was given,
 * first by a smaller font and then by an ellipsis.
 */
#include "calendar/detail/CardLeadButton.h"

#include "calendar/detail/DetailSymbol.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::calendar {

CardLeadButton::CardLeadButton(const QString &title, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent),
      m_symbol(symbol == QLatin1String("video") ? QStringLiteral("video.fill") : symbol)
{
    setText(title);
    setAccessibleName(title);
    setFont(Theme::font(Theme::TextStyle::body, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    InvitePaint::followAppearance(this);
}

QSize CardLeadButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The symbol is a square as tall as a text line, followed by a gap of 6. A title 120 wide with
    // 20-high lines asks for 120 + 20 + 6 + 28 = 174. paintEvent uses the same 6, so both must
    // change together.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + metrics.height() + 6 + 2 * sidePadding)),
            minHeight};
}

QSize CardLeadButton::minimumSizeHint() const
{
    return {minHeight * 2, minHeight};
}

void CardLeadButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF box(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor fill = Theme::accentInk().resolve(this);
    if (isDown()) fill = fill.darker(112);
    painter.fillPath(capsule, fill);
    QFont face = font();
    const qreal room = box.width() - 2 * sidePadding;
    const qreal symbolSide = QFontMetricsF(face).height();
    auto needed = [&](const QFont &f) { return QFontMetricsF(f).horizontalAdvance(text()) + symbolSide + 6; };
    if (needed(face) > room) {
        // With room for 180 and 200 needed, the scale is 0.9. With 300 needed the ratio of 0.6 is
        // raised to 0.85, and the elision below cuts what still does not fit. A QFont holds its
        // size in either pixels or points and reports -1 for the other, so the one in use is
        // scaled.
        const qreal scale = std::max(shrink, room / needed(face));
        if (face.pixelSize() > 0)
            face.setPixelSize(std::max(1, int(std::floor(face.pixelSize() * scale))));
        else
            face.setPointSizeF(face.pointSizeF() * scale);
    }
    const QFontMetricsF metrics(face);
    const QString shown =
        metrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, room - symbolSide - 6));
    // symbolSide still comes from the unshrunk font: only the title gets smaller, and the symbol
    // keeps its size.
    const qreal contentWidth = metrics.horizontalAdvance(shown) + symbolSide + 6;
    qreal x = box.center().x() - contentWidth / 2;
    const QColor ink = Theme::onAccent().resolve(this);
    DetailSymbol::draw(painter, m_symbol,
                       QRectF(x, box.center().y() - symbolSide / 2, symbolSide, symbolSide), symbolSide * 0.9,
                       ink);
    x += symbolSide + 6;
    painter.setFont(face);
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (hasFocus()) InvitePaint::drawFocusRing(painter, box.adjusted(1, 1, -1, -1), box.height() / 2);
}

} // namespace tessel::calendar

/*
 * Paints a titled button by hand over QAbstractButton, which supplies the click, the pressed state
 * and the focus. The constructor sets title and font, the size hint measures them, and painting
 * layers capsule, focus ring and title in that order, so the title stays on top. Colours are
 * resolved from the palette at each paint, so none is stored.
 */
#include "calendar/weather/WeatherButton.h"

#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

WeatherButton::WeatherButton(const QString &title, const Look &look, QWidget *parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(title);
    setAccessibleName(title);
    setFont(WeatherLabel::styleFont(look.style, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize WeatherButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With the default look, a title 80 wide in a font 20 high gives 80 + 2 * 16 = 112 by max(44,
    // 28) = 44.
    return {metrics.horizontalAdvance(text()) + 2 * m_look.sidePadding,
            std::max(m_look.minHeight, metrics.height() + 8)};
}

QSize WeatherButton::minimumSizeHint() const
{
    return sizeHint();
}

void WeatherButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    if (m_look.capsule) {
        QColor fill = m_look.capsule->resolve(palette());
        if (isDown()) fill = fill.darker(112);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    }
    // The ring follows the keyboard, not a click or the first focus of a new sheet.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    painter.setPen(m_look.ink.resolve(palette()));
    painter.setFont(font());
    // The title is cut with an ellipsis when the widget is held narrower than its size hint.
    painter.drawText(
        rect().adjusted(m_look.sidePadding, 0, -m_look.sidePadding, 0), Qt::AlignCenter,
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 2 * m_look.sidePadding));
}

} // namespace tessel::calendar

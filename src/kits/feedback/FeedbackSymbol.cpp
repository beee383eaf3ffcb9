/*
 * Paints a named symbol, with an optional disc behind it, as a frameless button. Colours come from
 * callbacks run at paint time, so a repaint is enough to pick up a new appearance. Setters store a
 * value and ask for that repaint, and setCircle() also resizes the widget.
 */
#include "kits/feedback/FeedbackSymbol.h"

#include "kits/feedback/FeedbackLook.h"

#include <QPainter>

namespace tessel {

FeedbackSymbol::FeedbackSymbol(const QString &name, double size, std::function<QColor()> tint,
                               QWidget *parent)
    : QAbstractButton(parent), m_name(name), m_size(size), m_tint(std::move(tint))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    const int side = int(std::ceil(m_size));
    setFixedSize(side, side);
}

void FeedbackSymbol::setName(const QString &name)
{
    if (m_name == name) return;
    m_name = name;
    update();
}

void FeedbackSymbol::setTint(std::function<QColor()> tint)
{
    m_tint = std::move(tint);
    update();
}

void FeedbackSymbol::setCircle(double diameter, std::function<QColor()> fill)
{
    m_circle = diameter;
    m_circleFill = std::move(fill);
    // The larger of the two decides the side, rounded up so that nothing is cut off: a symbol of
    // 11 on a circle of 24.5 gives 25.
    const int side = int(std::ceil(std::max(m_size, m_circle)));
    setFixedSize(side, side);
    update();
}

// The widget keeps its size, so an animated scale doesn't disturb the layout around it.
void FeedbackSymbol::setScale(double scale, double opacity)
{
    m_scale = scale;
    m_opacity = opacity;
    update();
}

QSize FeedbackSymbol::sizeHint() const
{
    const int side = int(std::ceil(std::max(m_size, m_circle)));
    return {side, side};
}

void FeedbackSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two factors multiply: a disabled symbol at opacity 0.5 is drawn at 0.25.
    painter.setOpacity(m_opacity * (isEnabled() ? 1.0 : 0.5));
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre and back makes the scale work about the centre instead of
    // the top left corner.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    if (m_circle > 0 && m_circleFill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_circleFill());
        painter.drawEllipse(centre, m_circle / 2, m_circle / 2);
    }
    QColor colour = tint();
    if (isDown()) colour = FeedbackLook::withAlpha(colour, 0.6);
    FeedbackLook::drawSymbol(painter, m_name, QRectF(rect()), m_size, colour);
}

} // namespace tessel

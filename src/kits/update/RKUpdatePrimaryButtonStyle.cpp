/*
 * Paints a push button as a filled capsule and leaves other control elements to the base proxy
 * style. `apply` gives the button its own style object, font and cursor; at paint time
 * `drawControl` runs the stored fill through `legible`, which darkens it until `contrastWithWhite`
 * is high enough for the white label.
 */
#include "kits/update/RKUpdatePrimaryButtonStyle.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

#include <cmath>

namespace tessel {

namespace {
double rkPrimaryLinear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

RKUpdatePrimaryButtonStyle::RKUpdatePrimaryButtonStyle(const QColor &fill) : m_fill(fill) {}

void RKUpdatePrimaryButtonStyle::apply(QPushButton *button, const QColor &fill)
{
    auto *style = new RKUpdatePrimaryButtonStyle(fill);
    // QWidget::setStyle takes no ownership, so this parent is what frees the style with the
    // button.
    style->setParent(button);
    button->setStyle(style);
    QFont font = button->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
}

double RKUpdatePrimaryButtonStyle::contrastWithWhite(const QColor &colour)
{
    const double luminance = 0.2126 * rkPrimaryLinear(colour.redF()) +
                             0.7152 * rkPrimaryLinear(colour.greenF()) +
                             0.0722 * rkPrimaryLinear(colour.blueF());
    // White has luminance 1, hence 1.05 on top; black gives 21 and white itself gives 1.
    return 1.05 / (luminance + 0.05);
}

QColor RKUpdatePrimaryButtonStyle::legible(const QColor &colour)
{
    QColor current = colour.toRgb();
    if (!current.isValid()) return colour;
    // Pure white needs 20 steps, ending near 0.44 per channel with a contrast of about 4.9, so the
    // cap leaves ample room.
    for (int pass = 0; pass <= 39; ++pass) {
        if (contrastWithWhite(current) >= 4.6) break;
        current = QColor::fromRgbF(current.redF() * 0.96F, current.greenF() * 0.96F, current.blueF() * 0.96F,
                                   current.alphaF());
    }
    return current;
}

void RKUpdatePrimaryButtonStyle::drawControl(ControlElement element, const QStyleOption *option,
                                             QPainter *painter, const QWidget *widget) const
{
    if (element != CE_PushButton) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!button) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = legible(m_fill);
    if (button->state & State_Sunken) fill.setAlphaF(0.8F);
    // Set after the pressed opacity, so the disabled look wins if both states are present.
    if (!(button->state & State_Enabled)) fill.setAlphaF(0.45F);
    const QRectF capsule = QRectF(button->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    if (button->state & State_HasFocus) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(255, 255, 255, 140), 1.5));
        const QRectF ring = capsule.adjusted(2, 2, -2, -2);
        painter->drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    painter->setPen(Qt::white);
    painter->drawText(button->rect, Qt::AlignCenter, button->text);
    painter->restore();
}

// A label of 60 by 16 makes a button of 96 by 30.
QSize RKUpdatePrimaryButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                                   const QSize &size, const QWidget *widget) const
{
    if (type != CT_PushButton) return QProxyStyle::sizeFromContents(type, option, size, widget);
    // `size` is the label's own size.
    return {size.width() + 36, size.height() + 14};
}

} // namespace tessel

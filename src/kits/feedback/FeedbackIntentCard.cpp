/*
 * Draws one selectable card by hand, from box and border to circle, symbol and label. Selection is
 * set from outside through setSelected(); a click only emits the button's signal. The size hints
 * and the painting share the same constants, so they must change together.
 */
#include "kits/feedback/FeedbackIntentCard.h"

#include "kits/feedback/FeedbackLook.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

namespace tessel {

FeedbackIntentCard::FeedbackIntentCard(FeedbackIntent intent, QWidget *parent)
    : QAbstractButton(parent), m_intent(intent)
{
    setText(intent.shortLabel());
    setAccessibleName(intent.label());
    setCheckable(false);
    // Focus comes by Tab only, so clicking a card does not take it from a text field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FeedbackIntentCard::setSelected(bool selected)
{
    if (m_selected == selected) return;
    m_selected = selected;
    // The selected trait, as a screen reader reads it.
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

QFont FeedbackIntentCard::labelFont() const
{
    return FeedbackLook::font(font(), FeedbackLook::TextStyle::footnote,
                              m_selected ? QFont::DemiBold : QFont::Normal);
}

QSize FeedbackIntentCard::sizeHint() const
{
    // Measured in the bold font even when unselected, so selecting a card does not change its
    // size. With a 16-pixel text height the card is 12 + 40 + 7 + 16 + 12 = 87 high.
    const QFontMetrics metrics(
        FeedbackLook::font(font(), FeedbackLook::TextStyle::footnote, QFont::DemiBold));
    return {std::max(circle + 2 * padding, metrics.horizontalAdvance(text()) + 2 * padding),
            padding + circle + spacing + metrics.height() + padding};
}

QSize FeedbackIntentCard::minimumSizeHint() const
{
    // Leaves the label out of the width: the minimum is 40 + 24 = 64.
    return {circle + 2 * padding, sizeHint().height()};
}

void FeedbackIntentCard::paintEvent(QPaintEvent *)
{
    using namespace FeedbackLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accentColour = accent();
    const QRectF area = QRectF(rect());
    QPainterPath box;
    box.addRoundedRect(area, radius, radius);
    painter.fillPath(box, resolve(controlBackground));
    const double borderWidth = m_selected ? 1.5 : 1.0;
    const QColor border = m_selected ? withAlpha(accentColour, 0.7) : withAlpha(resolve(primary), 0.06);
    // A pen is centred on its path, so half its width is taken off each side. At 1.5 the inset is
    // 0.75 and the radius 13.25, keeping the stroke inside the widget.
    const double inset = borderWidth / 2;
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(accentColour, 0.5), 2));
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const QRectF circleBox(area.center().x() - circle / 2.0, padding, circle, circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? accentColour : withAlpha(accentColour, 0.12));
    painter.drawEllipse(circleBox);
    // The symbol at 18 points, as the system font draws a symbol of that size.
    drawSymbol(painter, m_intent.icon(), circleBox, 20, m_selected ? accentInk() : accentColour);

    painter.setFont(labelFont());
    painter.setPen(m_selected ? resolve(primary) : resolve(secondary));
    const QFontMetrics metrics(labelFont());
    const QRectF label(0, padding + circle + spacing, area.width(), metrics.height());
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter, text());
    // Painted last so that the pressed tint covers the symbol and label too.
    if (isDown()) painter.fillPath(box, withAlpha(resolve(primary), 0.05));
}

} // namespace tessel

#include "menubar/kit/GoldButton.h"

#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::menubar {

GoldButton::GoldButton(const QString &title, bool filled, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_filled(filled)
{
    setText(title);
    setFont(KitLabel::font(13, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    m_press.setDuration(120);
    m_press.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_amount = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animateTo(1); });
    connect(this, &QAbstractButton::released, this, [this] { animateTo(0); });
}

void GoldButton::animateTo(qreal target)
{
    m_press.stop();
    m_press.setStartValue(m_amount);
    m_press.setEndValue(target);
    m_press.start();
}

QSize GoldButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 16};
}

void GoldButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_amount > 0) {
        const QPointF centre = QRectF(rect()).center();
        const qreal scale = 1.0 - 0.03 * m_amount;
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    QColor fill = m_filled ? Theme::accent() : Theme::accentSoft();
    QColor ink = m_filled ? Theme::onAccent() : Theme::accentInk();
    if (m_amount > 0) {
        fill = fill.lighter(int(100 - 5 * m_amount));
        ink = ink.lighter(int(100 - 5 * m_amount));
    }
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.55);
        ink.setAlphaF(ink.alphaF() * 0.7);
    }
    QPainterPath capsule;
    const QRectF area(rect());
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(area, Qt::AlignCenter, text());
}

} // namespace tessel::menubar

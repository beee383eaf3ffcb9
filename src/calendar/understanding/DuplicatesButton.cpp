#include "calendar/understanding/DuplicatesButton.h"

#include "calendar/look/Theme.h"
#include "calendar/understanding/DuplicatesPaint.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::calendar {

DuplicatesButton::DuplicatesButton(Kind kind, const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind)
{
    setText(text);
    setFont(DuplicatesPaint::font(textSize, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DuplicatesButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal padding = m_kind == Kind::capsule ? 2 * capsulePadding : 0;
    const int width = int(std::ceil(metrics.horizontalAdvance(text()) + padding));
    return {width, std::max(minHeight, int(std::ceil(metrics.height())))};
}

QSize DuplicatesButton::minimumSizeHint() const
{
    return sizeHint();
}

void DuplicatesButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.7);
    const QRectF frame = QRectF(rect());
    const qreal radius = frame.height() / 2;
    QColor ink = Theme::accentInk().resolve(palette());
    if (m_kind == Kind::capsule) {
        QPainterPath capsule;
        capsule.addRoundedRect(frame, radius, radius);
        painter.fillPath(capsule, Theme::accent().resolve(palette()));
        ink = Theme::onAccent().resolve(palette());
    }
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void DuplicatesButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace tessel::calendar

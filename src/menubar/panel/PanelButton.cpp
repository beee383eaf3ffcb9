/*
 * Paints a button by calling its owner's face function and then laying the focus ring over it, and
 * wires the click to an optional action. Enter and leave events set the hover flag, tell the owner
 * and then ask for a repaint, so a face that reads the flag shows its new value.
 */
#include "menubar/panel/PanelButton.h"

#include "menubar/kit/FocusRing.h"
#include "menubar/kit/Theme.h"

#include <QPainter>

namespace tessel::menubar {

PanelButton::PanelButton(QSize hint, Painter painter, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_hint(hint), m_painter(std::move(painter))
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void PanelButton::setHint(QSize hint)
{
    m_hint = hint;
    updateGeometry();
}

QSize PanelButton::minimumSizeHint() const
{
    // A layout may squeeze the width down to 10 but not the height: a hint of 80 by 30 gives 10 by
    // 30.
    return {std::min(m_hint.width(), 10), m_hint.height()};
}

void PanelButton::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_painter) {
        // A face may clip or fade what it draws (a past meeting's block): the ring keeps its strength.
        painter.save();
        m_painter(painter, *this);
        painter.restore();
    }
    FocusRing::paint(painter, *this, QRectF(rect()), focusRadius);
}

void PanelButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (m_hovered) return;
    m_hovered = true;
    if (onHover) onHover(true);
    update();
}

void PanelButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    // A leave with no counted enter is dropped, so onHover reports changes only.
    if (!m_hovered) return;
    m_hovered = false;
    if (onHover) onHover(false);
    update();
}

} // namespace tessel::menubar

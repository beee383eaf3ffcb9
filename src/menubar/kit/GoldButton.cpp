/*
 * Paints a capsule button whose look depends on its filled flag, its press amount and its enabled
 * state. A single amount from the press animation, 0 to 1, drives both the shrinking and the
 * darkening, so the two stay in step. The focus ring shares the painter's transform and therefore
 * shrinks with the face.
 */
#include "menubar/kit/GoldButton.h"

#include "menubar/kit/FocusRing.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"
#include "platform/EnterPress.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessel::menubar {

namespace {
constexpr int goldPressMillis = 120;
} // namespace

GoldButton::GoldButton(const QString &title, bool filled, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_filled(filled), m_press(*this, goldPressMillis, QEasingCurve::OutCubic)
{
    setText(title);
    setFont(KitLabel::font(13, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    // An empty action is not connected, because calling an empty std::function throws.
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void GoldButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that are not taken here go on to the base class, which handles Space.
    if (!EnterPress::take(*this, event)) QAbstractButton::keyPressEvent(event);
}

QSize GoldButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 16 pixels on the left and right of the title and 8 above and below.
    return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 16};
}

void GoldButton::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal amount = m_press.amount();
    if (amount > 0) {
        const QPointF centre = QRectF(rect()).center();
        const qreal scale = 1.0 - 0.03 * amount;
        // Moving the origin to the centre and back makes the face shrink evenly towards its
        // middle.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    QColor fill = m_filled ? Theme::accent() : Theme::accentSoft();
    QColor ink = m_filled ? Theme::onAccent() : Theme::accentInk();
    if (amount > 0) {
        // A factor under 100 makes `lighter` darken: fully pressed, 100 - 5 gives 95.
        fill = fill.lighter(int(100 - 5 * amount));
        ink = ink.lighter(int(100 - 5 * amount));
    }
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.55);
        ink.setAlphaF(ink.alphaF() * 0.7);
    }
    QPainterPath capsule;
    const QRectF area(rect());
    // A capsule filled in the accent would hide the ring: with the focus it draws inside it.
    const QRectF face = FocusRing::faceInside(*this, area);
    capsule.addRoundedRect(face, face.height() / 2, face.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(face, Qt::AlignCenter, text());
    FocusRing::paint(painter, *this, area, area.height() / 2);
}

} // namespace tessel::menubar

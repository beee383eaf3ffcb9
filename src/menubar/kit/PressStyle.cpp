/*
 * Draws a capsule button whose shrink and darkening both come from one press amount. The animation
 * member repaints the button as that amount moves, and each paint computes scale and shade from it
 * afresh. The look feeds both the size hint and the painting, so a new look asks for layout and
 * repaint together.
 */
#include "menubar/kit/PressStyle.h"

#include "menubar/kit/AlertLook.h"
#include "menubar/kit/FocusRing.h"
#include "menubar/kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr int pressMillis = 120;
constexpr qreal pressedScale = 0.97;
constexpr qreal pressedDarken = 0.05;
} // namespace

PressStyle::PressStyle(const QString &label, const Look &look, QWidget *parent)
    : QAbstractButton(parent), m_look(look), m_press(*this, pressMillis, QEasingCurve::OutCubic)
{
    AlertLook::setUpLabelButton(*this, label);
}

void PressStyle::setLook(const Look &look)
{
    m_look = look;
    updateGeometry();
    update();
}

QSize PressStyle::sizeHint() const
{
    const QFontMetricsF fm(m_look.font);
    // The minimum applies to the label's frame before the padding: a label 80 wide with a minimum
    // of 100 and 16 of padding gives 132.
    const qreal w = std::max(m_look.minFrame.width(), fm.horizontalAdvance(text())) + 2 * m_look.padX;
    const qreal h = std::max(m_look.minFrame.height(), fm.height()) + 2 * m_look.padY;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void PressStyle::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal amount = m_press.amount();
    // Runs from 1 at rest to 0.97 at full press; half pressed it is 0.985. Moving the origin to
    // the centre and back makes the shrink symmetrical.
    const qreal scale = 1 - (1 - pressedScale) * amount;
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());

    // A filled capsule would hide the ring: with the focus it draws inside it.
    const QRectF face = FocusRing::faceInside(*this, r);
    QPainterPath capsule;
    capsule.addRoundedRect(face, face.height() / 2, face.height() / 2);
    p.fillPath(capsule, m_look.fill);
    p.setFont(m_look.font);
    p.setPen(m_look.text);
    p.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (amount > 0) {
        // Lower the brightness of everything drawn, inside the capsule only.
        QColor shade(0, 0, 0);
        shade.setAlphaF(float(pressedDarken * amount));
        p.fillPath(capsule, shade);
    }
    // Painted under the same transform, so the ring shrinks with the capsule.
    FocusRing::paint(p, *this, r, r.height() / 2);
}

} // namespace tessel::menubar

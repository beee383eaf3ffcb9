/*
 * Draws an underlined text button whose font, padding and minimum height all grow from one scale,
 * so the measured size and the painted label stay in step.
 */
#include "menubar/kit/QuietStyle.h"

#include "menubar/kit/AlertLook.h"
#include "menubar/kit/Theme.h"

#include <QPainter>

namespace tessel::menubar {

namespace {
constexpr qreal quietPadX = 12;
constexpr qreal quietMinHeight = 44;

// Shared by `sizeHint` and `paintEvent`, so the label is measured in the font it is drawn in; at a
// scale of 0.8 the type is 12.
QFont quietFont(qreal scale)
{
    QFont f = AlertLook::font(15 * scale, QFont::Medium);
    f.setUnderline(true);
    return f;
}
} // namespace

QuietStyle::QuietStyle(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    AlertLook::setUpLabelButton(*this, label);
}

void QuietStyle::setScale(qreal scale)
{
    if (scale == m_scale) return;
    m_scale = scale;
    updateGeometry();
    update();
}

QSize QuietStyle::sizeHint() const
{
    return AlertLook::labelButtonSize(quietFont(m_scale), text(), quietPadX * m_scale,
                                      quietMinHeight * m_scale);
}

void QuietStyle::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.setOpacity(isDown() ? 0.7 : 1.0);
    p.setFont(quietFont(m_scale));
    p.setPen(Theme::Alert::ink2());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace tessel::menubar

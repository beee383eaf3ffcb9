#include "menubar/kit/QuietStyle.h"

#include "menubar/kit/AlertLook.h"
#include "menubar/kit/Theme.h"

#include <QPainter>

namespace tessel::menubar {

namespace {
constexpr qreal quietPadX = 12;
constexpr qreal quietMinHeight = 44;

QFont quietFont()
{
    QFont f = AlertLook::font(15, QFont::Medium);
    f.setUnderline(true);
    return f;
}
} // namespace

QuietStyle::QuietStyle(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    AlertLook::setUpLabelButton(*this, label);
}

QSize QuietStyle::sizeHint() const
{
    return AlertLook::labelButtonSize(quietFont(), text(), quietPadX, quietMinHeight);
}

void QuietStyle::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.setOpacity(isDown() ? 0.7 : 1.0);
    p.setFont(quietFont());
    p.setPen(Theme::Alert::ink2());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace tessel::menubar

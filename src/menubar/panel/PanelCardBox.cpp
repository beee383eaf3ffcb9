/*
 * Paints the rounded card behind its child rows; the fixed vertical policy holds the height at the
 * layout's hint while the width stretches.
 */
#include "menubar/panel/PanelCardBox.h"

#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelPaint.h"

#include <QPainter>

namespace tessel::menubar {

PanelCardBox::PanelCardBox(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelCardBox::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PanelPaint::roundRect(p, QRectF(rect()), 12, Theme::card(), Theme::line(), 1);
}

} // namespace tessel::menubar

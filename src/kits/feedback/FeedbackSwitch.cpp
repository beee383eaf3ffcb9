/*
 * Draws a checkable button as a sliding switch. The button base class handles clicks and the
 * checked state, and painting derives the track colour and knob position from that state each
 * time.
 */
#include "kits/feedback/FeedbackSwitch.h"

#include "kits/feedback/FeedbackLook.h"

#include <QPainter>

namespace tessel {

FeedbackSwitch::FeedbackSwitch(const QString &accessibleLabel, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setText(accessibleLabel);
    setAccessibleName(accessibleLabel);
    setFixedSize(sizeHint());
    // Tab reaches the switch but a click doesn't focus it, so clicking alone brings up no focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
}

void FeedbackSwitch::paintEvent(QPaintEvent *)
{
    using namespace FeedbackLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double round = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? accent() : withAlpha(resolve(primary), dark() ? 0.25 : 0.15));
    painter.drawRoundedRect(track, round, round);
    if (hasFocus()) {
        painter.setPen(QPen(withAlpha(accent(), 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, round, round);
        painter.setPen(Qt::NoPen);
    }
    // At 38 by 22 the track is 37 by 21 and the knob 17 wide, with x at 2.5 when off and 18.5 when
    // on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(x, track.top() + 2.6, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace tessel

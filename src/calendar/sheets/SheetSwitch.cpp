/*
 * Draws a checkable button as a track with a knob and optional text, leaving the checked state and
 * the clicks to QAbstractButton. The geometry starts from track(), which paintEvent uses to place
 * the knob, text and focus ring. sizeHint repeats the same width calculation and margins, so the
 * two must change together.
 */
#include "calendar/sheets/SheetSwitch.h"

#include "calendar/look/Theme.h"
#include "calendar/sheets/SheetLook.h"

#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int switchTextGap = 8;
constexpr double switchTrackRatio = 1.8;
} // namespace

SheetSwitch::SheetSwitch(const QString &text, int trackHeight, QWidget *parent)
    : QAbstractButton(parent), m_trackHeight(trackHeight)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    if (!text.isEmpty()) setAccessibleName(text);
}

QRectF SheetSwitch::track() const
{
    const qreal w = m_trackHeight * switchTrackRatio;
    // The 2 pixels on the left leave room for the focus ring, which is drawn outside the track.
    return {2, (height() - m_trackHeight) / 2.0, w, qreal(m_trackHeight)};
}

QSize SheetSwitch::sizeHint() const
{
    // A track height of 20 gives 36 + 4 = 40 pixels, with 2 spare on each side; a height of 14
    // gives 25.2, cut to 25, + 4 = 29.
    const int trackWidth = int(m_trackHeight * switchTrackRatio) + 4;
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : switchTextGap + metrics.horizontalAdvance(text()) + 2;
    return {trackWidth + textWidth, std::max(m_trackHeight + 4, metrics.height())};
}

QSize SheetSwitch::minimumSizeHint() const
{
    return sizeHint();
}

void SheetSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it dims track, knob and text alike.
    if (!isEnabled()) painter.setOpacity(0.4);
    const QRectF t = track();
    const qreal radius = t.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(SheetLook::color(isChecked() ? Theme::accent() : Theme::line(), this));
    painter.drawRoundedRect(t, radius, radius);
    const qreal inset = 2;
    const qreal knob = t.height() - 2 * inset;
    // With a track height of 20 the track runs from 2 to 38 and the knob is 16 wide: off puts it
    // at 2 + 2 = 4, on at 38 - 2 - 16 = 20.
    const qreal x = isChecked() ? t.right() - inset - knob : t.left() + inset;
    painter.setBrush(QColor(Qt::white));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, t.top() + inset, knob, knob));
    if (!text().isEmpty()) {
        painter.setPen(SheetLook::color(Theme::ink(), this));
        painter.drawText(QRectF(t.right() + switchTextGap, 0, width() - t.right() - switchTextGap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    // The radius grows by the same 2 pixels as the box, so the ring stays parallel to the track's
    // round ends.
    if (hasFocus()) SheetLook::drawFocusRing(painter, t.adjusted(-2, -2, 2, 2), radius + 2, this);
}

} // namespace tessel::calendar

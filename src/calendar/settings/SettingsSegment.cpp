/*
 * Draws one checkable picker button entirely by hand and tells the layout how much room it wants.
 * The constructor stores the title, font and size policy in the base button, and the size hints
 * and paintEvent read them back from there, so no copy can fall out of step. Painting goes from
 * back to front: fill, pressed tint, focus ring, then title.
 */
#include "calendar/settings/SettingsSegment.h"

#include "calendar/look/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

namespace {
constexpr qreal segmentRadius = 8;
constexpr int segmentPadX = 10;
} // namespace

SettingsSegment::SettingsSegment(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(Theme::TextStyle::subheadline));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SettingsSegment::sizeHint() const
{
    // Measured in the semibold weight that a checked segment paints with, so marking it does not
    // change the hint and shift the row.
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    return {metrics.horizontalAdvance(text()) + 2 * segmentPadX,
            std::max(minimumHeight, metrics.height() + 12)};
}

QSize SettingsSegment::minimumSizeHint() const
{
    // Only the padding is a hard minimum in width. A narrow row may squeeze the segment below its
    // title, which paintEvent then elides.
    return {2 * segmentPadX, sizeHint().height()};
}

void SettingsSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    // A pen straddles its path, so the one-pixel inset keeps the hairline's outer half inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, segmentRadius, segmentRadius);
    if (isChecked()) {
        painter.fillPath(shape, Theme::accent().resolve(colours));
    } else {
        painter.fillPath(shape, Theme::raised().resolve(colours));
        painter.setPen(QPen(Theme::line().resolve(colours), 1));
        painter.drawPath(shape);
    }
    if (isDown() && !isChecked()) painter.fillPath(shape, Theme::accentSoft().resolve(colours));
    if (hasFocus()) {
        painter.setPen(
            QPen(isChecked() ? Theme::ink().resolve(colours) : Theme::accent().resolve(colours), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring is 2 wide and inset by 1 more, so its outer edge meets the box edge; the radius
        // drops from 8 to 7 to stay concentric.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), segmentRadius - 1, segmentRadius - 1);
    }
    QFont face = font();
    if (isChecked()) face.setWeight(QFont::DemiBold);
    painter.setFont(face);
    painter.setPen(isChecked() ? Theme::onAccent().resolve(colours) : Theme::ink().resolve(colours));
    // At the hinted width the title fits whole: a 60-wide title hints 80, the box is 78, and the
    // limit is 78 - 20 + 4 = 62.
    const QString shown =
        QFontMetrics(face).elidedText(text(), Qt::ElideRight, int(box.width()) - 2 * segmentPadX + 4);
    painter.drawText(box, Qt::AlignCenter, shown);
}

} // namespace tessel::calendar

#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace tessel::menubar {

// Drawing helpers shared by the panel's cards: rounded shapes filled and outlined, capsules, and
// texts in the system font at the design's point sizes, cut to their box. Main thread, inside paint.
namespace PanelPaint {
// The system font at `points` (one design point is one logical pixel), with letter tracking.
[[nodiscard]] QFont font(qreal points, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
// A rounded rectangle filled with `fill` and, when `strokeWidth` > 0 and the stroke is not clear,
// outlined inside the rectangle's edge.
void roundRect(QPainter &painter, const QRectF &rect, qreal radius, const QBrush &fill,
               const QColor &stroke = Qt::transparent, qreal strokeWidth = 0);
// The next meeting's card: a rounded rectangle of 12 shading from the soft accent at the top left to
// the card colour at the bottom right, with a thin line inside its edge.
void nextMeetingCard(QPainter &painter, const QRectF &rect);
// One line of text, cut with an ellipsis to the width of `box`.
void line(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// Up to `maxLines` wrapped lines (a word too long for a line broken where it must), the last one cut:
// with an ellipsis where that keeps a few letters before it, else at the letters that fit, so a narrow
// box still shows the start of the text; returns the height used.
qreal lines(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
            int maxLines);
// The lines `lines` draws at `width`.
[[nodiscard]] QStringList wrapped(const QString &text, const QFont &font, qreal width, int maxLines);
// The height `lines` would use at `width`.
[[nodiscard]] qreal linesHeight(const QString &text, const QFont &font, qreal width, int maxLines);
[[nodiscard]] qreal textWidth(const QString &text, const QFont &font);
[[nodiscard]] qreal lineHeight(const QFont &font);
[[nodiscard]] QColor withAlpha(QColor color, qreal alpha);
} // namespace PanelPaint

} // namespace tessel::menubar

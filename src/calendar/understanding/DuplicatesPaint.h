#pragma once

#include "platform/DynamicColor.h"

#include <QFont>
#include <QString>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace tessel::calendar {

// What the duplicates card and its rows share to paint: system fonts by size in logical pixels (the
// design's points, halves included), the bundled symbols (":/icons/understanding/<name>.svg", tinted)
// and label colours that follow the host's palette. Main thread.
namespace DuplicatesPaint {
[[nodiscard]] QFont font(qreal size, QFont::Weight weight = QFont::Normal);
// Draws a symbol `size` high, centred in `box`, in `tint`; a missing symbol draws nothing.
void drawSymbol(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint);
[[nodiscard]] bool hasSymbol(const QString &name);
// A plain-text label in `font` whose text takes `role`, wrapping when `wrap` is set.
[[nodiscard]] QLabel *label(const QString &text, const QFont &font, const DynamicColor &role, bool wrap,
                            QWidget *parent);
// Gives every label made by `label` below `root` its role's colour for `root`'s palette again.
void retint(QWidget *root);
// The 2-pixel accent ring of a focused control around `box`.
void drawFocusRing(QPainter &painter, const QRectF &box, qreal radius, const QColor &accent);
} // namespace DuplicatesPaint

} // namespace tessel::calendar

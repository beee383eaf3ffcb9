/*
 * Fits text to a width by wrapping, shrinking or eliding it. wrap lets QTextLayout choose the
 * breaks and returns plain strings for the caller to draw. Widths below 1 count as 1 in wrap and
 * elided, while shrunk uses the width as given.
 */
#include "calendar/look/TextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace tessel::calendar::TextLines {

QStringList wrap(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty()) return lines;
    const qreal lineWidth = std::max<qreal>(1, width);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        // The last allowed line takes the whole remaining text and not just its own part, so that
        // eliding shows an ellipsis when more follows. A maxLines of 0 or less sets no limit.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, lineWidth));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QFont shrunk(const QString &text, const QFont &font, qreal width, qreal minScale)
{
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0) return font;
    // Text 200 wide in a width of 150 gives 0.75, so 20 pixels become 15; with a minScale of 0.8
    // they become 16 and the text can still be too wide.
    const qreal scale = std::max(minScale, width / natural);
    QFont smaller = font;
    // pixelSize is -1 for a font sized in points, which is scaled in the other branch.
    if (font.pixelSize() > 0)
        smaller.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    else
        smaller.setPointSizeF(font.pointSizeF() * scale);
    return smaller;
}

QString elided(const QString &text, const QFont &font, qreal width)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(1, width));
}

} // namespace tessel::calendar::TextLines

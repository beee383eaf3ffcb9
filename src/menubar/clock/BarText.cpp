/*
 * Collects text and image runs and lays them out left to right on one shared baseline. The
 * furthest reach above and below that baseline is found separately over the runs, and the two
 * together make the line's height. Drawing places the baseline by the same upper reach, so
 * measuring and painting agree.
 */
#include "menubar/clock/BarText.h"

#include "menubar/clock/BarFont.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tessel::menubar {

qreal BarRun::width() const
{
    if (isImage()) return bounds.width();
    return QFontMetricsF(font).horizontalAdvance(text);
}

void BarText::appendText(const QString &text, const QFont &font, const QColor &color, qreal baselineOffset)
{
    BarRun run;
    run.text = text;
    run.font = font;
    run.color = color;
    run.baselineOffset = baselineOffset;
    m_runs.append(run);
}

void BarText::appendBareText(const QString &text)
{
    BarRun run;
    run.text = text;
    run.font = BarFont::system(BarFont::pointSize());
    run.attributed = false;
    m_runs.append(run);
}

void BarText::appendImage(const QImage &image, const QRectF &bounds)
{
    BarRun run;
    run.image = image;
    run.bounds = bounds;
    m_runs.append(run);
}

qreal BarText::above() const
{
    // Starting from 0 keeps the baseline inside the box even when every run lies below it, and
    // gives an empty line no height.
    qreal most = 0;
    for (const BarRun &run : m_runs) {
        if (run.isImage())
            most = qMax(most, run.bounds.y() + run.bounds.height());
        else
            most = qMax(most, QFontMetricsF(run.font).ascent() + run.baselineOffset);
    }
    return most;
}

qreal BarText::below() const
{
    qreal most = 0;
    for (const BarRun &run : m_runs) {
        // Image bounds grow upwards, so y = -3 with height 16 reaches 3 below the baseline and 13
        // above it.
        if (run.isImage())
            most = qMax(most, -run.bounds.y());
        else
            most = qMax(most, QFontMetricsF(run.font).descent() - run.baselineOffset);
    }
    return most;
}

QSizeF BarText::size() const
{
    qreal width = 0;
    for (const BarRun &run : m_runs)
        width += run.width();
    return QSizeF(width, above() + below());
}

void BarText::draw(QPainter &painter, const QPointF &topLeft) const
{
    const qreal baseline = topLeft.y() + above();
    qreal x = topLeft.x();
    for (const BarRun &run : m_runs) {
        if (run.isImage()) {
            // Turns the upward bounds into the painter's downward y: with the baseline at 20, y =
            // -3 and height 16, the top is 20 + 3 - 16 = 7.
            const QRectF target(x + run.bounds.x(), baseline - run.bounds.y() - run.bounds.height(),
                                run.bounds.width(), run.bounds.height());
            painter.drawImage(target, run.image);
        } else if (run.attributed) {
            painter.setFont(run.font);
            painter.setPen(run.color);
            painter.drawText(QPointF(x, baseline - run.baselineOffset), run.text);
        }
        x += run.width();
    }
}

QImage BarText::image(qreal height) const
{
    const QSizeF content = size();
    QImage canvas = BarFont::canvas(QSizeF(content.width(), height));
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // A line taller than the canvas gets a negative top and is cut equally at both edges: 26 high
    // in 22 starts at -2.
    draw(painter, QPointF(0, (height - content.height()) / 2));
    return canvas;
}

} // namespace tessel::menubar

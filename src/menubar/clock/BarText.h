#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace tessel::menubar {

// One run of a line of the menu bar item: a text in a font and colour, or an inline image.
struct BarRun
{
    QString text;
    QFont font;
    QColor color;
    // Points the text sits above its line's baseline (negative: below), as the clock lowers its text.
    qreal baselineOffset = 0;
    // False for a run that carries no font or colour of its own (drawn in the menu bar font).
    bool attributed = true;
    QImage image;
    // The image's placement relative to the baseline, y growing upwards: y is the image's bottom.
    QRectF bounds;

    [[nodiscard]] bool isImage() const { return !image.isNull(); }
    [[nodiscard]] qreal width() const;
};

// A one-line text of text runs and inline images, laid out on one baseline: what the one-line clock
// and the pill beside the date tile or the mark are made of. A plain value, built per render.
class BarText
{
public:
    void appendText(const QString &text, const QFont &font, const QColor &color, qreal baselineOffset = 0);
    // Text without attributes of its own.
    void appendBareText(const QString &text);
    void appendImage(const QImage &image, const QRectF &bounds);

    [[nodiscard]] const QList<BarRun> &runs() const { return m_runs; }
    [[nodiscard]] bool isEmpty() const { return m_runs.isEmpty(); }
    // Width: the runs' advances; height: from the highest to the lowest reach of any run.
    [[nodiscard]] QSizeF size() const;
    // Draws the line with the top of its box at `topLeft`.
    void draw(QPainter &painter, const QPointF &topLeft) const;
    // The line on a transparent canvas `height` points high, its box centred vertically.
    [[nodiscard]] QImage image(qreal height) const;

private:
    [[nodiscard]] qreal above() const;
    [[nodiscard]] qreal below() const;
    QList<BarRun> m_runs;
};

} // namespace tessel::menubar

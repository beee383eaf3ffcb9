#pragma once

#include <QWidget>

namespace tessel::calendar {

// The assistant's glyph: the capital initial of "Tiveris", rounded and bold at half the size, in the
// on-accent colour on a circle shaded from the accent (top leading) to the accent ink (bottom
// trailing), ringed inside its edge by the card colour at 0.6 opacity, 2 wide above 24, else 1.
// A fixed square of `size`; hidden from accessibility. Main thread.
class TiverisMark : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultSize = 36;
    explicit TiverisMark(int size = defaultSize, QWidget *parent = nullptr);

    [[nodiscard]] int markSize() const { return m_size; }
    [[nodiscard]] static qreal ringWidth(int size) { return size > 24 ? 2 : 1; }
    // Paints the mark in `box` (any painter: views that draw it inline use this).
    static void paint(QPainter &painter, const QRectF &box, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

} // namespace tessel::calendar

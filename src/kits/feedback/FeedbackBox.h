#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace tessel {

// A rounded box under a part of the composer: a fill and a border drawn inside its edge. The colours
// are asked for at each paint, so the box follows light and dark and its holder's state (focus,
// selection) without being rebuilt. Main thread.
class FeedbackBox : public QWidget
{
    Q_OBJECT
public:
    struct Stroke
    {
        QColor colour;
        double width = 0; // 0: no border
    };

    explicit FeedbackBox(double radius, QWidget *parent = nullptr);

    void setFill(std::function<QColor()> fill) { m_fill = std::move(fill); }
    void setStroke(std::function<Stroke()> stroke) { m_stroke = std::move(stroke); }
    [[nodiscard]] double radius() const { return m_radius; }
    [[nodiscard]] QColor fill() const { return m_fill ? m_fill() : QColor(); }
    [[nodiscard]] Stroke stroke() const { return m_stroke ? m_stroke() : Stroke{}; }

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    double m_radius;
    std::function<QColor()> m_fill;
    std::function<Stroke()> m_stroke;
};

} // namespace tessel

#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

#include <functional>

namespace tessel::calendar {

// A painted rectangle, rounded rectangle or circle whose fill and border are theme colours, asked for
// anew at each paint so that a theme switch or a dark palette recolours it without a rebuild.
// Owned by the view that lays it out; main thread.
class ThemedShape : public QWidget
{
    Q_OBJECT
public:
    using ColorSource = std::function<DynamicColor()>;
    explicit ThemedShape(ColorSource fill, QWidget *parent = nullptr);

    // Corner radius; a negative radius draws a circle (ellipse) in the widget's rectangle.
    void setRadius(qreal radius) { m_radius = radius; }
    // A border drawn inside the shape.
    void setBorder(ColorSource color, qreal width);
    [[nodiscard]] QColor fillColor() const { return m_fill().resolve(palette()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorSource m_fill;
    ColorSource m_border;
    qreal m_borderWidth = 0;
    qreal m_radius = 0;
};

} // namespace tessel::calendar

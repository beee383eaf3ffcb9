#pragma once

#include <QWidget>

namespace tessel::calendar {

// The weather views' card: the theme's card colour in a rounded rectangle with a 1-pixel line drawn
// inside its edge, `padding` on every side of what it holds. Main thread.
class WeatherCard : public QWidget
{
    Q_OBJECT
public:
    WeatherCard(int radius, int padding, QWidget *parent = nullptr);
    [[nodiscard]] int radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
};

} // namespace tessel::calendar

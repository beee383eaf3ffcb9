#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {

// The card that offers weather on the person's days, calling `onShow` from its show button. A least
// stand-in until the weather views are built: it offers nothing, stays hidden and takes no room.
// Main thread.
class WeatherOffer : public QWidget
{
    Q_OBJECT
public:
    explicit WeatherOffer(std::function<void()> onShow, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {0, 0}; }

private:
    std::function<void()> m_onShow;
};

} // namespace tessel::calendar

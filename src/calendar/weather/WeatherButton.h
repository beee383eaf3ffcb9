#pragma once

#include "calendar/weather/WeatherLabel.h"
#include "platform/DynamicColor.h"

#include <QAbstractButton>

#include <optional>

namespace tessel::calendar {

// The weather views' buttons: a title in a text style and theme role, centred, on a capsule of a
// theme colour or on nothing, at least `minHeight` high; the whole frame takes the click. A focused
// button shows the accent ring. Main thread.
class WeatherButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        WeatherLabel::Style style = WeatherLabel::Style::subheadline;
        DynamicColor ink;
        std::optional<DynamicColor> capsule;
        int sidePadding = 16;
        int minHeight = 44;
    };

    WeatherButton(const QString &title, const Look &look, QWidget *parent = nullptr);

    [[nodiscard]] const Look &look() const { return m_look; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace tessel::calendar

#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {

class WeatherButton;

// The agenda's card that offers weather: "Weather on your days", where the forecast comes from, and a
// "Show" button that runs the host's action (the home view presents the location primer). It shows
// only while the build offers weather, weather is off and the person has not declined it; otherwise
// it hides itself and takes no space, and it follows the shared store's changes. Main thread.
class WeatherOffer : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *title = "Weather on your days";
    static constexpr const char *showTitle = "Show";

    explicit WeatherOffer(std::function<void()> onShow, QWidget *parent = nullptr);

    // "Each day's high and low, from Open-Meteo."
    [[nodiscard]] static QString blurb();
    // Whether the offer is due now.
    [[nodiscard]] static bool due();
    [[nodiscard]] WeatherButton *showButton() const { return m_show; }

private:
    void reread();

    std::function<void()> m_onShow;
    WeatherButton *m_show = nullptr;
    bool m_hidOnItsOwn = false;
};

} // namespace tessel::calendar

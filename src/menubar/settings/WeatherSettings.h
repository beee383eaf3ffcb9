#pragma once

#include "menubar/settings/PageContent.h"

#include <QWidget>

namespace tessel::menubar {

// The settings window's Weather page: weather on or off, the temperature unit, a refresh by hand,
// the step from an approximate place to this computer's location, and the forecast's source with a
// link to its data sources. It keeps no weather state: everything goes through the calendar window's
// preference facade to the weather store; the only key it writes is "weather.unit". A page counter
// (`tick`) rebuilds it after each of its actions (a refresh once it has returned, also after a
// failure), and it redraws when the store changes. Built by the settings root each time its tab is
// shown. Main thread.
class WeatherSettings : public QWidget
{
    Q_OBJECT
public:
    explicit WeatherSettings(QWidget *parent = nullptr);
    // Rebuilds so far from its own actions.
    [[nodiscard]] int tick() const { return m_tick; }

    // The location row's sentence for an approximate place (none: "your area").
    [[nodiscard]] static QString locationLine(const std::optional<QString> &city);

private:
    void rebuild();
    void bump();

    PageContent m_page;
    int m_tick = 0;
};

} // namespace tessel::menubar

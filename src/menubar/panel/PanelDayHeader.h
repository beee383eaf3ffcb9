#pragma once

#include "calendar/shell/TesselCalendarPrefs.h"

#include <QWidget>

#include <optional>

namespace tessel::menubar {

// The line above the agenda and the timeline: the day's title in bold accent capitals on the left
// and, when given (on today), the weather's symbol and text on the right.
class PanelDayHeader : public QWidget
{
public:
    PanelDayHeader(QString title, std::optional<calendar::TesselCalendarPrefs::Weather> weather,
                   int hintHeight, QWidget *parent);
    // The height that holds both the title and the weather text.
    [[nodiscard]] static int textHeight();
    [[nodiscard]] QSize sizeHint() const override { return {352, m_hintHeight}; }
    // Another day's title and weather, drawn in place.
    void set(const QString &title, const std::optional<calendar::TesselCalendarPrefs::Weather> &weather);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    std::optional<calendar::TesselCalendarPrefs::Weather> m_weather;
    int m_hintHeight;
};

} // namespace tessel::menubar

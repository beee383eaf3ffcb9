#pragma once

#include <QWidget>

namespace tessel::calendar {
class TesselCalendarWindow;
}

namespace tessel::menubar {

// The main window's content: the calendar window's root view on the palette's ground, tinted with its
// accent, at least 860 by 600. Each time it comes on screen it points the calendar window's settings
// and import menu items at this face's settings window.
class MainView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 860;
    static constexpr int minimumHeight = 600;

    explicit MainView(QWidget *parent = nullptr);
    [[nodiscard]] calendar::TesselCalendarWindow *calendarWindow() const { return m_calendar; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    calendar::TesselCalendarWindow *m_calendar = nullptr;
};

} // namespace tessel::menubar

#pragma once

#include <QWidget>

namespace tessel::calendar {

// The calendar window's root view, embedded by the menu bar face's main window.
// Minimal for now: a plain ground with the window's name until the calendar views are built.
class TesselCalendarWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TesselCalendarWindow(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::calendar

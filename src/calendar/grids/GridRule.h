#pragma once

#include <QWidget>

namespace tessel::calendar {

// A 1-point rule in the theme's `line` colour, as long as it is placed; the week and day grid lays
// its fixed rules (under the header row and the all-day row) over the sliding strips with it. Takes
// no clicks. Owned by the grid; main thread.
class GridRule : public QWidget
{
    Q_OBJECT
public:
    explicit GridRule(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::calendar

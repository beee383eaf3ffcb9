#pragma once

#include "calendar/menus/TesselMenu.h"

namespace tessel::calendar {

class HomeState;

// The view menu's control: three lines on a translucent circle (50 points with a shadow in the touch
// look, 32 without), opening the view menu; every click on it counts "view.menu". The rows are built
// afresh as it opens. Owned by the view that places it; main thread.
class ViewMenu : public TesselMenu
{
    Q_OBJECT
public:
    static constexpr int menuWidth = 270;

    ViewMenu(HomeState &state, bool touch, QWidget *parent = nullptr);
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HomeState &m_state;
};

} // namespace tessel::calendar

#pragma once

#include "calendar/menus/TesselMenu.h"

namespace tessel::calendar {

class HomeState;

// The calendar-set menu's control: a capsule showing the current set's name that opens the set menu.
// In the touch look a 50-point capsule on the translucent card colour with a shadow, at most 170
// wide; otherwise a 30-point capsule on the card colour with a chevron. The rows are built afresh as
// the menu opens; the keyed rows (Alt+1 … Alt+9) are claimed for the window while it shows. Owned
// by the view that places it; main thread.
class SetPicker : public TesselMenu
{
    Q_OBJECT
public:
    static constexpr int pickerWidth = 300;
    static constexpr int touchMaxWidth = 170;

    SetPicker(HomeState &state, bool touch, QWidget *parent = nullptr);
    // The label now shown ("All Calendars", "Custom" or a set's name).
    [[nodiscard]] QString text() const;
    // Builds the rows and the label again from the state.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HomeState &m_state;
};

} // namespace tessel::calendar

#pragma once

#include "calendar/menus/CMItem.h"
#include "calendar/model/CalendarSets.h"

#include <QSet>

namespace tessel::calendar {

class HomeState;

// The home view's two menus as rows, built afresh at each call from the home state: the calendar-set
// menu (All Calendars and the saved sets on Alt+1 … Alt+9, a warning row when the desktop holds one
// of those keys, saving, removing with undo, managing and importing) and the view menu (the modes and
// the sheets). The narrow layouts show a mode; the layouts that show a scope's content instead tick
// and switch the scope nearest each mode (the day, the month, the year), so the tick always names
// what the window shows, and no mode while the week or the quarter shows. Rows that need a hook of
// `TesselCalendarMenu` that is not set are left out. Also the import of the other calendar's settings and the
// removal of a set. Main thread.
class HomeMenus
{
public:
    explicit HomeMenus(HomeState &state) : m_state(state) {}

    // The set menu's two sections; `taken` are the digits the desktop holds (read live when none).
    [[nodiscard]] QList<CMItem::Section> setMenuItems(std::optional<QSet<int>> taken = std::nullopt) const;
    [[nodiscard]] QList<CMItem::Section> viewMenuItems() const;
    // The name of the current choice of calendars.
    [[nodiscard]] QString setLabel() const;
    // The warning row's title for the digits the desktop holds and the number of saved sets; empty
    // when no digit in use is held.
    [[nodiscard]] static QString clashTitle(const QSet<int> &taken, qsizetype setCount);
    // The scope that shows a mode where the window shows scopes ("day", "month", "year"), and the mode
    // a scope shows (empty for the week and the quarter).
    [[nodiscard]] static QString scopeOfMode(const QString &mode);
    [[nodiscard]] static QString modeOfScope(const QString &scope);

    // Shows exactly the calendars of the saved set at `index`; nothing when there is none there.
    void applySet(int index) const;
    // Imports the other calendar's settings (its live ones never exist here; else the seed copy) and
    // shows the report's first two lines, or that none were found.
    void importFantastical() const;
    // Removes a saved set and offers to undo it: the undo puts the set back at its former place when
    // it is missing, keeping any set saved meanwhile.
    void removeSet(const CalendarSet &set) const;

private:
    HomeState &m_state;
};

} // namespace tessel::calendar

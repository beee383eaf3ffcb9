#pragma once

#include "calendar/model/Occurrence.h"

#include <QDate>
#include <QList>
#include <QMenu>

#include <functional>

namespace tessel::calendar {

// The right-click menu of one occurrence. The least of it until the event's menu is built: "Get
// Info", which calls `open`. `dayText` is whole: the text of a day for the clipboard. Made on a
// right click and dropped when it closes; main thread.
class EventContextMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr const char *getInfoTitle = "Get Info";
    static constexpr const char *nothingScheduled = "Nothing scheduled";
    static constexpr const char *allDayWord = "All day";

    // `reload` reloads the store after a change the menu made.
    EventContextMenu(const Occurrence &o, std::function<void()> open, std::function<void()> reload,
                     QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_o; }

    // The day's full date, then a line per occurrence, all-day ones first, then by start: "All day"
    // or the time span, two spaces, the title, and the place in brackets; "Nothing scheduled" when
    // none is given. Lines joined by line breaks.
    [[nodiscard]] static QString dayText(const QDate &day, const QList<Occurrence> &items);

private:
    Occurrence m_o;
    std::function<void()> m_open;
    std::function<void()> m_reload;
};

} // namespace tessel::calendar

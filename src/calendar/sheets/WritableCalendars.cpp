/*
 * Narrows the store's calendars to the writable ones and turns them into menu rows. Nothing is
 * kept between calls: the list made first is passed to the lookup and to the menu section, so its
 * order is the menu's order.
 */
#include "calendar/sheets/WritableCalendars.h"

#include "calendar/store/EventStore.h"

#include <algorithm>

namespace tessel::calendar::WritableCalendars {

QList<CalendarRef> list(const EventStore &store)
{
    QList<CalendarRef> out;
    for (const CalendarRef &c : store.calendars())
        if (!c.readOnly) out.append(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const CalendarRef &a, const CalendarRef &b) { return a.title.compare(b.title) < 0; });
    return out;
}

std::optional<CalendarRef> find(const QList<CalendarRef> &calendars, const QString &id)
{
    for (const CalendarRef &c : calendars)
        if (c.id == id) return c;
    return std::nullopt;
}

CMItem::Section section(const QList<CalendarRef> &calendars, const QString &currentID,
                        const std::function<void(const QString &)> &pick)
{
    CMItem::Section rows;
    for (const CalendarRef &c : calendars) {
        CMItem row(c.title, c.id);
        row.checked = c.id == currentID;
        const QString id = c.id;
        // The action holds its own copies of the id and the callback, so it outlives the loop
        // variable and the caller's argument. An empty callback makes picking do nothing.
        row.action = [pick, id] {
            if (pick) pick(id);
        };
        rows.append(row);
    }
    return rows;
}

} // namespace tessel::calendar::WritableCalendars

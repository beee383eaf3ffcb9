#pragma once

#include "calendar/menus/CMItem.h"
#include "calendar/model/CalendarRef.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessel::calendar {

class EventStore;

// The calendars a sheet may write an event to: the event store's calendars that take changes, by
// title in plain string order (capitals before small letters), equal titles in the store's order;
// and the calendar menu's one section over them. Pure over the store's answer; main thread.
namespace WritableCalendars {
[[nodiscard]] QList<CalendarRef> list(const EventStore &store);
// The first of `calendars` with that id.
[[nodiscard]] std::optional<CalendarRef> find(const QList<CalendarRef> &calendars, const QString &id);
// One row per calendar, titled by it, its id the calendar's, checked for `currentID`; picking one
// calls `pick` with the id.
[[nodiscard]] CMItem::Section section(const QList<CalendarRef> &calendars, const QString &currentID,
                                      const std::function<void(const QString &)> &pick);
} // namespace WritableCalendars

} // namespace tessel::calendar

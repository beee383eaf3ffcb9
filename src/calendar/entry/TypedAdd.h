#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/store/CalendarWriter.h"

#include <QString>

#include <functional>
#include <optional>

namespace tessel::calendar {

class CalendarStore;
struct ParsedEvent;

// Adding an event typed in plain words, as the sidebar's entry panel and the new-event sheet both do:
// the write, the usage count and the reload, then the Undo that takes the added event away again.
// Main thread.
namespace TypedAdd {
// Writes `parsed` to `calendar` (the preferred one when none); a real write counts as typed use and
// reloads the store. The outcome says what happened.
[[nodiscard]] CalendarWriter::Outcome add(const ParsedEvent &parsed,
                                          const std::optional<CalendarRef> &calendar, CalendarStore &store);
// The Undo of the add just made: removes the event `CalendarWriter` last created (in a dry run, logs
// it), tells `say` what it did and reloads; nothing once the store is gone.
[[nodiscard]] std::function<void()> undo(const QString &title, CalendarStore &store,
                                         std::function<void(const QString &)> say);
} // namespace TypedAdd

} // namespace tessel::calendar

/*
 * Writes a typed event, then counts the use and reloads the store, and builds the action that
 * removes it again. `undo` takes the last created event at the moment it is called, so call it
 * right after `add`, before anything else is created.
 */
#include "calendar/entry/TypedAdd.h"

#include "calendar/store/CalendarStore.h"
#include "kits/diagnostics/Usage.h"

#include <QPointer>

namespace tessel::calendar::TypedAdd {

CalendarWriter::Outcome add(const ParsedEvent &parsed, const std::optional<CalendarRef> &calendar,
                            CalendarStore &store)
{
    CalendarWriter::Outcome outcome = CalendarWriter::create(parsed, calendar, store.eventStore());
    if (outcome.ok() && !CalendarWriter::dryRun()) {
        Usage::record(Usage::Feature::typed);
        store.reload(false);
    }
    return outcome;
}

std::function<void()> undo(const QString &title, CalendarStore &store,
                           std::function<void(const QString &)> say)
{
    const std::optional<QString> created = CalendarWriter::lastCreated();
    // The returned function can outlive the store, so it holds a pointer that turns null on
    // destruction.
    QPointer<CalendarStore> held(&store);
    return [created, title, held, say = std::move(say)] {
        if (!held) return;
        if (!CalendarWriter::dryRun() && !created) return;
        const QString said =
            CalendarWriter::removeAdded(created.value_or(QString()), title, held->eventStore());
        if (say) say(said);
        held->reload(false);
    };
}

} // namespace tessel::calendar::TypedAdd

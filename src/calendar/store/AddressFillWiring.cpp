/*
 * Fills a table of four functions and hands it to the address-suggestion store, which can then
 * reach the calendar store without depending on it. The functions capture no store; each gets the
 * one to work on as an argument, so a single table serves every store.
 */
#include "calendar/store/AddressFillWiring.h"

#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"

namespace tessel::calendar {

void AddressFillWiring::install()
{
    AddressSuggestStore::Calendar calendar;
    calendar.object = [](CalendarStore &store) -> QObject * { return &store; };
    calendar.fullAccess = [](CalendarStore &store) { return store.access() == CalendarStore::Access::full; };
    calendar.items = [](CalendarStore &store, const QDateTime &from, const QDateTime &to,
                        std::function<void(AddressSuggestStore::Items)> done) {
        // The result arrives through a callback, so the caller's own callback is moved into the
        // closure to live until then.
        store.itemsWithEvents(
            from, to, [done = std::move(done)](QList<Occurrence> list, CalendarLoader::Events events) {
                AddressSuggestStore::Items items;
                items.occurrences = std::move(list);
                // The events move into the lookup function and live as long as it does. The key
                // combines event id and start, so occurrences of one series are told apart; an
                // unknown key gives no record.
                items.events = [events = std::move(events)](const Occurrence &o) {
                    const auto it = events.constFind(CalendarLoader::eventKey(o.eventID, o.start));
                    return it == events.cend() ? std::nullopt : std::optional<EventRecord>(*it);
                };
                done(std::move(items));
            });
    };
    calendar.write = [](CalendarStore &store, const Occurrence &occurrence,
                        const std::optional<EventRecord> &event, const QString &address,
                        std::optional<double> lat, std::optional<double> lon) {
        // Reduces the writer's result to a yes or no, so the reason for a failure does not reach
        // the suggestion store.
        return CalendarWriter::setLocation(occurrence, event, address, lat, lon, store.eventStore()).ok();
    };
    AddressSuggestStore::setCalendar(std::move(calendar));
}

} // namespace tessel::calendar

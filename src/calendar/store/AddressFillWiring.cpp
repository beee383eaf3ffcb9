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
                        std::function<void(QList<Occurrence>)> done) {
        store.items(from, to, std::move(done));
    };
    calendar.event = [](CalendarStore &store, const Occurrence &occurrence) {
        return store.event(occurrence);
    };
    calendar.write = [](CalendarStore &store, const Occurrence &occurrence,
                        const std::optional<EventRecord> &event, const QString &address,
                        std::optional<double> lat, std::optional<double> lon) {
        return CalendarWriter::setLocation(occurrence, event, address, lat, lon, store.eventStore()).ok();
    };
    AddressSuggestStore::setCalendar(std::move(calendar));
}

} // namespace tessel::calendar

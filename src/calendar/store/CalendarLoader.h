#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace tessel::calendar {

class EventStore;

// The calendar store's reads of the event store: each fetch runs on the one serial worker
// "tessel.calendar.eventkit" (read the events, map them to occurrences, classify their layers, drop
// hidden events and markers, fold identical copies) and its answer comes back on the main thread in
// the order asked. Owned by a `CalendarStore`; created and called on the main thread, it shares the
// event store with the fetches still running, so the store outlives its last read.
class CalendarLoader
{
public:
    // One fetch's result: the list to publish and the list before hidden events, markers and
    // identical copies were dropped (what the cloud fill matches against).
    struct Fetched
    {
        QList<Occurrence> list;
        QList<Occurrence> unfiltered;
    };

    explicit CalendarLoader(std::shared_ptr<EventStore> events);

    // The fetch work itself, on the calling thread (the worker, or a benchmark).
    [[nodiscard]] static Fetched fetchNow(const EventStore &events, const QStringList &calendarIDs,
                                          const QDateTime &from, const QDateTime &to);
    // Fetches the calendars `ids` in [from, to) on the worker and calls `done` on the main thread,
    // unless `owner` went meanwhile. No calendars answer at once with nothing.
    void fetch(const QPointer<QObject> &owner, const QStringList &ids, const QDateTime &from,
               const QDateTime &to, std::function<void(Fetched)> done) const;

    [[nodiscard]] EventStore &events() const { return *m_events; }

private:
    std::shared_ptr<EventStore> m_events;
};

} // namespace tessel::calendar

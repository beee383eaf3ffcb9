#include "calendar/store/CalendarLoader.h"

#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/OccurrenceMapping.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>

namespace tessel::calendar {

namespace {

// The one serial worker of every calendar store: reads run one at a time, in the order asked.
// Lives for the process.
SerialQueue &loaderQueue()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("tessel.calendar.eventkit"));
    return *queue;
}

} // namespace

CalendarLoader::CalendarLoader(std::shared_ptr<EventStore> events) : m_events(std::move(events)) {}

CalendarLoader::Fetched CalendarLoader::fetchNow(const EventStore &events, const QStringList &calendarIDs,
                                                 const QDateTime &from, const QDateTime &to)
{
    if (calendarIDs.isEmpty()) return {};
    Fetched out;
    out.unfiltered = OccurrenceMapping::layered(events.events(from, to, calendarIDs));
    out.list = CombineIdentical::apply(HiddenEvents::drop(out.unfiltered));
    return out;
}

void CalendarLoader::fetch(const QPointer<QObject> &owner, const QStringList &ids, const QDateTime &from,
                           const QDateTime &to, std::function<void(Fetched)> done) const
{
    if (ids.isEmpty()) {
        done({});
        return;
    }
    std::shared_ptr<EventStore> events = m_events;
    loaderQueue().async([owner, events, ids, from, to, done = std::move(done)]() mutable {
        Fetched result = fetchNow(*events, ids, from, to);
        events.reset();
        // Back on the main thread, in the order of the fetches; an owner that went meanwhile gets
        // nothing.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [owner, result = std::move(result), done = std::move(done)] {
                    if (owner) done(result);
                },
                Qt::QueuedConnection);
    });
}

} // namespace tessel::calendar

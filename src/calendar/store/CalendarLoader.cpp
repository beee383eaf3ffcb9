#include "calendar/store/CalendarLoader.h"

#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/OccurrenceMapping.h"
#include "platform/Defaults.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>

#include <atomic>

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

namespace {
// Windows whose work is kept: the window's, the grid's and a search or range query.
constexpr int loaderMemoEntries = 3;

// Moves with every settings change: colours, layer overrides, hidden events and folding all shape
// the list, so work kept from before a change is not reused after it.
quint64 loaderSettingsRevision()
{
    static std::atomic<quint64> revision{0};
    static const bool watching = [] {
        QObject::connect(&Defaults::standard(), &Defaults::changed, [](const QString &) { ++revision; });
        return true;
    }();
    Q_UNUSED(watching);
    return revision.load();
}
} // namespace

std::optional<CalendarLoader::Fetched>
CalendarLoader::Memo::find(const QList<EventRecord> &records, const QStringList &ids, quint64 settings) const
{
    QMutexLocker lock(&m_lock);
    for (const Entry &e : m_entries) {
        // The event store shares an unchanged answer: the same data is the same answer.
        if (e.settings == settings && e.ids == ids && e.records.size() == records.size() &&
            e.records.constData() == records.constData())
            return e.fetched;
    }
    return std::nullopt;
}

void CalendarLoader::Memo::keep(const QList<EventRecord> &records, const QStringList &ids, quint64 settings,
                                const Fetched &fetched)
{
    QMutexLocker lock(&m_lock);
    m_entries.prepend(Entry{records, ids, settings, fetched});
    while (m_entries.size() > loaderMemoEntries)
        m_entries.removeLast();
}

CalendarLoader::Fetched CalendarLoader::fetchNow(const EventStore &events, const QStringList &calendarIDs,
                                                 const QDateTime &from, const QDateTime &to, Memo *memo)
{
    if (calendarIDs.isEmpty()) return {};
    const QList<EventRecord> records = events.events(from, to, calendarIDs);
    const quint64 settings = loaderSettingsRevision();
    if (memo)
        if (auto kept = memo->find(records, calendarIDs, settings)) return *kept;
    Fetched out;
    out.unfiltered = OccurrenceMapping::layered(records);
    out.list = CombineIdentical::apply(HiddenEvents::drop(out.unfiltered));
    if (memo) memo->keep(records, calendarIDs, settings, out);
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
    std::shared_ptr<Memo> memo = m_memo;
    loaderQueue().async([owner, events, memo, ids, from, to, done = std::move(done)]() mutable {
        Fetched result = fetchNow(*events, ids, from, to, memo.get());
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

#include "calendar/store/CalendarLoader.h"

#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/OccurrenceMapping.h"
#include "platform/Defaults.h"
#include "platform/HeapTuning.h"
#include "platform/ProcessEnd.h"
#include "platform/SerialQueue.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

namespace tessel::calendar {

namespace {

// The one serial worker of every calendar store: reads run one at a time, in the order asked.
// Made on the main thread by the first fetch; it lives until the process settles its workers before
// its teardown (`ProcessEnd::settle`, as the application object goes at the latest), which stops it:
// reads not started are dropped, and the running one, which stops at its next counted step once the
// quit has begun, is waited for. So no read still runs while the application and the statics it uses
// are torn down. Once the quit has begun no read is queued any more.
SerialQueue *loaderQueueInstance = nullptr;
// How long a quit waits for the read that runs: a read stops at its next counted step, well within it;
// a read stuck on a file (a hung network folder) is let go, and the process then ends without its
// teardown rather than tear down what that read uses.
constexpr std::chrono::milliseconds loaderStopBound{2000};

bool stopLoaderQueue(std::chrono::milliseconds left)
{
    SerialQueue *queue = std::exchange(loaderQueueInstance, nullptr);
    if (!queue || queue->stop(left)) {
        delete queue;
        return true;
    }
    // Its worker still runs and uses it: the queue stays allocated for the rest of the process.
    SystemLog::write(QStringLiteral("EventStore: quit without waiting for a calendar read that did not end"));
    return false;
}

// The worker, or none once the quit has begun: what is asked then is dropped.
SerialQueue *loaderQueue()
{
    if (ProcessEnd::stopping()) return nullptr;
    if (!loaderQueueInstance) {
        loaderQueueInstance = new SerialQueue(QStringLiteral("tessel.calendar.eventkit"));
        ProcessEnd::stopAtEnd(loaderStopBound, stopLoaderQueue);
    }
    return loaderQueueInstance;
}

bool loaderStopping()
{
    return ProcessEnd::stopping().load(std::memory_order_relaxed);
}

} // namespace

CalendarLoader::CalendarLoader(std::shared_ptr<EventStore> events) : m_events(std::move(events)) {}

namespace {
// Windows whose work is kept: the loaded spans' (the page's and today's) and the grid's. A range
// asked once (a search, a year page) keeps none: its lists go with its answer.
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

// Names each list a fetch makes with a memo.
quint64 loaderNextGeneration()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

std::optional<CalendarLoader::Fetched> CalendarLoader::Memo::find(const Key &key)
{
    if (key.generation == 0) return std::nullopt;
    QMutexLocker lock(&m_lock);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key != key) continue;
        // Work asked for at every load (today's days, read beside each page) stays kept however many
        // other windows are read between.
        if (i > 0) m_entries.move(i, 0);
        return m_entries.first().fetched;
    }
    return std::nullopt;
}

void CalendarLoader::Memo::keep(const Key &key, const Fetched &fetched, LoadPatch::Basis basis)
{
    if (key.generation == 0) return;
    QList<Entry> gone;
    QMutexLocker lock(&m_lock);
    // What no fetch passed on to `dropRetired` goes now, outside the lock.
    gone.swap(m_retired);
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries[i].key == key) m_retired.append(m_entries.takeAt(i));
    m_entries.prepend(Entry{key, fetched, std::move(basis)});
    while (m_entries.size() > loaderMemoEntries)
        m_retired.append(m_entries.takeLast());
    lock.unlock();
}

std::optional<CalendarLoader::Fetched> CalendarLoader::Memo::patch(const Key &since, const Key &now,
                                                                   const RecordList &records,
                                                                   const QStringList &files)
{
    if (since.generation == 0 || now.generation == 0 || since.settings != now.settings) return std::nullopt;
    Fetched before;
    LoadPatch::Basis basis;
    {
        QMutexLocker lock(&m_lock);
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&since](const Entry &e) { return e.key == since; });
        if (it == m_entries.end() || !it->basis.plain) return std::nullopt;
        before = it->fetched;
        // Taken, not copied: the basis is changed in place for the patched lists. The entry's
        // answer is an older one from now on, which no fetch asks for again.
        basis = std::move(it->basis);
        it->basis = LoadPatch::Basis{};
    }
    std::optional<LoadPatch::Lists> lists = LoadPatch::apply(LoadPatch::Lists{before.unfiltered, before.list},
                                                             basis, records, files, m_mapping, now.settings);
    if (!lists) return std::nullopt;
    if (lists->unchanged) {
        keep(now, before, std::move(basis));
        return before;
    }
    Fetched out{std::move(lists->list), std::move(lists->unfiltered), loaderNextGeneration()};
    keep(now, out, std::move(basis));
    return out;
}

CalendarLoader::Fetched CalendarLoader::Memo::settle(const Key &key, Fetched made, LoadPatch::Basis basis)
{
    std::optional<Fetched> last;
    {
        QMutexLocker lock(&m_lock);
        for (const Entry &e : m_entries) {
            if (e.key.from == key.from && e.key.to == key.to && e.key.ids == key.ids) {
                last = e.fetched;
                break;
            }
        }
    }
    // Compared here on the worker, after a whole fetch, so the store publishes by generation alone.
    if (last && last->generation != 0 && last->list == made.list && last->unfiltered == made.unfiltered)
        made = *last;
    keep(key, made, std::move(basis));
    return made;
}

CalendarLoader::Fetched CalendarLoader::Memo::joined(const QList<Range> &ranges, const QList<Fetched> &parts)
{
    if (parts.size() == 1) {
        // One range is its own list: a list joined before goes, with the far days it held.
        Fetched gone;
        QMutexLocker lock(&m_lock);
        gone = std::exchange(m_joined, Fetched{});
        m_joinedRanges.clear();
        m_joinedParts.clear();
        lock.unlock();
        return parts.first();
    }
    QList<quint64> generations;
    for (const Fetched &part : parts)
        generations.append(part.generation);
    const bool named = !generations.contains(0);
    {
        QMutexLocker lock(&m_lock);
        if (named && m_joined.generation != 0 && m_joinedRanges == ranges && m_joinedParts == generations)
            return m_joined;
    }
    Fetched out = joinNow(ranges, parts);
    if (!named) return out;
    out.generation = loaderNextGeneration();
    Fetched gone;
    QMutexLocker lock(&m_lock);
    gone = std::exchange(m_joined, out);
    m_joinedRanges = ranges;
    m_joinedParts = generations;
    lock.unlock();
    return out;
}

void CalendarLoader::Memo::dropRetired()
{
    QList<Entry> gone;
    QMutexLocker lock(&m_lock);
    gone.swap(m_retired);
    lock.unlock();
}

CalendarLoader::Fetched CalendarLoader::fetchNow(const EventStore &events, const QStringList &calendarIDs,
                                                 const QDateTime &from, const QDateTime &to, Memo *memo,
                                                 Use use)
{
    if (calendarIDs.isEmpty()) return {};
    const quint64 settings = loaderSettingsRevision();
    // The event store's answer is made anew at each read: when it would be the one kept here, it is
    // not made at all.
    if (memo)
        if (auto kept = memo->find(
                Memo::Key{events.currentAnswer(from, to, calendarIDs), from, to, calendarIDs, settings}))
            return *kept;
    quint64 generation = 0;
    EventIndex::Delta delta;
    // The answer's instances, each made into its record only where it is mapped afresh.
    const RecordList records = events.instances(from, to, calendarIDs, &generation, &delta);
    // A read the quit stopped on its way answers nothing, and nothing of it is kept.
    if (loaderStopping()) return {};
    const Memo::Key key{generation, from, to, calendarIDs, settings};
    if (memo) {
        if (auto kept = memo->find(key)) return *kept;
        // A few files changed since the answer last fetched: that fetch's lists, patched.
        if (use == Use::held && delta.since != 0 && delta.since != generation)
            if (auto patched = memo->patch(Memo::Key{delta.since, from, to, calendarIDs, settings}, key,
                                           records, delta.files))
                return *patched;
    }
    Fetched out;
    if (!memo) {
        const QList<Occurrence> unfiltered = OccurrenceMapping::layered(records.toList());
        if (loaderStopping()) return {};
        out.list = CombineIdentical::apply(HiddenEvents::drop(unfiltered));
        out.unfiltered = unfiltered;
        return out;
    }
    // Series the event store answers as before keep their mapping; the list-wide work runs again.
    MappedSeries::Mapped mapped = memo->mapping().layered(records, settings, use);
    if (loaderStopping()) return {};
    out.unfiltered = std::move(mapped.occurrences);
    out.generation = loaderNextGeneration();
    const HiddenEvents::Filter shown = HiddenEvents::filter();
    // Nothing to fold and nothing hidden: the list is the mapped list itself, shared, not copied.
    if (!mapped.copies && shown.keepsAll())
        out.list = out.unfiltered;
    else if (!mapped.copies)
        // Nothing to fold: the hidden rows go, and a list that hides none is the mapped list shared.
        out.list = out.unfiltered.filtered([&shown](const Occurrence &o) { return shown.keeps(o); });
    else
        out.list = CombineIdentical::applyKeyed(
            out.unfiltered, mapped.copyKeys,
            shown.keepsAll() ? std::function<bool(const Occurrence &)>()
                             : [&shown](const Occurrence &o) { return shown.keeps(o); });
    // Asked once: nothing of it is kept, and its lists go with the answer.
    if (use == Use::once) return out;
    LoadPatch::Basis basis = LoadPatch::basis(mapped.owner, mapped.trips, mapped.copyKeys);
    // A later copy that won its fold sits in the first one's place: a patch could not tell where.
    if (mapped.copies && basis.plain &&
        !LoadPatch::keptFirstCopies(out.unfiltered, mapped.copyKeys, out.list, shown))
        basis.plain = false;
    return memo->settle(key, std::move(out), std::move(basis));
}

namespace {
// The start that orders a joined list, as the event store orders its answers.
qint64 loaderStartMs(const OccurrenceList::Item &item)
{
    return item->start.toMSecsSinceEpoch();
}

OccurrenceList loaderJoined(const QList<CalendarLoader::Range> &ranges, const QList<OccurrenceList> &lists)
{
    OccurrenceList::Items joined;
    for (qsizetype r = 0; r < lists.size() && r < ranges.size(); ++r) {
        const OccurrenceList::Items &items = lists[r].items();
        if (joined.empty()) {
            joined = items;
            continue;
        }
        // What began before this range may run into it from the ones before: kept once.
        const QDateTime from = ranges[r].first;
        QSet<QString> before;
        for (const OccurrenceList::Item &item : joined)
            if (item->end > from) before.insert(item->id);
        OccurrenceList::Items part;
        part.reserve(items.size());
        for (const OccurrenceList::Item &item : items)
            if (!(item->start < from && before.contains(item->id))) part.push_back(item);
        OccurrenceList::Items merged;
        merged.reserve(joined.size() + part.size());
        std::merge(joined.cbegin(), joined.cend(), part.cbegin(), part.cend(), std::back_inserter(merged),
                   [](const OccurrenceList::Item &a, const OccurrenceList::Item &b) {
                       return loaderStartMs(a) < loaderStartMs(b);
                   });
        joined = std::move(merged);
    }
    return OccurrenceList(std::move(joined));
}
} // namespace

CalendarLoader::Fetched CalendarLoader::joinNow(const QList<Range> &ranges, const QList<Fetched> &parts)
{
    if (parts.size() == 1) return parts.first();
    QList<OccurrenceList> lists;
    QList<OccurrenceList> unfiltered;
    for (const Fetched &part : parts) {
        lists.append(part.list);
        unfiltered.append(part.unfiltered);
    }
    Fetched out;
    out.list = loaderJoined(ranges, lists);
    out.unfiltered = loaderJoined(ranges, unfiltered);
    return out;
}

CalendarLoader::Fetched CalendarLoader::fetchRangesNow(const EventStore &events,
                                                       const QStringList &calendarIDs,
                                                       const QList<Range> &ranges, Memo *memo)
{
    if (calendarIDs.isEmpty() || ranges.isEmpty()) return {};
    // The ranges read together are the days the calendar keeps loaded: what the mapping kept of
    // other days goes as soon as these reads no longer ask for it.
    if (memo) {
        QList<std::pair<qint64, qint64>> days;
        for (const Range &range : ranges)
            days.append({range.first.toMSecsSinceEpoch(), range.second.toMSecsSinceEpoch()});
        memo->mapping().holdDays(days);
    }
    QList<Fetched> parts;
    for (const Range &range : ranges) {
        parts.append(fetchNow(events, calendarIDs, range.first, range.second, memo));
        if (loaderStopping()) return {};
    }
    return memo ? memo->joined(ranges, parts) : joinNow(ranges, parts);
}

void CalendarLoader::fetch(const QPointer<QObject> &owner, const QStringList &ids, const QDateTime &from,
                           const QDateTime &to, std::function<void(Fetched)> done, Wanted wanted) const
{
    run(
        owner, ids, {Range{from, to}}, Read::window,
        [done = std::move(done)](Fetched fetched, Events) { done(std::move(fetched)); }, std::move(wanted));
}

void CalendarLoader::fetchRanges(const QPointer<QObject> &owner, const QStringList &ids,
                                 const QList<Range> &ranges, std::function<void(Fetched)> done,
                                 Wanted wanted) const
{
    run(
        owner, ids, ranges, Read::ranges,
        [done = std::move(done)](Fetched fetched, Events) { done(std::move(fetched)); }, std::move(wanted));
}

void CalendarLoader::fetchWithEvents(const QPointer<QObject> &owner, const QStringList &ids,
                                     const QDateTime &from, const QDateTime &to,
                                     std::function<void(Fetched, Events)> done) const
{
    run(owner, ids, {Range{from, to}}, Read::windowWithEvents, std::move(done));
}

QString CalendarLoader::eventKey(const QString &eventID, const QDateTime &start)
{
    return eventID + QLatin1Char('@') + QString::number(start.toMSecsSinceEpoch());
}

void CalendarLoader::run(const QPointer<QObject> &owner, const QStringList &ids, const QList<Range> &ranges,
                         Read read, std::function<void(Fetched, Events)> done, Wanted wanted) const
{
    if (ids.isEmpty() || ranges.isEmpty()) {
        done({}, {});
        return;
    }
    SerialQueue *queue = loaderQueue();
    if (!queue) return;
    std::shared_ptr<EventStore> events = m_events;
    std::shared_ptr<Memo> memo = m_memo;
    queue->async([owner, events, memo, reads = m_reads, ids, ranges, read, done = std::move(done),
                  wanted = std::move(wanted)]() mutable {
        const bool skipped = loaderStopping() || (wanted && !wanted());
        if (!skipped) ++*reads;
        Fetched result;
        if (!skipped)
            result = read == Read::ranges ? fetchRangesNow(*events, ids, ranges, memo.get())
                                          : fetchNow(*events, ids, ranges.first().first,
                                                     ranges.first().second, memo.get(), Use::once);
        Events byKey;
        if (read == Read::windowWithEvents && !skipped) {
            // The same window the fetch just read: the event store answers it from memory.
            const QList<EventRecord> records =
                events->events(ranges.first().first, ranges.first().second, ids);
            byKey.reserve(records.size());
            for (const EventRecord &e : records)
                byKey.insert(eventKey(e.eventID, e.start), e);
        }
        events.reset();
        // Back on the main thread, in the order of the fetches; an owner that went meanwhile gets
        // nothing.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [owner, result = std::move(result), byKey = std::move(byKey), done = std::move(done)] {
                    if (owner) done(result, byKey);
                },
                Qt::QueuedConnection);
        // Lists the memo let go are freed once the answer is on its way, not before.
        memo->dropRetired();
    });
}

void CalendarLoader::fetchDots(const QPointer<QObject> &owner, const QStringList &ids, const QDateTime &from,
                               const QDateTime &to, const QTimeZone &zone, bool showDeclined,
                               std::function<void(QHash<QString, Agenda::Dots>)> done, Wanted wanted) const
{
    if (ids.isEmpty()) {
        done({});
        return;
    }
    SerialQueue *queue = loaderQueue();
    if (!queue) return;
    std::shared_ptr<EventStore> events = m_events;
    std::shared_ptr<Memo> memo = m_memo;
    queue->async([owner, events, memo, ids, from, to, zone, showDeclined, done = std::move(done),
                  wanted = std::move(wanted)]() mutable {
        QHash<QString, Agenda::Dots> dots;
        if (!loaderStopping() && (!wanted || wanted())) {
            const Fetched fetched = fetchNow(*events, ids, from, to, memo.get());
            if (!loaderStopping()) dots = Agenda::density(fetched.list, from, to, zone, showDeclined);
        }
        events.reset();
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [owner, dots = std::move(dots), done = std::move(done)] {
                    if (owner) done(dots);
                },
                Qt::QueuedConnection);
        memo->dropRetired();
    });
}

void CalendarLoader::release(OccurrenceList list) const
{
    if (list.isEmpty()) return;
    if (SerialQueue *queue = loaderQueue())
        queue->async([list = std::move(list)]() mutable { list = OccurrenceList(); });
}

void CalendarLoader::releaseHeap() const
{
    if (SerialQueue *queue = loaderQueue()) queue->async([] { HeapTuning::release(); });
}

} // namespace tessel::calendar

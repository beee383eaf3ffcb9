#include "calendar/store/MappedSeries.h"

#include "calendar/rules/CombineIdentical.h"
#include "calendar/store/MappingSeam.h"
#include "calendar/store/OccurrenceMapping.h"
#include "calendar/store/ReadHold.h"
#include "platform/ProcessEnd.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tessel::calendar {

namespace {
// Fetches a series or an instance may go unasked before its memory is let go. Every fetch of the
// window asks for the page shown and today's days, so those stay; a page the user left a few
// pages behind is mapped again if they come back to it (on the loader's pool, not the main
// thread), rather than every page of a long paging staying in memory.
constexpr quint64 mappedKeptFetches = MappedSeries::keptFetches;
// The copy keys' hashes are kept with their instances, so one seed for all of them.
constexpr size_t mappedCopySeed = 0x7e55e1;
// Records one task of the pool maps: enough that handing a chunk over costs little beside it.
constexpr qsizetype mappedChunk = 128;

// Once the quit has begun a read stops at its next record: nothing it uses outlives the quit's short wait.
bool mappedStopping()
{
    return ProcessEnd::stopping().load(std::memory_order_relaxed);
}

QThreadPool &mappingPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("tessel.calendar.mapping"));
        return p;
    }();
    return *pool;
}
} // namespace

void MappedSeries::setThreads(int threads)
{
    QMutexLocker lock(&m_lock);
    m_threads = threads;
}

bool MappedSeries::step()
{
    if (mappedStopping()) return false;
    ReadHold::step();
    return true;
}

void MappedSeries::forEachChunk(qsizetype count, const std::function<void(qsizetype, qsizetype)> &work) const
{
    const int threads = m_threads > 0 ? m_threads : QThread::idealThreadCount();
    if (threads <= 1 || count <= mappedChunk) {
        for (qsizetype from = 0; from < count && !mappedStopping(); from += mappedChunk)
            work(from, std::min(count, from + mappedChunk));
        return;
    }
    std::vector<qsizetype> chunks;
    for (qsizetype from = 0; from < count; from += mappedChunk)
        chunks.push_back(from);
    QThreadPool &pool = mappingPool();
    pool.setMaxThreadCount(threads);
    QtConcurrent::blockingMap(&pool, chunks,
                              [&](qsizetype from) { work(from, std::min(count, from + mappedChunk)); });
}

void MappedSeries::forEach(qsizetype count, const std::function<void(qsizetype)> &work) const
{
    forEachChunk(count, [&work](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && step(); ++i)
            work(i);
    });
}

void MappedSeries::mapFresh(const RecordList &events, const Fresh &fresh) const
{
    forEachChunk(qsizetype(fresh.size()), [&](qsizetype from, qsizetype to) {
        // The last record of each series met in the chunk and its occurrence: the series' next
        // instance with the same texts shares them, so a series that repeats every quarter of an
        // hour holds its texts once a chunk, not once an instance.
        QHash<QString, std::pair<EventRecord, const Occurrence *>> last;
        for (qsizetype k = from; k < to && step(); ++k) {
            Instance &inst = *fresh[size_t(k)].first;
            EventRecord e = events.record(fresh[size_t(k)].second);
            const auto seen = last.constFind(e.eventID);
            const bool same = seen != last.cend() && OccurrenceMapping::sameTexts(seen->first, e);
            map(inst, e, same ? seen->second : nullptr);
            const QString id = e.eventID;
            last.insert(id, {std::move(e), inst.occurrence.get()});
        }
    });
}

void MappedSeries::holdDays(const QList<std::pair<qint64, qint64>> &days)
{
    QList<std::pair<qint64, qint64>> sorted = days;
    std::sort(sorted.begin(), sorted.end());
    QMutexLocker lock(&m_lock);
    m_heldDays = std::move(sorted);
}

qsizetype MappedSeries::lastMappedCount() const
{
    QMutexLocker lock(&m_lock);
    return m_lastMapped;
}

void MappedSeries::map(Instance &inst, const EventRecord &e, const Occurrence *like)
{
    inst.startMs = e.start.toMSecsSinceEpoch();
    inst.occurrenceMs = e.occurrenceDate.isValid() ? e.occurrenceDate.toMSecsSinceEpoch() : inst.startMs;
    auto o = std::make_shared<Occurrence>(OccurrenceMapping::occurrence(e, like));
    inst.extras = OccurrenceMapping::layerExtras(e, *o);
    inst.copyKey = CombineIdentical::copyKey(*o);
    inst.occurrence = std::move(o);
    inst.copyHash = qHash(inst.copyKey, mappedCopySeed);
    inst.leg = AttendanceLayers::tripLeg(input(inst));
}

AttendanceLayers::Input MappedSeries::input(const Instance &inst)
{
    AttendanceLayers::Input in = OccurrenceMapping::layerInput(*inst.occurrence, inst.extras);
    in.alsoOn = inst.alsoOn;
    return in;
}

std::shared_ptr<const Occurrence> MappedSeries::shown(Instance &inst,
                                                      const AttendanceLayers::Reading &reading)
{
    const Occurrence &was = *inst.occurrence;
    if (was.layer == reading.layer && was.layerWhy == reading.why && was.layerSure == reading.sure)
        return inst.occurrence;
    // Held by no list yet (just mapped): read in place rather than copied. Every occurrence kept
    // here is made as a changeable object, so this writes no object made constant.
    if (inst.occurrence.use_count() == 1) {
        auto &own = const_cast<Occurrence &>(was);
        own.layer = reading.layer;
        own.layerWhy = reading.why;
        own.layerSure = reading.sure;
        return inst.occurrence;
    }
    auto o = std::make_shared<Occurrence>(was);
    o->layer = reading.layer;
    o->layerWhy = reading.why;
    o->layerSure = reading.sure;
    inst.occurrence = std::move(o);
    return inst.occurrence;
}

std::shared_ptr<MappedSeries::Instance> MappedSeries::instanceOf(const RecordList &events, qsizetype i,
                                                                 Fresh &fresh, Use use)
{
    const auto apart = [&] {
        ++m_lastMapped;
        auto inst = std::make_shared<Instance>();
        fresh.emplace_back(inst.get(), i);
        return inst;
    };
    const QDateTime &start = events.start(i);
    const QByteArray &digest = events.fileDigest(i);
    const QString &eventID = events.eventID(i);
    const CalendarRef &calendar = events.calendar(i);
    // Without a start the mapping reads the clock, and without a digest the record's source is
    // unknown: those are mapped every time.
    if (!start.isValid() || digest.isEmpty() || eventID.isEmpty()) return apart();
    const qint64 startMs = start.toMSecsSinceEpoch();
    const QDateTime &scheduled = events.occurrenceDate(i);
    const std::pair<qint64, qint64> key{startMs,
                                        scheduled.isValid() ? scheduled.toMSecsSinceEpoch() : startMs};
    const auto byKey = [](const std::pair<Key, std::shared_ptr<Instance>> &slot, const Key &k) {
        return slot.first < k;
    };
    if (use == Use::once) {
        // Days asked once take what the kept series hold as they are, and keep nothing of their own.
        const auto kept = m_series.constFind(eventID);
        if (kept == m_series.cend() || kept->digest != digest || kept->calendar != calendar) return apart();
        const auto at = std::lower_bound(kept->instances.cbegin(), kept->instances.cend(), key, byKey);
        return at != kept->instances.cend() && at->first == key ? at->second : apart();
    }
    auto it = m_series.find(eventID);
    if (it == m_series.end()) {
        it = m_series.insert(eventID, Series{});
        it->digest = digest;
        it->calendar = calendar;
    } else if (it->digest != digest || it->calendar != calendar) {
        // The file was written or the calendar renamed or recoloured: the series is mapped again.
        it->instances.clear();
        it->digest = digest;
        it->calendar = calendar;
    }
    it->lastUse = m_use;
    auto at = std::lower_bound(it->instances.begin(), it->instances.end(), key, byKey);
    if (at == it->instances.end() || at->first != key) {
        at = it->instances.insert(at, {key, std::make_shared<Instance>()});
        fresh.emplace_back(at->second.get(), i);
        ++m_lastMapped;
    }
    at->second->lastUse = m_use;
    return at->second;
}

MappedSeries::Mapped MappedSeries::stopped()
{
    m_series.clear();
    m_use = 0;
    m_callSizes = {};
    return {};
}

void MappedSeries::sweep()
{
    // An instance that starts on none of the days the calendar keeps loaded is asked for by no
    // coming call for held days until the user goes back to its page: it goes once this call does
    // not ask for it.
    const auto held = [this](qint64 startMs) {
        if (m_heldDays.isEmpty()) return true;
        const auto after = std::upper_bound(
            m_heldDays.cbegin(), m_heldDays.cend(), startMs,
            [](qint64 at, const std::pair<qint64, qint64> &days) { return at < days.first; });
        return after != m_heldDays.cbegin() && startMs < std::prev(after)->second;
    };
    const auto stays = [&](const Instance &inst) { return inst.lastUse == m_use || held(inst.startMs); };
    // How many instances were last asked for by each of the last calls.
    std::array<qsizetype, mappedKeptFetches + 1> byAge{};
    for (const Series &series : std::as_const(m_series))
        for (const auto &inst : series.instances)
            if (const quint64 age = m_use - inst.second->lastUse;
                age <= mappedKeptFetches && stays(*inst.second))
                ++byAge[age];
    // Those of the last call stay, and older ones, newest first, while all kept are at most twice the
    // largest of these calls: pages turned a week at a time share most of their days and all stay,
    // while pages months or years apart keep the page just left, not every page passed.
    const qsizetype largest = *std::max_element(m_callSizes.cbegin(), m_callSizes.cend());
    quint64 keptAge = 0;
    qsizetype kept = byAge[0];
    while (keptAge < mappedKeptFetches && kept + byAge[keptAge + 1] <= 2 * largest)
        kept += byAge[++keptAge];
    const quint64 oldest = m_use > keptAge ? m_use - keptAge : 0;
    m_series.removeIf([&](QHash<QString, Series>::iterator it) {
        if (it->lastUse < oldest) return true;
        std::erase_if(it->instances, [&](const auto &inst) {
            return inst.second->lastUse < oldest || !stays(*inst.second);
        });
        return it->instances.empty();
    });
}

MappedSeries::Mapped MappedSeries::layered(const RecordList &events, quint64 settings, Use use)
{
    QMutexLocker lock(&m_lock);
    const MappingSeam seam = MappingSeam::current();
    Mapped out;
    if (!seam.overrides) {
        // A classifier without its parts (a stand-in): the whole list goes through it each time.
        const QList<EventRecord> records = events.toList();
        out.owner = OccurrenceMapping::layerOwner(records);
        out.occurrences = OccurrenceMapping::layered(records);
        out.copyKeys.reserve(out.occurrences.size());
        for (const Occurrence &o : std::as_const(out.occurrences))
            out.copyKeys.append(CombineIdentical::copyKey(o));
        return out;
    }
    if (settings != m_settings || m_use == 0) {
        m_series.clear();
        m_settings = settings;
        ++m_ownerRevision;
    }
    // Only the held days' calls count toward how long a series stays unasked.
    if (use == Use::held) {
        ++m_use;
        m_callSizes[m_use % m_callSizes.size()] = events.size();
    }
    m_lastMapped = 0;

    const qsizetype n = events.size();
    std::vector<std::shared_ptr<Instance>> at;
    at.reserve(size_t(n));
    Fresh fresh;
    for (qsizetype i = 0; i < n; ++i)
        at.push_back(instanceOf(events, i, fresh, use));
    // What the last calls no longer need goes before the new instances are mapped, not after: a page
    // far from the last ones does not hold the pages passed beside its own while it is mapped.
    if (use == Use::held) sweep();
    mapFresh(events, fresh);
    if (mappedStopping()) return stopped();

    // The user as this whole list names them; another owner reads every instance again.
    const AttendanceLayers::Owner owner = OccurrenceMapping::layerOwner(events);
    if (owner != m_owner) {
        m_owner = owner;
        ++m_ownerRevision;
    }

    // Copies of one event on several calendars name each other's calendars: the instances of one
    // copy key, in list order, chained through `nextCopy` from the group's first.
    // Groups are found by the kept hash of their key; keys that share a hash with another group's
    // (rare) are found by the key itself.
    QHash<size_t, qsizetype> firstCopy;
    firstCopy.reserve(n);
    QHash<QString, qsizetype> sharedHash;
    std::vector<qsizetype> nextCopy(size_t(n), -1);
    std::vector<qsizetype> groupOf(size_t(n), -1);
    std::vector<qsizetype> lastCopy;
    std::vector<int> copies;
    for (qsizetype i = 0; i < n; ++i) {
        const Instance &inst = *at[size_t(i)];
        const qsizetype newGroup = qsizetype(copies.size());
        qsizetype g = newGroup;
        const auto byHash = firstCopy.constFind(inst.copyHash);
        if (byHash == firstCopy.cend()) {
            firstCopy.insert(inst.copyHash, newGroup);
        } else if (at[size_t(lastCopy[size_t(*byHash)])]->copyKey == inst.copyKey) {
            g = *byHash;
        } else {
            const auto byKey = sharedHash.constFind(inst.copyKey);
            if (byKey == sharedHash.cend())
                sharedHash.insert(inst.copyKey, newGroup);
            else
                g = *byKey;
        }
        const bool fresh = g == newGroup;
        groupOf[size_t(i)] = g;
        if (fresh) {
            lastCopy.push_back(i);
            copies.push_back(1);
        } else {
            nextCopy[size_t(lastCopy[size_t(g)])] = i;
            lastCopy[size_t(g)] = i;
            ++copies[size_t(g)];
        }
    }
    out.copies = qsizetype(copies.size()) < n;
    std::vector<qsizetype> headOf(copies.size(), -1);
    for (qsizetype i = n - 1; i >= 0; --i)
        headOf[size_t(groupOf[size_t(i)])] = i;

    // The instances to read again, read on the pool once their inputs are settled; an instance
    // twice in the list is read once.
    std::vector<Instance *> toRead;
    QList<AttendanceLayers::TripLeg> legs;
    for (qsizetype i = 0; i < n; ++i) {
        Instance &inst = *at[size_t(i)];
        QStringList alsoOn;
        const qsizetype g = groupOf[size_t(i)];
        if (copies[size_t(g)] > 1) {
            for (qsizetype other = headOf[size_t(g)]; other >= 0; other = nextCopy[size_t(other)])
                if (other != i) alsoOn.append(at[size_t(other)]->occurrence->calendarTitle);
        }
        if (!inst.read || inst.readOwner != m_ownerRevision || inst.alsoOn != alsoOn) {
            inst.alsoOn = alsoOn;
            inst.readOwner = m_ownerRevision;
            inst.read = true;
            toRead.push_back(&inst);
        }
        if (!inst.leg.trip.isEmpty() && inst.leg.travelers) legs.append(inst.leg);
    }
    std::sort(toRead.begin(), toRead.end());
    toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
    if (!toRead.empty()) {
        const QHash<QString, AttendanceLayer> overrides = seam.overrides();
        const AttendanceLayers::Owner &readAs = m_owner;
        forEach(qsizetype(toRead.size()), [&](qsizetype k) {
            Instance &inst = *toRead[size_t(k)];
            inst.reading = AttendanceLayers::read(input(inst), readAs, overrides);
        });
        if (mappedStopping()) return stopped();
    }
    const QHash<QString, AttendanceLayers::Trip> trips = AttendanceLayers::trips(legs, m_owner);
    out.trips = !legs.isEmpty();
    out.owner = m_owner;

    OccurrenceList::Items items;
    items.reserve(size_t(n));
    out.copyKeys.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        Instance &inst = *at[size_t(i)];
        const AttendanceLayers::Reading r =
            trips.isEmpty() ? inst.reading : AttendanceLayers::withTrips(inst.reading, inst.leg, trips);
        items.push_back(shown(inst, r));
        out.copyKeys.append(inst.copyKey);
    }
    out.occurrences = OccurrenceList(std::move(items));
    return out;
}

std::optional<MappedSeries::Mapped> MappedSeries::alone(const RecordList &events, quint64 settings,
                                                        const AttendanceLayers::Owner &owner)
{
    QMutexLocker lock(&m_lock);
    const MappingSeam seam = MappingSeam::current();
    if (!seam.overrides || m_use == 0 || settings != m_settings || owner != m_owner) return std::nullopt;
    m_lastMapped = 0;
    Mapped out;
    out.copies = false;
    out.trips = false;
    out.owner = m_owner;
    OccurrenceList::Items items;
    items.reserve(size_t(events.size()));
    out.copyKeys.reserve(events.size());
    std::optional<QHash<QString, AttendanceLayer>> overrides;
    std::vector<std::shared_ptr<Instance>> all;
    all.reserve(size_t(events.size()));
    Fresh fresh;
    for (qsizetype i = 0; i < events.size(); ++i)
        all.push_back(instanceOf(events, i, fresh, Use::held));
    mapFresh(events, fresh);
    if (mappedStopping()) {
        (void)stopped();
        return std::nullopt;
    }
    for (const std::shared_ptr<Instance> &at : all) {
        Instance &inst = *at;
        if (!inst.leg.trip.isEmpty() && inst.leg.travelers) out.trips = true;
        // Without a copy, nothing else is named beside it.
        if (!inst.read || inst.readOwner != m_ownerRevision || !inst.alsoOn.isEmpty()) {
            if (!overrides) overrides = seam.overrides();
            inst.alsoOn.clear();
            inst.reading = AttendanceLayers::read(input(inst), m_owner, *overrides);
            inst.readOwner = m_ownerRevision;
            inst.read = true;
        }
        items.push_back(shown(inst, inst.reading));
        out.copyKeys.append(inst.copyKey);
    }
    out.occurrences = OccurrenceList(std::move(items));
    return out;
}

} // namespace tessel::calendar

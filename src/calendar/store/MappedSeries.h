#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/rules/AttendanceLayers.h"
#include "calendar/store/OccurrenceMapping.h"
#include "calendar/store/RecordList.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessel::calendar {

// The calendar store's mapping of event-store answers, kept per series between fetches: each
// instance's occurrence, its classifier input, copy key and trip leg, and its last reading. A fetch
// maps again only the instances of series whose file or calendar changed (or all of them after a
// settings change), then does the work that looks across the whole list: the owner, the copies on
// other calendars, the trips, and a reading for every instance whose input or owner moved.
// The answer is the one `OccurrenceMapping::layered` gives for the same records.
//
// Records are mapped and read on a pool of threads, in chunks, each into its own place, so the
// answer is the same, in the same order, as with one thread. Once the quit has begun
// (`ProcessEnd::stopping`) a call stops at its next record and answers nothing, forgetting what it
// mapped: the pool then runs nothing of it while the process ends.
//
// Any thread; one fetch at a time works in it (it locks itself).
class MappedSeries
{
public:
    struct Mapped
    {
        OccurrenceList occurrences;    // as `OccurrenceMapping::layered`
        QStringList copyKeys;          // `CombineIdentical::copyKey` of each
        bool copies = true;            // whether two of them share a copy key
        bool trips = true;             // whether one is a leg of a trip (or that is not known)
        AttendanceLayers::Owner owner; // the user as the whole list names them
    };

    // What a call's mapping is for: days the calendar holds (its loaded spans, the grid's), asked
    // again at the next fetch, whose instances stay for it; or days asked once (a year page, a
    // search's years), whose instances the kept series lack are mapped apart and go with the answer.
    enum class Use { held, once };
    // Calls for held days a series or an instance may go unasked before it is let go (see `sweep`).
    static constexpr quint64 keptFetches = 4;

    // `settings` moves with every settings change (colours, addresses, overrides). Only the records
    // of instances mapped afresh are made.
    [[nodiscard]] Mapped layered(const RecordList &events, quint64 settings, Use use = Use::held);
    // The records of a few changed files, mapped as `layered` maps them within a whole list that
    // names `owner` and where none of them has a copy or a trip; none when that cannot be told
    // without the whole list (other settings or another owner than the last `layered` call's, or a
    // classifier without its parts). Whether one of them is a leg of a trip comes back in `trips`.
    [[nodiscard]] std::optional<Mapped> alone(const RecordList &events, quint64 settings,
                                              const AttendanceLayers::Owner &owner);

    // The days the calendar keeps loaded, as instants in milliseconds [from, to): from the next call
    // for held days on, an instance that starts in none of them is let go as soon as a call no longer
    // asks for it, however few calls ago it was asked (a page left behind is mapped again if the user
    // comes back to it). None named (the default): only the calls' ages and sizes bound what stays.
    void holdDays(const QList<std::pair<qint64, qint64>> &days);

    // Instances mapped afresh by the last call (the rest came from memory).
    [[nodiscard]] qsizetype lastMappedCount() const;
    // How many threads map and read at once (1: the calling thread alone; 0, the default: as many
    // as the machine runs).
    void setThreads(int threads);

private:
    struct Instance
    {
        qint64 startMs = 0;
        qint64 occurrenceMs = 0;
        // The occurrence as last shown, layer and all: every fetch that reads it the same way shares
        // this one, so the lists of the window, the grid and a search hold one copy of it.
        std::shared_ptr<const Occurrence> occurrence;
        // The classifier's input is the occurrence's fields, these, and the calendars of its copies.
        OccurrenceMapping::LayerExtras extras;
        QStringList alsoOn;
        QString copyKey;
        size_t copyHash = 0; // of `copyKey`
        AttendanceLayers::TripLeg leg;
        bool read = false; // `reading` holds the reading of `input` under `readOwner`
        AttendanceLayers::Reading reading;
        quint64 readOwner = 0;
        quint64 lastUse = 0;
    };
    // An instance's start and scheduled date, in milliseconds.
    using Key = std::pair<qint64, qint64>;
    struct Series
    {
        QByteArray digest;
        CalendarRef calendar;
        quint64 lastUse = 0;
        // By key, in order: most series are one event, and a table per series would cost more than
        // its one instance.
        std::vector<std::pair<Key, std::shared_ptr<Instance>>> instances;
    };

    // An instance and the index of the record it is to be mapped from.
    using Fresh = std::vector<std::pair<Instance *, qsizetype>>;
    // The instance of record `i` of `events`; when it is new or its series changed, an empty one,
    // noted in `fresh` to be mapped, and kept with its series unless the call is for days asked `once`.
    [[nodiscard]] std::shared_ptr<Instance> instanceOf(const RecordList &events, qsizetype i, Fresh &fresh,
                                                       Use use);
    // Maps `event` into `inst`; with `like` (an occurrence of a record whose texts are the same), its
    // texts are shared rather than made again.
    static void map(Instance &inst, const EventRecord &event, const Occurrence *like);
    // The classifier's input of an instance.
    [[nodiscard]] static AttendanceLayers::Input input(const Instance &inst);
    // The instance's occurrence with the layer of `reading`: the one last shown when it reads so.
    [[nodiscard]] static std::shared_ptr<const Occurrence> shown(Instance &inst,
                                                                 const AttendanceLayers::Reading &reading);
    // Maps every instance of `fresh` from its record of `events`, spread over the pool; the instances
    // of one series in a chunk share their texts.
    void mapFresh(const RecordList &events, const Fresh &fresh) const;
    // Runs `work(from, to)` for the chunks [from, to) of [0, count), spread over the pool; returns
    // when all ran, or when the quit has begun. `work` asks `step` before each item and stops when it
    // answers false.
    void forEachChunk(qsizetype count, const std::function<void(qsizetype, qsizetype)> &work) const;
    // Runs `work(i)` for i in [0, count), spread over the pool in chunks; returns when all ran, or
    // when the quit has begun, each at its next `i`.
    void forEach(qsizetype count, const std::function<void(qsizetype)> &work) const;
    // Before each item of a pool's work: false once the quit has begun.
    [[nodiscard]] static bool step();
    // What a call the quit stopped answers; the half-mapped series are let go.
    [[nodiscard]] Mapped stopped();
    // Lets go of the instances the last calls for held days no longer ask for.
    void sweep();

    mutable QMutex m_lock;
    QHash<QString, Series> m_series; // by event id
    quint64 m_settings = 0;
    quint64 m_use = 0;
    // How many records each of the last calls for held days mapped, by `m_use`.
    std::array<qsizetype, keptFetches + 1> m_callSizes{};
    // The days named by `holdDays`, ordered by their start.
    QList<std::pair<qint64, qint64>> m_heldDays;
    AttendanceLayers::Owner m_owner;
    quint64 m_ownerRevision = 1;
    qsizetype m_lastMapped = 0;
    int m_threads = 0;
};

} // namespace tessel::calendar

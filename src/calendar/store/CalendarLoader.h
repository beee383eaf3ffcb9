#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/rules/Agenda.h"
#include "calendar/store/LoadPatch.h"
#include "calendar/store/MappedSeries.h"
#include "calendar/store/RecordList.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessel::calendar {

class EventStore;

// The calendar store's reads of the event store: each fetch runs on the one serial worker
// "tessel.calendar.eventkit" (read the events, map them to occurrences, classify their layers, drop
// hidden events and markers, fold identical copies) and its answer comes back on the main thread in
// the order asked. Owned by a `CalendarStore`; created and called on the main thread, it shares the
// event store with the fetches still running, so the store outlives its last read. Once the quit has
// begun (`ProcessEnd::stopping`) a read that runs stops at its next counted step and answers nothing,
// and what is asked after that is dropped, `done` never called: the process is ending.
class CalendarLoader
{
public:
    // One fetch's result: the list to publish and the list before hidden events, markers and
    // identical copies were dropped (what the cloud fill matches against).
    struct Fetched
    {
        OccurrenceList list;
        OccurrenceList unfiltered;
        // Names the lists: a later fetch with the same non-zero generation has the same lists (what
        // the store publishes by); 0 names nothing.
        quint64 generation = 0;
    };

    // The last fetches' work, so that an answer the event store hands back unchanged (the same
    // answer generation for the same window and calendars) is not mapped, classified and filtered
    // again; and the mapping of each series kept between fetches. Any thread; locks itself.
    class Memo
    {
    public:
        struct Key
        {
            quint64 generation = 0; // the event store's answer generation; 0 matches nothing
            QDateTime from;
            QDateTime to;
            QStringList ids;
            quint64 settings = 0; // the settings revision the work was done under
            friend bool operator==(const Key &, const Key &) = default;
        };
        // The work kept for `key`, which then counts as the newest kept.
        [[nodiscard]] std::optional<Fetched> find(const Key &key);
        // Keeps the work of `key`; the entries it puts out stay until `dropRetired` (or the next
        // `keep`) frees them, so a fetch frees them after its answer is sent.
        void keep(const Key &key, const Fetched &fetched, LoadPatch::Basis basis = {});
        // The work of `since` brought up to `now`, whose answer `records` is that of `since` with
        // the records of `files` made again (see `LoadPatch`), and kept; none when nothing of
        // `since` is kept or the patch declines.
        [[nodiscard]] std::optional<Fetched> patch(const Key &since, const Key &now,
                                                   const RecordList &records, const QStringList &files);
        // Keeps `made` as the work of `key`, and answers it; when it holds the same lists as the
        // last work kept for the same window and calendars (made again after a settings change
        // that touched nothing here, say), that work is kept and answered instead, generation and all.
        [[nodiscard]] Fetched settle(const Key &key, Fetched made, LoadPatch::Basis basis);
        void dropRetired();
        // The one list of the lists of several ranges read together, `parts` in range order (see
        // `joinNow`); the same parts as last time (by generation) answer the same list again. One part
        // is answered as it is, and lets the list joined last go.
        [[nodiscard]] Fetched joined(const QList<std::pair<QDateTime, QDateTime>> &ranges,
                                     const QList<Fetched> &parts);
        // The mapping kept per series between fetches.
        [[nodiscard]] MappedSeries &mapping() { return m_mapping; }

    private:
        struct Entry
        {
            Key key;
            Fetched fetched;
            LoadPatch::Basis basis;
        };
        mutable QMutex m_lock;
        QList<Entry> m_entries; // newest first
        QList<Entry> m_retired;
        MappedSeries m_mapping;
        // The last joined list and what it was joined from.
        QList<std::pair<QDateTime, QDateTime>> m_joinedRanges;
        QList<quint64> m_joinedParts;
        Fetched m_joined;
    };

    explicit CalendarLoader(std::shared_ptr<EventStore> events);

    // What a fetch is for (see `MappedSeries::Use`): days the calendar holds, whose work the memo
    // keeps for the next fetch; or a range asked once, whose work goes with its answer.
    using Use = MappedSeries::Use;
    // The fetch work itself, on the calling thread (the worker, or a benchmark). With a `memo`, an
    // unchanged answer of the event store comes back as it was published before.
    [[nodiscard]] static Fetched fetchNow(const EventStore &events, const QStringList &calendarIDs,
                                          const QDateTime &from, const QDateTime &to, Memo *memo = nullptr,
                                          Use use = Use::held);
    using Range = std::pair<QDateTime, QDateTime>;
    // As `fetchNow` over each of `ranges` (in order, apart from each other), answered as one list: the
    // lists joined in start order, an occurrence two ranges both hold (one running across the days
    // between them) kept once. The ranges are the days the calendar keeps loaded: the memo's mapping
    // keeps of other days only what these reads ask for (`MappedSeries::holdDays`).
    [[nodiscard]] static Fetched fetchRangesNow(const EventStore &events, const QStringList &calendarIDs,
                                                const QList<Range> &ranges, Memo *memo = nullptr);
    // The lists of `parts`, read over `ranges` in order, joined as `fetchRangesNow` answers them.
    [[nodiscard]] static Fetched joinNow(const QList<Range> &ranges, const QList<Fetched> &parts);
    // Asked on the worker as a fetch comes up: whether its answer is still wanted. A fetch a later one
    // has made useless (pages turned on meanwhile) is then skipped, and `done` gets an empty answer.
    using Wanted = std::function<bool()>;
    // Fetches the calendars `ids` in [from, to) on the worker and calls `done` on the main thread,
    // unless `owner` went meanwhile. No calendars answer at once with nothing. The range counts as
    // asked once (`Use::once`): nothing of its work is kept past its answer.
    void fetch(const QPointer<QObject> &owner, const QStringList &ids, const QDateTime &from,
               const QDateTime &to, std::function<void(Fetched)> done, Wanted wanted = {}) const;
    // The event-store records of a fetch by `eventKey`, so that work over many occurrences finds the
    // event behind each without asking the event store once per occurrence.
    using Events = QHash<QString, EventRecord>;
    // As `fetch` over several ranges read together (`fetchRangesNow`): the calendar store's loaded
    // spans, one read of the worker.
    void fetchRanges(const QPointer<QObject> &owner, const QStringList &ids, const QList<Range> &ranges,
                     std::function<void(Fetched)> done, Wanted wanted = {}) const;
    // As `fetch`, also handing `done` the records of the window, gathered on the worker.
    void fetchWithEvents(const QPointer<QObject> &owner, const QStringList &ids, const QDateTime &from,
                         const QDateTime &to, std::function<void(Fetched, Events)> done) const;
    // The key of an event-store record in `Events`: its event id and start.
    [[nodiscard]] static QString eventKey(const QString &eventID, const QDateTime &start);

    // As `fetch`, and on the worker also each day's grid marks of the answer in [from, to), cut in
    // `zone` (`Agenda::density`): `done` gets the marks alone.
    void fetchDots(const QPointer<QObject> &owner, const QStringList &ids, const QDateTime &from,
                   const QDateTime &to, const QTimeZone &zone, bool showDeclined,
                   std::function<void(QHash<QString, Agenda::Dots>)> done, Wanted wanted = {}) const;

    // Lets go of `list` on the worker, after the fetches asked for so far: the last holder of a
    // large list frees it there, not on the main thread.
    void release(OccurrenceList list) const;
    // Hands the heap's free pages back to the system on the worker, after the reads asked for so far
    // (see `HeapTuning::release`).
    void releaseHeap() const;

    [[nodiscard]] EventStore &events() const { return *m_events; }
    // How many fetches (and mark counts) the worker has read so far; skipped ones are not counted.
    [[nodiscard]] int readCount() const { return m_reads->load(); }

private:
    // What a read is for: one window; the store's loaded spans, joined; one window with its records.
    enum class Read { window, ranges, windowWithEvents };
    void run(const QPointer<QObject> &owner, const QStringList &ids, const QList<Range> &ranges, Read read,
             std::function<void(Fetched, Events)> done, Wanted wanted = {}) const;

    std::shared_ptr<EventStore> m_events;
    std::shared_ptr<Memo> m_memo = std::make_shared<Memo>();
    std::shared_ptr<std::atomic<int>> m_reads = std::make_shared<std::atomic<int>>(0);
};

} // namespace tessel::calendar

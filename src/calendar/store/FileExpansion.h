#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/EventRecord.h"
#include "calendar/store/IcsSeries.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <vector>

namespace tessel::calendar {

// One calendar file's instances in one window, with their starts in milliseconds for the merge. Each
// instance is kept as where it lies (`IcsSeries::Placed`), not as a whole record: the fields its
// series' every instance shares stay once in the parsed file, and `record` makes the record when a
// read hands it out.
struct FileExpansion
{
    // One instance: the series of `source` it is of, and where it lies.
    struct Item
    {
        qint32 series = 0;
        IcsSeries::Placed at;
    };

    std::shared_ptr<const IcsSeries::FileParse> source;
    CalendarRef calendar;
    std::vector<Item> items;
    std::vector<qint64> startMs;
    bool noMemory = false; // its instances did not fit in memory: none are kept
    bool stopped = false;  // the application's end stopped it: what it holds is partial
    bool deferred = false; // past the steps it was given: none kept, to be made apart from the read
    // Series that ran past their steps in this window: each keeps the instances it reached.
    int cutSeries = 0;
    qsizetype made = 0; // instances expanded to make it

    // Whether it stands for the window as well as any later read would: not partial for a reason
    // that may pass (memory, the application's end).
    [[nodiscard]] bool keepable() const { return !noMemory && !stopped && !deferred; }
    [[nodiscard]] qsizetype size() const { return qsizetype(items.size()); }
    // The record of instance `i`, on this expansion's calendar.
    [[nodiscard]] EventRecord record(qsizetype i) const;
    // The event id of instance `i`, without making its record.
    [[nodiscard]] const QString &eventID(qsizetype i) const;
    // Whether instance `i` lies in [fromMs, toMs), as `IcsSeries::overlaps` reads it.
    [[nodiscard]] bool overlaps(qsizetype i, qint64 fromMs, qint64 toMs) const;

    // `parsed`'s instances in [fromUtc, toUtc), on the calendar `calendar`. With a `stepLimit`, a file
    // whose series take more steps than that among them is left (`deferred`).
    [[nodiscard]] static std::shared_ptr<const FileExpansion>
    of(const std::shared_ptr<const IcsSeries::FileParse> &parsed, const CalendarRef &calendar,
       const QDateTime &fromUtc, const QDateTime &toUtc, qint64 stepLimit = 0);
    // The instances in [fromUtc, toUtc) of the file `kept` expanded, with those of its instances that
    // lie in [keptFromUtc, keptToUtc) (inside both) taken over: only the days outside are expanded.
    [[nodiscard]] static std::shared_ptr<const FileExpansion>
    widened(const std::shared_ptr<const FileExpansion> &kept, const QDateTime &keptFromUtc,
            const QDateTime &keptToUtc, const QDateTime &fromUtc, const QDateTime &toUtc,
            qint64 stepLimit = 0);

private:
    // The instances of series `index` of the source in [fromUtc, toUtc), each series with steps of its
    // own, appended to `into`.
    void expand(qint32 index, const QDateTime &fromUtc, const QDateTime &toUtc, std::vector<Item> &into,
                qint64 stepLimit);
    qint64 m_steps = 0; // taken by its series so far
    // Notes the starts for the merge, once the items are in.
    void takeItems();
};

} // namespace tessel::calendar

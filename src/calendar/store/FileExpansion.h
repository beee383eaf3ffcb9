#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/EventRecord.h"
#include "calendar/store/IcsSeries.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <vector>

namespace tessel::calendar {

// One calendar file's instances in one window, with their starts in milliseconds for the merge.
struct FileExpansion
{
    std::shared_ptr<const IcsSeries::FileParse> source;
    CalendarRef calendar;
    QList<EventRecord> records;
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
    // The instances of one series in [fromUtc, toUtc), each series with steps of its own.
    void expand(const IcsSeries &series, const QDateTime &fromUtc, const QDateTime &toUtc,
                QList<EventRecord> &into, qint64 stepLimit);
    qint64 m_steps = 0; // taken by its series so far
    // Each record on this calendar (the folder's title or colour may be newer than the parse), and the
    // starts noted for the merge.
    void takeRecords();
};

} // namespace tessel::calendar

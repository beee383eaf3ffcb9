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
    bool noMemory = false;   // skipped: its instances did not fit in memory
    bool overBudget = false; // skipped: past its budget (or out of memory)
    qsizetype made = 0;      // instances expanded to make it

    // `parsed`'s instances in [fromUtc, toUtc), on the calendar `calendar`; empty past the budget,
    // with `overBudget` set.
    [[nodiscard]] static std::shared_ptr<const FileExpansion>
    of(const std::shared_ptr<const IcsSeries::FileParse> &parsed, const CalendarRef &calendar,
       const QDateTime &fromUtc, const QDateTime &toUtc, bool *overBudget);
    // The instances in [fromUtc, toUtc) of the file `kept` expanded, with those of its instances that
    // lie in [keptFromUtc, keptToUtc) (inside both) taken over: only the days outside are expanded.
    [[nodiscard]] static std::shared_ptr<const FileExpansion>
    widened(const std::shared_ptr<const FileExpansion> &kept, const QDateTime &keptFromUtc,
            const QDateTime &keptToUtc, const QDateTime &fromUtc, const QDateTime &toUtc, bool *overBudget);

private:
    // Each record on this calendar (the folder's title or colour may be newer than the parse), and the
    // starts noted for the merge.
    void takeRecords();
};

} // namespace tessel::calendar

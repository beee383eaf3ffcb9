#include "calendar/store/FileExpansion.h"

#include <new>

namespace tessel::calendar {

std::shared_ptr<const FileExpansion>
FileExpansion::of(const std::shared_ptr<const IcsSeries::FileParse> &parsed, const CalendarRef &calendar,
                  const QDateTime &fromUtc, const QDateTime &toUtc, bool *overBudget)
{
    auto e = std::make_shared<FileExpansion>();
    e->source = parsed;
    e->calendar = calendar;
    IcsSeries::Budget budget;
    try {
        for (const IcsSeries &series : parsed->series) {
            if (e->records.isEmpty())
                e->records = series.instances(fromUtc, toUtc, &budget);
            else
                e->records += series.instances(fromUtc, toUtc, &budget);
        }
        *overBudget = budget.exceeded();
    } catch (const std::bad_alloc &) {
        e->records = QList<EventRecord>();
        e->noMemory = true;
        *overBudget = true;
    }
    // Past its budget the file is skipped for this window; the rest of the calendar loads.
    e->overBudget = *overBudget;
    e->made = e->records.size();
    if (*overBudget) e->records.clear();
    // Kept for as long as the window is: no room left over from growing the list.
    if (e->records.capacity() > e->records.size()) e->records.squeeze();
    e->takeRecords();
    return e;
}

std::shared_ptr<const FileExpansion> FileExpansion::widened(const std::shared_ptr<const FileExpansion> &kept,
                                                            const QDateTime &keptFromUtc,
                                                            const QDateTime &keptToUtc,
                                                            const QDateTime &fromUtc, const QDateTime &toUtc,
                                                            bool *overBudget)
{
    // An instance overlaps [from, to) exactly when it overlaps one of [from, keptFrom), the kept
    // range and [keptTo, to); those of the new days that reach into the kept range are kept already.
    const qint64 keptFromMs = keptFromUtc.toMSecsSinceEpoch();
    const qint64 keptToMs = keptToUtc.toMSecsSinceEpoch();
    auto e = std::make_shared<FileExpansion>();
    e->source = kept->source;
    e->calendar = kept->calendar;
    IcsSeries::Budget budget;
    QList<EventRecord> before;
    QList<EventRecord> after;
    try {
        for (const IcsSeries &series : kept->source->series) {
            if (fromUtc < keptFromUtc) before += series.instances(fromUtc, keptFromUtc, &budget);
            if (keptToUtc < toUtc) after += series.instances(keptToUtc, toUtc, &budget);
        }
        *overBudget = budget.exceeded();
        e->made = before.size() + after.size();
        if (!*overBudget) {
            e->records.reserve(before.size() + kept->records.size() + after.size());
            for (QList<EventRecord> *part : {&before, &after})
                part->removeIf(
                    [&](const EventRecord &r) { return IcsSeries::overlaps(r, keptFromMs, keptToMs); });
            e->records += std::move(before);
            for (const EventRecord &r : kept->records)
                if (IcsSeries::overlaps(r, keptFromMs, keptToMs)) e->records.append(r);
            e->records += std::move(after);
        }
    } catch (const std::bad_alloc &) {
        e->noMemory = true;
        *overBudget = true;
    }
    e->overBudget = *overBudget;
    if (*overBudget) {
        e->records = QList<EventRecord>();
        return e;
    }
    e->takeRecords();
    return e;
}

void FileExpansion::takeRecords()
{
    startMs.reserve(size_t(records.size()));
    for (EventRecord &r : records) {
        r.calendar = calendar;
        startMs.push_back(r.start.toMSecsSinceEpoch());
    }
}

} // namespace tessel::calendar

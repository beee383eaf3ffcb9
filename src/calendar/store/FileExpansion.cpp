#include "calendar/store/FileExpansion.h"

#include "calendar/store/IcsSteps.h"
#include "calendar/store/LateFileReads.h"

#include <new>

namespace tessel::calendar {

void FileExpansion::expand(const IcsSeries &series, const QDateTime &fromUtc, const QDateTime &toUtc,
                           QList<EventRecord> &into, qint64 stepLimit)
{
    IcsSteps steps(IcsSeries::windowSteps, &LateFileReads::stopping());
    if (into.isEmpty())
        into = series.instances(fromUtc, toUtc, steps);
    else
        into += series.instances(fromUtc, toUtc, steps);
    if (steps.overLimit()) ++cutSeries;
    if (steps.spent() && !steps.overLimit()) stopped = true;
    m_steps += steps.taken();
    if (stepLimit > 0 && m_steps > stepLimit) deferred = true;
}

std::shared_ptr<const FileExpansion>
FileExpansion::of(const std::shared_ptr<const IcsSeries::FileParse> &parsed, const CalendarRef &calendar,
                  const QDateTime &fromUtc, const QDateTime &toUtc, qint64 stepLimit)
{
    auto e = std::make_shared<FileExpansion>();
    e->source = parsed;
    e->calendar = calendar;
    try {
        for (const IcsSeries &series : parsed->series) {
            e->expand(series, fromUtc, toUtc, e->records, stepLimit);
            if (e->stopped || e->deferred) break;
        }
        if (e->deferred) e->records = QList<EventRecord>();
    } catch (const std::bad_alloc &) {
        e->records = QList<EventRecord>();
        e->noMemory = true;
    }
    e->made = e->records.size();
    // Kept for as long as the window is: no room left over from growing the list.
    if (e->records.capacity() > e->records.size()) e->records.squeeze();
    e->takeRecords();
    return e;
}

std::shared_ptr<const FileExpansion> FileExpansion::widened(const std::shared_ptr<const FileExpansion> &kept,
                                                            const QDateTime &keptFromUtc,
                                                            const QDateTime &keptToUtc,
                                                            const QDateTime &fromUtc, const QDateTime &toUtc,
                                                            qint64 stepLimit)
{
    // An instance overlaps [from, to) exactly when it overlaps one of [from, keptFrom), the kept
    // range and [keptTo, to); those of the new days that reach into the kept range are kept already.
    const qint64 keptFromMs = keptFromUtc.toMSecsSinceEpoch();
    const qint64 keptToMs = keptToUtc.toMSecsSinceEpoch();
    auto e = std::make_shared<FileExpansion>();
    e->source = kept->source;
    e->calendar = kept->calendar;
    QList<EventRecord> before;
    QList<EventRecord> after;
    try {
        for (const IcsSeries &series : kept->source->series) {
            if (fromUtc < keptFromUtc) e->expand(series, fromUtc, keptFromUtc, before, stepLimit);
            if (keptToUtc < toUtc) e->expand(series, keptToUtc, toUtc, after, stepLimit);
            if (e->stopped || e->deferred) break;
        }
        if (e->deferred) return e;
        e->made = before.size() + after.size();
        e->records.reserve(before.size() + kept->records.size() + after.size());
        for (QList<EventRecord> *part : {&before, &after})
            part->removeIf(
                [&](const EventRecord &r) { return IcsSeries::overlaps(r, keptFromMs, keptToMs); });
        e->records += std::move(before);
        for (const EventRecord &r : kept->records)
            if (IcsSeries::overlaps(r, keptFromMs, keptToMs)) e->records.append(r);
        e->records += std::move(after);
    } catch (const std::bad_alloc &) {
        e->records = QList<EventRecord>();
        e->noMemory = true;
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

#include "calendar/store/FileExpansion.h"

#include "calendar/store/IcsSteps.h"
#include "calendar/store/LateFileReads.h"

#include <new>

namespace tessel::calendar {

EventRecord FileExpansion::record(qsizetype i) const
{
    const Item &item = items[size_t(i)];
    EventRecord r = source->series[item.series].record(item.at);
    // The folder's title or colour may be newer than the parse.
    r.calendar = calendar;
    return r;
}

const QString &FileExpansion::eventID(qsizetype i) const
{
    const Item &item = items[size_t(i)];
    return source->series[item.series].component(item.at).base.eventID;
}

bool FileExpansion::overlaps(qsizetype i, qint64 fromMs, qint64 toMs) const
{
    const Item &item = items[size_t(i)];
    return source->series[item.series].overlaps(item.at, fromMs, toMs);
}

void FileExpansion::expand(qint32 index, const QDateTime &fromUtc, const QDateTime &toUtc,
                           std::vector<Item> &into, qint64 stepLimit)
{
    IcsSteps steps(IcsSeries::windowSteps, &LateFileReads::stopping());
    std::vector<IcsSeries::Placed> placed = source->series[index].placed(fromUtc, toUtc, steps);
    // The list grows by doubling: a file of many series costs what its instances cost, where room
    // made to the exact size at each series would copy every instance before it again.
    for (IcsSeries::Placed &at : placed)
        into.push_back(Item{index, std::move(at)});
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
        for (qint32 i = 0; i < qint32(parsed->series.size()); ++i) {
            e->expand(i, fromUtc, toUtc, e->items, stepLimit);
            if (e->stopped || e->deferred) break;
        }
        if (e->deferred) e->items = std::vector<Item>();
        e->made = e->size();
        // Kept for as long as the window is: no room left over from growing the list.
        e->items.shrink_to_fit();
        e->takeItems();
    } catch (const std::bad_alloc &) {
        e->items = std::vector<Item>();
        e->startMs = std::vector<qint64>();
        e->noMemory = true;
    }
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
    std::vector<Item> before;
    std::vector<Item> after;
    try {
        for (qint32 i = 0; i < qint32(e->source->series.size()); ++i) {
            if (fromUtc < keptFromUtc) e->expand(i, fromUtc, keptFromUtc, before, stepLimit);
            if (keptToUtc < toUtc) e->expand(i, keptToUtc, toUtc, after, stepLimit);
            if (e->stopped || e->deferred) break;
        }
        if (e->deferred) return e;
        e->made = qsizetype(before.size() + after.size());
        const auto inKept = [&](const Item &item) {
            return e->source->series[item.series].overlaps(item.at, keptFromMs, keptToMs);
        };
        std::erase_if(before, inKept);
        std::erase_if(after, inKept);
        qsizetype keptCount = 0;
        for (qsizetype i = 0; i < kept->size(); ++i)
            if (kept->overlaps(i, keptFromMs, keptToMs)) ++keptCount;
        e->items.reserve(before.size() + size_t(keptCount) + after.size());
        e->items.insert(e->items.end(), std::make_move_iterator(before.begin()),
                        std::make_move_iterator(before.end()));
        for (qsizetype i = 0; i < kept->size(); ++i)
            if (kept->overlaps(i, keptFromMs, keptToMs)) e->items.push_back(kept->items[size_t(i)]);
        e->items.insert(e->items.end(), std::make_move_iterator(after.begin()),
                        std::make_move_iterator(after.end()));
        e->takeItems();
    } catch (const std::bad_alloc &) {
        e->items = std::vector<Item>();
        e->startMs = std::vector<qint64>();
        e->noMemory = true;
        return e;
    }
    return e;
}

void FileExpansion::takeItems()
{
    startMs.reserve(items.size());
    for (const Item &item : items)
        startMs.push_back(item.at.start.toMSecsSinceEpoch());
}

} // namespace tessel::calendar

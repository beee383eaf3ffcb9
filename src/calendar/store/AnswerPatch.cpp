#include "calendar/store/AnswerPatch.h"

#include <algorithm>

namespace tessel::calendar {

QStringView AnswerPatch::fileOf(const QString &eventID)
{
    // "<calendar id>:<file name>[/<UID>]": neither the id nor a file name holds a "/".
    const qsizetype slash = eventID.indexOf(QLatin1Char('/'));
    return slash < 0 ? QStringView(eventID) : QStringView(eventID).left(slash);
}

QList<EventRecord> AnswerPatch::apply(QList<EventRecord> &before, const QStringList &files,
                                      std::vector<Added> added, bool mayMove)
{
    std::stable_sort(added.begin(), added.end(), [](const Added &a, const Added &b) {
        if (a.startMs != b.startMs) return a.startMs < b.startMs;
        return a.record.eventID < b.record.eventID;
    });
    // Where each new record goes: before the first old record that sorts after it. Old records of
    // another file never share a new record's start and event id, so the place is exact; a few
    // looks each, not a start worked out for every old record.
    std::vector<qsizetype> at;
    at.reserve(added.size());
    qsizetype low = 0;
    for (const Added &a : added) {
        qsizetype lo = low, hi = before.size();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            const EventRecord &r = before.at(mid);
            const qint64 ms = r.start.toMSecsSinceEpoch();
            if (ms < a.startMs || (ms == a.startMs && r.eventID < a.record.eventID))
                lo = mid + 1;
            else
                hi = mid;
        }
        at.push_back(lo);
        low = lo;
    }
    const auto leaves = [&files](const EventRecord &r) {
        if (files.isEmpty()) return false;
        const QStringView file = fileOf(r.eventID);
        for (const QString &f : files)
            if (file == f) return true;
        return false;
    };

    QList<EventRecord> out;
    out.reserve(before.size() + qsizetype(added.size()));
    size_t next = 0;
    const auto addUpTo = [&](qsizetype position) {
        for (; next < added.size() && at[next] <= position; ++next)
            out.append(std::move(added[next].record));
    };
    for (qsizetype i = 0; i < before.size(); ++i) {
        addUpTo(i);
        if (leaves(before.at(i))) continue;
        if (mayMove)
            out.append(std::move(before[i]));
        else
            out.append(before.at(i));
    }
    addUpTo(before.size());
    return out;
}

} // namespace tessel::calendar

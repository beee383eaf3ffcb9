#include "calendar/shell/InlineSearch.h"

#include "calendar/rules/LocalInstants.h"
#include "calendar/shell/SearchRules.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace tessel::calendar {

QStringList InlineSearch::words(const QString &query)
{
    // Only U+0020 separates words here; a tab or another space stays inside a word.
    return query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QList<Occurrence> InlineSearch::matches(const OccurrenceList &occurrences, const QString &query,
                                        SearchScope scope, const QDateTime &now, qsizetype limit,
                                        LocalInstants *instants)
{
    const QStringList list = words(query);
    if (list.isEmpty()) return {};
    LocalInstants own;
    LocalInstants &reads = instants ? *instants : own;
    // The matches are ordered by their instants taken once each: comparing two zoned date-times
    // converts both at every comparison, which over a few thousand matches costs a keystroke its frame.
    struct Hit
    {
        qint64 startMs;
        const Occurrence *occurrence;
    };
    const qint64 nowMs = now.toMSecsSinceEpoch();
    std::vector<Hit> upcoming;
    std::vector<Hit> past;
    for (const Occurrence &occurrence : occurrences) {
        bool kept = false;
        if (scope == SearchScope::all) {
            kept = std::all_of(list.cbegin(), list.cend(),
                               [&](const QString &word) { return occurrence.haystack.contains(word); });
        } else {
            kept = SearchRules::matches(occurrence, list, scope);
        }
        if (!kept) continue;
        (reads.msecs(occurrence.end) >= nowMs ? upcoming : past)
            .push_back({reads.msecs(occurrence.start), &occurrence});
    }
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const Hit &a, const Hit &b) { return a.startMs < b.startMs; });
    std::stable_sort(past.begin(), past.end(),
                     [](const Hit &a, const Hit &b) { return a.startMs > b.startMs; });
    QList<Occurrence> result;
    QSet<QString> seen;
    for (const std::vector<Hit> *part : {&upcoming, &past}) {
        for (const Hit &hit : *part) {
            if (limit >= 0 && result.size() >= limit) return result;
            if (seen.contains(hit.occurrence->id)) continue;
            seen.insert(hit.occurrence->id);
            result.append(*hit.occurrence);
        }
    }
    return result;
}

} // namespace tessel::calendar

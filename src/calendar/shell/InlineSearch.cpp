#include "calendar/shell/InlineSearch.h"

#include "calendar/shell/SearchRules.h"

#include <QSet>

#include <algorithm>

namespace tessel::calendar {

QStringList InlineSearch::words(const QString &query)
{
    // Only U+0020 separates words here; a tab or another space stays inside a word.
    return query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QList<Occurrence> InlineSearch::matches(const OccurrenceList &occurrences, const QString &query,
                                        SearchScope scope, const QDateTime &now)
{
    const QStringList list = words(query);
    if (list.isEmpty()) return {};
    QList<Occurrence> upcoming;
    QList<Occurrence> past;
    for (const Occurrence &occurrence : occurrences) {
        bool kept = false;
        if (scope == SearchScope::all) {
            kept = std::all_of(list.cbegin(), list.cend(),
                               [&](const QString &word) { return occurrence.haystack.contains(word); });
        } else {
            kept = SearchRules::matches(occurrence, list, scope);
        }
        if (!kept) continue;
        (occurrence.end >= now ? upcoming : past).append(occurrence);
    }
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const Occurrence &a, const Occurrence &b) { return a.start < b.start; });
    std::stable_sort(past.begin(), past.end(),
                     [](const Occurrence &a, const Occurrence &b) { return a.start > b.start; });
    QList<Occurrence> result;
    QSet<QString> seen;
    for (const QList<Occurrence> *part : {&upcoming, &past}) {
        for (const Occurrence &occurrence : *part) {
            if (seen.contains(occurrence.id)) continue;
            seen.insert(occurrence.id);
            result.append(occurrence);
        }
    }
    return result;
}

} // namespace tessel::calendar

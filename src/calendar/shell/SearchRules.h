#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/shell/SearchScope.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessel::calendar {

// One day of search results: the local start of the day, its results in display order, and whether
// they have ended. Today can stand twice, once for what is still running or to come and once, among
// the past days, for what has ended; the two differ in `id` only by its last part.
struct SearchDay
{
    QDateTime day;
    QList<Occurrence> items;
    bool past = false;

    // Whole seconds of `day` since 2001 (cut toward zero), "|", then "true" or "false" for `past`.
    [[nodiscard]] QString id() const;
    // Equal days carry equal `day` values and the same occurrence ids in the same order.
    friend bool operator==(const SearchDay &a, const SearchDay &b);
};

// The rules behind the window's event search: how a query becomes words, how an event matches them in
// a scope, the counts per scope, the order and cap of the results, their days, the person a result
// shows and the scope suggested when nothing is found. Folding ignores case and diacritics without a
// locale: decomposed, combining marks dropped, case-folded. Pure functions over occurrences, safe on
// any thread; the search view runs them on a worker while the person types.
class SearchRules
{
public:
    using Counts = QHash<SearchScope, int>;
    static constexpr int resultCap = 200;

    // A corpus with each occurrence's texts folded once, on first use, from whichever thread asks
    // first; afterwards read-only, so refreshes on several workers may share it. It shares the
    // occurrences of the list it is made from, and equal texts (a series' every instance) share one
    // folded text.
    class Prepared
    {
    public:
        explicit Prepared(OccurrenceList corpus);
        [[nodiscard]] const OccurrenceList &corpus() const { return m_corpus; }
        // The folded text of occurrence `index` in `scope`; empty where the occurrence has none.
        [[nodiscard]] const QString &folded(qsizetype index, SearchScope scope) const;

    private:
        void fold() const;
        OccurrenceList m_corpus;
        mutable std::once_flag m_once;
        mutable std::vector<QString> m_folded; // four per occurrence, in scope order
    };

    // What one refresh computes: the grouped results and the counts per scope.
    struct Outcome
    {
        QList<SearchDay> days;
        Counts counts;
    };

    // The query's lower-cased words split at white space, or none when fewer than two characters (as
    // people count them) remain after trimming, or no word does.
    [[nodiscard]] static QStringList words(const QString &query);
    [[nodiscard]] static QString fold(const QString &text);
    // The text a scope reads of an occurrence: the search text, title, place or people.
    [[nodiscard]] static QString scopeText(const Occurrence &occurrence, SearchScope scope);
    // Every word is found, folded, inside the scope's folded text; an empty text never matches.
    [[nodiscard]] static bool matches(const Occurrence &occurrence, const QStringList &words,
                                      SearchScope scope);
    // Matches per scope over the whole corpus (declined events only when shown); all four are 0 when
    // the query has no words.
    [[nodiscard]] static Counts counts(const QList<Occurrence> &corpus, const QString &query,
                                       bool showDeclined);
    [[nodiscard]] static Counts counts(const Prepared &corpus, const QString &query, bool showDeclined);
    // The matches in `scope`: coming ones by start (ties by title), then ended ones latest first,
    // at most 200 in all.
    [[nodiscard]] static QList<Occurrence> search(const QList<Occurrence> &corpus, const QString &query,
                                                  SearchScope scope, bool showDeclined, const QDateTime &now);
    [[nodiscard]] static QList<Occurrence> search(const Prepared &corpus, const QString &query,
                                                  SearchScope scope, bool showDeclined, const QDateTime &now);
    // The results by day in `zone`: coming days from today on (a running event that began earlier
    // stands under today), then ended days from the latest back, each ended day from morning on.
    [[nodiscard]] static QList<SearchDay> group(const QList<Occurrence> &results, const QDateTime &now,
                                                const QTimeZone &zone);
    // The attendee a result row shows: in the scopes All and People only, the first person whose
    // folded text holds a word (in All, only words the title does not explain).
    [[nodiscard]] static std::optional<QString> matchedPerson(const Occurrence &occurrence,
                                                              const QString &query, SearchScope scope);
    // The scope offered when `selected` finds nothing: the best of Title, Place and People by count,
    // else All when it finds something and is not selected.
    [[nodiscard]] static std::optional<SearchScope> suggestion(SearchScope selected, const Counts &counts);
    // One whole refresh: search, grouping (with `now` read again by the caller if it likes) and counts.
    [[nodiscard]] static Outcome compute(const Prepared &corpus, const QString &query, SearchScope scope,
                                         bool showDeclined, const QDateTime &now, const QTimeZone &zone);

private:
    [[nodiscard]] static bool foldedHasAll(const QString &folded, const QStringList &foldedWords);
};

} // namespace tessel::calendar

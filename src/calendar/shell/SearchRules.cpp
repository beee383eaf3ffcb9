/*
 * Turns a typed query and a list of occurrences into day sections and counts per scope. The query
 * is cut into words, words and texts are folded to the same form without accents or case, and an
 * occurrence matches a scope when its text there contains every word. search() sorts and caps the
 * matches, and group() then makes sections of neighbouring results, so it relies on that order. A
 * Prepared corpus keeps the folded texts, so that counting, searching and later queries share the
 * work.
 */
#include "calendar/shell/SearchRules.h"

#include "platform/TextCut.h"

#include <algorithm>

namespace tessel::calendar {

namespace {
bool searchDeclinedHidden(const Occurrence &occurrence, bool showDeclined)
{
    return occurrence.declined && !showDeclined;
}

bool searchIsMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Coming results first by start, ties by title; ended ones latest first, ties by title backward.
void searchSortSplit(QList<Occurrence> &upcoming, QList<Occurrence> &past)
{
    std::stable_sort(upcoming.begin(), upcoming.end(), [](const Occurrence &a, const Occurrence &b) {
        if (a.start != b.start) return a.start < b.start;
        return ordinalCompare(a.title, b.title) < 0;
    });
    std::stable_sort(past.begin(), past.end(), [](const Occurrence &a, const Occurrence &b) {
        if (a.start != b.start) return a.start > b.start;
        return ordinalCompare(a.title, b.title) > 0;
    });
}
} // namespace

// Today can have two sections, one for events already over and one for those to come; the flag
// keeps their ids apart.
QString SearchDay::id() const
{
    return QString::number(wholeT(day)) + QLatin1Char('|') +
           (past ? QStringLiteral("true") : QStringLiteral("false"));
}

bool operator==(const SearchDay &a, const SearchDay &b)
{
    if (a.day != b.day || a.items.size() != b.items.size()) return false;
    for (qsizetype i = 0; i < a.items.size(); ++i) {
        if (a.items[i].id != b.items[i].id) return false;
    }
    return true;
}

SearchRules::Prepared::Prepared(OccurrenceList corpus) : m_corpus(std::move(corpus)) {}

// Runs on the first lookup and not at construction; call_once makes threads that arrive meanwhile
// wait for the finished list. Each occurrence fills four neighbouring slots in the order of
// allCases(), and folded() finds them by the scope's value, so the two orders have to agree.
void SearchRules::Prepared::fold() const
{
    std::call_once(m_once, [this] {
        m_folded.reserve(size_t(m_corpus.size()) * 4);
        // Each text folded once: the instances of a series repeat theirs.
        QHash<QString, QString> folded;
        for (const Occurrence &occurrence : m_corpus) {
            for (const SearchScope scope : SearchScope::allCases()) {
                const QString text = scopeText(occurrence, scope);
                auto it = folded.constFind(text);
                if (it == folded.cend()) it = folded.insert(text, SearchRules::fold(text));
                m_folded.push_back(*it);
            }
        }
    });
}

const QString &SearchRules::Prepared::folded(qsizetype index, SearchScope scope) const
{
    fold();
    // Occurrence 2 with scope value 3 sits at 2 * 4 + 3 = 11. The index is not checked here, so it
    // has to lie within the corpus.
    return m_folded[size_t(index) * 4 + size_t(scope.value())];
}

// The minimum of 2 applies to the trimmed query as a whole, not to each word: "a" gives nothing,
// "Jo B" gives "jo" and "b".
QStringList SearchRules::words(const QString &query)
{
    const QString trimmed = query.trimmed();
    if (TextCut::length(trimmed) < 2) return {};
    QStringList words;
    QString word;
    for (const QChar c : trimmed.toLower()) {
        if (c.isSpace()) {
            if (!word.isEmpty()) words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) words.append(word);
    return words;
}

// Decomposition splits a letter from its accents, the marks are dropped and the case is folded
// last: "É" becomes "E" plus a mark, then "E", then "e". Plain ASCII holds no marks, so it only
// needs the case folding.
QString SearchRules::fold(const QString &text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) return text.toCaseFolded();
    const QList<uint> points = text.normalized(QString::NormalizationForm_D).toUcs4();
    QString kept;
    kept.reserve(points.size());
    for (const uint point : points) {
        if (searchIsMark(char32_t(point))) continue;
        kept.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&point), 1));
    }
    return kept.toCaseFolded();
}

QString SearchRules::scopeText(const Occurrence &occurrence, SearchScope scope)
{
    switch (scope.value()) {
    case SearchScope::all:
        return occurrence.haystack;
    case SearchScope::title:
        return occurrence.title;
    case SearchScope::place:
        return occurrence.location.value_or(QString());
    case SearchScope::people:
        return occurrence.people.join(QLatin1Char(' '));
    }
    return {};
}

// Both sides have to be folded already. Words may stand in any order and inside longer words; an
// empty text matches nothing.
bool SearchRules::foldedHasAll(const QString &folded, const QStringList &foldedWords)
{
    if (folded.isEmpty()) return false;
    for (const QString &word : foldedWords) {
        if (!folded.contains(word)) return false;
    }
    return true;
}

bool SearchRules::matches(const Occurrence &occurrence, const QStringList &words, SearchScope scope)
{
    const QString text = scopeText(occurrence, scope);
    if (text.isEmpty()) return false;
    const QString folded = fold(text);
    for (const QString &word : words) {
        if (!folded.contains(fold(word))) return false;
    }
    return true;
}

// Folds the corpus anew on each call; a caller with several queries saves that by keeping a
// Prepared.
SearchRules::Counts SearchRules::counts(const QList<Occurrence> &corpus, const QString &query,
                                        bool showDeclined)
{
    return counts(Prepared(corpus), query, showDeclined);
}

SearchRules::Counts SearchRules::counts(const Prepared &corpus, const QString &query, bool showDeclined)
{
    Counts counts;
    for (const SearchScope scope : SearchScope::allCases())
        counts.insert(scope, 0);
    const QStringList raw = words(query);
    if (raw.isEmpty()) return counts;
    QStringList folded;
    for (const QString &word : raw)
        folded.append(fold(word));
    // Totals take in ended occurrences and are not cut at resultCap, so a count can exceed the
    // number of results that search() returns.
    int perScope[4] = {0, 0, 0, 0};
    const OccurrenceList &all = corpus.corpus();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (searchDeclinedHidden(all[i], showDeclined)) continue;
        for (const SearchScope scope : SearchScope::allCases()) {
            if (foldedHasAll(corpus.folded(i, scope), folded)) ++perScope[scope.value()];
        }
    }
    for (const SearchScope scope : SearchScope::allCases())
        counts.insert(scope, perScope[scope.value()]);
    return counts;
}

QList<Occurrence> SearchRules::search(const QList<Occurrence> &corpus, const QString &query,
                                      SearchScope scope, bool showDeclined, const QDateTime &now)
{
    return search(Prepared(corpus), query, scope, showDeclined, now);
}

QList<Occurrence> SearchRules::search(const Prepared &corpus, const QString &query, SearchScope scope,
                                      bool showDeclined, const QDateTime &now)
{
    const QStringList raw = words(query);
    if (raw.isEmpty()) return {};
    QStringList folded;
    for (const QString &word : raw)
        folded.append(fold(word));
    QList<Occurrence> upcoming;
    QList<Occurrence> past;
    const OccurrenceList &all = corpus.corpus();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Occurrence &occurrence = all[i];
        if (searchDeclinedHidden(occurrence, showDeclined)) continue;
        if (!foldedHasAll(corpus.folded(i, scope), folded)) continue;
        (occurrence.end > now ? upcoming : past).append(occurrence);
    }
    searchSortSplit(upcoming, past);
    // Coming results have first claim on the cap and ended ones fill what is left, latest first:
    // were the cap 10, 7 coming and 8 ended would give 7 + 3.
    QList<Occurrence> results = upcoming.mid(0, resultCap);
    if (results.size() < resultCap) results.append(past.mid(0, resultCap - results.size()));
    return results;
}

QList<SearchDay> SearchRules::group(const QList<Occurrence> &results, const QDateTime &now,
                                    const QTimeZone &zone)
{
    const QDateTime today = now.toTimeZone(zone).date().startOfDay(zone);
    QList<SearchDay> days;
    for (const Occurrence &occurrence : results) {
        // The same boundary as in search(): an end equal to `now` is past.
        const bool past = occurrence.end <= now;
        QDateTime day = occurrence.start.toTimeZone(zone).date().startOfDay(zone);
        // An event begun two days ago and still running goes under today, not under the day it
        // started.
        if (!past && day < today) day = today;
        // Only the last section is compared, so results of one day have to be neighbours, which
        // the order from search() ensures.
        if (!days.isEmpty() && days.last().day == day && days.last().past == past) {
            days.last().items.append(occurrence);
        } else {
            days.append(SearchDay{day, {occurrence}, past});
        }
    }
    // Ended results arrive latest first, 11:00 before 9:00; within a day they are put back in
    // order of start, while the days themselves stay latest first.
    for (SearchDay &day : days) {
        if (!day.past) continue;
        std::stable_sort(day.items.begin(), day.items.end(), [](const Occurrence &a, const Occurrence &b) {
            if (a.start != b.start) return a.start < b.start;
            return ordinalCompare(a.title, b.title) < 0;
        });
    }
    return days;
}

// Gives the first attendee, in the occurrence's own order, whose name holds at least one of the
// words looked for; the others need not be in it.
std::optional<QString> SearchRules::matchedPerson(const Occurrence &occurrence, const QString &query,
                                                  SearchScope scope)
{
    if (scope != SearchScope::all && scope != SearchScope::people) return std::nullopt;
    QStringList terms = words(query);
    if (terms.isEmpty()) return std::nullopt;
    if (scope == SearchScope::all) {
        // Words found in the title already explain the match: for "lunch ana" on an event titled
        // "Lunch" only "ana" is left to look for. If no word is left, no person is named.
        const QString title = fold(occurrence.title);
        terms.removeIf([&](const QString &word) { return title.contains(fold(word)); });
    }
    for (QString &term : terms)
        term = fold(term);
    if (terms.isEmpty()) return std::nullopt;
    for (const QString &person : occurrence.people) {
        const QString folded = fold(person);
        for (const QString &term : terms) {
            if (folded.contains(term)) return person;
        }
    }
    return std::nullopt;
}

std::optional<SearchScope> SearchRules::suggestion(SearchScope selected, const Counts &counts)
{
    std::optional<SearchScope> best;
    int bestCount = 0;
    for (const SearchScope candidate : {SearchScope::title, SearchScope::place, SearchScope::people}) {
        if (candidate == selected.value()) continue;
        const int count = counts.value(candidate, 0);
        // Strictly greater, so a tie stays with the earlier scope: title 3, place 3 and people 2
        // give title.
        if (count >= 1 && count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    if (best) return best;
    // The scope for all is matched on a text of its own, so it can have hits where none of the
    // other candidates has.
    if (selected != SearchScope::all && counts.value(SearchScope::all, 0) >= 1)
        return SearchScope(SearchScope::all);
    return std::nullopt;
}

SearchRules::Outcome SearchRules::compute(const Prepared &corpus, const QString &query, SearchScope scope,
                                          bool showDeclined, const QDateTime &now, const QTimeZone &zone)
{
    Outcome outcome;
    // One `now` goes to both steps, so that search() and group() split coming from ended alike.
    outcome.days = group(search(corpus, query, scope, showDeclined, now), now, zone);
    outcome.counts = counts(corpus, query, showDeclined);
    return outcome;
}

} // namespace tessel::calendar

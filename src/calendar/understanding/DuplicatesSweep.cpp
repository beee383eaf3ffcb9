#include "calendar/understanding/DuplicatesSweep.h"

#include "calendar/understanding/Duplicates.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace tessel::calendar {

// Named rather than anonymous: the build joins sources into one unit, where short names would meet.
namespace DuplicatesSweepRules {

// `outer` contains `inner`, where an empty text contains nothing and is contained in nothing.
bool holds(const QString &outer, const QString &inner)
{
    return !outer.isEmpty() && !inner.isEmpty() && outer.contains(inner);
}

qsizetype common(const QSet<QString> &a, const QSet<QString> &b)
{
    const QSet<QString> &small = a.size() <= b.size() ? a : b;
    const QSet<QString> &large = a.size() <= b.size() ? b : a;
    qsizetype n = 0;
    for (const QString &w : small)
        n += large.contains(w) ? 1 : 0;
    return n;
}

// What one comparison reads of an occurrence, worked out once per occurrence of the day.
struct Facts
{
    const Occurrence *o = nullptr;
    double start = 0;
    double end = 0;
    QSet<QString> words;
    QString squashed;
    bool hasPlace = false;
    QString placeSquashed;
    QSet<QString> placeWords;
    qsizetype squashedCharacters = 0;
};

// The words and squashed forms of the texts of one pass, each worked out once: copies of one event
// repeat the same title and place thousands of times.
class TextFacts
{
public:
    Facts of(const Occurrence &o)
    {
        Facts f;
        f.o = &o;
        f.start = dateT(o.start);
        f.end = dateT(o.end);
        auto title = m_titles.constFind(o.title);
        if (title == m_titles.cend()) {
            const QString squashed = Duplicates::squash(o.title);
            title = m_titles.insert(
                o.title, Title{Duplicates::words(o.title), squashed, Duplicates::characters(squashed)});
        }
        f.words = title->words;
        f.squashed = title->squashed;
        f.squashedCharacters = title->characters;
        f.hasPlace = o.location && !o.location->isEmpty();
        if (f.hasPlace) {
            auto place = m_places.constFind(*o.location);
            if (place == m_places.cend())
                place = m_places.insert(
                    *o.location, Place{Duplicates::squash(*o.location), Duplicates::words(*o.location)});
            f.placeSquashed = place->squashed;
            f.placeWords = place->words;
        }
        return f;
    }

private:
    struct Title
    {
        QSet<QString> words;
        QString squashed;
        qsizetype characters = 0;
    };
    struct Place
    {
        QString squashed;
        QSet<QString> words;
    };
    QHash<QString, Title> m_titles;
    QHash<QString, Place> m_places;
};

// Whether two occurrences of one day look like one event: none, or whether the rules are sure.
std::optional<bool> judge(const Facts &a, const Facts &b)
{
    if (a.o->eventID == b.o->eventID) return std::nullopt;
    if (a.o->isAllDay != b.o->isAllDay) return std::nullopt;
    const bool allDay = a.o->isAllDay;
    if (!allDay) {
        if (std::abs(a.start - b.start) > Duplicates::startSpread) return std::nullopt;
        const double overlap = std::min(a.end, b.end) - std::max(a.start, b.start);
        const double shorter = std::min(a.end - a.start, b.end - b.start);
        if (shorter >= 60) {
            if (overlap < shorter / 2) return std::nullopt;
        } else if (overlap < 30) {
            return std::nullopt;
        }
    }
    const qsizetype shared = common(a.words, b.words);
    const qsizetype unionSize = std::max<qsizetype>(1, a.words.size() + b.words.size() - shared);

    bool placeMatch = false;
    if (a.hasPlace && b.hasPlace) {
        placeMatch = holds(a.placeSquashed, b.placeSquashed) || holds(b.placeSquashed, a.placeSquashed) ||
                     common(a.placeWords, b.placeWords) > 2;
    }
    const bool sameTime = allDay || (a.start == b.start && a.end == b.end);
    const QSet<QString> &smaller = a.words.size() <= b.words.size() ? a.words : b.words;
    const QSet<QString> &larger = a.words.size() <= b.words.size() ? b.words : a.words;
    const bool wordSubset = smaller.size() >= 2 && common(smaller, larger) == smaller.size();

    if (a.squashed == b.squashed) return true;
    if (a.squashedCharacters >= 8 && b.squashedCharacters >= 8 &&
        (a.squashed.contains(b.squashed) || b.squashed.contains(a.squashed)))
        return true;
    if (placeMatch && shared >= 1) return true;
    if (sameTime && wordSubset) return true;
    if (shared >= 2 || double(shared) / double(unionSize) >= 0.3) return false;
    return std::nullopt;
}

// Copies of one event as the rules see them: the same kind, start, end and squashed title make the
// first rule sure of any two of them, whatever else differs.
struct Look
{
    bool allDay = false;
    double start = 0;
    double end = 0;
    QString squashed;
    friend bool operator==(const Look &, const Look &) = default;
};

size_t qHash(const Look &look, size_t seed = 0)
{
    return qHashMulti(seed, look.allDay, look.start, look.end, look.squashed);
}

// The places in `facts` of the pairs to compare on one day, each as (earlier, later) in the day's
// order: every copy with the first of its look, and the first ones of each look with the later ones
// that start within the spread of them, at most `DuplicatesSweep::neighbours` each.
QList<std::pair<qsizetype, qsizetype>> comparisons(const QList<Facts> &facts)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    QHash<Look, qsizetype> firstOfLook;
    QList<qsizetype> timed;
    QList<qsizetype> allDay;
    for (qsizetype at = 0; at < facts.size(); ++at) {
        const Facts &f = facts[at];
        const Look look{f.o->isAllDay, f.start, f.end, f.squashed};
        const auto first = firstOfLook.constFind(look);
        if (first != firstOfLook.cend()) {
            out.append({*first, at});
            continue;
        }
        firstOfLook.insert(look, at);
        (f.o->isAllDay ? allDay : timed).append(at);
    }
    // Nearest start first; on equal starts, equal titles side by side, so a crowded quarter hour still
    // compares the copies of one title with each other.
    const auto byStart = [&](qsizetype x, qsizetype y) {
        if (facts[x].start != facts[y].start) return facts[x].start < facts[y].start;
        if (facts[x].squashed != facts[y].squashed) return facts[x].squashed < facts[y].squashed;
        return x < y;
    };
    std::sort(timed.begin(), timed.end(), byStart);
    for (qsizetype i = 0; i < timed.size(); ++i) {
        const qsizetype last = std::min(timed.size(), i + 1 + DuplicatesSweep::neighbours);
        for (qsizetype j = i + 1; j < last; ++j) {
            if (facts[timed[j]].start - facts[timed[i]].start > Duplicates::startSpread) break;
            out.append(std::minmax(timed[i], timed[j]));
        }
    }
    // All-day occurrences have no time to bound them: equal titles side by side, then their order.
    std::sort(allDay.begin(), allDay.end(), [&](qsizetype x, qsizetype y) {
        if (facts[x].squashed != facts[y].squashed) return facts[x].squashed < facts[y].squashed;
        return x < y;
    });
    for (qsizetype i = 0; i < allDay.size(); ++i) {
        const qsizetype last = std::min(allDay.size(), i + 1 + DuplicatesSweep::neighbours);
        for (qsizetype j = i + 1; j < last; ++j)
            out.append(std::minmax(allDay[i], allDay[j]));
    }
    return out;
}

} // namespace DuplicatesSweepRules

DuplicatesSweep::Result DuplicatesSweep::run(const OccurrenceList &occurrences, const QTimeZone &zone)
{
    // Days in ascending order: the earliest day's pair stands for two repeating events.
    std::map<QDate, QList<qsizetype>> days;
    for (qsizetype i = 0; i < occurrences.size(); ++i) {
        const Occurrence &o = occurrences[i];
        if (o.declined || o.canceled) continue;
        days[o.start.toTimeZone(zone).date()].append(i);
    }
    Result result;
    QSet<QString> keys;
    DuplicatesSweepRules::TextFacts texts;
    for (const auto &[day, list] : days) {
        if (list.size() < 2) continue;
        QList<DuplicatesSweepRules::Facts> facts;
        facts.reserve(list.size());
        for (const qsizetype at : list)
            facts.append(texts.of(occurrences[at]));
        // Taken in the day's order, the earlier one first, as a comparison of every two would take
        // them: that order decides which pair stands for a key and the order of equal starts.
        QList<std::pair<qsizetype, qsizetype>> pairs = DuplicatesSweepRules::comparisons(facts);
        std::sort(pairs.begin(), pairs.end());
        result.compared += pairs.size();
        // A pair the rules are sure of whose two are already joined through others adds nothing: the
        // day keeps a forest of them, so its copies make at most one pair fewer than they are.
        std::vector<qsizetype> parent(size_t(list.size()));
        std::iota(parent.begin(), parent.end(), qsizetype(0));
        const auto root = [&](qsizetype at) {
            while (parent[size_t(at)] != at) {
                parent[size_t(at)] = parent[size_t(parent[size_t(at)])];
                at = parent[size_t(at)];
            }
            return at;
        };
        for (const auto &[i, j] : std::as_const(pairs)) {
            const std::optional<bool> sure = DuplicatesSweepRules::judge(facts[i], facts[j]);
            if (!sure) continue;
            if (*sure) {
                const qsizetype a = root(i);
                const qsizetype b = root(j);
                if (a == b) continue;
                parent[size_t(b)] = a;
            }
            const QString pairKey = Duplicates::key(*facts[i].o, *facts[j].o);
            if (keys.contains(pairKey)) continue;
            keys.insert(pairKey);
            result.found.append(Found{list[i], list[j], *sure});
        }
    }
    std::stable_sort(result.found.begin(), result.found.end(), [&](const Found &x, const Found &y) {
        return occurrences[x.first].start < occurrences[y.first].start;
    });
    return result;
}

} // namespace tessel::calendar

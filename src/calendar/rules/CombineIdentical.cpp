#include "calendar/rules/CombineIdentical.h"

#include "calendar/model/WindowKeys.h"
#include "calendar/understanding/FoldedCopies.h"
#include "platform/Defaults.h"
#include "platform/TextCut.h"

#include <QHash>

#include <vector>

namespace tessel::calendar {

bool CombineIdentical::on()
{
    return Defaults::standard().boolOr(key(), true);
}

QString CombineIdentical::copyKey(const Occurrence &o)
{
    const QString title = TextCut::trimSpaces(o.title.toLower());
    const QString start = QString::number(wholeT(o.start));
    const QString end = QString::number(wholeT(o.end));
    const QLatin1StringView allDay = o.isAllDay ? QLatin1StringView("true") : QLatin1StringView("false");
    // Made to its size: the calendar keeps the key of every occurrence it holds, and one grown piece
    // by piece keeps the room it grew by.
    QString key;
    key.reserve(title.size() + start.size() + end.size() + allDay.size() + 3);
    key.append(title).append(QLatin1Char('|')).append(start).append(QLatin1Char('|')).append(end);
    key.append(QLatin1Char('|')).append(allDay);
    return key;
}

QList<Occurrence> CombineIdentical::apply(const QList<Occurrence> &occurrences,
                                          const std::optional<QString> &preferred)
{
    if (!on()) return occurrences;
    QStringList keys;
    keys.reserve(occurrences.size());
    for (const Occurrence &o : occurrences)
        keys.append(copyKey(o));
    return applyKeyed(occurrences, keys, {}, preferred);
}

namespace {
// Notes the fold of row `absorbed` into row `kept`: for a shared list, for as long as a list holds
// the kept occurrence.
void noteCopy(const QList<Occurrence> &occurrences, qsizetype kept, qsizetype absorbed)
{
    FoldedCopies::noteIdentical(occurrences[kept], occurrences[absorbed]);
}

void noteCopy(const OccurrenceList &occurrences, qsizetype kept, qsizetype absorbed)
{
    FoldedCopies::noteIdentical(occurrences.item(kept), occurrences[absorbed]);
}

// Which input each kept row is, in first-seen order; none when every row stays as it is.
template <typename List>
std::optional<std::vector<qsizetype>> chooseCopies(const List &occurrences, const QStringList &keys,
                                                   const std::function<bool(const Occurrence &)> &keep,
                                                   const std::optional<QString> &preferred)
{
    std::vector<qsizetype> chosen;
    chosen.reserve(size_t(occurrences.size()));
    if (!CombineIdentical::on()) {
        if (!keep) return std::nullopt;
        for (qsizetype i = 0; i < occurrences.size(); ++i)
            if (keep(occurrences[i])) chosen.push_back(i);
    } else {
        const std::optional<QString> favourite =
            preferred ? preferred
                      : Defaults::standard().stringValue(QLatin1String(WindowKeys::defaultCalendar));
        QHash<QString, qsizetype> positions;
        positions.reserve(occurrences.size());
        for (qsizetype i = 0; i < occurrences.size(); ++i) {
            const Occurrence &o = occurrences[i];
            if (keep && !keep(o)) continue;
            const QString &k = keys[i];
            const auto it = positions.constFind(k);
            if (it == positions.cend()) {
                positions.insert(k, qsizetype(chosen.size()));
                chosen.push_back(i);
                continue;
            }
            qsizetype &heldAt = chosen[size_t(*it)];
            const Occurrence &held = occurrences[heldAt];
            bool newcomerWins = false;
            if (favourite && held.calendarID == *favourite)
                newcomerWins = false;
            else if (favourite && o.calendarID == *favourite)
                newcomerWins = true;
            else
                newcomerWins = held.pending && !o.pending;
            if (newcomerWins) {
                noteCopy(occurrences, i, heldAt);
                heldAt = i;
            } else {
                noteCopy(occurrences, heldAt, i);
            }
        }
    }
    if (qsizetype(chosen.size()) == occurrences.size()) {
        bool same = true;
        for (size_t i = 0; same && i < chosen.size(); ++i)
            same = chosen[i] == qsizetype(i);
        if (same) return std::nullopt;
    }
    return chosen;
}
} // namespace

QList<Occurrence> CombineIdentical::applyKeyed(const QList<Occurrence> &occurrences, const QStringList &keys,
                                               const std::function<bool(const Occurrence &)> &keep,
                                               const std::optional<QString> &preferred)
{
    // Which input each kept row is, decided before anything is copied: a list that keeps every row
    // as it is comes back shared, not copied.
    const std::optional<std::vector<qsizetype>> chosen = chooseCopies(occurrences, keys, keep, preferred);
    if (!chosen) return occurrences;
    QList<Occurrence> result;
    result.reserve(qsizetype(chosen->size()));
    for (const qsizetype i : *chosen)
        result.append(occurrences[i]);
    return result;
}

OccurrenceList CombineIdentical::applyKeyed(const OccurrenceList &occurrences, const QStringList &keys,
                                            const std::function<bool(const Occurrence &)> &keep,
                                            const std::optional<QString> &preferred)
{
    // The folds noted for lists gone since go before this list's are noted.
    FoldedCopies::forgetUnheld();
    const std::optional<std::vector<qsizetype>> chosen = chooseCopies(occurrences, keys, keep, preferred);
    if (!chosen) return occurrences;
    OccurrenceList::Items result;
    result.reserve(chosen->size());
    for (const qsizetype i : *chosen)
        result.push_back(occurrences.item(i));
    return OccurrenceList(std::move(result));
}

} // namespace tessel::calendar

#include "calendar/rules/CombineIdentical.h"

#include "calendar/understanding/FoldedCopies.h"
#include "platform/Defaults.h"
#include "platform/TextCut.h"

#include <QHash>

namespace tessel::calendar {

bool CombineIdentical::on()
{
    return Defaults::standard().boolOr(key(), true);
}

QString CombineIdentical::copyKey(const Occurrence &o)
{
    return TextCut::trimSpaces(o.title.toLower()) + QLatin1Char('|') + QString::number(wholeT(o.start)) +
           QLatin1Char('|') + QString::number(wholeT(o.end)) + QLatin1Char('|') +
           (o.isAllDay ? QLatin1String("true") : QLatin1String("false"));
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

QList<Occurrence> CombineIdentical::applyKeyed(const QList<Occurrence> &occurrences, const QStringList &keys,
                                               const std::function<bool(const Occurrence &)> &keep,
                                               const std::optional<QString> &preferred)
{
    if (!on()) {
        if (!keep) return occurrences;
        QList<Occurrence> kept;
        kept.reserve(occurrences.size());
        for (const Occurrence &o : occurrences)
            if (keep(o)) kept.append(o);
        return kept;
    }
    const std::optional<QString> favourite =
        preferred ? preferred : Defaults::standard().stringValue(QStringLiteral("entry.defaultCalendar"));
    QList<Occurrence> result;
    QHash<QString, qsizetype> positions;
    positions.reserve(occurrences.size());
    result.reserve(occurrences.size());
    for (qsizetype i = 0; i < occurrences.size(); ++i) {
        const Occurrence &o = occurrences[i];
        if (keep && !keep(o)) continue;
        const QString &k = keys[i];
        const auto it = positions.constFind(k);
        if (it == positions.cend()) {
            positions.insert(k, result.size());
            result.append(o);
            continue;
        }
        Occurrence &held = result[*it];
        bool newcomerWins = false;
        if (favourite && held.calendarID == *favourite)
            newcomerWins = false;
        else if (favourite && o.calendarID == *favourite)
            newcomerWins = true;
        else
            newcomerWins = held.pending && !o.pending;
        if (newcomerWins) {
            FoldedCopies::noteIdentical(o, held);
            held = o;
        } else {
            FoldedCopies::noteIdentical(held, o);
        }
    }
    return result;
}

} // namespace tessel::calendar

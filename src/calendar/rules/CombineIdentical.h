#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <functional>
#include <optional>

namespace tessel::calendar {

// Folds identical copies of one event that several calendars hold (same title up to case and
// surrounding spaces, same whole-second start and end, same all-day flag) into one, preferring
// the calendar the user chose for new events. Switch "agenda.combineIdentical" (on when unset).
// Stateless apart from the defaults; runs on the fetch thread.
class CombineIdentical
{
public:
    [[nodiscard]] static QString key() { return QStringLiteral("agenda.combineIdentical"); }
    [[nodiscard]] static bool on();
    // One occurrence per copy key, in first-seen order. Without `preferred`, the calendar stored
    // under "entry.defaultCalendar".
    [[nodiscard]] static QList<Occurrence> apply(const QList<Occurrence> &occurrences,
                                                 const std::optional<QString> &preferred = std::nullopt);
    // As `apply` over the occurrences `keep` accepts, with each occurrence's `copyKey` made
    // already (`keys[i]` is that of `occurrences[i]`): one pass, one copy of each kept occurrence.
    [[nodiscard]] static QList<Occurrence> applyKeyed(const QList<Occurrence> &occurrences,
                                                      const QStringList &keys,
                                                      const std::function<bool(const Occurrence &)> &keep,
                                                      const std::optional<QString> &preferred = std::nullopt);
    // As `applyKeyed` over a shared list: the kept occurrences are shared, not copied.
    [[nodiscard]] static OccurrenceList applyKeyed(const OccurrenceList &occurrences, const QStringList &keys,
                                                   const std::function<bool(const Occurrence &)> &keep,
                                                   const std::optional<QString> &preferred = std::nullopt);
    [[nodiscard]] static QString copyKey(const Occurrence &occurrence);
};

} // namespace tessel::calendar

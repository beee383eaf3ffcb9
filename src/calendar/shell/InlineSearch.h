#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/shell/SearchScope.h"

#include <QList>
#include <QStringList>

namespace tessel::calendar {

class LocalInstants;

// The top bar's quick search over the events the store has loaded (the weeks around today). Its words
// are the lower-cased query split at plain spaces only; in the scope All a word must stand as it is in
// the event's search text (no folding), in the other scopes the full search's folded test applies.
// Matches come upcoming first (an event still running counts as upcoming) by start, then ended ones
// latest first, each occurrence id once; with a limit, only that many of them (the whole order is still
// made, but only the kept ones are copied). Pure functions, any thread.
class InlineSearch
{
public:
    static constexpr int shownLimit = 9;

    [[nodiscard]] static QStringList words(const QString &query);
    // Local times are read through `instants` when given (the bar keeps them from one keystroke to the
    // next), else through a reading of its own.
    [[nodiscard]] static QList<Occurrence> matches(const OccurrenceList &occurrences, const QString &query,
                                                   SearchScope scope, const QDateTime &now,
                                                   qsizetype limit = -1, LocalInstants *instants = nullptr);
};

} // namespace tessel::calendar

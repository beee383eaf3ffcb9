#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// Today's morning brief: a few sentences about the day, each ending with a full stop. A least
// stand-in until the brief is written from the day's events: `make` gives none, unless a test has
// set the brief it should give. Plain value; the test brief is read and set on the main thread.
struct MorningBrief
{
    QStringList lines;
    bool operator==(const MorningBrief &) const = default;

    [[nodiscard]] static std::optional<MorningBrief> make(const QList<Occurrence> &occurrences,
                                                          const QDateTime &now,
                                                          const QTimeZone &cal = QTimeZone::systemTimeZone());
    // The brief `make` gives from now on (none: no brief).
    static void setForTests(const std::optional<MorningBrief> &brief);
};

} // namespace tessel::calendar

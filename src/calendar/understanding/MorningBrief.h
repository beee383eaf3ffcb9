#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// Today's morning brief: up to seven short sentences, each ending with a full stop: how many events
// are left, what is on now and next, the day's calls and drives, when the person is free, the first
// thing to do and the weather. Written fresh from the loaded occurrences, the event kinds, the travel
// kinds and the day's spoken forecast; only between 05:00 and 11:59 unless "-morningBrief" is among
// the launch arguments. Plain value; `make` runs on the main thread, where the kind stores live.
struct MorningBrief
{
    static constexpr const char *anyHourSwitch = "-morningBrief";

    QStringList lines;
    bool operator==(const MorningBrief &) const = default;

    // `weather` is the day's spoken forecast ("sunny, high of 21°"), none without one.
    [[nodiscard]] static std::optional<MorningBrief>
    make(const OccurrenceList &occurrences, const QDateTime &now,
         const QTimeZone &cal = QTimeZone::systemTimeZone(),
         const std::optional<QString> &weather = std::nullopt);
    // The sentences at any hour.
    [[nodiscard]] static QStringList sentences(const OccurrenceList &occurrences, const QDateTime &now,
                                               const QTimeZone &cal, const std::optional<QString> &weather);
    // Whether the launch arguments ask for a brief at any hour; tests stand in their own answer.
    [[nodiscard]] static bool anyHour();
    static void setAnyHourForTests(std::optional<bool> anyHour);
    // The brief `make` gives from now on, whatever the day (none: the brief written from the day).
    static void setForTests(const std::optional<MorningBrief> &brief);
};

} // namespace tessel::calendar

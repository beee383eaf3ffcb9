#pragma once

#include "calendar/model/WindowKeys.h"

#include <QString>
#include <QtGlobal>

namespace tessel::calendar {

// The preferences the week and day grid reads, taken together from the standard user defaults. A
// plain value: the grid reads a fresh one whenever any setting changes; the rules take it as input.
struct GridPrefs
{
    static constexpr const char *hoursKey = WindowKeys::hoursToShow;
    static constexpr const char *dayStartsKey = WindowKeys::dayStarts;
    static constexpr const char *dayEndsKey = WindowKeys::dayEnds;
    static constexpr const char *fitDayKey = "grid.fitDay";
    static constexpr const char *secondZoneKey = WindowKeys::secondZone;
    static constexpr const char *secondZonePreviousKey = "grid.secondZonePrevious";
    static constexpr const char *rightHoursKey = "grid.rightHours";
    static constexpr const char *shadeWeekendsKey = "grid.shadeWeekends";
    // Lays the whole grid out again on every frame of a slide, for measuring frame timing.
    static constexpr const char *plainKey = "bench.gridPlain";

    qint64 hoursStored = 0;
    qint64 dayStartsStored = 8;
    qint64 dayEndsStored = 18;
    bool fitDay = false;
    QString zoneStored;
    QString zonePrevious = QStringLiteral("-");
    bool rightHours = true;
    bool shadeWeekends = true;
    QString eventStyle = QStringLiteral("tinted");
    QString nowLineStyle = QStringLiteral("week");

    // The values stored now, each with its default when absent or of another type.
    [[nodiscard]] static GridPrefs read();
    // "bench.gridPlain", read afresh at each call.
    [[nodiscard]] static bool plain();
    // Whether a changed key is one the grid reads.
    [[nodiscard]] static bool watches(const QString &key);

    bool operator==(const GridPrefs &) const = default;
};

} // namespace tessel::calendar

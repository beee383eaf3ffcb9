#pragma once

#include "calendar/rules/AttendanceLayers.h"

#include <functional>

namespace tessel::calendar {

// What the store's event mapping asks of the attendance classifier. The application sets it once
// at start-up; until it is set (and in tests that leave it alone) every occurrence reads `going`,
// unsure, with no reason and no meeting link. Safe to read from the fetch thread.
struct MappingSeam
{
    std::function<bool(const QString &)> isMeetingLink;
    // Reads every input of one fetch with the user's layer overrides applied: one reading each.
    std::function<QList<AttendanceLayers::Reading>(const QList<AttendanceLayers::Input> &,
                                                   const AttendanceLayers::Owner &)>
        readAll;
    // The user's layer overrides as `readAll` applies them; unset, the mapping reads through
    // `readAll` alone (and keeps no readings between fetches).
    std::function<QHash<QString, AttendanceLayer>()> overrides;

    static void set(const MappingSeam &seam);
    [[nodiscard]] static MappingSeam current();
};

} // namespace tessel::calendar

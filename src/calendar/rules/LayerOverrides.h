#pragma once

#include "calendar/model/Occurrence.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tessel::calendar {

// The user's own attendance layers for single occurrences or whole series, kept in the user
// defaults under "layers.overrides.v1" as id → layer raw value. Read afresh at every fetch (on the
// store's fetch thread); written from any thread.
namespace LayerOverrides {
inline constexpr const char *key = "layers.overrides.v1";

// The stored entries with a known layer. A record holding any value that is not a text reads as
// no overrides at all; entries with an unknown layer are left out here and kept in the record.
[[nodiscard]] QHash<QString, AttendanceLayer> all();
// Pins `id` to `layer`, or removes its entry when no layer is given. An empty id changes nothing.
void set(std::optional<AttendanceLayer> layer, const QString &id);
} // namespace LayerOverrides

} // namespace tessel::calendar

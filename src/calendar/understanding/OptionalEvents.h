#pragma once

#include "calendar/model/Occurrence.h"

namespace tessel::calendar {

// Optional events: meetings the person may skip. Pure; any thread.
namespace OptionalEvents {
// True for an occurrence that is neither declined nor canceled and is marked optional: its calendar's
// title, trimmed, is "Optional" in any letter case; or its title begins with the word "optional"
// (perhaps in brackets, perhaps followed by ":" or "-"); or it ends in a bracketed tag holding that
// word ("Design sync (optional)", "[Optional for leads]").
[[nodiscard]] bool isOptional(const Occurrence &occurrence);
} // namespace OptionalEvents

} // namespace tessel::calendar

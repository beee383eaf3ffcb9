#pragma once

namespace tessel::calendar {

// When a sheet that opted in closes without a Close button: Escape in the sheet, or a click on the
// window behind it; never while another sheet covers it, and Escape never while text is composed.
namespace EasyDismissRule {
enum class Event { escape, otherKey, click };
enum class Place { thisSheet, windowBehind, elsewhere };
[[nodiscard]] bool closes(Event event, Place place, bool covered, bool composing);
} // namespace EasyDismissRule

} // namespace tessel::calendar

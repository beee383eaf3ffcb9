#pragma once

#include <QString>

namespace tessel::calendar {

// Whether a template's calendar name and a calendar's title name the same calendar: both lower-cased,
// curly apostrophes (U+2019) made straight, white space and line breaks trimmed at both ends, then
// compared exactly (inner spaces count). Pure; any thread.
namespace FantasticalImportMatch {
[[nodiscard]] bool same(const QString &a, const QString &b);
} // namespace FantasticalImportMatch

} // namespace tessel::calendar

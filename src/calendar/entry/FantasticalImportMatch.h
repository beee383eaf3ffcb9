#pragma once

#include <QString>

namespace tessel::calendar {

// How the other calendar application's names are matched to ours, in the quick entry and in the
// import alike: a name's `key` is lower-cased (full Unicode, no locale's rules), its curly apostrophes
// (U+2019) made straight and its white space and line breaks trimmed at both ends; two names are the
// `same` when their keys are equal (inner spaces count). Pure; any thread.
namespace FantasticalImportMatch {
[[nodiscard]] QString key(const QString &name);
[[nodiscard]] bool same(const QString &a, const QString &b);
} // namespace FantasticalImportMatch

} // namespace tessel::calendar

#pragma once

#include <QString>

namespace tessel::calendar {

// The duplicate rules of event understanding. Minimal for now: the title squashing that the cloud
// fill compares feed titles with, until the duplicate finder is built. Pure; any thread.
namespace Duplicates {
// Lower-cased, keeping only the user-perceived characters that are letters or numbers.
[[nodiscard]] QString squash(const QString &text);
} // namespace Duplicates

} // namespace tessel::calendar

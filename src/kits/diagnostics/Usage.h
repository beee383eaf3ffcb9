#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// Counted feature uses of the calendar window ("sets.apply", "calendars.open").
// Minimal counter until the usage file is built: keeps the names in memory, in order.
namespace Usage {
void record(const QString &feature);
[[nodiscard]] QStringList recorded();
} // namespace Usage

} // namespace tessel

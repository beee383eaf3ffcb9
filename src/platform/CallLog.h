#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// An in-memory record of calls, in order, that services not built in full yet write to ("RKUpdate.start"),
// and that the application delegate writes its launch steps to. Tests read it to see what ran and in
// which order. Process-wide, safe from any thread; keeps the newest 2000 lines.
namespace CallLog {
void note(const QString &line);
[[nodiscard]] QStringList lines();
// The lines that begin with `prefix`, in order.
[[nodiscard]] QStringList linesStartingWith(const QString &prefix);
void clear();
} // namespace CallLog

} // namespace tessel

#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace tessel::calendar {

// Measures once per process how long it took from the start of the process until the home view first
// centred its agenda, and keeps the last five measurements (milliseconds, oldest first) under
// "launch.ms" in the standard defaults. Main thread.
namespace LaunchClock {
inline constexpr const char *key = "launch.ms";
inline constexpr int kept = 5;

void agendaCentered();
// The stored measurements; empty when absent or not a list of integers.
[[nodiscard]] QList<qint64> recent();

// The process start in milliseconds since 1970 from /proc/self/stat and the boot time in /proc/stat.
[[nodiscard]] std::optional<qint64> processStartMs();
// The start time field (clock ticks after boot) of a /proc/<pid>/stat text, read after the last ")".
[[nodiscard]] std::optional<qint64> startTicksFromStat(const QByteArray &stat);
// The "btime" line of a /proc/stat text: seconds since 1970 of the boot.
[[nodiscard]] std::optional<qint64> bootTimeFromStat(const QByteArray &stat);
// Stores one measurement, keeping the newest five.
void store(qint64 milliseconds);
void _resetForTests();
} // namespace LaunchClock

} // namespace tessel::calendar

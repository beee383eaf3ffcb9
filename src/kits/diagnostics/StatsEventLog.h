#pragma once

#include <QString>

#include <optional>

namespace tessel {

struct StatsState;

// The event log of the usage statistics: one JSON line per event in "usage-events.jsonl", held in the
// state until a flush appends them, and moved aside to "usage-events.1.jsonl" when the file reaches its
// size limit. Stateless; its calls run on the kit's queue against the state it is handed.
class StatsEventLog
{
public:
    // The newest lines kept while the file cannot be written.
    static constexpr int pendingEventCap = 5000;

    // `seconds` is the length of a closed span.
    static void append(StatsState &state, const QString &id, double time, std::optional<double> seconds);
    // Appends the held lines to the file; keeps them and notes why when it cannot.
    static void write(StatsState &state);
};

} // namespace tessel

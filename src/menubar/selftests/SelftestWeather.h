#pragma once

#include <QString>

#include <functional>

class QTextStream;

namespace tessel::menubar::Selftests {

// A probe that answers once, later, with (ok, detail).
using WeatherProbeStart = std::function<void(std::function<void(bool ok, const QString &detail)> done)>;

// "--selftest-weatherkit": starts the weather provider's probe and turns the main loop in 0.2 s slices
// until it answers or 30 seconds have passed. Prints "PASS weatherkit: " or "FAIL weatherkit: " and
// the detail (status 0 or 1), or "NOT MEASURED weatherkit: no answer in 30 seconds" (status 2). The
// probe is not cancelled at the deadline. Main thread.
int weatherkit();
// The same with its own probe and wait (the line still says 30 seconds, the wait the switch gives).
int weatherkit(const WeatherProbeStart &probe, int waitMs, QTextStream &out);

} // namespace tessel::menubar::Selftests

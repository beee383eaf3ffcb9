#pragma once

#include <QString>

namespace tessel {

// The fatal-signal side of crash capture. After `install`, a SIGSEGV, SIGBUS, SIGILL, SIGFPE or
// SIGABRT writes a short report to the given file and then lets the signal take its default action.
// The report reads "Crash report: <version label> signal <N>", a line break and the raw backtrace,
// one frame a line. Everything the handler needs (path, header, frame buffer, alternate stack) is
// prepared by `install`, and the handler itself only calls async-signal-safe functions.
namespace CrashSignals {
// Installs once per process; a later call only updates the path and the version label. Answers
// false when a handler could not be installed.
bool install(const QString &reportPath, const QString &versionLabel);
// Loads the unwinder the handler's backtrace needs on a worker thread, so that install does not wait
// for it. Once per process; the worker is joined at exit.
void prepareInBackground();
// The next fatal signal writes no report (the terminate handler has already stored its own record).
void suppressReport();
[[nodiscard]] bool installed();
} // namespace CrashSignals

} // namespace tessel

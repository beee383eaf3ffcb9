#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// The update without a user interface, for a tool that updates the installed copy from outside it:
// check the feed, download and verify, hand the build to the swap and end the process with a status
// (0 nothing to do or handed over, 1 failed, 2 not checked, 3 needs a newer system, 4 not now). One
// printed line per step on standard output, each also in the updater log after "headless: ". Runs on
// the calling thread and blocks it until it ends the process.
namespace RKUpdate {

[[noreturn]] void runHeadlessUpdateAndExit(bool launchIfNotRunning);
// The first id in `running` other than `me`.
[[nodiscard]] std::optional<qint64> headlessTarget(const QList<qint64> &running, qint64 me);
// The processes running the target's executable, in process-id order.
[[nodiscard]] QList<qint64> runningCopies();

inline constexpr int quitChecks = 50;
inline constexpr int quitCheckIntervalMs = 200;

// For tests: who owns the window in front (normally the X display's active window).
void setFrontmostPidReaderForTests(std::function<std::optional<qint64>()> reader);

} // namespace RKUpdate

} // namespace tessel

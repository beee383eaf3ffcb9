#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace tessel::test {

// What the gui tests that start the real program share: its environment (a stall log, no update
// check, every web service on the test's fake server, optionally a home of its own) and the calendar
// window taking the keyboard once it has shown.
namespace AppLaunch {
// The test's own environment with the program's stall watch writing to `stallLog`, the updater off and
// every service the program reaches answered by `services` (the fake server's base address).
[[nodiscard]] QProcessEnvironment environment(const QString &stallLog, const QString &services);
// `env` with HOME at `home`, the settings in `config`, the calendars under `data`, and the state and
// cache folders inside `home`.
void moveHome(QProcessEnvironment &env, const QString &home, const QString &config, const QString &data);

struct Shown
{
    double mappedMs = 0; // when the calendar window showed, on the stall log's clock
    QString window;      // its X window, now active; empty when it never showed or has no name on screen
};
// Waits up to `waitMs` for process `pid`'s calendar window to show (its stall log at `stallLog`), then
// makes it the active window.
[[nodiscard]] Shown activateCalendarWindow(const QString &stallLog, qint64 pid, int waitMs);
} // namespace AppLaunch

} // namespace tessel::test

#pragma once

#include "calendar/shots/CardShots.h"

#include <QString>

#include <functional>
#include <memory>

namespace tessel::menubar::Selftests {

// "--shot <dir>": the fixed set of 135 screenshots of both faces (alerts, panels, the calendar window
// in its views, walkthrough steps and themes, every settings tab, quick entry, signed-out states, the
// menu bar clock and countdown pill in every style, tint and appearance, and the calendar window's
// fixtures), written in a fixed order under fixed names. Every preference it changes is read before
// its group and put back (or removed) after it; "wide.entryOpen.shot" ends absent. Prints
// "PASS shots: <dir as typed>" and answers 0 when every file was written, else
// "FAIL shots: a render failed" and 1, after every attempt. Main thread.
int shots(const QString &dir);

// What the set draws with: the renderer and the menu bar clock's own drawing. Tests replace them.
struct ShotTools
{
    calendar::ShotRender render;
    std::function<bool(bool dark, bool pill, const QString &mode, double minutesOut, const QString &path)>
        bar;
};
[[nodiscard]] ShotTools realShotTools();
int shots(const QString &dir, const ShotTools &tools);

// The calendar window as the main window hosts it. The shell sets it before the dispatcher runs; unset,
// the window's shots show a placeholder under the window's name.
std::function<std::unique_ptr<QWidget>()> &windowView();

} // namespace tessel::menubar::Selftests

#pragma once

#include <QStringList>

#include <chrono>
#include <functional>

namespace tessel::menubar {

// Tells a launch or reopen that a person caused from one the session caused at login. On Linux
// nothing is active before a window shows, so the answer comes from the launch itself: the autostart
// entry passes "-launchedAtLogin", and only such a launch is not a person. Main thread.
namespace PersonGate {
inline constexpr const char *atLoginSwitch = "-launchedAtLogin";
inline constexpr int activationWindowMs = 1500;

// Replaceable; true until the entry hands in the launch's answer at start-up (false when this
// process was launched with "-launchedAtLogin").
std::function<bool()> &isActive();
// How long `whenPersonOpened` waits: `activationWindowMs` unless a test set another (a zero or
// negative duration brings the design's back).
[[nodiscard]] std::chrono::milliseconds activationWindow();
void setActivationWindowForTesting(std::chrono::milliseconds window);
// Whether the arguments carry the login switch.
[[nodiscard]] bool launchedAtLogin(const QStringList &args);

// Runs `show` at once when `active` (the isActive answer unless given); otherwise waits up to the
// activation window (1.5 seconds) for the application to become active with one of its ordinary windows in
// front: `show` if it does, else `otherwise` (when given). Exactly one of the two runs, or neither.
void whenPersonOpened(std::function<void()> show, std::function<void()> otherwise = {});
void whenPersonOpened(bool active, std::function<void()> show, std::function<void()> otherwise);
} // namespace PersonGate

} // namespace tessel::menubar

#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessel::menubar {

// Keeps command-line test runs from taking the keyboard focus of whoever is at the computer. When
// RK_SELFTEST_FOCUS_GUARD=1 and the run has a "--" switch, the guard intercepts every activation that
// goes through Activation and watches for the application becoming active or a non-activating panel
// taking the keyboard; the first such grab is named on standard error and the process ends with 97.
// Process-wide, main thread only; never armed in a normal launch.
namespace SelftestFocusGuard {
inline constexpr int exitCode = 97;

// What happens on a grab; by default the report on standard error and exit(97).
std::function<void(const QString &)> &onTrip();
// The arguments that armed the guard, joined with blanks; every grab message begins with it.
[[nodiscard]] QString detail();
[[nodiscard]] bool requested();
[[nodiscard]] bool armed();
[[nodiscard]] QString product();

void armIfRequested(const QStringList &args);
void arm(const QString &detail);
void disarm();
void trip(const QString &message);

int selftest();
[[noreturn]] void decoy();
} // namespace SelftestFocusGuard

} // namespace tessel::menubar

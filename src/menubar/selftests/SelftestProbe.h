#pragma once

#include "platform/WindowList.h"

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tessel::menubar::Selftests {

// "--probe-windows <path>": puts the test alert on the real displays and reports what is on screen.
// Refused (status 2, one line, nothing shown, no file) unless "TC_LIVE_PROBE" is exactly "1". Else it
// switches to the tray-only policy, loads the demo feed, shows the test alert silently with alerts
// counting as on, runs the event loop for 3 s, writes the JSON report to `path` (a write failure is
// ignored), prints the summary line, keeps the alert up for "TC_PROBE_HOLD" seconds when that is a
// number, takes it down and answers 0 when there is one alert panel per display and at least one
// window of the process on screen, else 1. Main thread.
int probe(const QString &path);

// The refusal line and the exact value "TC_LIVE_PROBE" must have.
inline constexpr const char *probeRefusal =
    "REFUSED: --probe-windows shows a real full-screen window; run it only "
    "in a test Mac with TC_LIVE_PROBE=1";
// The alert settle before the windows are read, in seconds.
inline constexpr double probeSettleSeconds = 3.0;
// The report's fixed "screenSaverLevel".
inline constexpr int probeScreenSaverLevel = 1000;

// Whether the variable's value (none when unset) lets the probe run: exactly "1".
[[nodiscard]] bool probeAllowed(const std::optional<QByteArray> &value);
// The hold of "TC_PROBE_HOLD" (none when unset): seconds when the whole text is a number.
[[nodiscard]] std::optional<double> probeHold(const std::optional<QByteArray> &value);
// A rectangle as the alert controller's report writes it: "{{x, y}, {w, h}}".
[[nodiscard]] QString probeRect(const QRect &rect);
// The report: "screens", "panels", "cgWindows" ("id", "layer" 0, "bounds" with "X", "Y", "Width",
// "Height") and "screenSaverLevel".
[[nodiscard]] QJsonObject probeReport(const QList<QRect> &screens, const QList<QVariantMap> &panels,
                                      const QList<WindowList::Entry> &windows);
// "probe: <panels> alert panel(s) on <displays> display(s), <windows> on-screen window(s): <path>".
[[nodiscard]] QString probeLine(int panels, int displays, int windows, const QString &path);
// 0 when every display has its panel and a window was found, else 1.
[[nodiscard]] int probeStatus(int panels, int displays, int windows);

} // namespace tessel::menubar::Selftests

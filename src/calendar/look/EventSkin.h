#pragma once

#include "platform/DynamicColor.h"

#include <QString>
#include <QtGlobal>

namespace tessel::calendar {

// The colours of an event block for an event colour (0xRRGGBB) and the event style stored under
// "theme.eventStyle": "solid", "outline" or "tinted" (any other text draws as tinted). Theme colours
// are read from the active theme at each call; results are pairs resolved at paint time. Main thread.
namespace EventSkin {
inline constexpr quint32 darkText = 0x0E0E10;
inline constexpr double defaultBase = 0.22;

// Relative luminance of a colour (WCAG).
[[nodiscard]] double lum(quint32 hex);
// True when dark text contrasts at least as well as white text on the colour.
[[nodiscard]] bool blackOn(quint32 hex);
[[nodiscard]] DynamicColor fill(quint32 hex, const QString &style, bool tentative = false,
                                double base = defaultBase);
[[nodiscard]] DynamicColor ink(quint32 hex, const QString &style);
[[nodiscard]] DynamicColor ink2(quint32 hex, const QString &style);
[[nodiscard]] DynamicColor edge(quint32 hex, const QString &style);
} // namespace EventSkin

} // namespace tessel::calendar

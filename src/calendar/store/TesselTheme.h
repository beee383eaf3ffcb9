#pragma once

#include "platform/DynamicColor.h"

#include <QString>

namespace tessel::calendar {

// The active colour theme's resolved colours, each a light and dark pair resolved at paint time.
// Minimal for now: only the classic theme exists and only the colour roles the menu bar face reads;
// the theme list, the busyness shades and the cache come with the calendar window's themes.
struct TesselColors
{
    DynamicColor ground, card, raised, ink, ink2, muted, line, accent, accentSoft, accentInk, onAccent, now;
    bool operator==(const TesselColors &) const = default;
};

struct TesselTheme
{
    static constexpr const char *key = "theme.id";
    static constexpr const char *defaultId = "classic";

    [[nodiscard]] static QString activeId();
    static void activate(const QString &id);
    // Activates the id stored under "theme.id" (classic when absent).
    static void activateStored();
    // The active theme's colours; every id reads as classic here.
    [[nodiscard]] static TesselColors colors();
};

} // namespace tessel::calendar

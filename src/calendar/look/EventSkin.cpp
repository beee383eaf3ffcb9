/*
 * Derives an event's fill, text and edge colours from its calendar colour and a style name. On a
 * solid fill, both inks depend on `blackOn`, which compares contrasts computed from `lum`; other
 * styles take their inks from the theme.
 */
#include "calendar/look/EventSkin.h"

#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "platform/Platform.h"

#include <cmath>

namespace tessel::calendar::EventSkin {

namespace {
DynamicColor eventSkinFixed(quint32 hex, double opacity = 1.0)
{
    return Platform::dynamic(hex, hex).withAlpha(opacity);
}

double eventSkinLinear(quint32 channel)
{
    // The mask keeps the lowest 8 bits, which is why `lum` can pass shifted values without cutting
    // them first.
    const double c = double(channel & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

DynamicColor eventSkinSolidText(quint32 hex)
{
    return eventSkinFixed(blackOn(hex) ? darkText : 0xFFFFFF);
}
} // namespace

double lum(quint32 hex)
{
    return 0.2126 * eventSkinLinear(hex >> 16) + 0.7152 * eventSkinLinear(hex >> 8) +
           0.0722 * eventSkinLinear(hex);
}

bool blackOn(quint32 hex)
{
    const double l = lum(hex) + 0.05;
    // Compares white's contrast, 1.05 / l, with black's, l / 0.05. At luminance 0.5, l is 0.55:
    // about 1.9 against 11, so dark text wins, as it does on a tie.
    return !(1.05 / l > l / 0.05);
}

DynamicColor fill(quint32 hex, const QString &style, bool tentative, double base)
{
    if (style == QLatin1String("solid")) return eventSkinFixed(hex, tentative ? 0.6 : 1.0);
    if (style == QLatin1String("outline")) return Theme::card();
    return eventSkinFixed(hex, tentative ? base * 0.55 : base);
}

DynamicColor ink(quint32 hex, const QString &style)
{
    if (style == QLatin1String("solid")) return eventSkinSolidText(hex);
    return Theme::ink();
}

DynamicColor ink2(quint32 hex, const QString &style)
{
    if (style == QLatin1String("solid")) return eventSkinSolidText(hex);
    return Theme::ink2();
}

DynamicColor edge(quint32 hex, const QString &style)
{
    if (style == QLatin1String("outline")) return eventSkinFixed(hex);
    if (style == QLatin1String("tinted") && TesselTheme::active().id == QLatin1String("contrast"))
        return eventSkinFixed(hex, 0.9);
    // Zero opacity means no visible edge.
    return eventSkinFixed(hex, 0.0);
}

} // namespace tessel::calendar::EventSkin

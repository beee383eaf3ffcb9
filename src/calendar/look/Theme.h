#pragma once

#include "platform/DynamicColor.h"

#include <QFont>

#include <optional>

namespace tessel::calendar {

// The calendar window's design tokens. The colour roles are read from the active theme at each call,
// so they follow theme switches; every colour is a light and dark pair that a view resolves against
// its palette as it paints. Main thread.
namespace Theme {
[[nodiscard]] DynamicColor ground();
[[nodiscard]] DynamicColor card();
[[nodiscard]] DynamicColor raised();
[[nodiscard]] DynamicColor ink();
[[nodiscard]] DynamicColor ink2();
[[nodiscard]] DynamicColor muted();
[[nodiscard]] DynamicColor line();
[[nodiscard]] DynamicColor accent();
[[nodiscard]] DynamicColor accentSoft();
[[nodiscard]] DynamicColor accentInk();
[[nodiscard]] DynamicColor onAccent();
[[nodiscard]] DynamicColor now();
[[nodiscard]] DynamicColor heat1();
[[nodiscard]] DynamicColor heat2();
[[nodiscard]] DynamicColor heat3();
[[nodiscard]] DynamicColor heat4();

// Fixed whatever the theme: today's blue, the ink on today's marks, and the success colour.
[[nodiscard]] DynamicColor today();
[[nodiscard]] DynamicColor todayInk();
[[nodiscard]] DynamicColor ok();

inline constexpr int radius = 16;

// The window's one table of text styles; sizes in logical pixels (points on the design's grid).
enum class TextStyle {
    largeTitle,
    title,
    headline,
    body,
    subheadline,
    footnote,
    caption,
    title2,
    title3,
    caption2
};
[[nodiscard]] qreal size(TextStyle style);
// The application font at the style's size and weight (headline is semibold unless told otherwise).
[[nodiscard]] QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
// The bold application font of exactly `pointSize`.
[[nodiscard]] QFont display(qreal pointSize);
// The bold display font `pixels` high at the usual text size, following the person's text scale as
// the `relativeTo` style does.
[[nodiscard]] QFont display(qreal pixels, TextStyle relativeTo);
// The semibold application font at 11 points.
[[nodiscard]] QFont label();
} // namespace Theme

} // namespace tessel::calendar

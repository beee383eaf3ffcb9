#pragma once

class QScrollArea;
class QWidget;

namespace tessel::calendar {

// The primer's and the day sheet's scrolling column: a vertical scroller without a frame or a sideways
// bar over the theme's ground, holding one column at most so wide, centred, padded on every side.
// Main thread.
namespace WeatherColumn {
[[nodiscard]] QScrollArea *scroller(QWidget *parent);
// Puts a new ground into `scroll` (dropping what it held) and answers its column.
[[nodiscard]] QWidget *fill(QScrollArea *scroll, int maxWidth, int padding);
} // namespace WeatherColumn

} // namespace tessel::calendar

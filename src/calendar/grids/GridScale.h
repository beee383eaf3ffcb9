#pragma once

#include "calendar/grids/GridPrefs.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// The week and day grid's vertical scale: 24 hour rows from local midnight, how tall an hour is,
// where a moment of the day stands, the texts of the hour labels on both sides and the rows the grid
// scrolls to. Positions are wall-clock hours of the system zone. Pure functions of their inputs (the
// text scale and the locale are read at each call); main thread.
namespace GridScale {
// The hour labels' column on the left.
inline constexpr double gutter = 54;
// The second zone's hour column on the right, when there is one.
inline constexpr double trailingWidth = 54;
// An hour row at the usual text size in compact mode.
inline constexpr double baseHourHeight = 46;
// No hour row is ever shorter in wide mode.
inline constexpr double minimumHour = 30;
// The wide mode's room above row 0.
inline constexpr double topMargin = 10;

// Hours that fill the viewport in wide mode: the working day under "grid.fitDay", else
// "grid.hoursToShow" (10 when 0 or less, at most 24). Never below 1.
[[nodiscard]] int hoursToShow(const GridPrefs &prefs);
// 46 points scaled with the person's text size (the application font against its usual 10 points).
[[nodiscard]] double hourHeight();
// Wide mode with a measured viewport: the viewport shared by `hoursToShow` rows, never below 30;
// otherwise `hourHeight`.
[[nodiscard]] double hourH(bool fitHours, double viewport, int hoursToShow, double hourHeight);
// The hours since local midnight of the date's own day (seconds ignored); midnight is 24 with
// `endOfDay`.
[[nodiscard]] double wallHours(const QDateTime &date, bool endOfDay);
// The same in `zone` (what the grid's layout passes use: one zone read per pass).
[[nodiscard]] double wallHours(const QDateTime &date, bool endOfDay, const QTimeZone &zone);
// Whether the left label of row `hour` gives way to the "week" now line's time label.
[[nodiscard]] bool nearNow(int hour, bool todayInView, bool fitHours, const QString &nowLineStyle,
                           const QDateTime &now);
// `today` at hour:00 in the system zone; an hour the day skips gives the next time that exists.
[[nodiscard]] QDateTime hourMoment(const QDate &today, int hour, const QDateTime &now);
// The left label of a row: empty for hour 0 and when `blank`; else the local clock text.
[[nodiscard]] QString leftLabel(int hour, bool blank, const QDate &today, const QDateTime &now);
// The right label of a row on `day`: empty for hour 0; else the clock text in `zone` of the moment
// that is hour:00 of `day` here (the hour after, where `day` skips it).
[[nodiscard]] QString rightLabel(int hour, const QTimeZone &zone, const QDate &day, const QDateTime &now);
// The row the first scroll brings to the top: "grid.dayStarts" within 0...23 in wide mode, the hour
// before the present one (not below 0) in compact mode.
[[nodiscard]] int firstScrollHour(bool fitHours, qint64 dayStarts, const QDateTime &now);
// The row a scroll to the present brings to the top: the present hour less a lead of a third of the
// visible hours in wide mode (when 3 or more), else 1; never below 0.
[[nodiscard]] int presentScrollHour(bool fitHours, int hoursToShow, const QDateTime &now);
// The identifier of row `hour`: "h" and the hour in decimal.
[[nodiscard]] QString rowID(int hour);
} // namespace GridScale

} // namespace tessel::calendar

#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// The calendar window's short date and time texts. Clock times are built by hand from the hour and
// minute ("9 AM", "9:05 AM", "09:05"); day and month names and the order of date fields come from the
// default QLocale. Everything is read afresh on each call, so a change of locale or time zone shows
// at the next paint. Pure functions; any thread.
namespace Format {
// True when the locale's short time format has a day-period (AM/PM) field.
[[nodiscard]] bool twelveHour();
// The time of day of `date` in `zone`.
[[nodiscard]] QString clock(const QDateTime &date, const QTimeZone &zone = QTimeZone::systemTimeZone());
// "9 to 10:30 AM", "09:00 to 10:30", or "10 PM to Tue 2 AM" when the span crosses midnight.
[[nodiscard]] QString span(const QDateTime &start, const QDateTime &end,
                           const QTimeZone &zone = QTimeZone::systemTimeZone());
// "45 min", "2 hr", "1 hr 30 min". A non-finite number reads "0 min"; huge numbers clamp.
[[nodiscard]] QString duration(double seconds);
// "Today", "Tomorrow" or "Yesterday" as seen from `now` in `zone`; none for other days.
[[nodiscard]] std::optional<QString> relative(const QDateTime &date, const QDateTime &now,
                                              const QTimeZone &zone = QTimeZone::systemTimeZone());
// Names from the locale's long date format, keeping its order and punctuation.
[[nodiscard]] QString weekday(const QDate &date);
[[nodiscard]] QString monthDay(const QDate &date);
[[nodiscard]] QString month(const QDate &date);
[[nodiscard]] QString year(const QDate &date);
[[nodiscard]] QString fullDate(const QDate &date);
} // namespace Format

} // namespace tessel::calendar

/*
 * Converts settings, times and the viewport into row heights, hour positions, label texts and
 * scroll targets. Nothing is kept between calls: hoursToShow feeds hourH, and both label functions
 * go through hourMoment so that a skipped hour is handled in one place. The present moment is
 * passed in as `now`, which keeps the results repeatable for a given time.
 */
#include "calendar/grids/GridScale.h"

#include "calendar/look/Format.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace tessel::calendar::GridScale {

int hoursToShow(const GridPrefs &prefs)
{
    if (prefs.fitDay) {
        // Stored values may be out of range or reversed: 8 to 18 gives 10 hours, while 18 to 8
        // gives -10, raised to 1.
        const qint64 ends = std::min<qint64>(prefs.dayEndsStored, 24);
        const qint64 starts = std::clamp<qint64>(prefs.dayStartsStored, 0, 23);
        return int(std::max<qint64>(ends - starts, 1));
    }
    const qint64 n = prefs.hoursStored;
    if (n <= 0) return 10;
    return int(std::min<qint64>(n, 24));
}

double hourHeight()
{
    constexpr double usualPointSize = 10;
    const QFont base = QGuiApplication::font();
    // pointSizeF is -1 for a font sized in pixels, and the scale then stays 1. A 13-point font
    // gives 46 * 1.3 = 59.8.
    const double scale = base.pointSizeF() > 0 ? base.pointSizeF() / usualPointSize : 1.0;
    return baseHourHeight * scale;
}

double hourH(bool fitHours, double viewport, int hoursToShow, double hourHeight)
{
    // A viewport of 800 with 10 hours gives 80 per row; one of 200 would give 20 and is raised to
    // 30.
    if (fitHours && viewport > 0) return std::max(viewport / std::max(hoursToShow, 1), minimumHour);
    return hourHeight;
}

double wallHours(const QDateTime &date, bool endOfDay)
{
    return wallHours(date, endOfDay, QTimeZone::systemTimeZone());
}

double wallHours(const QDateTime &date, bool endOfDay, const QTimeZone &zone)
{
    const QTime time = date.toTimeZone(zone).time();
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    const double x = hour + minute / 60.0;
    // An event that ends at midnight must reach the bottom of its day, not collapse to the top.
    if (x == 0 && endOfDay) return 24;
    return x;
}

bool nearNow(int hour, bool todayInView, bool fitHours, const QString &nowLineStyle, const QDateTime &now)
{
    if (!fitHours || nowLineStyle != QLatin1String("week") || !todayInView) return false;
    // Less than 15 minutes either side: 9:50 hides the label of row 10, 9:45 does not.
    return std::abs(wallHours(now, false) - hour) < 0.25;
}

QDateTime hourMoment(const QDate &today, int hour, const QDateTime &now)
{
    const QDateTime wanted(today, QTime(hour, 0), Qt::LocalTime);
    if (wanted.isValid() && wanted.toLocalTime().time().hour() >= hour && wanted.date() == today)
        return wanted;
    // The hour does not exist on this day: the first wall time after it that does.
    const QDateTime from = today.startOfDay();
    // The steps are real minutes, so the wall clock jumps over a gap: where 2:00 to 3:00 is
    // skipped, hour 2 returns 3:00.
    for (QDateTime t = from; t.isValid() && t.toLocalTime().date() == today; t = t.addSecs(60)) {
        const QTime wall = t.toLocalTime().time();
        if (wall.hour() > hour || (wall.hour() == hour && wall.minute() == 0)) return t;
    }
    return now;
}

QString leftLabel(int hour, bool blank, const QDate &today, const QDateTime &now)
{
    if (hour == 0 || blank) return {};
    return Format::clock(hourMoment(today, hour, now), QTimeZone::systemTimeZone());
}

QString rightLabel(int hour, const QTimeZone &zone, const QDate &day, const QDateTime &now)
{
    if (hour == 0) return {};
    return Format::clock(hourMoment(day, hour, now), zone);
}

int firstScrollHour(bool fitHours, qint64 dayStarts, const QDateTime &now)
{
    if (fitHours) return int(std::clamp<qint64>(dayStarts, 0, 23));
    return std::max(now.toLocalTime().time().hour() - 1, 0);
}

int presentScrollHour(bool fitHours, int hoursToShow, const QDateTime &now)
{
    // With 10 visible hours the lead is 3, so at 14:20 row 11 comes to the top.
    const int lead = fitHours && hoursToShow >= 3 ? hoursToShow / 3 : 1;
    return std::max(now.toLocalTime().time().hour() - lead, 0);
}

QString rowID(int hour)
{
    return QStringLiteral("h") + QString::number(hour);
}

} // namespace tessel::calendar::GridScale

/*
 * Picks a day's tint by precedence and lays out the now line from the column grid, keeping no
 * state between calls.
 */
#include "calendar/grids/GridMarks.h"

#include "calendar/grids/GridScale.h"
#include "calendar/look/Theme.h"

#include <QLocale>

namespace tessel::calendar::GridMarks {

bool isWeekend(const QDate &day)
{
    const QList<Qt::DayOfWeek> working = QLocale().weekdays();
    return !working.contains(Qt::DayOfWeek(day.dayOfWeek()));
}

DynamicColor dayTint(const QDate &date, const QDate &today, const QDate &focus, bool fitHours,
                     bool shadeWeekends)
{
    // The first match wins, so today keeps its accent even when it is also the focus or falls on a
    // weekend.
    if (date == today) return Theme::accentSoft().withAlpha(0.7);
    if (fitHours && focus != today && date == focus) return Theme::accentSoft().withAlpha(0.32);
    if (shadeWeekends && isWeekend(date)) return Theme::ink().withAlpha(0.06);
    return Theme::ink().withAlpha(0);
}

NowLine nowLine(const QList<QDate> &days, double columnWidth, double hourH, const QDateTime &t,
                bool weekStyle, double gutter)
{
    NowLine n;
    const QDate today = t.toLocalTime().date();
    n.index = int(days.indexOf(today));
    if (n.index < 0) return n;
    n.shown = true;
    n.week = weekStyle;
    n.y = GridScale::wallHours(t, false) * hourH;
    // With a gutter of 50, columns of 100 and index 2, x is 246: the dot spans 246 to 255 and the
    // bar runs on to 346, while the column ends at 350.
    const double x = gutter + n.index * columnWidth - 4;
    n.dot = QRectF(x, n.y - 4.5, nowDot, nowDot);
    // A column narrower than the dot gets a bar of no width instead of a negative one.
    n.bar = QRectF(x + nowDot, n.y - nowBar / 2, std::max(columnWidth - nowDot, 0.0), nowBar);
    if (weekStyle) {
        n.faint = QRectF(gutter, n.y - 0.5, columnWidth * days.size(), 1);
        n.label = QRectF(0, n.y - 7, gutter - 4, 14);
    }
    return n;
}

} // namespace tessel::calendar::GridMarks

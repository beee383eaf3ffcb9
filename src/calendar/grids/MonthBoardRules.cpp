/*
 * Works out the month board as plain values, in steps that feed each other. weeks lays out the
 * days, itemsOn picks the occurrences for one day, and rowSegments turns a row of such lists into
 * bars. barRows then limits the bar rows by height, hiddenBars counts what that limit leaves out
 * over a column, and fit takes both numbers to share out a cell's lines. No state is kept between
 * calls.
 */
#include "calendar/grids/MonthBoardRules.h"

#include <QLocale>

#include <algorithm>

namespace tessel::calendar {

namespace MonthBoardRules {

Qt::DayOfWeek firstDay(int firstWeekday)
{
    if (firstWeekday < 1 || firstWeekday > 7) return QLocale().firstDayOfWeek();
    // Qt counts Monday 1 to Sunday 7, so 1 becomes 7 and 2 to 7 move down by one.
    return Qt::DayOfWeek(firstWeekday == 1 ? 7 : firstWeekday - 1);
}

QList<QList<QDate>> weeks(const QDate &focus, int firstWeekday, std::optional<int> weekCount)
{
    if (!focus.isValid()) return {};
    const QDate monthStart(focus.year(), focus.month(), 1);
    const QDate monthEnd = monthStart.addMonths(1);
    const int back = (monthStart.dayOfWeek() - int(firstDay(firstWeekday)) + 7) % 7;
    const QDate shown = monthStart.addDays(-back);
    QList<QList<QDate>> rows;
    if (weekCount) {
        for (int i = 0; i < *weekCount; ++i) {
            QList<QDate> row;
            for (int j = 0; j < 7; ++j)
                row.append(shown.addDays(7 * i + j));
            rows.append(row);
        }
        return rows;
    }
    QDate cursor = shown;
    for (;;) {
        // The month's end is looked at only once five rows exist, so a 28-day February that starts
        // on the first weekday still gets a fifth row. Six rows always suffice: at most 6 leading
        // days and 31 of the month make 37 of 42.
        if (!(cursor < monthEnd) && rows.size() >= 5) break;
        QList<QDate> row;
        for (int j = 0; j < 7; ++j) {
            row.append(cursor);
            cursor = cursor.addDays(1);
        }
        rows.append(row);
        if (rows.size() == 6) break;
    }
    return rows;
}

QList<Occurrence> itemsOn(const OccurrenceList &occurrences, bool showDeclined, const QDate &day,
                          const QTimeZone &zone)
{
    // UTC bounds: comparing against them reads no time zone rules.
    const QDateTime dayStart = day.startOfDay(zone).toUTC();
    const QDateTime dayEnd = day.addDays(1).startOfDay(zone).toUTC();
    QList<Occurrence> out;
    for (const Occurrence &o : occurrences) {
        if (o.declined && !showDeclined) continue;
        if (o.canceled) continue;
        // Strict bounds keep an event that starts at the next midnight, or ended at this one, out
        // of the day.
        if (!(o.start < dayEnd)) continue;
        const bool reaches = o.end > dayStart;
        // A zero-length event exactly at midnight does not end after dayStart, so it would
        // otherwise show on no day.
        const bool instantToday = o.end == o.start && o.start.toTimeZone(zone).date() == day;
        if (reaches || instantToday) out.append(o);
    }
    std::stable_sort(out.begin(), out.end(), [](const Occurrence &a, const Occurrence &b) {
        if (a.isAllDay != b.isAllDay) return a.isAllDay;
        return a.start < b.start;
    });
    return out;
}

bool isBar(const Occurrence &occurrence)
{
    return occurrence.isAllDay || occurrence.start.secsTo(occurrence.end) >= barSeconds;
}

QList<AllDaySegment> rowSegments(const QList<QList<Occurrence>> &itemsPerDay)
{
    QList<QList<Occurrence>> bars;
    bars.reserve(itemsPerDay.size());
    for (const QList<Occurrence> &items : itemsPerDay) {
        QList<Occurrence> day;
        for (const Occurrence &o : items)
            if (isBar(o)) day.append(o);
        bars.append(day);
    }
    return AllDayLayout::allDaySegments(bars, int(bars.size()));
}

int barRows(double height, const QList<AllDaySegment> &segments)
{
    // Rows count from 0, so starting at -1 makes an empty list give 0 bar rows.
    qint64 largest = -1;
    for (const AllDaySegment &s : segments)
        largest = std::max(largest, s.row);
    const int room = height > twoBarRowsAbove ? 2 : 1;
    return int(std::min<qint64>(room, largest + 1));
}

int hiddenBars(const QList<AllDaySegment> &segments, int barRows, int column)
{
    return int(std::count_if(segments.cbegin(), segments.cend(), [&](const AllDaySegment &s) {
        return s.row >= barRows && s.first <= column && column <= s.last;
    }));
}

Fit fit(int lines, double height, int barRows, int hiddenBars)
{
    // When not all fits, one line is given up for the count. Five lines at height 120 with one bar
    // row: (120 - 24 - 18) / 16 leaves 4, so 3 are drawn and 2 counted. Hidden bars are part of
    // that count.
    const int room = std::max(0, int((height - fitReserve - barRows * barRowHeight) / lineHeight));
    const int all = lines + hiddenBars;
    if (room >= all) return {lines, hiddenBars};
    const int drawn = std::min(lines, std::max(0, room - 1));
    return {drawn, all - drawn};
}

NoteLine noteLine(const QString &title, const QStringList &notes, double room, double spacing,
                  const QString &titleLeast, const QString &titleFirst,
                  const std::function<double(const QString &, bool)> &widthOf)
{
    NoteLine out;
    out.titleWidth = std::max(0.0, room);
    if (notes.isEmpty()) return out;
    const double titleWidth = widthOf(title, false);
    // The title holds back no more than its own width, so a title shorter than `least` leaves the
    // note more room.
    const auto noteRoom = [&](const QString &least) {
        return std::max(0.0, out.titleWidth - std::min(titleWidth, widthOf(least, false)) - spacing);
    };
    double left = noteRoom(titleLeast);
    out.note = notes.last();
    bool fits = false;
    for (const QString &form : notes)
        if (widthOf(form, true) <= left) {
            out.note = form;
            fits = true;
            break;
        }
    // The count matters more than the title's letters: the shortest form takes them down to the first.
    if (!fits) left = std::max(left, std::min(noteRoom(titleFirst), widthOf(out.note, true)));
    out.noteWidth = std::min(widthOf(out.note, true), left);
    // The title gets what the chosen note leaves. With room 100, spacing 4, a title of 80 and a
    // least title of 30, a note of 60 fits in 66 and the title is cut to 36.
    out.titleWidth = std::max(0.0, std::min(out.titleWidth - out.noteWidth - spacing, titleWidth));
    return out;
}

} // namespace MonthBoardRules

} // namespace tessel::calendar

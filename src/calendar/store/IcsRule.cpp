#include "calendar/store/IcsRule.h"

#include <QDate>

#include <algorithm>

namespace tessel::calendar {

namespace {

// The values of one BY part, up to its end mark.
template <size_t N> QList<int> partValues(const short (&part)[N])
{
    QList<int> out;
    for (size_t i = 0; i < N && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.append(part[i]);
    return out;
}

// A weekday as libical numbers it (Sunday 1 … Saturday 7) as Qt does (Monday 1 … Sunday 7).
int qtWeekday(int icalDay)
{
    return (icalDay + 5) % 7 + 1;
}

// The values inside [-limit, limit] but 0, each once, in order.
QList<int> signedValues(QList<int> values, int limit)
{
    values.removeIf([limit](int v) { return v == 0 || v > limit || v < -limit; });
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

template <typename Mask> Mask maskOf(const QList<int> &values, int low, int high)
{
    Mask mask = 0;
    for (const int v : values)
        if (v >= low && v <= high) mask |= Mask(1) << v;
    return mask;
}

} // namespace

namespace {

bool otherScale(const icalrecurrencetype &r)
{
    return r.rscale && *r.rscale && qstricmp(r.rscale, "GREGORIAN") != 0;
}

// A BY part as libical keeps it, emptied.
template <size_t N> void clearPart(short (&part)[N])
{
    part[0] = ICAL_RECURRENCE_ARRAY_MAX;
}

// The daily rule over `r`'s scale that picks the days its month, month day, year day and week number
// parts name there.
QByteArray scaleDaysOf(const icalrecurrencetype &r)
{
    icalrecurrencetype days = r;
    days.freq = ICAL_DAILY_RECURRENCE;
    days.interval = 1;
    days.count = 0;
    days.until = icaltime_null_time();
    days.skip = ICAL_SKIP_OMIT;
    clearPart(days.by_second);
    clearPart(days.by_minute);
    clearPart(days.by_hour);
    clearPart(days.by_day);
    clearPart(days.by_set_pos);
    char *text = icalrecurrencetype_as_string_r(&days);
    QByteArray out(text ? text : "");
    icalmemory_free_buffer(text);
    return out;
}

} // namespace

bool IcsRule::libicalTakes(const icalrecurrencetype &r, qint64 startDay, int startSec, bool allDay)
{
    const QDate date = QDate::fromJulianDay(startDay);
    if (!date.isValid()) return false;
    icaltimetype start = icaltime_null_time();
    start.year = date.year();
    start.month = date.month();
    start.day = date.day();
    start.is_date = allDay ? 1 : 0;
    if (!allDay) {
        start.hour = startSec / 3600;
        start.minute = startSec / 60 % 60;
        start.second = startSec % 60;
    }
    icalrecur_iterator *it = icalrecur_iterator_new(r, start);
    if (!it) return false;
    icalrecur_iterator_free(it);
    return true;
}

bool IcsRule::walkedByLibical(const icalrecurrencetype &r)
{
    return (r.freq == ICAL_MONTHLY_RECURRENCE || r.freq == ICAL_YEARLY_RECURRENCE) &&
           (otherScale(r) || r.skip == ICAL_SKIP_BACKWARD || r.skip == ICAL_SKIP_FORWARD);
}

std::optional<IcsRule> IcsRule::read(const icalrecurrencetype &r, qint64 startDay, int startSec, bool allDay,
                                     std::optional<qint64> untilWall)
{
    if (walkedByLibical(r) || !libicalTakes(r, startDay, startSec, allDay)) return std::nullopt;
    IcsRule rule;
    switch (r.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        rule.freq = Freq::secondly;
        break;
    case ICAL_MINUTELY_RECURRENCE:
        rule.freq = Freq::minutely;
        break;
    case ICAL_HOURLY_RECURRENCE:
        rule.freq = Freq::hourly;
        break;
    case ICAL_DAILY_RECURRENCE:
        rule.freq = Freq::daily;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        rule.freq = Freq::weekly;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        rule.freq = Freq::monthly;
        break;
    case ICAL_YEARLY_RECURRENCE:
        rule.freq = Freq::yearly;
        break;
    default:
        return std::nullopt;
    }
    rule.interval = std::max<qint64>(1, r.interval);
    rule.count = std::max(0, r.count);
    rule.untilWall = untilWall;
    rule.startDay = startDay;
    rule.startSec = allDay ? 0 : std::clamp(startSec, 0, 86399);
    rule.allDay = allDay;
    // A series of days has no times: a rule finer than a day repeats it daily.
    if (allDay && !rule.byDays()) {
        rule.freq = Freq::daily;
        rule.interval = 1;
    }
    if (r.week_start >= ICAL_SUNDAY_WEEKDAY && r.week_start <= ICAL_SATURDAY_WEEKDAY)
        rule.weekStart = qtWeekday(r.week_start);

    const QList<int> bySecond = partValues(r.by_second);
    const QList<int> byMinute = partValues(r.by_minute);
    const QList<int> byHour = partValues(r.by_hour);
    rule.seconds = maskOf<quint64>(bySecond, 0, 59);
    rule.minutes = maskOf<quint64>(byMinute, 0, 59);
    rule.hours = maskOf<quint32>(byHour, 0, 23);
    for (const int m : partValues(r.by_month)) {
        const int month = icalrecurrencetype_month_month(short(m));
        if (month >= 1 && month <= 12) rule.months |= quint32(1) << month;
    }
    rule.monthDays = signedValues(partValues(r.by_month_day), 31);
    rule.yearDays = signedValues(partValues(r.by_year_day), 366);
    rule.weekNos = signedValues(partValues(r.by_week_no), 53);
    // Another scale's months and days are its own: which Gregorian days they are only it can tell. A rule
    // that names none steps as on the Gregorian scale (its days, weeks, hours are everyone's).
    const bool scaleParts =
        otherScale(r) && (!partValues(r.by_month).isEmpty() || !rule.monthDays.isEmpty() ||
                          !rule.yearDays.isEmpty() || !rule.weekNos.isEmpty());
    if (scaleParts) {
        rule.scaleDays = scaleDaysOf(r);
        rule.months = 0;
        rule.monthDays.clear();
        rule.yearDays.clear();
        rule.weekNos.clear();
    }
    rule.setPos = signedValues(partValues(r.by_set_pos), 366);
    for (const int d : partValues(r.by_day)) {
        const int day = icalrecurrencetype_day_day_of_week(short(d));
        if (day < ICAL_SUNDAY_WEEKDAY || day > ICAL_SATURDAY_WEEKDAY) continue;
        WeekDay w{qtWeekday(day), icalrecurrencetype_day_position(short(d))};
        // An nth day counts within a month or a year alone.
        if (rule.freq != Freq::monthly && rule.freq != Freq::yearly) w.nth = 0;
        if (w.nth > 53 || w.nth < -53) continue;
        if (!rule.weekDays.contains(w)) rule.weekDays.append(w);
    }

    rule.plain = !scaleParts && bySecond.isEmpty() && byMinute.isEmpty() && byHour.isEmpty() &&
                 rule.months == 0 && rule.monthDays.isEmpty() && rule.yearDays.isEmpty() &&
                 rule.weekNos.isEmpty() && rule.setPos.isEmpty() && rule.weekDays.isEmpty() &&
                 partValues(r.by_month).isEmpty() && partValues(r.by_day).isEmpty();
    // What the rule leaves open is the series' start's: its second, minute and hour where the rule
    // steps more coarsely, and its day of the week, month or year where no BY part picks days.
    const int startHour = rule.startSec / 3600;
    const int startMinute = rule.startSec / 60 % 60;
    const int startSecond = rule.startSec % 60;
    if (bySecond.isEmpty() || rule.seconds == 0)
        rule.seconds = rule.freq == Freq::secondly ? everySecond : quint64(1) << startSecond;
    if (byMinute.isEmpty() || rule.minutes == 0)
        rule.minutes = rule.freq <= Freq::minutely ? everySecond : quint64(1) << startMinute;
    if (byHour.isEmpty() || rule.hours == 0)
        rule.hours = rule.freq <= Freq::hourly ? everyHour : quint32(1) << startHour;
    if (allDay) {
        rule.seconds = rule.minutes = 1;
        rule.hours = 1;
    }
    const bool picksDays = !rule.weekNos.isEmpty() || !rule.yearDays.isEmpty() || !rule.monthDays.isEmpty() ||
                           !rule.weekDays.isEmpty();
    const QDate start = QDate::fromJulianDay(startDay);
    if (!picksDays) {
        if (rule.freq == Freq::yearly) {
            if (rule.months == 0) rule.months = quint32(1) << start.month();
            rule.monthDays = {start.day()};
        } else if (rule.freq == Freq::monthly) {
            rule.monthDays = {start.day()};
        } else if (rule.freq == Freq::weekly) {
            rule.weekDays = {WeekDay{start.dayOfWeek(), 0}};
        }
    } else if (rule.freq == Freq::yearly && !rule.weekNos.isEmpty() && rule.weekDays.isEmpty() &&
               rule.monthDays.isEmpty() && rule.yearDays.isEmpty()) {
        // Weeks of the year that name no day take the start's weekday.
        rule.weekDays = {WeekDay{start.dayOfWeek(), 0}};
    }
    return rule;
}

} // namespace tessel::calendar

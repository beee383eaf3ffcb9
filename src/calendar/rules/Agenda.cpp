#include "calendar/rules/Agenda.h"

#include <QMap>

#include <algorithm>

namespace tessel::calendar {

QDateTime Agenda::startOfDay(const QDateTime &date, const QTimeZone &cal)
{
    return date.toTimeZone(cal).date().startOfDay(cal);
}

static QDateTime agendaNextDay(const QDateTime &dayStart, const QTimeZone &cal)
{
    return dayStart.toTimeZone(cal).date().addDays(1).startOfDay(cal);
}

QString Agenda::key(const QDateTime &date, const QTimeZone &cal)
{
    const QDate d = date.toTimeZone(cal).date();
    if (!d.isValid()) return QStringLiteral("00000000");
    if (d.year() < 0 || d.year() > 9999)
        return QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day());
    // Written digit by digit: a load keys every occurrence, and a formatted print costs ten times this.
    QString text(8, Qt::Uninitialized);
    QChar *out = text.data();
    const auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = QLatin1Char(char('0' + value % 10));
        out += digits;
    };
    put(d.year(), 4);
    put(d.month(), 2);
    put(d.day(), 2);
    return text;
}

qsizetype Agenda::nowIndex(const QList<Occurrence> &sortedByStart, const QDateTime &now)
{
    const double tn = dateT(now);
    for (qsizetype i = sortedByStart.size() - 1; i >= 0; --i) {
        if (dateT(sortedByStart[i].start) <= tn) return i + 1;
    }
    return 0;
}

QList<AgendaDay> Agenda::build(const OccurrenceList &occurrences, const QDateTime &from, const QDateTime &to,
                               const QDateTime &now, const QTimeZone &cal, bool showDeclined,
                               const std::optional<QString> &include)
{
    const QString todayKey = key(now, cal);
    // The rows share the list's occurrences: the agenda holds no copy of them.
    using Item = OccurrenceList::Item;
    QHash<QString, QList<Item>> rowBuckets;
    QList<Occurrence> spanning;
    for (auto it = occurrences.begin(); it != occurrences.end(); ++it) {
        const Occurrence &o = *it;
        if (!showDeclined && o.declined) continue;
        if (o.isAllDay) {
            spanning.append(o);
            continue;
        }
        const QString startKey = key(o.start, cal);
        rowBuckets[startKey].append(it.item());
        if (key(o.end.addSecs(-1), cal) != startKey) spanning.append(o);
    }

    QList<AgendaDay> days;
    QDateTime day = startOfDay(from, cal);
    const double toT = dateT(to);
    const double nowT = dateT(now);
    while (day.isValid() && dateT(day) < toT) {
        const QDateTime next = agendaNextDay(day, cal);
        if (!next.isValid()) break;
        AgendaDay out;
        out.day = day;
        out.key = key(day, cal);
        out.isToday = out.key == todayKey;
        for (const Occurrence &o : spanning) {
            if (!(o.start < next && o.end > day)) continue;
            if (!o.isAllDay && key(o.start, cal) == out.key) continue;
            out.banners.append(o);
        }
        std::stable_sort(out.banners.begin(), out.banners.end(),
                         [](const Occurrence &a, const Occurrence &b) {
                             if (dateT(a.start) != dateT(b.start)) return dateT(a.start) < dateT(b.start);
                             return ordinalCompare(a.title, b.title) < 0;
                         });
        QList<Item> events = rowBuckets.value(out.key);
        std::stable_sort(events.begin(), events.end(), [](const Item &x, const Item &y) {
            const Occurrence &a = *x;
            const Occurrence &b = *y;
            if (dateT(a.start) != dateT(b.start)) return dateT(a.start) < dateT(b.start);
            if (dateT(a.end) != dateT(b.end)) return dateT(a.end) < dateT(b.end);
            return ordinalCompare(a.title, b.title) < 0;
        });
        out.rows.reserve(events.size() + 2);
        for (const Item &o : events)
            out.rows.append(AgendaDay::Row::event(o));
        if (out.isToday) {
            // As `nowIndex` places it: after the last event that has started by now.
            qsizetype at = 0;
            for (qsizetype i = events.size() - 1; i >= 0; --i) {
                if (dateT(events[i]->start) <= nowT) {
                    at = i + 1;
                    break;
                }
            }
            out.rows.insert(at, AgendaDay::Row::nowRow());
            if (events.isEmpty() && out.banners.isEmpty()) out.rows.append(AgendaDay::Row::emptyRow());
            days.append(out);
        } else {
            if (include && *include == out.key && events.isEmpty() && out.banners.isEmpty())
                out.rows = {AgendaDay::Row::emptyRow()};
            if (!(out.rows.isEmpty() && out.banners.isEmpty())) days.append(out);
        }
        day = next;
    }
    return days;
}

std::optional<QString> Agenda::section(const QDateTime &date, const QList<AgendaDay> &days,
                                       const QTimeZone &cal)
{
    if (days.isEmpty()) return std::nullopt;
    const QString k = key(date, cal);
    for (const AgendaDay &d : days) {
        if (!(d.key < k)) return d.key;
    }
    return days.last().key;
}

QHash<QString, Agenda::Dots> Agenda::density(const OccurrenceList &occurrences, const QDateTime &from,
                                             const QDateTime &to, const QTimeZone &cal, bool showDeclined)
{
    struct Count
    {
        quint32 color = 0;
        int count = 0;
    };
    QHash<QString, QHash<QString, Count>> perDay;
    const auto countOn = [&](const QDateTime &d, const Occurrence &o) {
        Count &c = perDay[key(d, cal)][o.calendarID];
        c.color = o.colorHex;
        ++c.count;
    };
    const QDateTime first = startOfDay(from, cal);
    for (const Occurrence &o : occurrences) {
        if (!showDeclined && o.declined) continue;
        if (!(o.end > o.start)) {
            if (o.start >= from && o.start < to) countOn(o.start, o);
            continue;
        }
        QDateTime d = std::max(startOfDay(o.start, cal), first);
        while (d.isValid() && d < o.end) {
            if (!(d < to)) break;
            countOn(d, o);
            d = agendaNextDay(d, cal);
        }
    }
    QHash<QString, Dots> result;
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it) {
        QList<std::pair<QString, Count>> entries;
        for (auto c = it.value().cbegin(); c != it.value().cend(); ++c)
            entries.append({c.key(), c.value()});
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
            if (a.second.count != b.second.count) return a.second.count > b.second.count;
            return ordinalCompare(a.first, b.first) < 0;
        });
        Dots dots;
        dots.calendars = int(entries.size());
        for (qsizetype i = 0; i < entries.size() && i < 4; ++i)
            dots.colors.append(entries[i].second.color);
        result.insert(it.key(), dots);
    }
    return result;
}

} // namespace tessel::calendar

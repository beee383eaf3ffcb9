#include "calendar/rules/Agenda.h"

#include "calendar/rules/LocalInstants.h"

#include <QMap>

#include <algorithm>
#include <vector>

namespace tessel::calendar {

QDateTime Agenda::startOfDay(const QDateTime &date, const QTimeZone &cal)
{
    return date.toTimeZone(cal).date().startOfDay(cal);
}

static QDateTime agendaNextDay(const QDateTime &dayStart, const QTimeZone &cal)
{
    return dayStart.toTimeZone(cal).date().addDays(1).startOfDay(cal);
}

namespace {
// "%04d%02d%02d" of the date.
QString agendaDateKey(const QDate &d)
{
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

// An occurrence of the list with its instants as numbers and its title in the form titles sort by, each
// taken once: a sort compares them many times over, a date-time in local time asks the C library for its
// offset at every conversion, and a title is made canonical at every comparison.
struct AgendaTimed
{
    qint64 start = 0;
    qint64 end = 0;
    OccurrenceList::Item item;
    QList<uint> title;
};

// Sorts a day's banners (`withEnd` false) or rows (true): by start, then by end for rows, then by title
// code point by code point, keeping the list's order for the rest.
void agendaSort(std::vector<AgendaTimed> &entries, bool withEnd)
{
    if (entries.size() < 2) return;
    for (AgendaTimed &entry : entries)
        entry.title = canonicalText(entry.item->title).toUcs4();
    std::stable_sort(entries.begin(), entries.end(), [withEnd](const AgendaTimed &a, const AgendaTimed &b) {
        if (a.start != b.start) return a.start < b.start;
        if (withEnd && a.end != b.end) return a.end < b.end;
        return std::lexicographical_compare(a.title.cbegin(), a.title.cend(), b.title.cbegin(),
                                            b.title.cend());
    });
}
} // namespace

QString Agenda::key(const QDateTime &date, const QTimeZone &cal)
{
    return agendaDateKey(date.toTimeZone(cal).date());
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
                               const std::optional<QString> &include, LocalInstants *instants)
{
    LocalInstants own;
    LocalInstants &reads = instants ? *instants : own;
    reads.follow(cal);
    const QString todayKey = key(now, cal);
    const QDate firstDate = startOfDay(from, cal).toTimeZone(cal).date();
    // The rows share the list's occurrences: the agenda holds no copy of them. Each occurrence is
    // filed under the days it shows on as it is met, its instants taken once (a wall clock in local time
    // once for all the events that share it) and its days read in the calendar's zone from them, so the
    // work follows what the days hold, not the days times the long events: a day of two thousand all-day
    // events is one pass over them.
    QHash<qint64, std::vector<AgendaTimed>> rowBuckets;    // by Julian day
    QHash<qint64, std::vector<AgendaTimed>> bannerBuckets; // by Julian day
    const qint64 toMs = to.toMSecsSinceEpoch();
    for (auto it = occurrences.begin(); it != occurrences.end(); ++it) {
        const Occurrence &o = *it;
        if (!showDeclined && o.declined) continue;
        if (!o.start.isValid()) continue;
        const AgendaTimed entry{
            reads.msecs(o.start), o.end.isValid() ? reads.msecs(o.end) : 0, it.item(), {}};
        const QDate startDate = QDateTime::fromMSecsSinceEpoch(entry.start, cal).date();
        if (!o.isAllDay) {
            rowBuckets[startDate.toJulianDay()].push_back(entry);
            if (!o.end.isValid()) continue;
            // Not past its first day by a whole second: a row alone.
            if (QDateTime::fromMSecsSinceEpoch(entry.end - 1000, cal).date() == startDate) continue;
        }
        if (!o.end.isValid()) continue;
        // A banner on each loaded day it touches, but a timed event's first, where its row stands.
        for (QDate date = std::max(startDate, firstDate); date.isValid(); date = date.addDays(1)) {
            const QDateTime dayStart = date.startOfDay(cal);
            if (!dayStart.isValid()) break;
            const qint64 dayMs = dayStart.toMSecsSinceEpoch();
            if (!(dayMs < toMs) || !(entry.end > dayMs)) break;
            if (!o.isAllDay && date == startDate) continue;
            bannerBuckets[date.toJulianDay()].push_back(entry);
        }
    }

    QList<AgendaDay> days;
    QDateTime day = startOfDay(from, cal);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    while (day.isValid() && day.toMSecsSinceEpoch() < toMs) {
        const QDateTime next = agendaNextDay(day, cal);
        if (!next.isValid()) break;
        AgendaDay out;
        out.day = day;
        const QDate date = day.toTimeZone(cal).date();
        out.key = agendaDateKey(date);
        out.isToday = out.key == todayKey;
        std::vector<AgendaTimed> banners = bannerBuckets.take(date.toJulianDay());
        agendaSort(banners, false);
        out.banners.reserve(qsizetype(banners.size()));
        for (const AgendaTimed &o : banners)
            out.banners.append(*o.item);
        std::vector<AgendaTimed> events = rowBuckets.take(date.toJulianDay());
        agendaSort(events, true);
        out.rows.reserve(qsizetype(events.size()) + 2);
        for (const AgendaTimed &o : events)
            out.rows.append(AgendaDay::Row::event(o.item));
        if (out.isToday) {
            // As `nowIndex` places it: after the last event that has started by now.
            qsizetype at = 0;
            for (qsizetype i = qsizetype(events.size()) - 1; i >= 0; --i) {
                if (events[size_t(i)].start <= nowMs) {
                    at = i + 1;
                    break;
                }
            }
            out.rows.insert(at, AgendaDay::Row::nowRow());
            if (events.empty() && out.banners.isEmpty()) out.rows.append(AgendaDay::Row::emptyRow());
            days.append(out);
        } else {
            if (include && *include == out.key && events.empty() && out.banners.isEmpty())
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

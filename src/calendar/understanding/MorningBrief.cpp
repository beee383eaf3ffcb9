/*
 * Turns the day's occurrences into a few plain sentences. `make` decides whether there is a brief
 * at all, by the test brief, then the hour, then the launch switch, and hands the writing to
 * `sentences`. That one picks the timed events that start today, sorts them, drops those already
 * over and splits reminders from the rest, so later steps can rely on start order. The two test
 * overrides are process-wide statics and last until they are set back to none.
 */
#include "calendar/understanding/MorningBrief.h"

#include "calendar/look/Format.h"
#include "calendar/understanding/EventKindStore.h"
#include "calendar/understanding/TravelMode.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace tessel::calendar {

namespace {
std::optional<MorningBrief> &morningTestBrief()
{
    static std::optional<MorningBrief> brief;
    return brief;
}

std::optional<bool> &morningAnyHour()
{
    static std::optional<bool> anyHour;
    return anyHour;
}

QString morningCapitalized(const QString &text)
{
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

// `one` is the whole phrase and `many` just the noun: 1 gives "One event", 3 gives "3 events".
QString morningCount(qsizetype n, const char *one, const char *many)
{
    if (n == 1) return QString::fromLatin1(one);
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(many);
}
} // namespace

bool MorningBrief::anyHour()
{
    // The test answer wins even when it is false, so a test can also switch off the launch
    // argument.
    if (morningAnyHour()) return *morningAnyHour();
    return QCoreApplication::arguments().contains(QLatin1String(anyHourSwitch));
}

void MorningBrief::setAnyHourForTests(std::optional<bool> anyHour)
{
    morningAnyHour() = anyHour;
}

void MorningBrief::setForTests(const std::optional<MorningBrief> &brief)
{
    morningTestBrief() = brief;
}

QStringList MorningBrief::sentences(const OccurrenceList &occurrences, const QDateTime &now,
                                    const QTimeZone &cal, const std::optional<QString> &weather)
{
    // The day is taken in `cal`, as is each event's start below, so both sides of the comparison
    // use the same zone.
    const QDate day = now.toTimeZone(cal).date();
    // Each start and end read once: the sort compares them many times over, and a time in local time
    // asks the C library for its offset at every read.
    struct Timed
    {
        qint64 start;
        qint64 end;
        const Occurrence *occurrence;
    };
    std::vector<Timed> today;
    for (const Occurrence &o : occurrences) {
        if (o.isAllDay || o.declined || o.canceled || !o.start.isValid()) continue;
        const qint64 start = o.start.toMSecsSinceEpoch();
        // The start alone decides: a meeting from 23:00 yesterday to 01:00 today is not part of
        // today, even while it runs.
        if (QDateTime::fromMSecsSinceEpoch(start, cal).date() == day)
            today.push_back({start, o.end.toMSecsSinceEpoch(), &o});
    }
    // Stable, so events with the same start keep the order of the list.
    std::stable_sort(today.begin(), today.end(),
                     [](const Timed &a, const Timed &b) { return a.start < b.start; });

    const qint64 nowMs = now.toMSecsSinceEpoch();
    // The lists below point into `today` and `occurrences`; `today` must not grow or be sorted
    // again from here on, or the pointers would dangle or change meaning.
    QList<const Occurrence *> todos;
    std::vector<const Timed *> others;
    // The day is free once the last of the others has ended, whichever started last.
    const Timed *lastEnd = nullptr;
    for (const Timed &t : today) {
        // An event that ends exactly now counts as over.
        if (!(t.end > nowMs)) continue;
        // Reminders get the "To do" line only: they neither count as events left nor push back the
        // time the day is free.
        if (EventKindStore::shared().kind(*t.occurrence) == EventKind::reminder) {
            todos.append(t.occurrence);
            continue;
        }
        others.push_back(&t);
        // With 9:00 to 12:00 and 10:00 to 11:00 this stays on the first, so the day is free after
        // 12:00 although the other started later.
        if (!lastEnd || t.end > lastEnd->end) lastEnd = &t;
    }

    QStringList lines;
    if (!others.empty()) {
        // The count includes the event that is running now.
        lines.append(morningCount(qsizetype(others.size()), "One event", "events") +
                     QStringLiteral(" left today."));
        // With several running at once, the one that started first is named.
        const auto running = std::find_if(others.cbegin(), others.cend(),
                                          [nowMs](const Timed *t) { return t->start <= nowMs; });
        if (running != others.cend())
            lines.append(QStringLiteral("Now: ") + (*running)->occurrence->title +
                         QStringLiteral(", until ") + Format::clock((*running)->occurrence->end) +
                         QLatin1Char('.'));
        // `others` is in start order, so the first start after now is the nearest.
        const auto next = std::find_if(others.cbegin(), others.cend(),
                                       [nowMs](const Timed *t) { return t->start > nowMs; });
        if (next != others.cend())
            lines.append(QStringLiteral("Next: ") + Format::clock((*next)->occurrence->start) +
                         QStringLiteral(", ") + (*next)->occurrence->title + QLatin1Char('.'));
        int calls = 0;
        int drives = 0;
        for (const Timed *t : others) {
            // Events of another kind, or of none, add to neither count.
            const std::optional<TravelMode::Kind> kind = TravelMode::shared().kind(*t->occurrence);
            if (kind == TravelMode::Kind::call) ++calls;
            if (kind == TravelMode::Kind::drive) ++drives;
        }
        QStringList parts;
        if (calls > 0) parts.append(morningCount(calls, "one call", "calls"));
        if (drives > 0) parts.append(morningCount(drives, "one drive", "drives"));
        // One call and two drives read "One call and 2 drives."; the phrases are lower case so
        // that just the start of the sentence is raised.
        if (!parts.isEmpty())
            lines.append(morningCapitalized(parts.join(QStringLiteral(" and "))) + QLatin1Char('.'));
        // Left out for a single event; `lastEnd` is set here, as `others` is not empty.
        if (others.size() > 1)
            lines.append(QStringLiteral("Free after ") + Format::clock(lastEnd->occurrence->end) +
                         QLatin1Char('.'));
    } else {
        // "Nothing else" also covers a day whose only remaining items are reminders.
        lines.append(today.empty() ? QStringLiteral("Nothing on the calendar today.")
                                   : QStringLiteral("Nothing else on the calendar today."));
    }
    if (!todos.isEmpty()) {
        QString line = QStringLiteral("To do: ") + todos.first()->title;
        // Three reminders give the first title, ", and 2 more".
        if (todos.size() > 1)
            line += QStringLiteral(", and ") + QString::number(todos.size() - 1) + QStringLiteral(" more");
        lines.append(line + QLatin1Char('.'));
    }
    // The full stop is added here, so the forecast should come without one.
    if (weather && !weather->isEmpty()) lines.append(morningCapitalized(*weather) + QLatin1Char('.'));
    return lines;
}

std::optional<MorningBrief> MorningBrief::make(const OccurrenceList &occurrences, const QDateTime &now,
                                               const QTimeZone &cal, const std::optional<QString> &weather)
{
    if (morningTestBrief()) return morningTestBrief();
    const int hour = now.toTimeZone(cal).time().hour();
    // Whole hours are compared, so 11 lets 11:59 through and 12:00 is too late.
    if ((hour < 5 || hour > 11) && !anyHour()) return std::nullopt;
    return MorningBrief{sentences(occurrences, now, cal, weather)};
}

} // namespace tessel::calendar

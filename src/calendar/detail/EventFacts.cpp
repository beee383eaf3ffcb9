/*
 * Turns an occurrence, the calendar event behind it and the account feed's row into ordered label
 * and value pairs. facts() sets the order: time, repeat, alerts, then free/busy, privacy, invitees
 * and link, each worded by a helper that returns nothing when neither source can say. The helpers
 * prefer the event and fall back to the row, and either source may be absent. Days and clock times
 * are all taken in the system's time zone, so the same moment can read as different days on two
 * computers.
 */
#include "calendar/detail/EventFacts.h"

#include "calendar/detail/LinkHosts.h"
#include "calendar/look/Format.h"
#include "calendar/understanding/EventKindStore.h"

#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessel::calendar {

namespace {

// Converts to the system zone before taking the date, because the day a moment falls on depends on
// the zone: 23:30 UTC is already the next day two hours further east.
QDate factsDay(const QDateTime &moment)
{
    return moment.toTimeZone(QTimeZone::systemTimeZone()).date();
}

QString factsFullDate(const QDateTime &moment)
{
    return Format::fullDate(factsDay(moment));
}

QString factsClock(const QDateTime &moment)
{
    return Format::clock(moment, QTimeZone::systemTimeZone());
}

// "1 week before" or "2 weeks before": the count, then the unit, plural from 2 on.
QString factsCounted(qint64 count, const char *unit)
{
    if (count == 1) return QStringLiteral("1 %1 before").arg(QLatin1String(unit));
    return QStringLiteral("%1 %2s before").arg(count).arg(QLatin1String(unit));
}

// Gives the words after "Every": weekly with interval 2 becomes "2 weeks". An empty result is the
// signal repeatText tests for.
QString factsRepeatPhrase(EventRecord::Recurrence::Frequency frequency, int interval)
{
    using Frequency = EventRecord::Recurrence::Frequency;
    const char *unit = "day";
    switch (frequency) {
    case Frequency::daily:
        unit = "day";
        break;
    case Frequency::weekly:
        unit = "week";
        break;
    case Frequency::monthly:
        unit = "month";
        break;
    case Frequency::yearly:
        unit = "year";
        break;
    case Frequency::secondly:
    case Frequency::minutely:
    case Frequency::hourly:
        return {};
    }
    // An interval of 1 or less drops the number, so daily with 1 or 0 gives "day" rather than "1
    // days".
    if (interval < 2) return QLatin1String(unit);
    return QStringLiteral("%1 %2s").arg(interval).arg(QLatin1String(unit));
}

// The event's own URL wins once it has more than blanks in it, and the row's link is then not
// consulted, even if the URL turns out to have no host.
std::optional<QString> factsLinkSite(const std::optional<EventRecord> &event,
                                     const std::optional<CloudFill::Row> &cloud)
{
    std::optional<QUrl> link;
    if (event && !event->url.trimmed().isEmpty())
        link = QUrl(event->url.trimmed(), QUrl::TolerantMode);
    else if (cloud && cloud->htmlLink)
        link = cloud->htmlLink;
    if (!link) return std::nullopt;
    // The encoded form shows an international host in its ASCII spelling. A link without a host,
    // such as a mailto address, gives no fact, and neither do the two hosts from LinkHosts.
    const QString host = link->host(QUrl::FullyEncoded);
    const QString lower = host.toLower();
    if (host.isEmpty() || lower == LinkHosts::searchSiteHost() || lower == LinkHosts::calendarSiteHost())
        return std::nullopt;
    return host;
}

} // namespace

QList<EventFacts::Fact> EventFacts::facts(const Occurrence &occurrence,
                                          const std::optional<EventRecord> &event,
                                          const std::optional<CloudFill::Row> &cloud)
{
    QList<Fact> out;
    const QDateTime &start = occurrence.start;
    const QDateTime &end = occurrence.end;
    if (occurrence.isAllDay) {
        // The end is exclusive, so stepping back a second finds the last day covered: March 3
        // 00:00 to March 5 00:00 ends on March 4. The max covers an end equal to the start, which
        // would otherwise step back to the day before.
        const QDateTime last = std::max(end.addSecs(-1), start);
        QString span = factsFullDate(start);
        if (factsDay(last) != factsDay(start)) span += QStringLiteral(" to ") + factsFullDate(last);
        out.append({QStringLiteral("all-day"), span});
    } else {
        // The same step back lets an event from 22:00 to midnight count as one day and get the
        // short form with its duration. When the end is not after the start it is used as it
        // stands, so a zero-length event at midnight stays on its own day.
        const QDateTime reference = start < end ? end.addSecs(-1) : end;
        if (factsDay(start) == factsDay(reference)) {
            out.append({QStringLiteral("starts"), factsClock(start)});
            out.append({QStringLiteral("ends"), factsClock(end) + QStringLiteral(" (") +
                                                    Format::duration(double(start.secsTo(end))) +
                                                    QLatin1Char(')')});
        } else {
            out.append(
                {QStringLiteral("starts"), factsFullDate(start) + QStringLiteral(", ") + factsClock(start)});
            out.append({QStringLiteral("ends"), factsFullDate(end) + QStringLiteral(", ") + factsClock(end)});
        }
    }
    if (const std::optional<QString> repeat = repeatText(event, cloud))
        out.append({QStringLiteral("repeat"), *repeat});

    const QStringList alerts = alertTexts(event, cloud);
    for (qsizetype i = 0; i < alerts.size(); ++i) {
        // The first alert is plain "alert" and the next "alert 2", which keeps labels distinct
        // within the list.
        const QString label = i == 0 ? QStringLiteral("alert") : QStringLiteral("alert %1").arg(i + 1);
        out.append({label, alerts.at(i)});
    }
    if (alerts.isEmpty()) {
        QString fallback = QStringLiteral("None");
        // A row whose reminders are unset reads "Calendar default". Reminders set to an empty
        // list, or no row at all, read "None".
        if (cloud && !cloud->reminders)
            fallback = (event && !event->alarms.isEmpty()) ? QStringLiteral("None")
                                                           : QStringLiteral("Calendar default");
        out.append({QStringLiteral("alert"), fallback});
    }

    // A reminder stops at its time, repeat and alerts; the facts below are left out for it.
    if (EventKindStore::shared().kind(occurrence) == EventKind::reminder) return out;
    out.append({QStringLiteral("show as"), showAs(event, cloud)});
    if (cloud && cloud->isPrivate)
        out.append({QStringLiteral("visibility"),
                    QStringLiteral("Private: people who share this calendar see only busy")});
    if (const std::optional<QString> people = invitees(occurrence, event, cloud))
        out.append({QStringLiteral("invitees"), *people});
    if (const std::optional<QString> site = factsLinkSite(event, cloud))
        out.append({QStringLiteral("link"), *site});
    return out;
}

// The event's rule gives the full wording, while the row only knows that the event repeats and so
// gives the bare "Repeats". An end date is added only when the rule has a valid one.
std::optional<QString> EventFacts::repeatText(const std::optional<EventRecord> &event,
                                              const std::optional<CloudFill::Row> &cloud)
{
    if (event && event->recurrence) {
        const EventRecord::Recurrence &rule = *event->recurrence;
        const QString phrase = factsRepeatPhrase(rule.frequency, rule.interval);
        // A rule finer than a day has no words of its own.
        if (phrase.isEmpty()) return QStringLiteral("Repeats");
        QString text = QStringLiteral("Every ") + phrase;
        if (rule.until.isValid()) text += QStringLiteral(", until ") + factsFullDate(rule.until);
        return text;
    }
    if (cloud && cloud->repeats) return QStringLiteral("Repeats");
    return std::nullopt;
}

// Alarms relative to the start are gathered as minutes before it, so that they can be sorted;
// those at a fixed moment are worded at once and go last. The row's reminders count only when the
// event has no alarms.
QStringList EventFacts::alertTexts(const std::optional<EventRecord> &event,
                                   const std::optional<CloudFill::Row> &cloud)
{
    QList<qint64> minutes;
    QStringList fixed;
    if (event && !event->alarms.isEmpty()) {
        for (const Alarm &alarm : event->alarms) {
            if (alarm.absolute.isValid()) {
                fixed.append(QStringLiteral("at ") + factsClock(alarm.absolute) + QStringLiteral(", ") +
                             factsFullDate(alarm.absolute));
            } else {
                // Halves round away from zero.
                minutes.append(qint64(std::round(double(alarm.offsetSeconds.value_or(0)) / -60.0)));
            }
        }
    } else if (cloud && cloud->reminders) {
        minutes = *cloud->reminders;
    }
    // More minutes before the start means earlier, so descending order gives 1440, 10, 0, -5.
    std::stable_sort(minutes.begin(), minutes.end(), std::greater<>());
    QStringList out;
    for (const qint64 m : minutes)
        out.append(minutesText(m));
    return out + fixed;
}

QString EventFacts::minutesText(qint64 minutes)
{
    // Zero has to be caught first: it divides evenly by a week and would read "0 weeks before".
    if (minutes == 0) return QStringLiteral("At start");
    if (minutes < 0) return QStringLiteral("%1 minutes after").arg(-minutes);
    // The largest unit that divides evenly is used, with weeks tested before days because every
    // whole week is also whole days. 20160 gives "2 weeks before", 1500 gives "25 hours before"
    // and 90 stays "90 minutes before".
    if (minutes % 10080 == 0) return factsCounted(minutes / 10080, "week");
    if (minutes % 1440 == 0) return factsCounted(minutes / 1440, "day");
    if (minutes % 60 != 0) return factsCounted(minutes, "minute");
    return factsCounted(minutes / 60, "hour");
}

QString EventFacts::showAs(const std::optional<EventRecord> &event,
                           const std::optional<CloudFill::Row> &cloud)
{
    // An event settles the answer by itself, and an availability that is busy or not supported
    // reads "Busy". The row's transparency matters only when there is no event.
    if (event) {
        switch (event->availability) {
        case EventRecord::Availability::free:
            return QStringLiteral("Free");
        case EventRecord::Availability::tentative:
            return QStringLiteral("Tentative");
        case EventRecord::Availability::unavailable:
            return QStringLiteral("Out of office");
        case EventRecord::Availability::busy:
        case EventRecord::Availability::notSupported:
            break;
        }
        return QStringLiteral("Busy");
    }
    return cloud && cloud->transparent ? QStringLiteral("Free") : QStringLiteral("Busy");
}

std::optional<QString> EventFacts::invitees(const Occurrence &, const std::optional<EventRecord> &event,
                                            const std::optional<CloudFill::Row> &cloud)
{
    // Each attendee lands in exactly one count, with any status other than the three named ones
    // under "no reply", so the counts add up to the total. Empty groups are left out: three
    // accepted and two pending give "5 invited: 3 going, 2 no reply".
    if (event && !event->attendees.isEmpty()) {
        std::array<qint64, 4> counts{}; // going, maybe, not going, no reply
        for (const Participant &p : event->attendees) {
            switch (p.status) {
            case Participant::Status::accepted:
                ++counts[0];
                break;
            case Participant::Status::tentative:
                ++counts[1];
                break;
            case Participant::Status::declined:
                ++counts[2];
                break;
            default:
                ++counts[3];
                break;
            }
        }
        // Same order as the counts above, since both are read with one index.
        static constexpr std::array<const char *, 4> words{" going", " maybe", " not going", " no reply"};
        QStringList parts;
        for (size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] > 0) parts.append(QString::number(counts[i]) + QLatin1String(words[i]));
        }
        QString text = QString::number(event->attendees.size()) + QStringLiteral(" invited");
        if (!parts.isEmpty()) text += QStringLiteral(": ") + parts.join(QStringLiteral(", "));
        return text;
    }
    if (cloud && !cloud->attendees.isEmpty()) {
        // The number is one more than the row's list, so two listed attendees read "3 invited".
        // The row's wording gives the user's own answer instead of a tally, and a response outside
        // the four below adds nothing.
        QString text = QString::number(cloud->attendees.size() + 1) + QStringLiteral(" invited");
        const QString &self = cloud->selfResponse;
        if (self == QLatin1String("accepted"))
            text += QStringLiteral(", you're going");
        else if (self == QLatin1String("tentative"))
            text += QStringLiteral(", you said maybe");
        else if (self == QLatin1String("declined"))
            text += QStringLiteral(", you declined");
        else if (self == QLatin1String("needsAction"))
            text += QStringLiteral(", waiting on your answer");
        return text;
    }
    return std::nullopt;
}

} // namespace tessel::calendar

/*
 * Turns event data into the strings and guest values that card rows display, with no state kept
 * between calls. guests() produces the list that guestSummary() counts, and factSymbol() and
 * factLine() both choose by the same fact labels, so a renamed label has to change in both.
 * timeRows() converts to the system time zone before it decides how many days an event touches.
 */
#include "calendar/detail/CardRows.h"

#include "calendar/look/Format.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace tessel::calendar {

namespace {

QString cardRowsBare(const QString &url)
{
    QString text = url;
    text.remove(QStringLiteral("mailto:"));
    return text;
}

// Every status other than these three counts as no reply, so guests read from an event never carry
// `unknown`.
CardGuest::Status cardRowsStatus(Participant::Status status)
{
    switch (status) {
    case Participant::Status::accepted:
        return CardGuest::Status::going;
    case Participant::Status::tentative:
        return CardGuest::Status::maybe;
    case Participant::Status::declined:
        return CardGuest::Status::notGoing;
    default:
        return CardGuest::Status::noReply;
    }
}

} // namespace

QList<CardGuest> CardRows::guests(const EventRecord &event)
{
    const std::optional<QString> organizer =
        event.organizer ? std::optional<QString>(cardRowsBare(event.organizer->url)) : std::nullopt;
    QList<CardGuest> out;
    out.reserve(event.attendees.size());
    for (const Participant &attendee : event.attendees) {
        CardGuest guest;
        const QString address = cardRowsBare(attendee.url);
        // A guest without a name is shown by address, and the comparison below then leaves the
        // second line unset instead of repeating it.
        guest.name = attendee.name.isEmpty() ? address : attendee.name;
        guest.status = cardRowsStatus(attendee.status);
        if (address != guest.name) guest.sub = address;
        // An empty organizer address is ruled out first, since it would match any attendee whose
        // address is empty too.
        if (organizer && !organizer->isEmpty() && organizer->compare(address, Qt::CaseInsensitive) == 0) {
            guest.sub = QStringLiteral("Organizer");
            guest.organizer = true;
        }
        // Must follow the organizer check, because the wording depends on guest.organizer. Each
        // step overwrites `sub`, so the address gives way to "Organizer", and that to "You,
        // organizer" when the user is the organizer.
        if (attendee.isCurrentUser) {
            guest.sub = guest.organizer ? QStringLiteral("You, organizer") : QStringLiteral("You");
            guest.me = true;
        }
        out.append(guest);
    }
    return out;
}

QString CardRows::guestSummary(const QList<CardGuest> &guests)
{
    QString count = guests.size() == 1 ? QStringLiteral("1 guest")
                                       : QString::number(guests.size()) + QStringLiteral(" guests");
    if (const std::optional<QString> tally = CardGuest::tally(guests))
        count += QStringLiteral(" \u00B7 ") + *tally;
    return count;
}

QString CardRows::factSymbol(const QString &label)
{
    if (label == QLatin1String("repeat")) return QStringLiteral("repeat");
    // Matches by prefix, as factLine() does, so several alert labels can share one symbol.
    if (label.startsWith(QLatin1String("alert"))) return QStringLiteral("bell");
    if (label == QLatin1String("show as")) return QStringLiteral("circle.lefthalf.filled");
    if (label == QLatin1String("visibility")) return QStringLiteral("lock");
    if (label == QLatin1String("invitees")) return QStringLiteral("person.2");
    if (label == QLatin1String("link")) return QStringLiteral("link");
    return QStringLiteral("info.circle");
}

QString CardRows::factLine(const EventFacts::Fact &fact)
{
    if (fact.label.startsWith(QLatin1String("alert"))) {
        if (fact.value == QLatin1String("None")) return QStringLiteral("No alert");
        QString value = fact.value;
        // Lowers only the first character so the value reads on after "Alert": "At time of event"
        // becomes "Alert at time of event", and "10 minutes before" is unchanged.
        if (!value.isEmpty()) value.replace(0, 1, value.left(1).toLower());
        return QStringLiteral("Alert ") + value;
    }
    if (fact.label == QLatin1String("show as")) return QStringLiteral("Shows as ") + fact.value.toLower();
    if (fact.label == QLatin1String("link")) return QStringLiteral("Link \u00B7 ") + fact.value;
    return fact.value;
}

QList<QPair<QString, QString>> CardRows::timeRows(const Occurrence &occurrence, const QString &allDayWhen)
{
    // Returns before any zone conversion, which could move an all-day event onto a neighbouring
    // date.
    if (occurrence.isAllDay) return {{QStringLiteral("date"), allDayWhen}};
    const QTimeZone here = QTimeZone::systemTimeZone();
    const QDateTime start = occurrence.start.toTimeZone(here);
    const QDateTime end = occurrence.end.toTimeZone(here);
    // An event from 22:00 to 00:00 ends on the next date, but its last second is 23:59:59, so it
    // counts as one day. An event of no length is left alone, as stepping back could put its last
    // instant on the day before its start.
    const QDateTime last = end > start ? end.addSecs(-1) : end;
    if (start.date() == last.date()) {
        const double seconds = double(occurrence.start.secsTo(occurrence.end));
        return {{QStringLiteral("date"), Format::fullDate(start.date())},
                {QStringLiteral("time"), Format::span(start, end, here) + QStringLiteral(" (") +
                                             Format::duration(seconds) + QLatin1Char(')')}};
    }
    // Shows the real end, not `last`: from Monday 22:00 to Wednesday 00:00, the second row names
    // Wednesday at midnight.
    return {{QStringLiteral("starts"),
             Format::fullDate(start.date()) + QStringLiteral(", ") + Format::clock(start, here)},
            {QStringLiteral("ends"),
             Format::fullDate(end.date()) + QStringLiteral(", ") + Format::clock(end, here)}};
}

int CardRows::graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary found closes one cluster, so a letter followed by a combining accent counts
    // once, and empty text gives 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace tessel::calendar

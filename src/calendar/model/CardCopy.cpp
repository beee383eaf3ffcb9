/*
 * Words the one-line description of an event's copy and hashes copies. The description gathers its
 * parts in a fixed order, from invitation and guests to answer and place, and falls back to the
 * title when there are none.
 */
#include "calendar/model/CardCopy.h"

#include <QStringList>

namespace tessel::calendar {

namespace {
// Spaces and tabs only: a place written over several lines keeps its line breaks.
QString trimHorizontalSpace(const QString &text)
{
    const auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && horizontal(text.at(from)))
        ++from;
    while (to > from && horizontal(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}
} // namespace

QString CardCopy::describe(const Occurrence &occurrence)
{
    QStringList parts;
    // A pending occurrence counts as an invitation even without attendees.
    if (occurrence.pending || occurrence.hasAttendees) parts << QStringLiteral("invitation");
    if (occurrence.guests > 0) {
        parts << (occurrence.guests == 1 ? QStringLiteral("1 guest")
                                         : QString::number(occurrence.guests) + QStringLiteral(" guests"));
    }
    // At most one answer is named; pending wins over declined, and declined over tentative.
    if (occurrence.pending)
        parts << QStringLiteral("awaiting your answer");
    else if (occurrence.declined)
        parts << QStringLiteral("you declined");
    else if (occurrence.tentative)
        parts << QStringLiteral("you said maybe");
    if (occurrence.location) {
        // A place of only spaces and tabs trims to nothing and adds no part, so the title can
        // still stand in.
        const QString place = trimHorizontalSpace(*occurrence.location);
        if (!place.isEmpty()) parts << place;
    }
    return parts.isEmpty() ? occurrence.title : parts.join(QStringLiteral(", "));
}

size_t qHash(const CardCopy &copy, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, copy.id);
    seed = combine(seed, copy.calendar);
    seed = combine(seed, copy.detail);
    // Presence is mixed in first, so a copy without an occurrence feeds the hash differently from
    // one with it.
    seed = combine(seed, copy.occurrence.has_value());
    if (copy.occurrence) seed = combine(seed, qHash(*copy.occurrence));
    return seed;
}

} // namespace tessel::calendar

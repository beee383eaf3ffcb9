/*
 * Turns an answer into its wire word, button word, past-tense label and symbol name, and reads the
 * wire word back. Reading compares against what rawValue writes for each entry of allCases, so the
 * two directions share one table of words.
 */
#include "calendar/invites/RSVP.h"

namespace tessel::calendar {

std::optional<RSVP> RSVP::fromRawValue(const QString &raw)
{
    // "declined" fails against accepted and matches on the second pass; "Declined" or an empty
    // string matches none and gives nullopt. A case left out of allCases could be written but
    // never read back.
    for (const RSVP answer : allCases())
        if (answer.rawValue() == raw) return answer;
    return std::nullopt;
}

const QList<RSVP> &RSVP::allCases()
{
    static const QList<RSVP> cases{accepted, declined, tentative};
    return cases;
}

QString RSVP::rawValue() const
{
    switch (m_case) {
    case accepted:
        return QStringLiteral("accepted");
    case declined:
        return QStringLiteral("declined");
    case tentative:
        return QStringLiteral("tentative");
    }
    // Reached only if m_case holds a value outside the enum.
    return {};
}

QString RSVP::word() const
{
    switch (m_case) {
    case accepted:
        return QStringLiteral("Accept");
    case declined:
        return QStringLiteral("Decline");
    case tentative:
        return QStringLiteral("Maybe");
    }
    return {};
}

QString RSVP::past() const
{
    switch (m_case) {
    case accepted:
        return QStringLiteral("Accepted");
    case declined:
        return QStringLiteral("Declined");
    case tentative:
        return QStringLiteral("Answered maybe");
    }
    return {};
}

QString RSVP::symbol() const
{
    switch (m_case) {
    case accepted:
        return QStringLiteral("checkmark.circle.fill");
    case declined:
        return QStringLiteral("xmark.circle.fill");
    case tentative:
        return QStringLiteral("questionmark.circle.fill");
    }
    return {};
}

} // namespace tessel::calendar

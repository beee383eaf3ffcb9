/*
 * Turns the user's relation to an event into the text and symbol of a chip, with one fixed pair
 * for each case except an answer just given, which supplies its own wording.
 */
#include "calendar/detail/CardAnswer.h"

namespace tessel::calendar {

CardAnswer CardAnswer::answered(RSVP answer)
{
    CardAnswer out;
    // Set directly because the constructor turns Case::answered into none; only this function
    // pairs that case with an answer.
    out.m_case = Case::answered;
    out.m_rsvp = answer;
    return out;
}

std::optional<CardAnswer::Chip> CardAnswer::chip() const
{
    switch (m_case) {
    case Case::answered:
        // m_rsvp can be read unchecked here, since answered() fills it whenever it sets this case.
        return Chip{m_rsvp->past() + QStringLiteral(", updating your calendar"), m_rsvp->symbol()};
    case Case::invited:
        return Chip{QStringLiteral("Awaiting your answer"), QStringLiteral("envelope.badge")};
    case Case::optional:
        return Chip{QStringLiteral("Optional"), QStringLiteral("circle.dotted")};
    case Case::going:
        return Chip{QStringLiteral("Going"), QStringLiteral("checkmark.circle.fill")};
    case Case::maybe:
        return Chip{QStringLiteral("You said maybe"), QStringLiteral("questionmark.circle")};
    case Case::declined:
        return Chip{QStringLiteral("You declined"), QStringLiteral("xmark.circle")};
    case Case::canceled:
        return Chip{QStringLiteral("Canceled by the organizer"), QStringLiteral("exclamationmark.triangle")};
    case Case::none:
        break;
    }
    return std::nullopt;
}

} // namespace tessel::calendar

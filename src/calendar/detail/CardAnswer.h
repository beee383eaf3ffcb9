#pragma once

#include "calendar/invites/RSVP.h"

#include <QString>

#include <optional>

namespace tessel::calendar {

// The user's own relation to an event, as the card's answer chip tells it. Plain value; any thread.
class CardAnswer
{
public:
    enum class Case { answered, invited, optional, going, maybe, declined, canceled, none };

    // The chip's text and the name of its symbol.
    struct Chip
    {
        QString text;
        QString symbol;
        friend bool operator==(const Chip &, const Chip &) = default;
    };

    // Every case but `answered`, which carries its answer.
    constexpr CardAnswer(Case value = Case::none) // NOLINT(google-explicit-constructor)
        : m_case(value == Case::answered ? Case::none : value)
    {
    }
    // The user answered through the invitation store.
    [[nodiscard]] static CardAnswer answered(RSVP answer);

    [[nodiscard]] Case value() const { return m_case; }
    // The answer of `answered`; none for the other cases.
    [[nodiscard]] std::optional<RSVP> rsvp() const { return m_rsvp; }
    // None for `none`.
    [[nodiscard]] std::optional<Chip> chip() const;

    friend bool operator==(const CardAnswer &, const CardAnswer &) = default;

private:
    Case m_case;
    std::optional<RSVP> m_rsvp;
};

} // namespace tessel::calendar

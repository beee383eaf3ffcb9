#pragma once

#include "platform/DynamicColor.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tessel::calendar {

// One invitee of an event as the event card shows it: the name, a second line, the answer and the
// word, symbol, colour and initials that show it. Made by the card's attendee reader, by previews
// and by self-test fixtures. Plain value; any thread (`tint` resolves at paint time).
struct CardGuest
{
    // The guest's answer. `unknown` is for guests known only by name (rows of the account feed).
    enum class Status { going, maybe, notGoing, noReply, unknown };

    QString name;
    // The address when it differs from the name, "Organizer", "You" or "You, organizer".
    std::optional<QString> sub;
    Status status = Status::unknown;
    bool organizer = false;
    bool me = false;

    // "Going", "Maybe", "Not going", "No reply", or empty for `unknown`.
    [[nodiscard]] QString word() const;
    // The symbol name of the answer ("checkmark.circle.fill" ...).
    [[nodiscard]] QString icon() const;
    [[nodiscard]] DynamicColor tint() const;
    // The first letters of the name's first and last pieces, "?" when it has none.
    [[nodiscard]] QString initials() const;

    // "2 going, 1 not going"; none when no guest has a known answer.
    [[nodiscard]] static std::optional<QString> tally(const QList<CardGuest> &guests);

    friend bool operator==(const CardGuest &, const CardGuest &) = default;
};

size_t qHash(const CardGuest &guest, size_t seed = 0);

} // namespace tessel::calendar

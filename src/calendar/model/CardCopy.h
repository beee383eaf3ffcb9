#pragma once

#include "calendar/model/Occurrence.h"

#include <QString>

#include <optional>

namespace tessel::calendar {

// A copy of an event on another calendar, listed under "Also on" on the event's card. Made where it
// is needed: by the folding of duplicates and identical copies (under that record's lock, so it may
// be built on the fetch thread) and by the card itself. Plain value.
struct CardCopy
{
    // The copy's occurrence id; lists of copies are keyed by it.
    QString id;
    // The title of the calendar that holds the copy.
    QString calendar;
    // One line describing the copy, from `detail(occurrence)` when the copy was made; not refreshed.
    QString detail;
    // The copy itself when its maker has it; none for copies remembered from an earlier run.
    std::optional<Occurrence> occurrence;

    // "invitation, 2 guests, awaiting your answer, Room 4"; the title when nothing else applies.
    [[nodiscard]] static QString describe(const Occurrence &occurrence);

    friend bool operator==(const CardCopy &, const CardCopy &) = default;
};

size_t qHash(const CardCopy &copy, size_t seed = 0);

} // namespace tessel::calendar

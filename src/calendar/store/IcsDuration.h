#pragma once

#include <QByteArray>

#include <string>

namespace tessel::calendar {

// A DURATION value ([+/-]P, then weeks, or days and a time of hours, minutes and seconds) read with
// numbers of any length. libical keeps each number of a DURATION in an int and hands a longer one back
// wrapped round (PT9999999999S reads as 44.7 years), so what a file writes goes to libical in a form
// it holds exactly: the same nominal days and exact seconds in numbers of nine digits at most, and a
// length that ends past any day a file can name as one that ends past it too (its end is none then).
// Pure functions, any thread.
namespace IcsDuration {
// The unfolded content line `line` in that form when it is a DURATION whose value libical would read
// wrong; true when it changed. Any other line stays as it is.
bool holdExactly(std::string &line);
// `text` (a whole file, folded or not) with each of its DURATION lines in that form.
[[nodiscard]] QByteArray heldExactly(const QByteArray &text);
} // namespace IcsDuration

} // namespace tessel::calendar

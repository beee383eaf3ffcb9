#pragma once

#include <QString>

namespace tessel {

// Cuts texts to a number of characters as a person counts them (grapheme clusters), so a cut never
// splits an accented letter, an emoji or a surrogate pair.
namespace TextCut {
[[nodiscard]] QString prefix(const QString &text, qsizetype characters);
// How many characters a person counts in the text.
[[nodiscard]] qsizetype length(const QString &text);
// Trims tabs and space separators (any Unicode space) at both ends; line breaks stay.
[[nodiscard]] QString trimSpaces(const QString &text);
} // namespace TextCut

} // namespace tessel

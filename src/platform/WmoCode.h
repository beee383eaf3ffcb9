#pragma once

#include <QString>

namespace tessel {

// The sky of a WMO weather interpretation code (the codes open forecast services send), as the weather
// views name it: a symbol name and the condition in words, with a night symbol where the sky shows the
// moon. Pure, any thread.
namespace WmoCode {
struct Sky
{
    QString symbol;
    QString condition;
    bool operator==(const Sky &) const = default;
};
// A code outside the table reads as an outlined cloud, "Unknown".
[[nodiscard]] Sky sky(int code, bool day);
} // namespace WmoCode

} // namespace tessel

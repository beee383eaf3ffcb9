#pragma once

#include "calendar/store/StoreFacts.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The calendar window's support readout: twelve plain-text lines about the calendar store and a few
// counters, copied to the clipboard from the settings sheet, and the version line the sheet shows.
// The store's fields arrive as a `StoreFacts` value taken on the main thread; the invitation and
// writer counters come from providers set at start-up, which by default read their stored keys.
namespace Diagnostics {

using StoreFacts = calendar::StoreFacts;

struct Counters
{
    std::function<qint64()> repliesSent; // answers to invitations sent
    std::function<qint64()> repliesHeld; // answers held by the invitations' dry run
    std::function<qint64()> writesHeld;  // writes logged by the calendar writer's dry run
};
void setCounters(const Counters &counters);

// "Tessel Calendar <short version> (<build>)", "?" for a missing value.
[[nodiscard]] QString versionLine();
[[nodiscard]] QString text(const StoreFacts &store);
// The kernel's machine name.
[[nodiscard]] QString machine();
} // namespace Diagnostics

} // namespace tessel::calendar

#pragma once

#include <QDateTime>

namespace tessel::menubar {

// The one rounding of a meeting's countdown, wherever it shows: the tray's pill, the panel's next
// meeting row and card, and the alert (whose rules script counts minutes and seconds, each rounded up
// the same way, so "in 1:49" stands beside "2 min"). Whole minutes to a moment are rounded up: a
// start 1 minute 49 seconds away is 2, one exactly 2 minutes away is 2, one 2 minutes and a
// millisecond away is 3. A view that shows the count takes the clock again at `nextStep`, so it never
// shows a minute the others have left.
namespace MeetingCountdown {
// Whole minutes from `now` to `at`, rounded up: 0 at `at`, negative after it (a minute after is -1).
[[nodiscard]] qint64 minutesUntil(const QDateTime &at, const QDateTime &now);
// The next moment after `now` at which `minutesUntil(at, ·)` changes.
[[nodiscard]] QDateTime nextStep(const QDateTime &at, const QDateTime &now);
} // namespace MeetingCountdown

} // namespace tessel::menubar

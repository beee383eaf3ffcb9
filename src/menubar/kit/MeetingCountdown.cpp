#include "menubar/kit/MeetingCountdown.h"

namespace tessel::menubar {

namespace {
constexpr qint64 countdownMinuteMs = 60000;

// Rounds `ms` up to whole minutes, for either sign.
qint64 countdownCeilMinutes(qint64 ms)
{
    const qint64 whole = ms / countdownMinuteMs; // toward zero
    return whole + (ms % countdownMinuteMs > 0 ? 1 : 0);
}
} // namespace

qint64 MeetingCountdown::minutesUntil(const QDateTime &at, const QDateTime &now)
{
    return countdownCeilMinutes(now.msecsTo(at));
}

QDateTime MeetingCountdown::nextStep(const QDateTime &at, const QDateTime &now)
{
    // The count is m while the time left lies in ((m - 1) minutes, m minutes]: it turns m - 1 when the
    // time left reaches m - 1 minutes.
    const qint64 m = countdownCeilMinutes(now.msecsTo(at));
    return at.addMSecs(-(m - 1) * countdownMinuteMs);
}

} // namespace tessel::menubar

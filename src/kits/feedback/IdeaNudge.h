#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace tessel {

// The idea nudge's memory and rule: it counts sessions (a gap of more than six hours makes a new one),
// remembers when the prompt was shown, turned away or answered with a report, and says whether the
// prompt may appear now. Everything lives in the standard defaults under `prefix()` + a name, times
// and counts as doubles (seconds since 1970); a missing value reads as 0, false or an empty list.
// Any thread: every call reads and writes its values under one lock.
namespace IdeaNudge {
inline constexpr double sessionGapSeconds = 21600;
inline constexpr double settleSeconds = 259200;
inline constexpr double afterSubmitSeconds = 7776000;
inline constexpr double afterDismissSeconds = 1209600;
inline constexpr double showWindowSeconds = 31536000;
inline constexpr double betweenShowsSeconds = 1209600;
inline constexpr int keptShows = 6;

// "kestrano.fbnudge." + the hub's application key + ".".
[[nodiscard]] QString prefix();

// Counts a session when more than six hours passed since the last counted one; the session count.
int noteSession(const QDateTime &now);
[[nodiscard]] bool eligible(const QDateTime &now);

// The recent show times; a stored value that is not a list of numbers reads empty.
[[nodiscard]] QList<double> shownAt();
// Keeps the last `keptShows` entries.
void setShownAt(const QList<double> &times);
void recordShown(const QDateTime &now);
// The third dismissal since the last report turns the prompt off for good.
void recordDismissal(const QDateTime &now);
// Blocks the prompt for ninety days and clears the dismissals; leaves "off" as it is.
void recordSubmission(const QDateTime &now);
} // namespace IdeaNudge

} // namespace tessel

#pragma once

#include <QDateTime>

namespace tessel {

// The idea nudge's record of what a person did with feedback. For now only the submission hook that a
// sent report calls; it writes the call to the call log until the nudge itself is built.
namespace IdeaNudge {
void recordSubmission(const QDateTime &now);
} // namespace IdeaNudge

} // namespace tessel

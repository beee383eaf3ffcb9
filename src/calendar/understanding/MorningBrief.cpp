#include "calendar/understanding/MorningBrief.h"

namespace tessel::calendar {

namespace {
std::optional<MorningBrief> &testBrief()
{
    static std::optional<MorningBrief> brief;
    return brief;
}
} // namespace

std::optional<MorningBrief> MorningBrief::make(const QList<Occurrence> &, const QDateTime &,
                                               const QTimeZone &)
{
    return testBrief();
}

void MorningBrief::setForTests(const std::optional<MorningBrief> &brief)
{
    testBrief() = brief;
}

} // namespace tessel::calendar

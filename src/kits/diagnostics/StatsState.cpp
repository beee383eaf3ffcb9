#include "kits/diagnostics/StatsState.h"

#include "kits/diagnostics/StatsPlaces.h"
#include "platform/SerialQueue.h"

#include <cmath>

namespace tessel {

StatsState &StatsState::shared()
{
    static StatsState *state = new StatsState;
    return *state;
}

SerialQueue &StatsState::queue()
{
    // Made on first use and kept for the process; its worker runs until exit.
    static SerialQueue *q = new SerialQueue(StatsPlaces::appKey() + QStringLiteral(".stats"));
    return *q;
}

double StatsState::secondsOf(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime StatsState::timeOf(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

} // namespace tessel

/*
 * Converts between QDateTime and seconds since 2001 by shifting whole milliseconds.
 */
#include "calendar/model/ReferenceDate.h"

#include <cmath>

namespace tessel::calendar::ReferenceDate {

double t(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - epochMs) / 1000.0;
}

QDateTime date(double seconds)
{
    // The bound keeps the sum within qint64: 1.0e14 seconds are 1.0e17 milliseconds.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e14) return {};
    return QDateTime::fromMSecsSinceEpoch(epochMs + qint64(std::llround(seconds * 1000.0)), Qt::UTC)
        .toLocalTime();
}

} // namespace tessel::calendar::ReferenceDate

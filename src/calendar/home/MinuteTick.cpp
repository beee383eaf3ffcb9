/*
 * Emits a signal at whole minutes by chaining single-shot timers, each measured from the clock.
 */
#include "calendar/home/MinuteTick.h"

#include "platform/Clock.h"

#include <QCoreApplication>

namespace tessel::calendar {

MinuteTick &MinuteTick::shared()
{
    static MinuteTick *tick = new MinuteTick;
    return *tick;
}

qint64 MinuteTick::msToNextMinute(const QDateTime &now)
{
    const qint64 ms = now.toMSecsSinceEpoch();
    // The second remainder keeps times before 1970 in range: -1 ms is 59999 into its minute,
    // leaving 1 ms.
    const qint64 intoMinute = ((ms % 60000) + 60000) % 60000;
    return 60000 - intoMinute;
}

MinuteTick::MinuteTick()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MinuteTick::beat);
    arm();
}

void MinuteTick::arm()
{
    m_timer.start(int(msToNextMinute(Clock::now())));
}

void MinuteTick::beat()
{
    emit minute();
    arm();
}

} // namespace tessel::calendar

#include "calendar/shell/MotionMeter.h"

#include "platform/Defaults.h"

namespace tessel::calendar {

MotionMeter &MotionMeter::shared()
{
    static MotionMeter meter;
    return meter;
}

MotionMeter::MotionMeter()
{
    PagingBench::install(this);
}

bool MotionMeter::on()
{
    return Defaults::standard().boolOr(QString::fromLatin1(switchKey), false);
}

void MotionMeter::saw(ScrollPhases phase, ScrollPhases momentum)
{
    if (!on()) return;
    m_calls << QStringLiteral("saw %1 %2").arg(phase.toInt()).arg(momentum.toInt());
}

void MotionMeter::begin(const QString &label, QWidget *)
{
    if (!on() || m_measuring) return;
    m_measuring = true;
    m_calls << QStringLiteral("begin ") + label;
}

void MotionMeter::moved(double offset)
{
    if (!m_measuring) return;
    m_calls << QStringLiteral("moved ") + QString::number(offset);
}

void MotionMeter::lifted(double after)
{
    if (!m_measuring) return;
    // The measurement would run on for `after` seconds of frames; without the timing there is
    // nothing to wait for.
    m_measuring = false;
    m_calls << QStringLiteral("lifted ") + QString::number(after);
}

} // namespace tessel::calendar

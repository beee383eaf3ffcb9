#pragma once

#include "calendar/paging/PagingBench.h"

#include <QStringList>

namespace tessel::calendar {

// The paging bench: while the setting "bench.motionMeter" is true it keeps what the trackpad
// bridges report of each slide; otherwise every call does nothing. For now it only records the calls
// (as lines such as "begin days" or "moved -12.5"); the frame timing that turns them into the bench's
// event file comes with the self-tests. One process-wide instance, made on first use, installed as
// the bridges' bench; main thread.
class MotionMeter : public PagingBench
{
public:
    static MotionMeter &shared();
    static constexpr const char *switchKey = "bench.motionMeter";

    void saw(ScrollPhases phase, ScrollPhases momentum) override;
    void begin(const QString &label, QWidget *in) override;
    void moved(double offset) override;
    void lifted(double after = liftDelay) override;

    // The recorded calls, oldest first; `clear` empties them.
    [[nodiscard]] QStringList calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    [[nodiscard]] bool measuring() const { return m_measuring; }

private:
    MotionMeter();
    [[nodiscard]] static bool on();

    QStringList m_calls;
    bool m_measuring = false;
};

} // namespace tessel::calendar

#pragma once

#include "calendar/paging/ScrollPhase.h"

#include <QString>

class QWidget;

namespace tessel::calendar {

// Where the trackpad bridges report a slide for the paging frame-timing bench: the phases of each
// event, the start of a slide with its label ("days" or "board"), each offset and the lift. The bench
// of the window shell installs itself here, so this folder never reaches up to it; with none
// installed every report is dropped. Main thread.
class PagingBench
{
public:
    virtual ~PagingBench();
    static constexpr double liftDelay = 0.6;

    virtual void saw(ScrollPhases phase, ScrollPhases momentum) = 0;
    virtual void begin(const QString &label, QWidget *in) = 0;
    virtual void moved(double offset) = 0;
    virtual void lifted(double after = liftDelay) = 0;

    // The installed bench, or null. Installing null removes it.
    [[nodiscard]] static PagingBench *installed();
    static void install(PagingBench *bench);
};

} // namespace tessel::calendar

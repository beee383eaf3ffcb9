#pragma once

#include "calendar/paging/Presented.h"

#include <QObject>
#include <QPointer>

namespace tessel::calendar {

class SlideBox;

// Mirrors a `SlideBox` into a `Presented` through a `PresentedProbe`: each change of the box's `x`
// (every frame of an animation that drives it, too) lands in the presented offset. Lives as long as
// the grid that places it; main thread.
class SlideBoxProbe : public QObject
{
    Q_OBJECT
public:
    SlideBoxProbe(SlideBox *box, std::shared_ptr<Presented> presented, QObject *parent = nullptr);

private:
    QPointer<SlideBox> m_box;
    PresentedProbe m_probe;
};

} // namespace tessel::calendar

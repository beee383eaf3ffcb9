/*
 * Copies a box's offset into the presented value, now and on each change.
 */
#include "calendar/paging/SlideBoxProbe.h"

#include "calendar/paging/SlideBox.h"

namespace tessel::calendar {

SlideBoxProbe::SlideBoxProbe(SlideBox *box, std::shared_ptr<Presented> presented, QObject *parent)
    : QObject(parent), m_box(box), m_probe{std::move(presented)}
{
    if (!box) return;
    // The signal reports only later changes, so the starting offset is copied here.
    m_probe(box->x());
    connect(box, &SlideBox::xChanged, this, [this](double x) { m_probe(x); });
}

} // namespace tessel::calendar

/*
 * Keeps one process-wide seam behind a guard; readers get their own copy, in which an unset link
 * test or reader is replaced by a neutral default.
 */
#include "calendar/store/MappingSeam.h"

#include "platform/Guarded.h"

namespace tessel::calendar {

static Guarded<MappingSeam> &mappingSeamValue()
{
    static Guarded<MappingSeam> seam;
    return seam;
}

void MappingSeam::set(const MappingSeam &seam)
{
    mappingSeamValue().set(seam);
}

MappingSeam MappingSeam::current()
{
    MappingSeam seam = mappingSeamValue().get();
    if (!seam.isMeetingLink) seam.isMeetingLink = [](const QString &) { return false; };
    if (!seam.readAll)
        seam.readAll = [](const QList<AttendanceLayers::Input> &inputs, const AttendanceLayers::Owner &) {
            return QList<AttendanceLayers::Reading>(inputs.size(), AttendanceLayers::Reading{});
        };
    // `overrides` may still be unset here: `MappedSeries::layered` tests for that and then maps
    // the whole list each time.
    return seam;
}

} // namespace tessel::calendar

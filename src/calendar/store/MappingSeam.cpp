#include "calendar/store/MappingSeam.h"

#include <QMutex>

namespace tessel::calendar {

static QMutex &mappingSeamLock()
{
    static QMutex lock;
    return lock;
}

static MappingSeam &mappingSeamValue()
{
    static MappingSeam seam;
    return seam;
}

void MappingSeam::set(const MappingSeam &seam)
{
    QMutexLocker lock(&mappingSeamLock());
    mappingSeamValue() = seam;
}

MappingSeam MappingSeam::current()
{
    MappingSeam seam;
    {
        QMutexLocker lock(&mappingSeamLock());
        seam = mappingSeamValue();
    }
    if (!seam.isMeetingLink) seam.isMeetingLink = [](const QString &) { return false; };
    if (!seam.readAll)
        seam.readAll = [](const QList<AttendanceLayers::Input> &inputs, const AttendanceLayers::Owner &) {
            return QList<AttendanceLayers::Reading>(inputs.size(), AttendanceLayers::Reading{});
        };
    return seam;
}

} // namespace tessel::calendar

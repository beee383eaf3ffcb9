#include "kits/diagnostics/Usage.h"

#include <QMutex>
#include <QMutexLocker>

namespace tessel::Usage {

namespace {
QMutex &usageMutex()
{
    static QMutex mutex;
    return mutex;
}
QStringList &uses()
{
    static QStringList list;
    return list;
}
} // namespace

void record(const QString &feature)
{
    QMutexLocker lock(&usageMutex());
    uses().append(feature);
}

QStringList recorded()
{
    QMutexLocker lock(&usageMutex());
    return uses();
}

} // namespace tessel::Usage

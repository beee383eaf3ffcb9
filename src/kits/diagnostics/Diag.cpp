#include "kits/diagnostics/Diag.h"

#include <QMutex>
#include <QMutexLocker>

namespace tessel::Diag {

namespace {
constexpr int keptLines = 400;
QMutex &ringMutex()
{
    static QMutex mutex;
    return mutex;
}
QStringList &ring()
{
    static QStringList lines;
    return lines;
}
} // namespace

void note(const QString &line)
{
    QMutexLocker lock(&ringMutex());
    ring().append(line);
    while (ring().size() > keptLines)
        ring().removeFirst();
}

QStringList lines()
{
    QMutexLocker lock(&ringMutex());
    return ring();
}

} // namespace tessel::Diag

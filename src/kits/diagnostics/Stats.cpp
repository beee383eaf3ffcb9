#include "kits/diagnostics/Stats.h"

#include <QMutex>
#include <QMutexLocker>

namespace tessel::Stats {

namespace {
QMutex &recordMutex()
{
    static QMutex mutex;
    return mutex;
}
QStringList &events()
{
    static QStringList list;
    return list;
}
} // namespace

void record(const QString &event, const QDateTime &)
{
    QMutexLocker lock(&recordMutex());
    events().append(event);
}

void funnel(const QString &flow, const QString &step, const QDateTime &)
{
    QMutexLocker lock(&recordMutex());
    events().append(QStringLiteral("funnel:") + flow + QLatin1Char(':') + step);
}

void noteSession(const QDateTime &)
{
    QMutexLocker lock(&recordMutex());
    events().append(QStringLiteral("session"));
}

QStringList recorded()
{
    QMutexLocker lock(&recordMutex());
    return events();
}

void clearRecorded()
{
    QMutexLocker lock(&recordMutex());
    events().clear();
}

} // namespace tessel::Stats

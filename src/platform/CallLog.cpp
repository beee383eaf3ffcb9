/*
 * Keeps a process-wide list of lines behind one mutex and hands readers a copy, so later notes
 * don't alter what they hold.
 */
#include "platform/CallLog.h"

#include <QMutex>
#include <QMutexLocker>

namespace tessel::CallLog {

namespace {
constexpr int callLogCap = 2000;
struct CallLogStore
{
    QMutex mutex;
    QStringList lines;
};
CallLogStore &callLogStore()
{
    static CallLogStore store;
    return store;
}
} // namespace

void note(const QString &line)
{
    CallLogStore &store = callLogStore();
    QMutexLocker lock(&store.mutex);
    store.lines.append(line);
    // One line goes in per call, so dropping one is enough to hold the cap: the 2001st pushes out
    // the first.
    if (store.lines.size() > callLogCap) store.lines.removeFirst();
}

QStringList lines()
{
    CallLogStore &store = callLogStore();
    QMutexLocker lock(&store.mutex);
    return store.lines;
}

QStringList linesStartingWith(const QString &prefix)
{
    QStringList out;
    // `lines()` locks and copies, so the filtering here runs without the lock.
    for (const QString &line : lines())
        if (line.startsWith(prefix)) out.append(line);
    return out;
}

void clear()
{
    CallLogStore &store = callLogStore();
    QMutexLocker lock(&store.mutex);
    store.lines.clear();
}

} // namespace tessel::CallLog

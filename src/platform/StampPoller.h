#pragma once

#include <QHash>
#include <QMutex>
#include <QWaitCondition>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tessel {

// One thread of the program's own on which every watcher that inotify refused looks at its stamps, each
// at its own interval. A look runs there and wakes its watcher's thread only to tell of a change, so an
// idle look wakes no other thread; looks that fall due close together run in one wake. Looks run one
// at a time: each is a handful of stats, and a long one (a first listing of a tree) only delays the
// next.
//
// Made at its first use, which comes after the application object exists, and stopped when the process
// settles its workers before its teardown (`ProcessEnd`): a look that runs then is let finish within the
// bound, no look starts after, and a thread held up past the bound (a stat of a hung file) is let go.
// Any thread.
class StampPoller
{
public:
    using Look = std::function<void()>;

    static StampPoller &shared();

    StampPoller();
    ~StampPoller();
    StampPoller(const StampPoller &) = delete;
    StampPoller &operator=(const StampPoller &) = delete;

    // Runs `look` every `interval`, the first an interval from now; answers the key for the calls below.
    quint64 add(std::chrono::milliseconds interval, Look look);
    // No look of `key` starts after this. One that runs is not waited for: a look holds what it uses.
    void remove(quint64 key);
    void setInterval(quint64 key, std::chrono::milliseconds interval);
    // Runs the look of `key` as soon as the thread is free, then every interval from there.
    void lookNow(quint64 key);
    // Stops the thread: waits at most `bound` for a look that runs; false when it ran on past it.
    bool stop(std::chrono::milliseconds bound);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry
    {
        std::chrono::milliseconds interval;
        Clock::time_point due;
        std::shared_ptr<Look> look;
    };

    void run();

    mutable QMutex m_lock;
    QWaitCondition m_wake;
    QWaitCondition m_ended;
    QHash<quint64, Entry> m_entries;
    quint64 m_nextKey = 1;
    bool m_stopping = false;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace tessel

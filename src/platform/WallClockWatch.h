#pragma once

#include <QObject>

class QSocketNotifier;

namespace tessel {

// Tells when the wall clock was set: a person changed the time, the time service stepped it, or the
// machine came back from a sleep during which the wall clock moved on. Whatever sleeps on a timer of
// its own (which counts elapsed time, not the wall clock) until an instant of the wall clock plans
// again at `clockSet`. Linux gives this as a real-time timerfd armed far ahead with cancel-on-set: the
// kernel cancels it, and wakes its reader, whenever the clock is set. Where the system refuses such a
// timer the watch stays silent (`isWatching` false). One shared instance on the main thread, made on
// first use and kept for the process. Setting the clock needs privileges a test does not have:
// `announceSetForTests` goes the watch's own way to `clockSet` (through the event loop, as the kernel's
// word comes), after the test moved `Clock`.
class WallClockWatch : public QObject
{
    Q_OBJECT
public:
    static WallClockWatch &shared();
    ~WallClockWatch() override;

    [[nodiscard]] bool isWatching() const { return m_fd >= 0; }
    // How many settings of the clock were told.
    [[nodiscard]] int sets() const { return m_sets; }
    // As if the clock had just been set: `clockSet` comes at the next turn of the event loop.
    void announceSetForTests();

signals:
    void clockSet();

private:
    WallClockWatch();
    // Arms the timer far ahead; false when the system refused it.
    bool arm();
    void readable();
    void told();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    int m_sets = 0;
};

} // namespace tessel

#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace tessel {

// A one-shot timer on the boot-time clock (CLOCK_BOOTTIME), which keeps counting while the machine
// sleeps: a limit armed before a suspend has run out after it. It fires through the event loop of the
// thread that made it (a timerfd watched by a socket notifier); it is owned by whoever races against
// it and dropped with that owner. `nowNs` reads the same clock, so latencies and limits agree.
class BootTimer : public QObject
{
    Q_OBJECT
public:
    explicit BootTimer(QObject *parent = nullptr);
    ~BootTimer() override;

    // Nanoseconds on the boot-time clock since the machine started.
    [[nodiscard]] static qint64 nowNs();

    // Arms the timer to fire once after `ns` nanoseconds; 0 or less fires at the next turn of the loop.
    // Arming again replaces the earlier limit. Where the system gives no boot-time timer it counts on
    // the monotonic clock instead, which stops while the machine sleeps.
    void start(qint64 ns);
    void stop();
    [[nodiscard]] bool isActive() const { return m_active; }

signals:
    void fired();

private:
    void expire();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_steady = nullptr; // only when the system gave no timerfd
    bool m_active = false;
};

} // namespace tessel

#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace tessel::calendar {

// The one beat of the agenda's rows: `minute` is emitted at every whole minute of the shared clock.
// A single-shot timer is armed afresh for the next whole minute after each beat, from the clock's
// time then, so a long sleep or a changed clock never leaves it off the minute. Shared instance,
// made on first use and kept for the process; main thread.
class MinuteTick : public QObject
{
    Q_OBJECT
public:
    static MinuteTick &shared();

    // The milliseconds from `now` to the next whole minute (60000 exactly on a whole minute).
    [[nodiscard]] static qint64 msToNextMinute(const QDateTime &now);
    // When the timer fires next, in milliseconds.
    [[nodiscard]] int interval() const { return m_timer.interval(); }
    // Beats now and arms again (tests move the clock and beat by hand).
    void beat();

signals:
    void minute();

private:
    MinuteTick();
    void arm();

    QTimer m_timer;
};

} // namespace tessel::calendar

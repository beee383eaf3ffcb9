#pragma once

#include <QObject>

namespace tessel {

// Tells when the computer woke from sleep: logind's PrepareForSleep(false) on the system bus, the
// Linux form of the workspace's did-wake notification. Where there is no system bus or no logind (CI
// containers) it stays silent; tests emit `didWake` themselves. One shared instance on the main thread,
// made on first use and kept for the process.
class WakeWatcher : public QObject
{
    Q_OBJECT
public:
    static WakeWatcher &shared();

signals:
    void didWake();

private slots:
    void prepareForSleep(bool goingToSleep);

private:
    WakeWatcher();
};

} // namespace tessel

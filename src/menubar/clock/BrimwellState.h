#pragma once

#include <QObject>

namespace tessel {
class PathWatch;
class SerialQueue;
} // namespace tessel

namespace tessel::menubar {

// Whether Brimwell is installed and whether it shows its own clock now, kept for the tray clock's redraws
// and the Appearance page: asking the session bus and reading Brimwell's defaults file and desktop entry
// are done on a worker, when Brimwell starts, quits or announces a change, when its defaults file or
// folder changes, and when a refresh is asked for; the main thread reads the kept answer. The session bus
// is first reached from the worker too, and Brimwell's news is listened for only once it answered, so a
// bus that never answers holds up the worker alone. `updated` follows every refresh that Brimwell's own
// news asked for, and any other refresh that changed the answer; a burst of refreshes is told once, when
// the last is answered. One shared instance on the main thread, made on first use; its worker stops as
// the application object goes (Qt's bus connections end with it), a question on its way waited for a
// short while.
class BrimwellState : public QObject
{
    Q_OBJECT
public:
    static BrimwellState &shared();

    // The last answers of ClockHandoff::brimwellInstalled and ::brimwellShowsClock read on the worker;
    // false until one came.
    [[nodiscard]] bool installed() const { return m_installed; }
    [[nodiscard]] bool showsClock() const { return m_showsClock; }
    // Asks the worker for a fresh answer.
    void refresh() { refresh(false); }

signals:
    void updated();

private:
    BrimwellState();
    void refresh(bool announce);
    void take(bool installed, bool showsClock, bool announce);
    void watchDefaults();
    void watchBrimwell();

    SerialQueue *m_queue = nullptr;
    PathWatch *m_files = nullptr;
    bool m_installed = false;
    bool m_showsClock = false;
    bool m_watching = false; // Brimwell's news on the bus is listened for
    int m_pending = 0;       // refreshes asked and not yet answered
    bool m_owed = false;     // news not yet told by `updated`
};

} // namespace tessel::menubar

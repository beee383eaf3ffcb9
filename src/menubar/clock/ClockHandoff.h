#pragma once

#include <QObject>

#include <functional>

namespace tessel::menubar {

// Who shows the clock: this application or Brimwell, the maker's other tray application. Our claim
// is the boolean "clock.owner" in our own defaults, announced on the session bus with the signal
// com.kestrano.clock.ownerChanged (path /com/kestrano/clock) carrying the sender's id. Brimwell runs
// while it owns the bus name "com.kestrano.brimwell"; its launches, quits and announcements are
// watched. Main thread, but for the three questions about Brimwell, which any thread may ask: the tray
// clock and the Appearance page ask them on a worker (BrimwellState) and draw from the kept answer.
class ClockHandoff
{
public:
    static constexpr const char *brimwellBundle = "com.kestrano.brimwell";
    static constexpr const char *ownerKey = "clock.owner";
    static constexpr const char *signalPath = "/com/kestrano/clock";
    static constexpr const char *signalInterface = "com.kestrano.clock";
    static constexpr const char *signalName = "ownerChanged";
    static constexpr const char *desktopEntry = "com.kestrano.brimwell.desktop";

    // Brimwell owns its bus name now.
    [[nodiscard]] static bool brimwellRunning();
    // Running, or its desktop entry is in one of the XDG applications folders.
    [[nodiscard]] static bool brimwellInstalled();
    // False unless Brimwell runs; then its "clockEnabled", true when unset, not a boolean or unreadable.
    [[nodiscard]] static bool brimwellShowsClock();

    // Announces whether we show the clock: unless forced, a claim equal to the last published one is
    // dropped. The defaults are written and flushed before the signal goes out; while the claim cannot
    // reach the file (another process holds the settings folder, a full disk) the signal waits, and
    // goes out once a later write brings it there.
    static void publish(bool owner, bool force);
    // The quit's claim: publish(false, true), but the flush waits for another process's lock on the
    // settings folder (the end's one wait, `Defaults::syncPatiently`), and the claim is announced after
    // that wait even when the lock was held through it, since no later turn of the loop would.
    static void handBack();
    // The same claim, kept in the defaults at once but flushed and announced on the event loop's next
    // turn (the tray icon's first face does not wait for the disk). A publish before that turn takes
    // its place; a claim equal to the last published one is dropped.
    static void publishSoon(bool owner);
    // Runs `handler` on the main thread whenever Brimwell starts, quits or announces a change, or the
    // kept answer of whether it shows its clock changes, each once that answer is current, for as long
    // as `context` lives.
    static void watch(QObject *context, const std::function<void()> &handler);

    // How many times the session bus or Brimwell's defaults file were asked about Brimwell on the main
    // thread in this process.
    [[nodiscard]] static int mainThreadReads();

    // Forgets the last published claim, as a restart does.
    static void forgetLastClaim();
};

} // namespace tessel::menubar

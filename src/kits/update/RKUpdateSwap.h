#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel {

// The swap: turns a verified staged app folder into the installed one. `swapAndRelaunch` refuses a
// copy that is not installed, writes the swap script with this install's values, starts it in a
// session of its own, records the version it handed over and, when the request relaunches, asks the
// app to quit so the script can go on. One script per process: a second request only asks to quit
// again. It also relaunches into a newer build another process installed, and writes the relaunch
// record that tells the next launch why the app quit.
namespace RKUpdate {

// Throws `RKUpdateError` (or the start error) when the swap cannot be handed over.
void swapAndRelaunch(const QUrl &staged, bool relaunch, bool foreground,
                     const std::optional<QString> &markVersion);
// Starts `argv` (program first) in a new session, standard streams on /dev/null and every other
// descriptor closed; throws `RKUpdateError` when not even the plain start works.
void spawnDetached(const QStringList &argv);
// Main thread: ends open sheets (the host's `endSheets`) and dialogs when the person started it (not
// for a background install while live work is open: the quit is then put off), writes the relaunch record and
// quits; when the quit has not ended the process 3 s later, exits with status 0. False when the quit was put
// off.
bool terminateForUpdate(bool background = false);
// Quits and reopens from the newer build already on disk.
void relaunchIntoInstalledBuild(bool foreground);
// The relaunch record of the process `pid` (this one unless given).
void writeRelaunchMarker(std::optional<qint64> pid = std::nullopt);
void markJustUpdated(const std::optional<QString> &version);
// Paths::stateDir() + "/LaunchRecord/<identifier>.relaunch".
[[nodiscard]] QString relaunchRecordPath();
// The file that tells the swap script waiting for `pid` not to reopen the app: written when an
// unattended install's quit is put off, so a later quit by the person stays a quit.
[[nodiscard]] QString stayQuitPath(qint64 pid);

// For tests: the shell the script runs in ("/bin/sh"), what quitting does (QCoreApplication::exit(0))
// and what ending the process does (::exit); empty functions put the defaults back.
void setSwapShellForTests(const QString &shell);
void setTerminateActionsForTests(std::function<void()> quit, std::function<void(int)> exitProcess);
void setRefusedQuitDelayForTests(int milliseconds);

} // namespace RKUpdate

} // namespace tessel

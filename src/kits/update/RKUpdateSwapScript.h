#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// The swap script: a POSIX shell program, written afresh for every install, that waits for the app to
// exit, takes the per-folder swap lock, repairs what a cut-off swap left, decides under the lock
// whether the swap is still needed, copies the staged app folder beside the installed one, checks and
// flushes the copy, exchanges it with the installed folder in one atomic step (the new copy's
// "bin/tessel-exchange"; where the file system cannot exchange, two renames with a rollback), removes
// the old folder, optionally renames the new one, records the end state in the updater log, removes
// the staging once the new folder landed, and reopens the app when asked. Every interruption leaves
// the installed path or its ".old" sibling holding a whole app folder, and the next run's recovery
// puts one whole app folder back at the path.
namespace RKUpdate {

// The values written into one script.
struct SwapScriptValues
{
    QString logPath;
    QString installedPath; // DP
    QString finalPath;     // FP
    qint64 waitedPid = 0;
    QString cacheFolder; // holds the swap lock
    QString bundleId;    // of the installed folder, may be empty
    QString staging;     // the staged app folder
    QString stagingParent;
    bool relaunch = false;
    bool foreground = false;
    QString restartLabel; // a user service restarted after a swap without relaunch; may be empty
    QStringList ignoredArgs;
    // A file that, when present once the app has exited, drops the relaunch: the app's quit for this
    // install was put off, so the exit that came later was the person's own. May be empty.
    QString stayQuitPath;
};

// A shell literal: in single quotes, each inner quote written as '\''.
[[nodiscard]] QString shellLiteral(const QString &text);
// The swap lock: the cache folder, "/", the installed path with each "/" as "_", ".swaplock".
[[nodiscard]] QString swapLockPath(const QString &cacheFolder, const QString &installedPath);
// The incoming copy: "<parent>/.<name>.incoming".
[[nodiscard]] QString incomingPath(const QString &installedPath);
// The text of the script's `running` function for these role words (entries that are not plain
// letters, digits, "-" or "_" are dropped; with none left, the plain form).
[[nodiscard]] QString shimRunningFunction(const QStringList &ignoring);
// The whole script.
[[nodiscard]] QString swapScript(const SwapScriptValues &values);

} // namespace RKUpdate

} // namespace tessel

/*
 * Carries out one whole update without a window, reporting on standard output and ending the
 * process with an exit status. runHeadlessUpdateAndExit first passes a row of checks, each of
 * which prints its reason and exits before anything is downloaded. It then verifies, holds and
 * claims the build, and either hands it straight to the install side or first asks a running copy
 * to quit. The swap waits for this process to exit, so the branches end in finish instead of
 * returning, and an RKUpdateError ends in headlessFailure.
 */
#include "kits/update/RKUpdateHeadless.h"

#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateInstallSide.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateState.h"
#include "platform/ActiveWindow.h"
#include "platform/AppBundle.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace tessel::RKUpdate {

namespace {

// The process exit statuses. notChecked is separate from nothingToDo so that a calling script can
// tell "no update" from "could not ask". nothingToDo is also the status after a successful
// hand-over.
enum HeadlessExit { nothingToDo = 0, failed = 1, notChecked = 2, needsNewerSystem = 3, notNow = 4 };

struct FrontmostReader
{
    QMutex lock;
    std::function<std::optional<qint64>()> reader;
};

FrontmostReader &frontmostReader()
{
    static FrontmostReader slot;
    return slot;
}

std::optional<qint64> frontmostPid()
{
    std::function<std::optional<qint64>()> reader;
    {
        QMutexLocker lock(&frontmostReader().lock);
        // Copied under the lock and called outside it, so a slow reader holds up nobody and one
        // that sets a new reader cannot deadlock.
        reader = frontmostReader().reader;
    }
    return reader ? reader() : ActiveWindow::ownerPid();
}

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed line by line, so progress shows at once even when the output goes to a pipe.
    std::fflush(stdout);
    trace(QStringLiteral("headless: ") + line.trimmed());
}

[[noreturn]] void finish(int status)
{
    // _exit runs no destructors or exit handlers and flushes no streams, so the log and both
    // streams must be written out first.
    flushLog();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

QString applicationName()
{
    const QJsonObject manifest = targetManifest();
    // The display name wins over the plain name, and an empty string counts as absent.
    for (const char *key : {"CFBundleDisplayName", "CFBundleName"})
        if (const QJsonValue value = manifest.value(QString::fromLatin1(key));
            value.isString() && !value.toString().isEmpty())
            return value.toString();
    return AppBundle::displayName();
}

QString targetExecutable()
{
    const QJsonValue named = targetManifest().value(QStringLiteral("CFBundleExecutable"));
    const QString name =
        named.isString() && !named.toString().isEmpty() ? named.toString() : AppBundle::executableName();
    const QString path = targetPath() + QStringLiteral("/bin/") + name;
    // Links are resolved because /proc reports the real path of a running program. The result is
    // empty when the file does not exist, and then the plain path is kept.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

// A process that has ended but was not yet reaped counts as gone.
bool processAlive(qint64 pid)
{
    // Signal 0 delivers nothing; it only tests whether the process can be signalled.
    if (::kill(pid_t(pid), 0) != 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself contain spaces or ")", so the last one
    // is taken. The state letter follows two characters later: in "812 (a) b) Z 1" that is Z, a
    // process that ended but was not reaped.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) != 'Z';
}

[[noreturn]] void headlessFailure(const RKUpdateInstallSide &side, const Appcast &entry,
                                  const RKUpdateError &error)
{
    // The log gets the technical description, the terminal the plain wording.
    trace(QStringLiteral("headless update to v") + entry.version + QStringLiteral(" failed: ") +
          error.description());
    say(QStringLiteral("  FAILED: ") + side.plainFailure(error));
    say(QStringLiteral("  nothing was replaced; the installed build is unchanged"));
    finish(failed);
}

[[noreturn]] void headlessLogStep()
{
    // Reached once the build is handed over, so the status reports the hand-over and not a
    // finished swap.
    say(QStringLiteral("  log: ") + logPath());
    finish(nothingToDo);
}

} // namespace

std::optional<qint64> headlessTarget(const QList<qint64> &running, qint64 me)
{
    // This command may run from the same executable as the application, so its own pid has to be
    // skipped.
    for (qint64 pid : running)
        if (pid != me) return pid;
    return std::nullopt;
}

QList<qint64> runningCopies()
{
    const QString executable = targetExecutable();
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) continue;
        // Empty when the link cannot be read, as for processes of other users; those are passed
        // over.
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"));
        if (!exe.isEmpty() && exe == executable) pids.append(pid);
    }
    // Directory names sort as text, with "1000" before "99"; sorting the numbers makes
    // headlessTarget pick the lowest pid.
    std::sort(pids.begin(), pids.end());
    return pids;
}

void setFrontmostPidReaderForTests(std::function<std::optional<qint64>()> reader)
{
    QMutexLocker lock(&frontmostReader().lock);
    // An empty function brings back the real active-window lookup.
    frontmostReader().reader = std::move(reader);
}

void runHeadlessUpdateAndExit(bool launchIfNotRunning)
{
    const QString name = applicationName();
    const VersionPair running = currentVersion();
    say(name + QLatin1Char(' ') + running.version + QStringLiteral(" (") + QString::number(running.build) +
        QLatin1Char(')'));
    if (appKey().isEmpty()) {
        say(QStringLiteral("  no update feed configured for this build"));
        finish(notChecked);
    }
    if (!builtInPublicKey()) {
        SystemLog::write(noSigningKeyLine());
        say(QStringLiteral("  no update signing key in this build; updater disabled. NOT CHECKED."));
        finish(notChecked);
    }
    if (qEnvironmentVariable("RK_UPDATE_OFF") == QLatin1String("1")) {
        say(QStringLiteral("  RK_UPDATE_OFF=1: updates are off for this process. NOT CHECKED."));
        finish(notChecked);
    }
    const QString path = targetPath();
    if (!installsInPlace(path, currentHome())) {
        say(QStringLiteral("  this copy runs from ") + path +
            QStringLiteral(
                ", which is not an installed app folder, so updates cannot replace it. NOT CHECKED."));
        finish(notChecked);
    }
    const std::optional<Appcast> found = fetchAppcast();
    if (!found) {
        say(QStringLiteral("  could not reach the update feed at ") + feedBase());
        say(QStringLiteral("  NOT CHECKED. This says nothing about whether an update exists."));
        finish(notChecked);
    }
    const Appcast &entry = *found;
    const QString build = QString::number(entry.build);
    say(QStringLiteral("  feed offers ") + entry.version + QStringLiteral(" (") + build + QLatin1Char(')'));
    if (!isNewer(entry, running)) {
        say(QStringLiteral("  already up to date"));
        finish(nothingToDo);
    }
    // The folder may have been replaced since `running` was read. With 1.4.1 read then, 1.4.2 on
    // disk now and 1.4.2 offered, the entry is newer than the first but not the second, so a
    // relaunch is enough.
    if (const std::optional<VersionPair> disk = diskVersion(); disk && !isNewer(entry, *disk)) {
        say(QStringLiteral("  a newer build is already installed (v") + disk->version +
            QStringLiteral("); relaunch ") + name + QStringLiteral(" to use it. Nothing installed."));
        finish(nothingToDo);
    }
    // An entry that names no minimum passes.
    if (entry.minGlibc && !osAtLeast(*entry.minGlibc)) {
        say(QStringLiteral("  ") + entry.version + QStringLiteral(" needs glibc ") + *entry.minGlibc +
            QStringLiteral("; this computer is older. Nothing installed."));
        finish(needsNewerSystem);
    }
    // mustNotInstallNow returns a test, and the second pair of parentheses asks it. This comes
    // before the download, so nothing is fetched in vain.
    if (mustNotInstallNow()()) {
        say(QStringLiteral("  live work is in progress in ") + name + QStringLiteral("; not installing ") +
            entry.version + QStringLiteral(" now. Run this again when it ends."));
        finish(notNow);
    }

    const RKUpdateInstallSide side = RKUpdateInstallSide::current();
    say(QStringLiteral("  downloading and verifying…"));
    try {
        const QUrl staged = side.downloadAndVerify(entry);
        say(QStringLiteral("  signature and checksum verified"));
        // The verified build is first put down as pending and then claimed, so when several
        // installers compete, the one whose claim comes back empty stops.
        side.hold(staged, entry);
        const auto claimed = claimPending();
        if (!claimed) {
            say(QStringLiteral("  another installer already took this update; nothing more to do"));
            finish(failed);
        }
        const QUrl bundle = claimed->first;
        const qint64 me = qint64(::getpid());
        const QList<qint64> copies = runningCopies();
        const std::optional<qint32> configuredPid = targetPID();
        // A configured pid takes precedence over the process search. Without either there is
        // nobody to ask to quit, and the caller's choice decides whether the application is
        // launched.
        if (!configuredPid && !headlessTarget(copies, me)) {
            side.swapAndRelaunch(bundle, launchIfNotRunning, false, entry.version);
            if (launchIfNotRunning)
                say(QStringLiteral("  ") + entry.version + QStringLiteral(" (") + build +
                    QStringLiteral(
                        ") is handed to the installer; it swaps when this command exits and launches ") +
                    name + QStringLiteral(" in the background"));
            else
                say(QStringLiteral("  ") + entry.version + QStringLiteral(" (") + build +
                    QStringLiteral(") is handed to the installer; it swaps when this command exits. ") +
                    name + QStringLiteral(" was not running, so it stays closed"));
            headlessLogStep();
        }
        // The search has a result here: the branch above, which does not return, took the case of
        // neither a configured pid nor another copy.
        const qint64 copy = configuredPid ? qint64(*configuredPid) : *headlessTarget(copies, me);
        if (frontmostPid() == copy) {
            // The claim is given back before leaving, so a later run can take the same build.
            returnPending(bundle);
            say(QStringLiteral("  ") + name +
                QStringLiteral(" is in front on this computer, so someone may be using it; not installing ") +
                entry.version + QStringLiteral(" now. Run this again later."));
            finish(notNow);
        }
        say(QStringLiteral("  asking the running copy (pid ") + QString::number(copy) +
            QStringLiteral(") to quit so the new build can take its place"));
        // Written before the signal, while the copy is still running.
        side.writeRelaunchRecord(copy);
        ::kill(pid_t(copy), SIGTERM);
        bool gone = false;
        // Tests before sleeping, so a copy that quits quickly ends the wait early.
        for (int check = 0; check < quitChecks && !gone; ++check) {
            gone = !processAlive(copy);
            if (!gone) QThread::msleep(quitCheckIntervalMs);
        }
        // The copy is only asked, never killed outright: if it stays, the claim is returned and
        // its files are left alone.
        if (!gone) {
            returnPending(bundle);
            say(QStringLiteral(
                "  the running copy did not quit within 10 seconds; nothing was replaced. Run this "
                "again later."));
            finish(notNow);
        }
        // Relaunches whatever `launchIfNotRunning` says, because the application was running
        // before this command closed it.
        side.swapAndRelaunch(bundle, true, false, entry.version);
        say(QStringLiteral("  ") + entry.version + QStringLiteral(" (") + build +
            QStringLiteral(") is handed to the installer; it replaces the copy when this command exits and "
                           "relaunches ") +
            name + QStringLiteral(" in the background"));
        headlessLogStep();
    } catch (const RKUpdateError &error) {
        headlessFailure(side, entry, error);
    }
}

} // namespace tessel::RKUpdate

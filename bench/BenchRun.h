// The small helpers the benches share: a desktop session of their own, the process's resident memory,
// the median of a series, the main loop run until something holds, and a measuring child process run
// to its end. Header-only: each bench_*.cpp builds alone.
#pragma once

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

namespace benchrun {

// Without an X display, runs this program again with its arguments inside the session script
// `xSession` (tests/support/x-session: Xvfb, a window manager, a tray host and a session bus) and
// never returns; with one, returns at once. When the script cannot be run the program ends with 2.
inline void enterSession(int argc, char **argv, const char *xSession)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) return;
    std::vector<char *> args{const_cast<char *>(xSession), argv[0]};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(xSession, args.data());
    std::fprintf(stderr, "%s: x-session: %s\n", argv[0], std::strerror(errno));
    std::exit(2);
}

// A figure of this process's /proc status in KiB ("VmRSS:", "VmHWM:"); -1 when /proc does not tell.
inline long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const qsizetype length = qsizetype(std::strlen(field));
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(length).trimmed().split(' ').first().toLong();
    return -1;
}

// This process's resident memory (VmRSS) in KiB; -1 when /proc does not tell.
inline long residentKiB()
{
    return statusKiB("VmRSS:");
}

// The most this process has held resident so far (VmHWM) in KiB; -1 when /proc does not tell.
inline long peakResidentKiB()
{
    return statusKiB("VmHWM:");
}

// The median (the upper one of an even count); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the main loop until `done` holds or `ms` have passed; whether `done` held. `done` is looked at
// whenever the loop is about to wait, so the bench wakes the loop no more often than the program does
// and the CPU time measured meanwhile is the program's own. Without `done` it runs the whole time.
inline bool runUntil(int ms, const std::function<bool()> &done = {})
{
    if (done && done()) return true;
    QEventLoop loop;
    bool held = false;
    if (done)
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                         [&] {
                             if (!held && done()) {
                                 held = true;
                                 loop.quit();
                             }
                         });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return held;
}

// Runs `program` with `arguments` to its end, its errors passed through; its output, or nothing when it
// did not end within `ms` or ended with a failure.
inline std::optional<QByteArray> runChild(const QString &program, const QStringList &arguments, int ms)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace benchrun

/*
 * Writes a crash report from inside a signal handler, using buffers filled beforehand. `install`
 * copies the path and header into fixed arrays, sets up a separate stack and registers the
 * handler, so it has to run before a crash can be reported. The handler writes header, signal
 * number and backtrace to the file, unless reports are suppressed, and raises the signal again.
 */
#include "platform/CrashSignals.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tessel::CrashSignals {

namespace {
constexpr int crashSignalList[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int crashFrameCap = 128;
// A handler can't run on a stack that has overflowed, so it gets one of its own.
constexpr size_t crashAltStackSize = 256 * 1024;

// Written only by install() before or between crashes; read by the handler.
char crashPath[4096];
char crashHeader[512];
size_t crashHeaderLength = 0;
void *crashFrames[crashFrameCap];
// This type can be read whole from a signal handler; each `install` call sets it back to 0, so
// reports are on again.
volatile sig_atomic_t crashSuppressed = 0;
std::atomic<bool> crashInstalled{false};

void crashWriteAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        // A write may take only part of the data, so the loop goes on from where it stopped; an
        // error or zero ends it and leaves the report short.
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0) return;
        data += written;
        length -= size_t(written);
    }
}

// Decimal digits of a small non-negative number without library calls.
size_t crashFormatNumber(int value, char *out)
{
    char digits[16];
    size_t count = 0;
    unsigned v = value < 0 ? 0u : unsigned(value);
    // Digits come out last first and are reversed below: 120 is gathered as 0, 2, 1. The body runs
    // once even for 0, which gives "0".
    do {
        digits[count++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && count < sizeof digits);
    for (size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    return count;
}

void crashSignalHandler(int signo, siginfo_t *, void *)
{
    const int savedErrno = errno;
    if (!crashSuppressed && crashPath[0] != '\0') {
        const int fd = ::open(crashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            crashWriteAll(fd, crashHeader, crashHeaderLength);
            char number[16];
            const size_t numberLength = crashFormatNumber(signo, number);
            crashWriteAll(fd, number, numberLength);
            crashWriteAll(fd, "\n", 1);
            // backtrace() was called once at install, so its library is loaded and it does not
            // allocate here; backtrace_symbols_fd writes straight to the descriptor.
            const int frames = ::backtrace(crashFrames, crashFrameCap);
            ::backtrace_symbols_fd(crashFrames, frames, fd);
            ::fsync(fd);
            ::close(fd);
        }
    }
    // The handler was installed with SA_RESETHAND: the default action is back, so raising the
    // signal again ends the process the way it would have ended without us.
    errno = savedErrno;
    ::raise(signo);
}
} // namespace

void prepareInBackground()
{
    static struct Preparer
    {
        std::thread worker;
        ~Preparer()
        {
            // Destroying a std::thread that is still joinable would end the process through
            // std::terminate.
            if (worker.joinable()) worker.join();
        }
    } preparer;
    // A finished thread stays joinable until it is joined, so a second call returns here.
    if (preparer.worker.joinable()) return;
    preparer.worker = std::thread([] {
        void *frames[4];
        ::backtrace(frames, 4);
    });
}

bool install(const QString &reportPath, const QString &versionLabel)
{
    static QMutex installMutex;
    QMutexLocker lock(&installMutex);

    const QByteArray path = reportPath.toLocal8Bit();
    const QByteArray header = QByteArray("Crash report: ") + versionLabel.toUtf8() + " signal ";
    std::memset(crashPath, 0, sizeof crashPath);
    // At most 4095 bytes are copied, so a zero from the memset still ends the path; a longer path
    // is cut.
    std::memcpy(crashPath, path.constData(), std::min(size_t(path.size()), sizeof crashPath - 1));
    // The header is stored without a terminator, so the handler relies on this length.
    crashHeaderLength = std::min(size_t(header.size()), sizeof crashHeader);
    std::memcpy(crashHeader, header.constData(), crashHeaderLength);
    crashSuppressed = 0;
    if (crashInstalled.load()) return true;

    void *warmUp[4];
    ::backtrace(warmUp, 4);

    static char *altStack = new char[crashAltStackSize];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = crashAltStackSize;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // `ok` comes last in the expression, so the remaining signals are still registered after one
    // fails.
    for (int signo : crashSignalList)
        ok = (::sigaction(signo, &action, nullptr) == 0) && ok;
    crashInstalled.store(true);
    return ok;
}

void suppressReport()
{
    crashSuppressed = 1;
}

bool installed()
{
    return crashInstalled.load();
}

} // namespace tessel::CrashSignals

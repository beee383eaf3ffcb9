// A small program that starts the diagnostics centre, logs 300 lines and then crashes the way its
// first argument says: "throw" (an uncaught std::runtime_error 100 calls deep), "throw-int" (an
// uncaught int, which has no reason text), "segv" (a write through a null pointer) or "out-of-memory"
// (a worker thread takes every byte it may have and ends on an uncaught std::bad_alloc, the memory
// still held). Or it is a launch after a crash that ends without one: "launch", or "launch-held",
// which stops at its first settings save's rename, says "at rename" and goes on once a line comes on
// its input, or "launch-quit", which says "launched", quits once a line comes on its input and says
// "application gone" as its application object goes (the quit waits for a question to the system bus
// as long as a test may take to let it end). Its settings and device lines of the system log go to its
// output, so a test sees it wait for the settings folder's lock or for the system bus.

#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/DiagCenter.h"
#include "kits/diagnostics/DiagDevice.h"
#include "menubar/shell/DiagConfig.h"
#include "platform/FileSave.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
volatile int crashHelperDepth = 0;
// Kept in static storage, so holding them takes no memory of the heap being used up.
constexpr size_t crashHelperBlocksMax = 1 << 20;
void *crashHelperBlocks[crashHelperBlocksMax];

// Takes the heap in ever smaller blocks until not even a few bytes are left, then throws what an
// allocation throws; nothing catches it.
[[noreturn]] void crashHelperExhaust()
{
    size_t taken = 0;
    for (size_t size : {size_t(1) << 16, size_t(1) << 12, size_t(256), size_t(16)}) {
        while (taken < crashHelperBlocksMax) {
            void *block = std::malloc(size);
            if (!block) break;
            crashHelperBlocks[taken++] = block;
        }
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void crashHelperDeep(int remaining, bool asInt)
{
    if (remaining == 0) {
        if (asInt) throw 42;
        throw std::runtime_error("boom in the helper");
    }
    crashHelperDeep(remaining - 1, asInt);
    crashHelperDepth = crashHelperDepth + 1; // keeps the call from becoming a jump
}
} // namespace

int main(int argc, char **argv)
{
    // No core files from these deliberate crashes.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    tessel::SystemLog::setTap([](const QString &line) {
        if (!line.startsWith(QLatin1String("settings:")) && !line.startsWith(QLatin1String("diag.device:")))
            return;
        std::fputs(line.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
    });
    QCoreApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    if (mode == QLatin1String("launch-held")) {
        tessel::FileSave::beforeRenameForTests() = [](const QString &path) {
            static bool held = false;
            if (held || !path.endsWith(QLatin1String("/defaults.json"))) return;
            held = true;
            std::fputs("at rename\n", stdout);
            std::fflush(stdout);
            char line[16];
            (void)std::fgets(line, sizeof line, stdin);
        };
    }
    if (mode == QLatin1String("launch-quit")) {
        tessel::DiagDevice::setQuitWaitForTests(std::chrono::seconds(60));
        QObject::connect(&app, &QObject::destroyed, [] {
            std::fputs("application gone\n", stdout);
            std::fflush(stdout);
        });
    }
    tessel::menubar::DiagConfig::install();
    tessel::DiagCenter::setCrashUploadDelay(3600);
    tessel::DiagCenter::shared().start();
    for (int i = 0; i < 300; ++i)
        tessel::Diag::note(QStringLiteral("helper line %1").arg(i));

    if (mode == QLatin1String("launch-quit")) {
        std::fputs("launched\n", stdout);
        std::fflush(stdout);
        char line[16];
        (void)std::fgets(line, sizeof line, stdin);
    }
    if (mode.startsWith(QLatin1String("launch"))) return 0;
    if (mode == QLatin1String("throw") || mode == QLatin1String("throw-int"))
        crashHelperDeep(100, mode == QLatin1String("throw-int"));
    if (mode == QLatin1String("out-of-memory")) {
        // Room for little more than what runs now.
        rlimit space{};
        getrlimit(RLIMIT_AS, &space);
        QFile status(QStringLiteral("/proc/self/statm"));
        if (status.open(QIODevice::ReadOnly)) {
            const qint64 pages = status.readAll().split(' ').value(0).toLongLong();
            space.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + 128 * 1024 * 1024);
            setrlimit(RLIMIT_AS, &space);
        }
        std::thread([] { crashHelperExhaust(); }).join();
    }
    if (mode == QLatin1String("segv")) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    }
    return 3;
}

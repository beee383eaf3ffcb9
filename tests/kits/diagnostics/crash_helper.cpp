// A small program that starts the diagnostics centre, logs 300 lines and then crashes the way its
// first argument says: "throw" (an uncaught std::runtime_error 100 calls deep), "throw-int" (an
// uncaught int, which has no reason text) or "segv" (a write through a null pointer).

#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/DiagCenter.h"
#include "menubar/shell/DiagConfig.h"

#include <QCoreApplication>

#include <stdexcept>
#include <sys/resource.h>

namespace {
volatile int crashHelperDepth = 0;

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

    QCoreApplication app(argc, argv);
    tessel::menubar::DiagConfig::install();
    tessel::DiagCenter::setCrashUploadDelay(3600);
    tessel::DiagCenter::shared().start();
    for (int i = 0; i < 300; ++i)
        tessel::Diag::note(QStringLiteral("helper line %1").arg(i));

    const QString mode = app.arguments().value(1);
    if (mode == QLatin1String("throw") || mode == QLatin1String("throw-int"))
        crashHelperDeep(100, mode == QLatin1String("throw-int"));
    if (mode == QLatin1String("segv")) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    }
    return 3;
}

/*
 * Writes warning lines to standard error and passes each one to a replaceable capture function as
 * well.
 */
#include "kits/account/KestranoLog.h"

#include "platform/Guarded.h"

#include <cstdio>

namespace tessel::KestranoLog {

namespace {
Guarded<std::function<void(const QString &)>> &kestranoLogCapture()
{
    static Guarded<std::function<void(const QString &)>> capture;
    return capture;
}
} // namespace

void write(const QString &line)
{
    // Copied before the line is written, so a setCapture() on another thread meanwhile takes
    // effect from the next line.
    const std::function<void(const QString &)> capture = kestranoLogCapture().get();
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    if (capture) capture(line);
}

void setCapture(std::function<void(const QString &)> capture)
{
    kestranoLogCapture().set(std::move(capture));
}

} // namespace tessel::KestranoLog

/*
 * Asks gsettings on a pool thread whether animations are on, and keeps the inverse in an atomic
 * flag that callers read without waiting. An override, while held, is answered first.
 */
#include "platform/MotionPreference.h"

#include "platform/WorkerPool.h"

#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <mutex>

namespace tessel::MotionPreference {

namespace {
// On a worker the read may take its time; a desktop that does not answer in 3 s has no say.
constexpr int motionReadMillis = 3000;

bool motionReadReduce()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) return false;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations")});
    // A failed start, a timeout or a non-zero exit all count as no wish for less motion.
    if (!process.waitForFinished(motionReadMillis) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(motionReadMillis);
        return false;
    }
    // The output ends in a newline, hence the trim: "false\n" means reduce, "true\n" does not.
    return process.readAllStandardOutput().trimmed() == "false";
}

std::atomic<bool> &motionReduce()
{
    static std::atomic<bool> reduce{false};
    return reduce;
}

std::optional<bool> &motionOverride()
{
    static std::optional<bool> held;
    return held;
}
} // namespace

void prepareInBackground()
{
    static std::once_flag once;
    std::call_once(once,
                   [] { WorkerPool::outside().start([] { motionReduce().store(motionReadReduce()); }); });
}

bool reduceMotion()
{
    if (motionOverride()) return *motionOverride();
    prepareInBackground();
    // The first call may still see false, because the read has only been queued.
    return motionReduce().load();
}

void setOverrideForTests(std::optional<bool> reduce)
{
    motionOverride() = reduce;
}

} // namespace tessel::MotionPreference

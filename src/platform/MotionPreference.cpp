#include "platform/MotionPreference.h"

#include <QProcess>
#include <QStandardPaths>

namespace tessel::MotionPreference {

namespace {
constexpr int motionReadMillis = 500;

bool motionReadReduce()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) return false;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations")});
    if (!process.waitForFinished(motionReadMillis) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(motionReadMillis);
        return false;
    }
    return process.readAllStandardOutput().trimmed() == "false";
}

std::optional<bool> &motionOverride()
{
    static std::optional<bool> held;
    return held;
}
} // namespace

bool reduceMotion()
{
    if (motionOverride()) return *motionOverride();
    static const bool reduce = motionReadReduce();
    return reduce;
}

void setOverrideForTests(std::optional<bool> reduce)
{
    motionOverride() = reduce;
}

} // namespace tessel::MotionPreference

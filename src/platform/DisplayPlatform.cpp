#include "platform/DisplayPlatform.h"

#include <QtGlobal>

namespace tessel::DisplayPlatform {

QByteArray choose(bool commandLineRun, const std::function<QByteArray(const char *)> &variable)
{
    if (!variable("QT_QPA_PLATFORM").isEmpty()) return {};
    const bool x11 = !variable("DISPLAY").isEmpty();
    if (x11) return QByteArrayLiteral("xcb");
    if (commandLineRun && variable("WAYLAND_DISPLAY").isEmpty()) return QByteArrayLiteral("offscreen");
    return {};
}

void apply(bool commandLineRun)
{
    const QByteArray chosen = choose(commandLineRun, [](const char *name) { return qgetenv(name); });
    if (!chosen.isEmpty()) qputenv("QT_QPA_PLATFORM", chosen);
}

} // namespace tessel::DisplayPlatform

#include "platform/DisplayPlatform.h"

#include <QtGlobal>

namespace tessel::DisplayPlatform {

QByteArray choose(bool commandLineRun, const Variable &variable)
{
    if (!variable("QT_QPA_PLATFORM").isEmpty()) return {};
    const bool x11 = !variable("DISPLAY").isEmpty();
    if (x11) return QByteArrayLiteral("xcb");
    if (commandLineRun && variable("WAYLAND_DISPLAY").isEmpty()) return QByteArrayLiteral("offscreen");
    return {};
}

QByteArray chosen(bool commandLineRun)
{
    return choose(commandLineRun, [](const char *name) { return qgetenv(name); });
}

bool waylandSession(const Variable &variable)
{
    // The session's own word wins: a WAYLAND_DISPLAY left over in an X11 session (inherited from a
    // terminal of an earlier session, say) does not make it a Wayland one.
    const QByteArray type = variable("XDG_SESSION_TYPE");
    if (!type.isEmpty()) return type == "wayland";
    return !variable("WAYLAND_DISPLAY").isEmpty();
}

} // namespace tessel::DisplayPlatform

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
    // The session's own word wins where it names a display kind: a WAYLAND_DISPLAY left over in an X11
    // session (inherited from a terminal of an earlier session, say) does not make it a Wayland one.
    // Any other word ("tty" for a compositor started from a console login, "unspecified", "mir") says
    // nothing about the display, so the Wayland display decides.
    const QByteArray type = variable("XDG_SESSION_TYPE");
    if (type == "wayland") return true;
    if (type == "x11") return false;
    return !variable("WAYLAND_DISPLAY").isEmpty();
}

} // namespace tessel::DisplayPlatform

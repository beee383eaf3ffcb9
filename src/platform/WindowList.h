#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>

#include <optional>

namespace tessel {

// The X11 display's list of one process's windows on screen: the window manager's client list
// (`_NET_CLIENT_LIST` on the root window) followed by the root's override-redirect children, which no
// window manager lists (full-screen alerts are such windows); without a window manager, the root's
// children. Of those the viewable ones whose `_NET_WM_PID` is the given process, in that order, with
// their bounds in root coordinates (the client area, without the manager's frame). On a platform
// other than X11 there is no list. Main thread.
namespace WindowList {

struct Entry
{
    quint32 id = 0; // the X window id
    QRect bounds;
    bool operator==(const Entry &) const = default;
};

[[nodiscard]] std::optional<QList<Entry>> onScreen(qint64 pid);

} // namespace WindowList

} // namespace tessel

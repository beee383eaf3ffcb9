#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace tessel::test {

// The desktop session of a gui test as a person's hands see it, through xdotool: the windows a
// process shows, where they are, and clicks. Blocks the caller for each command (at most 5 s).
namespace XDesktop {
// xdotool's standard output, trimmed.
QString xdotool(const QStringList &args);
// The process's viewable windows.
[[nodiscard]] QList<qulonglong> visibleWindows(qint64 pid);
[[nodiscard]] QRect geometry(qulonglong window);
void click(const QPoint &at);
} // namespace XDesktop

} // namespace tessel::test

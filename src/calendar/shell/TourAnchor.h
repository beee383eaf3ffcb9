#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tessel::calendar {

// The walkthrough's anchors: a widget registered under a name, so the walkthrough can point at it.
// The widget is laid out and drawn unchanged and carries the name (`TourAnchorKey`, which the
// walkthrough's overlay collects over its window); `find` answers the latest registration of the
// name, a deleted widget reading as none. Main thread.
class TourAnchor
{
public:
    static QWidget *mark(QWidget *widget, const QString &name);
    [[nodiscard]] static QWidget *find(const QString &name);
};

// Registers `widget` under `name` and gives it back.
inline QWidget *tourAnchor(QWidget *widget, const QString &name)
{
    return TourAnchor::mark(widget, name);
}

} // namespace tessel::calendar

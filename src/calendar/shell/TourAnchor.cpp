/*
 * Records each anchor twice, in a process-wide table for lookup by name and on the widget itself.
 */
#include "calendar/shell/TourAnchor.h"

#include "calendar/shell/TourAnchorKey.h"

#include <QHash>

namespace tessel::calendar {

namespace {
QHash<QString, QPointer<QWidget>> &tourAnchors()
{
    static QHash<QString, QPointer<QWidget>> anchors;
    return anchors;
}
} // namespace

QWidget *TourAnchor::mark(QWidget *widget, const QString &name)
{
    // Replaces the table's earlier widget of this name, though that widget still carries the name.
    tourAnchors().insert(name, widget);
    TourAnchorKey::mark(widget, name);
    return widget;
}

QWidget *TourAnchor::find(const QString &name)
{
    return tourAnchors().value(name);
}

} // namespace tessel::calendar

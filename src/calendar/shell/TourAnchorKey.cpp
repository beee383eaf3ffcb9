/*
 * Keeps anchor names as a string list in a dynamic property of each widget and gathers them by
 * walking a widget tree. The names live and die with their widget, so nothing has to be
 * unregistered.
 */
#include "calendar/shell/TourAnchorKey.h"

#include <QVariant>

namespace tessel::calendar {

namespace {
constexpr const char *tourAnchorProperty = "tesselTourAnchors";

void collectTourAnchors(QWidget *root, QWidget *widget, TourAnchorKey::Value &value)
{
    // Judged relative to `root`, so a root that is itself hidden still yields its anchors, while a
    // hidden child ends the walk for its whole subtree.
    if (widget != root && !widget->isVisibleTo(root)) return;
    TourAnchorKey::Value own;
    for (const QString &name : TourAnchorKey::names(widget))
        own.insert(name, widget);
    // Merged before the children are visited, so a child carrying the same name wins over its
    // parent.
    TourAnchorKey::reduce(value, own);
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow()) collectTourAnchors(root, w, value);
}
} // namespace

void TourAnchorKey::mark(QWidget *widget, const QString &name)
{
    if (!widget) return;
    QStringList carried = names(widget);
    if (carried.contains(name)) return;
    carried.append(name);
    widget->setProperty(tourAnchorProperty, carried);
}

QStringList TourAnchorKey::names(const QWidget *widget)
{
    return widget ? widget->property(tourAnchorProperty).toStringList() : QStringList();
}

TourAnchorKey::Value TourAnchorKey::collect(QWidget *root)
{
    Value value;
    if (root) collectTourAnchors(root, root, value);
    return value;
}

void TourAnchorKey::reduce(Value &value, const Value &next)
{
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        value.insert(it.key(), it.value());
}

} // namespace tessel::calendar

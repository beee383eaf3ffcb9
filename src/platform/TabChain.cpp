#include "platform/TabChain.h"

#include <QLayout>
#include <QSet>
#include <QWidget>

namespace tessel {

namespace {
// The widget's ancestors from its window down to the widget itself.
QList<const QObject *> tabLineage(const QWidget *widget)
{
    QList<const QObject *> line;
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        line.prepend(w);
    return line;
}

// Whether `a` comes before `b` in their window's widget tree read top-down.
bool tabStandsBefore(const QWidget *a, const QWidget *b)
{
    const QList<const QObject *> up = tabLineage(a);
    const QList<const QObject *> down = tabLineage(b);
    if (up.first() != down.first()) return false;
    qsizetype i = 0;
    while (i < up.size() && i < down.size() && up[i] == down[i])
        ++i;
    // An ancestor comes before what it holds.
    if (i == up.size()) return i < down.size();
    if (i == down.size()) return false;
    const QObjectList &siblings = up[i - 1]->children();
    return siblings.indexOf(up[i]) < siblings.indexOf(down[i]);
}

// The control the anchor's controls go after: the nearest before it in the Tab order (which is a
// ring) that is not its own and does not stand after it; none when there is no such control.
QWidget *tabPredecessor(const QWidget *anchor)
{
    for (QWidget *before = anchor->previousInFocusChain(); before != anchor;
         before = before->previousInFocusChain()) {
        if (before->focusPolicy() == Qt::NoFocus || anchor->isAncestorOf(before)) continue;
        if (tabStandsBefore(before, anchor)) return before;
    }
    return nullptr;
}

void tabCollect(QWidget *widget, QList<QWidget *> &out, QSet<QWidget *> &seen);

void tabCollectLayout(const QLayout *layout, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            tabCollect(widget, out, seen);
        else if (const QLayout *inner = item->layout())
            tabCollectLayout(inner, out, seen);
    }
}

void tabCollect(QWidget *widget, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    if (seen.contains(widget)) return;
    seen.insert(widget);
    if (widget->focusPolicy() & Qt::TabFocus) out.append(widget);
    if (const QLayout *layout = widget->layout()) tabCollectLayout(layout, out, seen);
    // A dialog or popup it owns is a window of its own, with a Tab order of its own.
    for (QObject *child : widget->children())
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
            tabCollect(static_cast<QWidget *>(child), out, seen);
}
} // namespace

void TabChain::place(const QWidget *anchor, const QList<QWidget *> &controls)
{
    follow(tabPredecessor(anchor), controls);
}

QList<QWidget *> TabChain::layoutOrder(QWidget *root)
{
    QList<QWidget *> out;
    QSet<QWidget *> seen;
    if (root) tabCollect(root, out, seen);
    return out;
}

void TabChain::follow(QWidget *first, const QList<QWidget *> &controls)
{
    QWidget *before = first && first->focusPolicy() != Qt::NoFocus ? first : nullptr;
    for (QWidget *control : controls) {
        if (!control || control->focusPolicy() == Qt::NoFocus) continue;
        if (before) QWidget::setTabOrder(before, control);
        before = control;
    }
}

} // namespace tessel

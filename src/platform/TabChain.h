#pragma once

#include <QList>

class QWidget;

namespace tessel {

// Keeps the keyboard's Tab order where a view stands in its window. Qt adds every widget made after
// its window to the end of the window's Tab order, so the controls a view makes after a load or a
// toggle would come after everything else in the window. A view that makes controls late hands them
// here, in the order they stand, each time it makes them. Main thread.
namespace TabChain {
// Puts `controls` (null ones and those that take no focus left out), in that order, right after the
// last control that comes before `anchor` in the window's Tab order and stands before it in the widget
// tree (a parent before its children, siblings in the order they were added): a control of a later
// view that was put before the anchor does not count. The anchor is a widget that stands where the
// controls belong in the Tab order: one made with the window, say, that takes no focus itself.
void place(const QWidget *anchor, const QList<QWidget *> &controls);
// Puts `controls` (left out as above), in that order, right after `first`. Without a `first` that
// takes focus, or a control before the anchor above, they follow one another from the first of them.
void follow(QWidget *first, const QList<QWidget *> &controls);
// `root` and the controls it holds that Tab reaches, in the order they stand: each layout's items in
// turn (a widget before what it holds), then the children no layout places, in the order they were
// made. Where a view's order changes after it was made (rows taken out and put back in a new order,
// a section made again between two that stayed), this is still its reading order.
[[nodiscard]] QList<QWidget *> layoutOrder(QWidget *root);
} // namespace TabChain

} // namespace tessel

#pragma once

class QWidget;

namespace tessel::calendar {

// Keeps parts of the week and day grid out of reach of assistive technology while they stay drawn:
// the neighbouring pages' columns, header cells and bars lie on the sliding strip beside the page in
// view. A widget marked hidden (or inside one) reads as invisible to accessibility. Main thread.
namespace GridAccessible {
// Marks `widget` (and what it holds) hidden from accessibility, or not.
void setHidden(QWidget *widget, bool hidden);
// Whether `widget` or one of its parents is marked hidden.
[[nodiscard]] bool hidden(const QWidget *widget);
// Lets the accessibility bridge see the marks (once per process; the grid calls it when made).
void install();
} // namespace GridAccessible

} // namespace tessel::calendar

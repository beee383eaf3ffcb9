#pragma once

#include <QAccessible>

class QWidget;

namespace tessel::calendar {

// Gives a painted widget the role and the selected state that assistive technology should read: a
// header line, a button made of several texts, a group of cells. The widget keeps its accessible
// name; the role and state ride on two of its properties and are read by one accessibility factory,
// installed on first use. Call it before anything asks for the widget's accessible face (setting its
// accessible name does), which is then kept for the widget's life. Main thread.
namespace AccessibleRole {
void set(QWidget *widget, QAccessible::Role role);
void setSelected(QWidget *widget, bool selected);
// The role and state that assistive technology reads now.
[[nodiscard]] QAccessible::Role role(QWidget *widget);
[[nodiscard]] bool selected(QWidget *widget);
} // namespace AccessibleRole

} // namespace tessel::calendar

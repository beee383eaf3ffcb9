#pragma once

#include <functional>

class QAbstractItemView;
class QDialog;
class QWidget;

namespace tessel::calendar {

// Small touches that the calendar window's views share, so that every view sets up its bars, fields,
// lists and sheets alike. Some do nothing here; calling them keeps the views' set-up in one place.

// Title bars belong to the window manager here: the widget is returned as it is.
QWidget *tesselNavBar(QWidget *widget);
// Text fields do not capitalise on their own on the desktop: the widget is returned as it is.
QWidget *tesselNoAutocaps(QWidget *widget);
// The inset list look: no frame, rows on rounded cards with room around them.
QAbstractItemView *tesselGroupedList(QAbstractItemView *view);
// A window-modal sheet over `parent` holding `content`, at least 520 by 600, centred on the parent.
// It has no close action of its own; the content closes it. The dialog deletes itself when closed.
QDialog *tesselCover(QWidget *parent, QWidget *content);

inline constexpr int tesselCoverMinWidth = 520;
inline constexpr int tesselCoverMinHeight = 600;

} // namespace tessel::calendar
